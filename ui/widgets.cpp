/*
 * Draws the UI's building blocks with ImGui draw-list primitives: gradient panels with clipped
 * diagonal hatching and corner brackets, row highlight backgrounds, layered shadows, outlined and
 * small-capital text, and button prompts. Glyph and ShoulderGlyph branch on the prompt family:
 * keyboard prompts become key tags drawn by KeyTag, and pads use a prompt icon when PromptDraw or
 * PromptIcon reports one, else a disc with a letter or PlayStation symbol. GlyphWidth and
 * ShoulderWidth repeat their drawing function's size formula, so each pair must change together.
 * Alphas derived from an opacity go through AlphaByte, which clamps them to a byte.
 */
#include "ui/widgets.h"

#include <cfloat>
#include <cmath>
#include <string>

#include "ui/pointer.h"
#include "ui/prompts.h"

namespace mrvui {
namespace {

constexpr float kPi = 3.14159265358979f;


// Face letters indexed by button: south, east, west, north.
const char* const kXbox[4] = {"A", "B", "X", "Y"};
const char* const kNintendo[4] = {"B", "A", "Y", "X"};
constexpr uint32_t kXboxColour[4] = {Rgba(110, 196, 84, 0), Rgba(232, 76, 64, 0), Rgba(64, 140, 232, 0),
                                     Rgba(244, 196, 50, 0)};
// Cross, circle, square, triangle.
constexpr uint32_t kPlaystationColour[4] = {Rgba(124, 178, 232, 0), Rgba(232, 96, 110, 0), Rgba(214, 140, 206, 0),
                                            Rgba(80, 204, 168, 0)};
// Nintendo glyphs use one colour for every button.
constexpr uint32_t kNintendoColour = Rgba(236, 236, 244, 0);
// The most a face button's key tag may take across, in radii: a one- or two-letter key at
// full size; a longer name is drawn smaller, so the tag keeps the glyph's place.
constexpr float kGlyphTagWidth = 3;

ImVec2 TextSize(ImFont* font, float size, const char* begin, const char* end = nullptr) {
  return font->CalcTextSizeA(size, FLT_MAX, 0, begin, end);
}

// Draws an L from corner: dx and dy of +1 or -1 point the arms right or left and down or up, each
// len long.
void Bracket(ImDrawList* list, ImVec2 corner, float dx, float dy, float len, uint32_t colour, float thickness) {
  list->AddLine(corner, ImVec2(corner.x + dx * len, corner.y), colour, thickness);
  list->AddLine(corner, ImVec2(corner.x, corner.y + dy * len), colour, thickness);
}

}  // namespace

void Panel(ImDrawList* list, ImVec2 min, ImVec2 max, float s, float a, bool accent, uint32_t tint, int corners) {
  if (a > 0.2f) PointerBlock(min, max);
  // f is the clamped opacity for the body; the hatch and gloss use a directly, since AlphaByte
  // clamps the product anyway.
  const float f = C01(a);
  const float w = max.x - min.x, h = max.y - min.y;
  const uint32_t top = Rgba(30, 30, 76, AlphaByte(226 * f)), bottom = Rgba(11, 11, 34, AlphaByte(236 * f));
  list->AddRectFilledMultiColor(min, max, top, top, bottom, bottom);
  if (tint) list->AddRectFilled(min, max, WithAlpha(tint, AlphaByte((tint >> 24) * f)));

  // Hatching at 45 degrees: lines from (x, max.y) to (x + h, min.y) every step from
  // x = min.x - h. Only the lines that cross the visible part of the panel are drawn, and
  // the step never drops below a pixel, so a panel of any size costs at most a screenful.
  const float step = std::max(7 * s, 1.0f);
  // Intersecting with the current clip rect makes v0..v1 the part of the panel actually visible;
  // an empty intersection skips the hatching.
  list->PushClipRect(min, max, true);
  const ImVec2 v0 = list->GetClipRectMin(), v1 = list->GetClipRectMax();
  if (v0.x < v1.x && v0.y < v1.y) {
    const uint32_t hatch = Rgba(150, 170, 255, AlphaByte(7 * a));
    // A line crosses the visible rows [v0.y, v1.y] at x + (max.y - y); a pixel more on
    // each side keeps the anti-aliased fringes of lines just outside.
    const double first = double{min.x} - h;
    // Worked: panel (0,0)-(100,50) fully visible at s = 1 gives step 7, first -50, lo -51 and hi
    // 101, so i starts at 0 and lines start at -50, -43, ..., 97, 22 in all.
    const double lo = double{v0.x} - (max.y - v0.y) - 1, hi = double{v1.x} - (max.y - v1.y) + 1;
    for (double i = std::max(std::ceil((lo - first) / step), 0.0);; ++i) {
      const double x = first + i * step;
      // A line starting at or right of max.x lies wholly outside the panel, so the loop also ends
      // when hi is further right.
      if (x > hi || x >= max.x) break;
      list->AddLine(ImVec2(static_cast<float>(x), max.y), ImVec2(static_cast<float>(x + h), min.y), hatch, 1);
    }
  }
  list->PopClipRect();

  // The gloss band fades from its top alpha to none, at most 10s tall and never over 40% of the
  // panel.
  const float band = std::min(0.4f * h, 10 * s);
  list->AddRectFilledMultiColor(min, ImVec2(max.x, min.y + band), Rgba(170, 200, 255, AlphaByte(26 * a)),
                                Rgba(170, 200, 255, AlphaByte(26 * a)), Rgba(170, 200, 255, 0),
                                Rgba(170, 200, 255, 0));

  // Accent panels get a full-alpha cyan border with matching brackets; others a dimmer frame line,
  // with brackets stronger than the border.
  const uint32_t border = accent ? WithAlpha(kCyan, AlphaByte(255 * f)) : WithAlpha(kFrameLine, AlphaByte(150 * f));
  const uint32_t brackets = accent ? border : WithAlpha(kFrameLine, AlphaByte(210 * f));
  list->AddRect(min, max, border, 0, 0, accent ? 1.4f * s : s);
  // Brackets sit 2s outside each corner, their arms 8s long, or 30% of the shorter side if that is
  // less.
  const float g = 2 * s;
  const float len = std::min(0.3f * std::min(w, h), 8 * s);
  const float t = 1.3f * s;
  if (corners & kCornerTopLeft) Bracket(list, ImVec2(min.x - g, min.y - g), 1, 1, len, brackets, t);
  if (corners & kCornerTopRight) Bracket(list, ImVec2(max.x + g, min.y - g), -1, 1, len, brackets, t);
  if (corners & kCornerBottomLeft) Bracket(list, ImVec2(min.x - g, max.y + g), 1, -1, len, brackets, t);
  if (corners & kCornerBottomRight) Bracket(list, ImVec2(max.x + g, max.y + g), -1, -1, len, brackets, t);
}

void RowState(ImDrawList* list, ImVec2 min, ImVec2 max, float s, float a, bool selected, bool hovered, bool pressed,
              uint32_t colour) {
  if (!selected && !hovered && !pressed) return;
  // The colour's own alpha byte scales every alpha below; alpha() clamps the opacity first.
  const float ca = static_cast<float>(colour >> 24);
  const auto alpha = [ca](float v) { return AlphaByte(C01(v) * ca); };
  float g;
  if (selected) {
    list->AddRectFilled(min, max, Rgba(60, 76, 150, AlphaByte(90 * a)));
    // Strength of the left-to-right fade: stronger for a selected row than for one only hovered or
    // pressed.
    g = 46.0f / 255;
  } else {
    g = 28.0f / 255;
  }
  if (pressed) list->AddRectFilled(min, max, WithAlpha(colour, alpha(0.25f * a)));
  const ImVec2 fade_end(min.x + 0.6f * (max.x - min.x), max.y);
  // Corners go top-left, top-right, bottom-right, bottom-left, so the fade runs from the left edge
  // to nothing at 60% of the width.
  list->AddRectFilledMultiColor(min, fade_end, WithAlpha(colour, alpha(g * a)), WithAlpha(colour, 0),
                                WithAlpha(colour, 0), WithAlpha(colour, alpha(g * a)));
  // Border strength: pressed full, selected 0.9, hovered 0.55 of the opacity.
  const float b = pressed ? a : selected ? 0.9f * a : 0.55f * a;
  list->AddRect(min, max, WithAlpha(colour, alpha(b)), 0, 0, 1);
  // A left accent bar, 3s wide and full for selected or pressed rows, 2s and fainter for hover
  // alone.
  if (selected || pressed) {
    list->AddRectFilled(min, ImVec2(min.x + 3 * s, max.y), WithAlpha(colour, alpha(a)));
  } else {
    list->AddRectFilled(min, ImVec2(min.x + 2 * s, max.y), WithAlpha(colour, alpha(0.63f * a)));
  }
}

void Shadow(ImDrawList* list, ImVec2 min, ImVec2 max, float s, float a, float rounding) {
  // Five rounded rectangles offset by (2s, 3s), from the widest (grown by 8s) to the narrowest
  // (1.6s), each at alpha 18a; where they overlap the alphas stack, so the shadow darkens towards
  // the middle.
  for (int n = 5; n >= 1; --n) {
    const float g = 1.6f * n * s;
    list->AddRectFilled(ImVec2(min.x - g + 2 * s, min.y - g + 3 * s), ImVec2(max.x + g + 2 * s, max.y + g + 3 * s),
                        Rgba(0, 0, 8, AlphaByte(18 * a)), g + rounding);
  }
}

void OutlineText(ImDrawList* list, ImFont* font, float size, ImVec2 pos, uint32_t colour, const char* text, float a) {
  // The drop-shadow offset and outline radius grow with the size but never fall below one pixel.
  const float drop = std::max(0.07f * size, 1.0f);
  const float r = std::max(0.045f * size, 1.0f);
  list->AddText(font, size, ImVec2(pos.x + drop, pos.y + drop), Rgba(0, 0, 6, AlphaByte(170 * a)), text);
  const uint32_t outline = Rgba(4, 6, 16, AlphaByte(240 * a));
  // Eight copies at 45-degree steps around pos form the outline under the main text, which alone
  // takes the colour's alpha.
  for (int i = 0; i < 8; ++i) {
    const float angle = i * kPi / 4;
    list->AddText(font, size, ImVec2(pos.x + r * std::cos(angle), pos.y + r * std::sin(angle)), outline, text);
  }
  list->AddText(font, size, pos, WithAlpha(colour, AlphaByte((colour >> 24) * C01(a))), text);
}

void HaloText(ImDrawList* list, ImFont* font, float size, ImVec2 pos, uint32_t colour, const char* text, float a) {
  OutlineText(list, font, size, pos, colour, text, a);
}

float SmallCaps(ImDrawList* list, ImFont* font, float size, ImVec2 pos, uint32_t colour, const char* text, float a,
                bool draw) {
  float x = pos.x;
  bool word_start = true;
  for (const char* p = text; *p; ++p) {
    char c = *p;
    // A letter is small unless it opens a word; word_start is true only at the start and after a
    // space, so after a digit or hyphen the next letter is small too: "3D" draws 3 full and D
    // small.
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const float cs = letter && !word_start ? 0.78f * size : size;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const char glyph[2] = {c, 0};
    // Spaces are only advanced over; a smaller glyph is lowered by 0.82 of the size difference to
    // sit near the full-size baseline.
    if (draw && c != ' ') OutlineText(list, font, cs, ImVec2(x, pos.y + (size - cs) * 0.82f), colour, glyph, a);
    // Each glyph advances by its own width plus 2% of size as tracking.
    x += TextSize(font, cs, glyph).x + 0.02f * size;
    word_start = *p == ' ';
  }
  return x - pos.x;
}

float CapCentreY(ImFont* font, float size, float y) {
  // The fallback glyph would centre on some other shape: only a real H counts.
  const ImFontGlyph* h = font ? font->FindGlyphNoFallback('H') : nullptr;
  // No font, no real H, or a zero font size falls back to centring the whole size on y.
  if (!h || font->FontSize <= 0) return y - size / 2;
  // H's vertical bounds are in units of the font's own size, rescaled to size: FontSize 20, Y0 4,
  // Y1 18 and size 40 give y - 22.
  return y - (h->Y0 + h->Y1) / 2 * size / font->FontSize;
}

namespace {

// The key tag in a face glyph's place: 2r high, no wider than kGlyphTagWidth radii.
float GlyphTagHeight(ImFont* font, float r, const char* text) {
  const float h = 2 * r;
  // Same width formula as KeyTag. Text width scales with h, so scaling h by 3r / w brings the tag
  // to about 3r: r 10 and text 40 wide at 15.6 give w 54, so h becomes 20 x 30 / 54, about 11.1.
  const float w = 0.7f * h + TextSize(font, 0.78f * h, text).x;
  return w > kGlyphTagWidth * r ? h * kGlyphTagWidth * r / w : h;
}

}  // namespace

float GlyphWidth(ImFont* font, float r, int button) {
  // Pad glyphs are 2r across; the keyboard width repeats Glyph's tag sizing and must stay in step
  // with it.
  if (PromptFamily() != kPromptKeyboard) return 2 * r;
  const std::string tag = PromptTag(button & 3);
  const float h = GlyphTagHeight(font, r, tag.c_str());
  return 0.7f * h + TextSize(font, 0.78f * h, tag.c_str()).x;
}

void Glyph(ImDrawList* list, ImFont* font, float x, float y, float r, int button, bool dim) {
  // Only the low two bits pick the button, so button 5 draws as east.
  button &= 3;
  const int family = PromptFamily();
  if (family == kPromptKeyboard) {
    const std::string tag = PromptTag(button);
    const float h = GlyphTagHeight(font, r, tag.c_str());
    // x is the tag's centre, so its left edge is x minus half the width KeyTag will take.
    KeyTag(list, font, x - (0.7f * h + TextSize(font, 0.78f * h, tag.c_str()).x) / 2, y, h, tag.c_str(),
           dim ? 0.4f : 1.0f);
    return;
  }
  // A true return from PromptDraw, drawing at 2.3r, ends the glyph; otherwise a disc with a letter
  // or symbol follows.
  if (PromptDraw(list, button, ImVec2(x, y), 2.3f * r, dim ? 0.4f : 1.0f)) return;
  list->AddCircleFilled(ImVec2(x, y), r, Rgba(12, 12, 30, dim ? 170 : 230), 24);
  const uint32_t symbol_alpha = dim ? 110 : 255;
  // Every family but PlayStation (keyboard returned above) gets a ring and a centred letter;
  // Nintendo uses its own letters and its single colour.
  if (family != kPromptPlaystation) {
    const uint32_t colour = family == kPromptNintendo ? kNintendoColour : kXboxColour[button];
    list->AddCircle(ImVec2(x, y), r - 0.5f, WithAlpha(colour, dim ? 55 : 127), 0, std::max(0.1f * r, 1.0f));
    const char* letter = family == kPromptNintendo ? kNintendo[button] : kXbox[button];
    const float size = 1.35f * r;
    const ImVec2 ts = TextSize(font, size, letter);
    list->AddText(font, size, ImVec2(x - ts.x / 2, y - ts.y / 2), WithAlpha(colour, symbol_alpha), letter);
    return;
  }
  const uint32_t colour = kPlaystationColour[button];
  const float w = std::max(0.16f * r, 1.0f);
  list->AddCircle(ImVec2(x, y), r - 0.5f * w, WithAlpha(colour, dim ? 36 : 85), 0, 0.6f * w);
  const float c = 0.48f * r;
  const uint32_t sc = WithAlpha(colour, symbol_alpha);
  // South a cross, east a circle, west a square, and anything else (north) a triangle.
  switch (button) {
    case kButtonSouth:
      list->AddLine(ImVec2(x - c, y - c), ImVec2(x + c, y + c), sc, w);
      list->AddLine(ImVec2(x - c, y + c), ImVec2(x + c, y - c), sc, w);
      break;
    case kButtonEast: list->AddCircle(ImVec2(x, y), 1.05f * c, sc, 20, w); break;
    case kButtonWest: list->AddRect(ImVec2(x - 0.9f * c, y - 0.9f * c), ImVec2(x + 0.9f * c, y + 0.9f * c), sc, 0, 0, w); break;
    default:
      list->AddTriangle(ImVec2(x, y - 1.05f * c), ImVec2(x + 1.05f * c, y + 0.75f * c),
                        ImVec2(x - 1.05f * c, y + 0.75f * c), sc, w);
      break;
  }
}

float ShoulderWidth(ImFont* font, float h, int side) {
  const int kind = kPromptLb + (side & 1);
  // Must match ShoulderGlyph: an icon 1.45h across takes 0.76 of that, otherwise KeyTag's width
  // for the tag.
  if (PromptIcon(kind)) return 0.76f * 1.45f * h;
  return 0.7f * h + TextSize(font, 0.78f * h, PromptTag(kind).c_str()).x;
}

float ShoulderGlyph(ImDrawList* list, ImFont* font, float x, float y, float h, int side) {
  const int kind = kPromptLb + (side & 1);
  if (PromptIcon(kind)) {
    const float s = 1.45f * h;
    // The icon is centred 0.38s right of x, so its 0.76s span starts at x.
    PromptDraw(list, kind, ImVec2(x + 0.38f * s, y), s, 1);
    return 0.76f * s;
  }
  return KeyTag(list, font, x, y, h, PromptTag(kind).c_str(), 1);
}

float KeyTag(ImDrawList* list, ImFont* font, float x, float y, float h, const char* text, float a) {
  const float size = 0.78f * h;
  const ImVec2 ts = TextSize(font, size, text);
  // 0.7h of padding, 0.35h either side of the text; the corner rounding is a quarter of h.
  const ImVec2 min(x, y - h / 2), max(x + 0.7f * h + ts.x, y + h / 2);
  list->AddRectFilled(min, max, Rgba(12, 12, 30, AlphaByte(230 * a)), 0.25f * h);
  list->AddRect(min, max, WithAlpha(kFrameLine, AlphaByte(160 * a)), 0.25f * h, 0, 1);
  list->AddText(font, size, ImVec2(x + 0.35f * h, y - ts.y / 2), WithAlpha(kMainText, AlphaByte(255 * std::min(a, 1.0f))),
                text);
  // This width formula is repeated by GlyphTagHeight, GlyphWidth and ShoulderWidth.
  return 0.7f * h + ts.x;
}

}  // namespace mrvui
