#include "menu/triangle_glyph.h"

#include <algorithm>
#include <cmath>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_truetype.h>
#pragma GCC diagnostic pop

namespace mrvmenu {

namespace {

constexpr int kPad = 1;         // clear pixels around the shape, for the filtered edges
constexpr int kSamples = 4;     // per pixel and axis, for the coverage of the edges
const float kSqrt3 = std::sqrt(3.0f);

// The triangle's base width for its height: equilateral.
float BaseWidth(float cap) { return 2.0f * cap / kSqrt3; }

// Distance of (x, y) inside the triangle with apex (ax, top) and base from (ax - b/2, bottom)
// to (ax + b/2, bottom): the smallest distance to its three edges, negative outside.
float Inside(float x, float y, float ax, float top, float cap) {
  const float bottom = top + cap - y;
  // The sloped edges lean 30 degrees off the vertical, so the distance to one is sqrt(3) / 2
  // of the horizontal room to it; the half width at y is (y - top) / sqrt(3).
  const float room = (y - top) / kSqrt3 - std::abs(x - ax);
  return std::min(bottom, room * kSqrt3 / 2.0f);
}

}  // namespace

TriangleGlyph ReserveTriangle(ImFontAtlas* atlas, ImFont* font, const unsigned char* ttf, size_t size, float px) {
  TriangleGlyph glyph;
  stbtt_fontinfo info;
  if (!font || size == 0 || !stbtt_InitFont(&info, ttf, stbtt_GetFontOffsetForIndex(ttf, 0))) return glyph;
  if (stbtt_FindGlyphIndex(&info, kTriangleCodepoint) != 0) return glyph;
  // The same scale as the atlas' own rasteriser: the pixel size is ascent to descent.
  const float scale = stbtt_ScaleForPixelHeight(&info, px);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetCodepointBox(&info, 'H', &x0, &y0, &x1, &y1);
  // Whole pixels, so that the base is as crisp as the letters' feet on the baseline.
  const float cap = std::max(std::round(static_cast<float>(y1) * scale), 2.0f);
  stbtt_GetCodepointBox(&info, 'I', &x0, &y0, &x1, &y1);
  const float stroke = std::clamp(static_cast<float>(x1 - x0) * scale, 1.0f, cap / 3.0f);
  int advance = 0, bearing = 0;
  stbtt_GetCodepointHMetrics(&info, 'H', &advance, &bearing);
  const float side = std::max(static_cast<float>(bearing) * scale, 0.0f);
  const float base = BaseWidth(cap);
  const int width = static_cast<int>(std::ceil(base)) + 2 * kPad;
  const int height = static_cast<int>(std::ceil(cap)) + 2 * kPad;
  glyph.rect = atlas->AddCustomRectFontGlyph(font, kTriangleCodepoint, width, height, base + 2.0f * side,
                                             ImVec2(side - kPad, 0.0f));
  glyph.font = font;
  glyph.cap = cap;
  glyph.stroke = stroke;
  return glyph;
}

void DrawTriangle(ImFontAtlas* atlas, const TriangleGlyph& glyph) {
  if (glyph.rect < 0 || !atlas->TexPixelsAlpha8) return;
  const ImFontAtlasCustomRect* r = atlas->GetCustomRectByIndex(glyph.rect);
  if (!r->IsPacked()) return;
  const float top = kPad, ax = static_cast<float>(r->Width) / 2.0f;
  for (int y = 0; y < r->Height; ++y) {
    unsigned char* row = atlas->TexPixelsAlpha8 + static_cast<size_t>(r->Y + y) * atlas->TexWidth + r->X;
    for (int x = 0; x < r->Width; ++x) {
      int covered = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const float d = Inside(x + (sx + 0.5f) / kSamples, y + (sy + 0.5f) / kSamples, ax, top, glyph.cap);
          covered += d >= 0.0f && d < glyph.stroke;  // on the outline, not in the hollow
        }
      }
      row[x] = static_cast<unsigned char>((covered * 255 + kSamples * kSamples / 2) / (kSamples * kSamples));
    }
  }
  // The atlas placed the glyph at the top of the line: its base goes on the baseline.
  for (ImFontGlyph& g : glyph.font->Glyphs) {
    if (g.Codepoint != kTriangleCodepoint) continue;
    const float y0 = std::round(glyph.font->Ascent) - glyph.cap - kPad;
    g.Y1 = y0 + (g.Y1 - g.Y0);
    g.Y0 = y0;
  }
}

}  // namespace mrvmenu
