// The shared font atlas: the embedded TrueType fonts rasterised at framebuffer resolution
// for the current layout scale and pixel density.
#include "menu/menu_fonts.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "embedded_fonts.h"
#include "menu/menu_log.h"
#include "menu/menu_look.h"
#include "menu/menu_render.h"
#include "menu/triangle_glyph.h"
#include "ui/ui_fonts.h"

namespace mrvmenu {

ImFont* g_head = nullptr;
ImFont* g_small = nullptr;
float g_font_scale = 0.0f;

namespace {

struct FontFile {
  const unsigned char* data;
  size_t size;
};

const FontFile kFontBody{mrvassets::kRajdhani500MediumTtf, mrvassets::kRajdhani500MediumTtfSize};
const FontFile kFontHead{mrvassets::kRajdhani600SemiBoldTtf, mrvassets::kRajdhani600SemiBoldTtfSize};
const FontFile kGameBody{mrvassets::kExo2500MediumTtf, mrvassets::kExo2500MediumTtfSize};
// The bold slot is the same face, so the file is embedded once and added twice.
const FontFile kGameBold = kGameBody;
const FontFile kGameLabel{mrvassets::kSairaSemiCondensed500MediumTtf,
                          mrvassets::kSairaSemiCondensed500MediumTtfSize};
const FontFile kGameNumber{mrvassets::kSairaSemiCondensed800ExtraBoldTtf,
                           mrvassets::kSairaSemiCondensed800ExtraBoldTtfSize};

// Latin-1, dashes, quotes and the ellipsis, arrows, the minus sign (a Nintendo key tag),
// triangles and circles.
const ImWchar kRanges[] = {0x0020, 0x00FF, 0x2010, 0x2027, 0x2190, 0x2193, 0x2212, 0x2212, 0x25B2, 0x25CF, 0};

float Px(float size) { return std::clamp(std::round(size), kMinFontPx, kMaxFontPx); }

// Adds a font, and reserves the triangle of the key tags when its face has none.
ImFont* Add(ImFontAtlas* atlas, const FontFile& file, float px, std::vector<TriangleGlyph>* drawn) {
  ImFontConfig cfg;
  cfg.FontDataOwnedByAtlas = false;  // the data is the program's own constant bytes
  cfg.OversampleH = 2;
  cfg.GlyphRanges = kRanges;
  ImFont* font = atlas->AddFontFromMemoryTTF(const_cast<unsigned char*>(file.data),
                                             static_cast<int>(file.size), px, &cfg);
  const TriangleGlyph triangle = ReserveTriangle(atlas, font, file.data, file.size, px);
  if (triangle.rect >= 0) drawn->push_back(triangle);
  return font;
}

}  // namespace

bool BuildFontAtlas(ImFontAtlas* atlas, const FontSizes& s) {
  atlas->Clear();
  std::vector<TriangleGlyph> drawn;
  ImFont* body = Add(atlas, kFontBody, s.body, &drawn);
  g_head = Add(atlas, kFontHead, s.head, &drawn);
  g_small = Add(atlas, kFontHead, s.small, &drawn);
  const FontFile* ui[4] = {&kGameBody, &kGameBold, &kGameLabel, &kGameNumber};
  for (int i = 0; i < 4; ++i) mrvui::g_ui_font[i] = Add(atlas, *ui[i], s.ui, &drawn);
  if (!body || !atlas->Build()) return false;
  for (const TriangleGlyph& triangle : drawn) DrawTriangle(atlas, triangle);
  return true;
}

FontSizes FontSizesFor(float scale, float dpi, float display_h) {
  const float f = scale * dpi;
  FontSizes s;
  s.body = Px(27.0f * f);
  s.head = Px(44.0f * f);
  s.small = Px(20.0f * f);
  // Twenty pixels per 448 lines of the PS2 picture, in framebuffer pixels.
  s.ui = std::round(std::min(std::max(display_h * dpi / 448.0f * 20.0f, 24.0f), 96.0f));
  return s;
}

bool FontsUp(float scale, float dpi) {
  ImGuiIO& io = ImGui::GetIO();
  FontSizes s = FontSizesFor(scale, dpi, io.DisplaySize.y);
  const int limit = static_cast<int>(RenderMaxTextureSize());
  bool built = false;
  // Should the atlas outgrow the device's largest texture, every size shrinks until it fits.
  for (int attempt = 0; attempt < 8 && !built; ++attempt) {
    built = BuildFontAtlas(io.Fonts, s) && io.Fonts->TexWidth <= limit && io.Fonts->TexHeight <= limit;
    if (!built) {
      Log("font atlas %dx%d does not fit %d: smaller fonts", io.Fonts->TexWidth,
          io.Fonts->TexHeight, limit);
      s = {Px(s.body * 0.75f), Px(s.head * 0.75f), Px(s.small * 0.75f), Px(s.ui * 0.75f)};
    }
  }
  io.FontGlobalScale = 1.0f / dpi;
  g_font_scale = scale * dpi;
  const bool uploaded = RenderFonts();  // drops the old atlas texture whatever happens
  return built && uploaded;
}

}  // namespace mrvmenu
