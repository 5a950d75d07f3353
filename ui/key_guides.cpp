/*
 * Draws one key-guide table from the shared UI block into an ImGui draw list. KgDraw copies up to
 * 64 rows into 64-bit Row records, FitPanels narrows each panel to its word and pulls the rest of
 * that line left, and then each row is drawn in table order by a helper for its kind. Helpers read
 * other rows as well: a text row finds its panel by searching backwards, and a number row checks
 * the table's first sprite row. Every row of a table shares one animation state keyed by `key`, so
 * fade-in and spring offset move the whole table together. An optional fill budget can stop
 * drawing partway through.
 */
#include "ui/key_guides.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "menu/menu_render.h"
#include "ui/anim.h"
#include "ui/art.h"
#include "ui/game_text.h"
#include "ui/gpu_ui_pointer.h"
#include "ui/layout.h"
#include "ui/pointer.h"
#include "ui/ui_fonts.h"
#include "ui/widgets.h"

namespace mrvui {

// Panel accent colours, chosen by the accent index clamped to 0..2; alpha is left at 0 here and
// set at draw time with WithAlpha.
const uint32_t kAccent[3] = {Rgba(118, 170, 255, 0), Rgba(255, 96, 170, 0), Rgba(110, 220, 150, 0)};
// Indexed by button number minus 1 (1 square, 2 triangle, 3 cross, 4 circle); buttons 5-8 reuse
// the same positions through (b - 1) % 4, and kBtnMask is the pad bit a pointer hit on buttons 1-4
// reports.
const int kPos[4] = {kButtonWest, kButtonNorth, kButtonSouth, kButtonEast};
const int kBtnMask[4] = {0x80, 0x10, 0x40, 0x20};

namespace {

constexpr uint64_t kLeftTableKey = KeyGuideKey(1);  // table 1 is anchored left throughout
constexpr int64_t kLineHeight = 23;                 // a panel's line: rows from y to y + 23
constexpr float kRowWidth = 146;                    // game units a row spans, for its anchor
constexpr int32_t kChangeBoostLabel = 76, kChangeBoostWord = 175;
constexpr int32_t kEpLabel = 18, kApLabel = 36;
constexpr int16_t kSkippedU = 200, kSkippedV = 160;  // a sprite the rebuilt guide leaves out
// Compared with Field2 results: the value 2 in flag bits 2-3 selects additive blending, and the
// value 2 in bits 4-5 scales opacity by the row's opacity field over 128.
constexpr uint32_t kAdditive = 2, kOpacityByte = 2;  // flag fields (bits 2-3, bits 4-5)

// A row as drawn: the snapshot's row with its position and panel width in 64 bits, so
// the fitting's arithmetic on the game's numbers cannot overflow.
struct Row {
  // Points into the table passed to KgDraw, so it is only valid during that call.
  const GpuUiKeyGuideRow* src;
  uint32_t kind;
  // FitPanels may rewrite x: a text row is moved to its panel's x + 2, and rows right of a
  // narrowed panel are shifted left.
  int64_t x, y;
  int64_t half;  // kind 2: the panel's half width
};

// True when r starts on p's line: y within p.y..p.y + 23 inclusive and x from p.x up to the
// panel's right edge, exclusive; a panel at x 100 with half 50 covers x 100..199.
bool OnPanelLine(const Row& p, const Row& r) {
  return p.y <= r.y && r.y <= p.y + kLineHeight && p.x <= r.x && r.x < p.x + 2 * p.half;
}

ImFont* Or(ImFont* font, ImFont* fallback) { return font ? font : fallback; }

float TextWidth(ImFont* font, float size, const char* text) { return font->CalcTextSizeA(size, FLT_MAX, 0, text).x; }

// Narrows each panel to the word on its line (never below 44 units, never wider than the
// game made it) and moves what lies right of the panel on that line left by the same amount.
void FitPanels(std::vector<Row>& rows, ImFont* label, float k, float kx) {
  for (size_t i = 0; i < rows.size(); ++i) {
    Row& p = rows[i];
    if (p.kind != kKgPanel) continue;
    Row* t = nullptr;
    // Only rows after the panel and before the next panel are searched, and the first text row on
    // the panel line wins.
    for (size_t j = i + 1; j < rows.size() && rows[j].kind != kKgPanel; ++j) {
      if (rows[j].kind == kKgText && OnPanelLine(p, rows[j])) {
        t = &rows[j];
        break;
      }
    }
    if (!t) continue;
    const std::string text = Decode(KgText(*t->src), kGpuUiKeyGuideTextBytes);
    const float s = TextWidth(label, 24 * k, text.c_str());
    const double n = static_cast<double>(text.size());
    // Text pixels plus 0.14 of the size per byte, turned into game units by kx, plus 36 units of
    // padding, halved into a half width; with 5 bytes, k = kx = 1 and s = 60: (16.8 + 60 + 36) / 2
    // = 56.4, so need is 57.
    const auto need = static_cast<int64_t>(std::ceil(((n * 0.14 * 24 * k + s) / kx + 36) / 2));
    const int64_t fitted = std::min(p.half, std::max<int64_t>(need, 44));
    t->x = p.x + 2;
    const int64_t d = 2 * (p.half - fitted);
    const int64_t old_right = p.x + 2 * p.half;
    p.half = fitted;
    // fitted never exceeds half, so d is zero when the word needs the full width and nothing
    // moves.
    if (d <= 0) continue;
    for (Row& r : rows) {
      // Later panels on the line move too, before their own turn in the outer loop, so each one is
      // fitted at its shifted position.
      if (&r != &p && p.y - 2 <= r.y && r.y <= p.y + kLineHeight && r.x >= old_right) r.x -= d;
    }
  }
}

uint32_t Field2(uint32_t flags, int shift) { return (flags >> shift) & 3; }

// Starts 12 * kx pixels right of the nearest earlier panel containing the row, or of r.x - 2
// without one, and draws one UTF-8 character at a time with 0.02 of the size as extra spacing.
void DrawText(ImDrawList* list, ImFont* font, const std::vector<Row>& rows, size_t index, float xo, float off_x, int anchor,
              float k, float kx, float a) {
  const Row& r = rows[index];
  const std::string text = Decode(KgText(*r.src), kGpuUiKeyGuideTextBytes);
  const float size = 24 * k;
  int64_t left = r.x - 2;
  for (size_t j = index; j-- > 0;) {
    if (rows[j].kind == kKgPanel && OnPanelLine(rows[j], r)) {
      left = rows[j].x;
      break;
    }
  }
  const float y = static_cast<float>(r.y);
  // left is a game coordinate from the rows, so the spring offset off_x is added here instead of
  // using xo.
  float pen = Map(static_cast<float>(left) + off_x, y, anchor).x + 12 * kx;
  const float top = CapCentreY(font, size, Map(xo, y + 12, anchor).y);
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // Sequence length from the lead byte (above 0xEF four bytes, above 0xDF three, above 0xBF
    // two), clamped to the bytes left so a truncated sequence never reads past the string.
    const size_t n = std::min<size_t>(lead > 0xEF ? 4 : lead > 0xDF ? 3 : lead > 0xBF ? 2 : 1, text.size() - i);
    const std::string ch = text.substr(i, n);
    OutlineText(list, font, size, ImVec2(pen, top), WithAlpha(kGuideText, 255), ch.c_str(), a);
    pen += TextWidth(font, size, ch.c_str()) + 0.02f * size;
    i += n;
  }
}

// Style '2' in the first text byte gives the large 20-size number padded to 1-6 digits; otherwise
// more than 3 digits gives size 20 and at most 6, and fewer gives size 13 and at least 1. Value 7
// with digits 3 prints "007".
void DrawNumber(ImDrawList* list, ImFont* font, const std::vector<Row>& rows, const Row& r, float xo, int anchor, float k,
                float a) {
  const int32_t value = KgRead<int32_t, 12>(*r.src);
  const int32_t digits = KgRead<int32_t, 16>(*r.src);
  float size, drop;
  int width;
  if (KgText(*r.src)[0] == '2') {
    size = 20, drop = 16, width = std::clamp(digits, 1, 6);
  } else if (digits > 3) {
    size = 20, drop = 11, width = std::min(digits, 6);
  } else {
    size = 13, drop = 11, width = std::max(digits, 1);
  }
  char text[32];
  snprintf(text, sizeof text, "%0*d", width, value);
  // On the baseline of a sprite just right of it (the first sprite of the table), if any.
  double baseline = static_cast<double>(r.y) + drop;
  // Only the table's first sprite row is tested, since the loop breaks after it whether or not it
  // matched; a match sits right of the number within 89 units and within 11 units vertically, and
  // the baseline becomes that sprite's y plus its sh at offset 38, minus 1.
  for (const Row& s : rows) {
    if (s.kind != kKgSprite) continue;
    if (r.x < s.x && s.x <= r.x + 89 && std::llabs(s.y - r.y) <= 11) {
      baseline = static_cast<double>(s.y) + KgRead<int16_t, 38>(*s.src) - 1;
    }
    break;
  }
  const float px = size * k;
  OutlineText(list, font, px, ImVec2(Map(xo, 0, anchor).x, Map(0, static_cast<float>(baseline), anchor).y - 0.86f * px),
              WithAlpha(kMainText, 255), text, a);
}

// Draws only the EP and AP labels and the change-boost pair; any other id or second word draws
// nothing. The pair puts a shoulder glyph with "Change" at the row's x and a second glyph ending
// 178 units further right, with "Boost" to its left.
void DrawLabel(ImDrawList* list, ImFont* font, const Row& r, float xo, int anchor, float k, float kx) {
  const int32_t id = KgRead<int32_t, 12>(*r.src);
  const float y = static_cast<float>(r.y);
  const uint32_t colour = WithAlpha(kSecondaryText, 255);
  if (id == kEpLabel || id == kApLabel) {
    list->AddText(font, 10 * k, Map(xo, y, anchor), colour, id == kEpLabel ? "EP" : "AP");
    return;
  }
  if (id != kChangeBoostLabel || KgRead<int32_t, 16>(*r.src) != kChangeBoostWord) return;
  const float gy = Map(xo, y + 5, anchor).y, gx = Map(xo, y, anchor).x, h = 13 * k;
  const float wl = ShoulderGlyph(list, font, gx, gy, h, 0);
  list->AddText(font, 11 * k, ImVec2(gx + wl + 4 * kx, gy - 6.5f * k), colour, "Change");
  const float rx = Map(xo + 178, y, anchor).x - ShoulderWidth(font, h, 1);
  ShoulderGlyph(list, font, rx, gy, h, 1);
  const float boost = TextWidth(font, 11 * k, "Boost");
  list->AddText(font, 11 * k, ImVec2(rx - 4 * kx - boost, gy - 6.5f * k), colour, "Boost");
}

void DrawSprite(ImDrawList* list, const Row& r, float xo, int anchor, float k, float a) {
  const GpuUiKeyGuideRow& s = *r.src;
  const int16_t u = KgRead<int16_t, 28>(s), v = KgRead<int16_t, 30>(s);
  if (u == kSkippedU && v == kSkippedV) return;
  const uint32_t flags = KgRead<uint32_t, 12>(s);
  // An opacity word of 128 gives full opacity and 64 gives half.
  const float scale = Field2(flags, 4) == kOpacityByte ? static_cast<float>(KgRead<int32_t, 16>(s)) / 128 : 1;
  const int16_t tw = KgRead<int16_t, 32>(s), th = KgRead<int16_t, 34>(s);
  const int16_t sw = KgRead<int16_t, 36>(s), sh = KgRead<int16_t, 38>(s);
  const uint64_t tex0 = KgRead<uint64_t, 20>(s);
  const uint32_t colour = KgRead<uint32_t, 40>(s), set = KgRead<uint32_t, 48>(s);
  const float y = static_cast<float>(r.y);
  const ImVec2 p0 = Map(xo, y, anchor), p1 = Map(xo + sw, y + sh, anchor);
  if (tw == 40 && th == 80 && sw == 40) {
    // A portrait: framed, never scaled or added.
    ArtSprite(list, tex0, 0, u, v, tw, th, p0, p1, colour, a, false, set);
    list->AddRect(ImVec2(p0.x - 1, p0.y - 1), ImVec2(p1.x + 1, p1.y + 1), WithAlpha(kFrameLine, AlphaByte(C01(0.8f * a) * 255)),
                  0, 0, k);
    return;
  }
  const bool additive = Field2(flags, 2) == kAdditive;
  // Additive blending is switched on only around this sprite and back to alpha blending
  // afterwards, so later draws are not added.
  if (additive) list->AddCallback(mrvmenu::BlendAdd, nullptr);
  ArtSprite(list, tex0, 0, u, v, tw, th, p0, p1, colour, a * scale, false, set);
  if (additive) list->AddCallback(mrvmenu::BlendAlpha, nullptr);
}

void DrawLine(ImDrawList* list, const Row& r, float xo, int anchor, float k, float a) {
  const float y = static_cast<float>(r.y);
  const float dx = KgRead<int16_t, 36>(*r.src), dy = KgRead<int16_t, 38>(*r.src);
  list->AddLine(Map(xo + dx, y + dy, anchor), Map(xo, y, anchor), Ps2(KgRead<uint32_t, 40>(*r.src), a), 1.2f * k);
}

// Returns when the texture is missing or has zero size, which also keeps the texel divisions below
// from dividing by zero. The first corner is the row's own position; the other three are s16 pairs
// at 44..54, shifted only by the spring offset.
void DrawQuad(ImDrawList* list, const Row& r, float xo, float off_x, int anchor, float a) {
  const GpuUiKeyGuideRow& q = *r.src;
  uint32_t tw = 0, th = 0;
  const uint64_t id = ArtTexture(KgRead<uint64_t, 20>(q), 0, &tw, &th, KgRead<uint32_t, 16>(q));
  if (!id || !tw || !th) return;
  const auto corner = [&](float x, float y) { return Map(x + off_x, y, anchor); };
  const auto uv = [&](int16_t u, int16_t v) { return ImVec2(static_cast<float>(u) / tw, static_cast<float>(v) / th); };
  const ImVec2 p0 = Map(xo, static_cast<float>(r.y), anchor);
  const ImVec2 p1 = corner(KgRead<int16_t, 44>(q), KgRead<int16_t, 46>(q));
  const ImVec2 p2 = corner(KgRead<int16_t, 48>(q), KgRead<int16_t, 50>(q));
  const ImVec2 p3 = corner(KgRead<int16_t, 52>(q), KgRead<int16_t, 54>(q));
  const ImVec2 t0 = uv(KgRead<int16_t, 28>(q), KgRead<int16_t, 30>(q));
  const ImVec2 t1 = uv(KgRead<int16_t, 32>(q), KgRead<int16_t, 34>(q));
  const ImVec2 t2 = uv(KgRead<int16_t, 36>(q), KgRead<int16_t, 38>(q));
  const ImVec2 t3 = uv(KgRead<int16_t, 12>(q), KgRead<int16_t, 14>(q));
  const uint8_t flags = KgRead<uint8_t, 56>(q);
  // Unlike sprite rows, quads keep their flags and opacity in single bytes at 56 and 57.
  const float scale = Field2(flags, 4) == kOpacityByte ? KgRead<uint8_t, 57>(q) / 128.0f : 1;
  const bool additive = Field2(flags, 2) == kAdditive;
  if (additive) list->AddCallback(mrvmenu::BlendAdd, nullptr);
  // The game lists the corners top-left, top-right, bottom-left, bottom-right.
  list->AddImageQuad(mrvmenu::TextureRef(id), p0, p1, p3, p2, t0, t1, t3, t2, Ps2(KgRead<uint32_t, 40>(q), a * scale));
  if (additive) list->AddCallback(mrvmenu::BlendAlpha, nullptr);
}

}  // namespace

void KgDraw(ImDrawList* list, ImFont* font, float x, float y, float w, float h, const GpuUiKeyGuide& table,
            uint64_t key, FillBudget* fill) {
  LayoutBegin(x, y, w, h);
  const float k = LayoutK(), kx = LayoutKx();
  const uint32_t count = std::min<uint32_t>(table.count, kGpuUiKeyGuideRows);
  if (count == 0 || k <= 0) return;  // a picture without height shows nothing
  ImFont* label = Or(g_ui_font[kUiLabel], font);
  ImFont* number = Or(g_ui_font[kUiNumber], font);

  std::vector<Row> rows;
  rows.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const GpuUiKeyGuideRow& r = table.rows[i];
    rows.push_back({&r, r.kind, r.x, r.y, r.kind == kKgPanel ? KgRead<int32_t, 12>(r) : 0});
  }
  FitPanels(rows, label, k, kx);

  for (size_t i = 0; i < rows.size(); ++i) {
    // Once the budget is spent, the number of rows not drawn is passed to Cut and drawing stops.
    if (fill && fill->Spent()) {
      fill->Cut(static_cast<uint32_t>(rows.size() - i));
      break;
    }
    // The index count before this row, so fill->Add can count only the indices this row added.
    const int first_index = list->IdxBuffer.Size;
    const Row& r = rows[i];
    const float rx = static_cast<float>(r.x), ry = static_cast<float>(r.y);
    // Table 1 always anchors left; other rows pick an anchor from the span rx..rx + 146.
    const int anchor = key == kLeftTableKey ? kAnchorLeft : AnchorFor(rx, rx + kRowWidth);
    // The same state for every row of the table, so all rows fade in and spring together.
    AnimState& state = Anim(key, 0, 0);
    const float a = FadeIn(state);
    const ImVec2 off = Spring(state, 0, 0);
    const float xo = rx + off.x;
    switch (r.kind) {
      case kKgButton: {
        const int32_t b = KgRead<int32_t, 12>(*r.src);
        if (b < 1 || b > 8) break;
        const ImVec2 c = Map(xo + 11, ry + 12, anchor);
        // The glyph grows from 0.7 to 1.0 of 9.5 * k as the fade goes from 0 to 1; the last
        // argument is true for buttons 5-8 and while the fade is below one half.
        Glyph(list, font, c.x, c.y, (0.3f * a + 0.7f) * 9.5f * k, kPos[(b - 1) % 4], b > 4 || a < 0.5f);
        // Only buttons 1-4 get a pointer hit rectangle, covering the full 146-unit row width and
        // 24 units of height.
        if (b <= 4) PointerHit(Map(xo, ry, anchor), Map(xo + kRowWidth, ry + 24, anchor), kHitPadButton, kBtnMask[b - 1]);
        break;
      }
      case kKgPanel: {
        const ImVec2 min = Map(xo, ry + 1, anchor);
        const ImVec2 max = Map(xo + 2 * static_cast<float>(r.half), ry + kLineHeight, anchor);
        const uint32_t accent = kAccent[std::clamp(KgRead<int32_t, 16>(*r.src), 0, 2)];
        Panel(list, min, max, k, a, false, 0, kAllCorners);
        // A 40 * kx wide gradient fading from 22% of the fade's opacity to transparent, then a
        // solid 3 * kx stripe on the panel's left edge.
        list->AddRectFilledMultiColor(min, ImVec2(min.x + 40 * kx, max.y), WithAlpha(accent, AlphaByte(C01(0.22f * a) * 255)),
                                      WithAlpha(accent, 0), WithAlpha(accent, 0),
                                      WithAlpha(accent, AlphaByte(C01(0.22f * a) * 255)));
        list->AddRectFilled(min, ImVec2(min.x + 3 * kx, max.y), WithAlpha(accent, AlphaByte(C01(a) * 255)));
        break;
      }
      case kKgText: DrawText(list, label, rows, i, xo, off.x, anchor, k, kx, a); break;
      case kKgNumber: DrawNumber(list, number, rows, r, xo, anchor, k, a); break;
      case kKgLabel: DrawLabel(list, font, r, xo, anchor, k, kx); break;
      case kKgSprite: DrawSprite(list, r, xo, anchor, k, a); break;
      case kKgLine: DrawLine(list, r, xo, anchor, k, a); break;
      case kKgQuad: DrawQuad(list, r, xo, off.x, anchor, a); break;
      default: break;
    }
    if (fill) fill->Add(list, first_index);
  }
}

}  // namespace mrvui
