// The game menu's elements other than text runs, in the port's look: numbers in the
// number font, bars and panels recoloured into the blue theme, rules for thin lines and
// sprites, the game's cursor and button pictures as animated markers and pad glyphs.
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <string>

#include "config/mrvcfg.h"
#include "menu/menu_look.h"
#include "ui/anim.h"
#include "ui/art.h"
#include "ui/game_menu.h"
#include "ui/game_text.h"
#include "ui/layout.h"
#include "ui/ui_fonts.h"
#include "ui/ui_log.h"
#include "ui/widgets.h"

namespace mrvui {
namespace {

constexpr uint32_t kRuleBlue = kFrameLine;                // #96B4EB
// These colours get their drawn opacity later, from At or WithAlpha.
constexpr uint32_t kNavy = Rgba(0x34, 0x40, 0x8C, 0);
constexpr uint32_t kLabel = Rgba(0xC8, 0xE0, 0xE0, 0);
constexpr uint32_t kSeparator = kSecondaryText;           // #96A2CD
constexpr uint32_t kNearWhite = kGuideText;               // #ECF0E8
constexpr uint32_t kHeader = Rgba(0x78, 0x5C, 0xBE, 0), kHeaderEdge = Rgba(0xBE, 0xA0, 0xFF, 0);
constexpr uint32_t kWhite = Rgba(255, 255, 255, 0);

// Animation keys of this file's elements.
constexpr uint64_t kBoxKey = 0x4D4E424F00000000;        // a box's appearance, by ordinal
// The key holds the ordinal shifted up by 8 plus the low byte of the op's kind, so each kind of
// box at one ordinal tweens its own height.
constexpr uint64_t kBoxHeightKey = 0x4D4E424800000000;  // a box's height, by ordinal and kind
// There is only one cursor state, so the cursor springs from wherever it was drawn last to its new
// position.
constexpr uint64_t kCursorKey = 0x4D4E435500000000;     // the one cursor

// A colour (0xBBGGRR) at an opacity, kept to 0..1.
uint32_t At(uint32_t rgb, float opacity) { return WithAlpha(rgb, AlphaByte(C01(opacity) * 255)); }

// A null font means that UI font is not loaded, so the frame's font is used instead.
ImFont* Or(ImFont* font, ImFont* fallback) { return font ? font : fallback; }

struct Mapped {
  ImVec2 p0, p1;
};

// The op's own rectangle in the window, with its anchor.
Mapped Rect(const MenuFrame& f, const GpuUiMenuOp& op, int anchor) {
  // Both corners use the same anchor, so the op keeps its width in game units times the horizontal
  // scale.
  return {Map(static_cast<float>(op.x), static_cast<float>(op.y), anchor),
          Map(static_cast<float>(op.x) + op.w, static_cast<float>(op.y) + op.h, anchor)};
}

// A colour of a bar in the blue theme and the most opacity it may have: reds with blue in
// them become navy, pure reds the accent.
struct Recoloured {
  uint32_t rgb;
  float cap;
};
// Example: r 220, g 40, b 45 fails the first test because b is not above g + 10. It passes the
// second (220 > 100 and 220 > 105) and becomes the accent at cap 0.35. With b 120 it would become
// navy at 0.62.
Recoloured Recolour(uint32_t ps2) {
  const uint32_t c = Ps2(ps2, 1);
  const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  if (r > g + 30 && b > g + 10) return {kNavy, 0.62f};
  if (r > g + 60 && r > b + 60) return {kCyan, 0.35f};
  return {c & 0xFFFFFF, (c & 0xFFFFFF) == kCyan ? 0.35f : 0.62f};
}

// Reads the raw PS2 colour's top byte, not the converted colour, as a 0..1 opacity.
float AlphaOf(uint32_t ps2) { return static_cast<float>(ps2 >> 24) / 255; }

// A horizontal rule from x0 to x1 centred on y, its ends fading in and out over `ends`
// of its length.
void FadedRule(ImDrawList* list, float x0, float x1, float y, float t, uint32_t colour, float ends) {
  // For example, ends 0.1 on a 200-pixel rule gives 20-pixel fades. Masking with 0xFFFFFF keeps
  // the colour's RGB with alpha 0, so each end blends from invisible into the full colour.
  const float e = (x1 - x0) * ends;
  const uint32_t clear = colour & 0xFFFFFF;
  const ImVec2 a(x0, y - t / 2), b(x1, y + t / 2);
  list->AddRectFilledMultiColor(a, ImVec2(x0 + e, b.y), clear, colour, colour, clear);
  list->AddRectFilled(ImVec2(x0 + e, a.y), ImVec2(x1 - e, b.y), colour);
  list->AddRectFilledMultiColor(ImVec2(x1 - e, a.y), b, colour, clear, clear, colour);
}

void DrawNumber(const MenuFrame& f, const GpuUiMenuOp& op, int anchor) {
  // At most 10 digits fit the 16-byte buffer, and a 32-bit value never needs more than 10.
  const int n = std::clamp<int>(op.length, 1, 10);
  const int style = op.style & 0xF;
  const bool right = op.style & 0x10;
  const bool big = style == 0 || style == 2;
  const float cw = big ? 11.0f : 10.0f, ch = big ? 16.0f : 13.0f;
  const auto value = static_cast<int32_t>(op.a);
  char text[16];
  // A negative value shows as n dashes instead of digits.
  if (value < 0) {
    std::fill(text, text + n, '-');
    text[n] = 0;
  } else {
    // The value is zero-padded to n digits. A wider value prints all its digits, and the shrink
    // below fits them in.
    snprintf(text, sizeof text, "%0*d", n, value);
  }
  float x = static_cast<float>(op.x);
  // Style bit 0x10 makes op.x the right edge, so the box starts n cells to its left.
  if (right) x -= n * cw;
  ImFont* font = Or(g_ui_font[kUiLabel], f.font);
  float size = ch * 1.9f * f.k;
  float widest = 0;
  // Measuring the widest digit gives every digit the same cell, so numbers don't jitter as their
  // digits change.
  for (char d = '0'; d <= '9'; ++d) {
    const char s[2] = {d, 0};
    widest = std::max(widest, font->CalcTextSizeA(size, FLT_MAX, 0, s).x);
  }
  const ImVec2 p0 = Map(x, static_cast<float>(op.y), anchor), p1 = Map(x + n * cw, op.y + ch, anchor);
  const float box = p1.x - p0.x;
  const auto length = static_cast<float>(strlen(text));
  float shrink = 1;
  // Example: a 100-pixel box holding 5 digits whose widest is 25 pixels needs 125. That is more
  // than 102, so the size shrinks by 102 / 125 = 0.816.
  if (box * 1.02f < length * widest) shrink = box * 1.02f / (length * widest);
  size *= shrink;
  uint32_t colour = Ps2(op.colour, 1) | 0xFF000000u;
  // Colours with red and green both at 225 or more are swapped for the theme's near-white at full
  // opacity.
  if ((colour & 0xFF) >= 225 && ((colour >> 8) & 0xFF) >= 225) colour = WithAlpha(kNearWhite, 255);
  // The advance per digit is at most box / length so all digits fit. The row is then centred in
  // the box, and each digit is centred in its own step.
  const float step = std::min(box / length, widest * shrink * 1.06f);
  // The baseline sits 1.5 game units above the box's bottom edge.
  const float top = p1.y - 1.5f * f.k - font->Ascent / font->FontSize * size;
  float cell = p0.x + (box - step * length) / 2;
  for (const char* c = text; *c; ++c, cell += step) {
    const char s[2] = {*c, 0};
    const float cw_drawn = font->CalcTextSizeA(size, FLT_MAX, 0, s).x;
    OutlineText(f.list, font, size, ImVec2(cell + (step - cw_drawn) / 2, top), colour, s, f.fade);
  }
}

void DrawBar(const MenuFrame& f, const GpuUiMenuOp& op, int anchor) {
  const GpuUiMenu& m = *f.m;
  // The bar stops at the smallest fitted bottom of any box with a fitted height that contains it
  // within 2 game units. A bar starting at or below that bottom is not drawn.
  int64_t limit = kNoBar;
  for (uint32_t b : f.plan->boxes) {
    const GpuUiMenuOp& box = m.ops[b];
    if (f.plan->fitted[b] == kNotSet) continue;
    if (op.x >= int64_t{box.x} - 2 && int64_t{op.x} + op.w <= int64_t{box.x} + box.w + 2 &&
        op.y >= int64_t{box.y} - 2 && int64_t{op.y} + op.h <= int64_t{box.y} + box.h + 2) {
      limit = std::min(limit, f.plan->fitted[b]);
    }
  }
  if (op.y >= limit) return;
  // Bars 41 units or wider are kept within game x 16..496 and dropped if less than 8 units remain.
  // Narrower bars keep their own span.
  int64_t x0 = op.x, x1 = std::min<int64_t>(int64_t{op.x} + op.w, 496);
  if (op.w >= 41) {
    x0 = std::max<int64_t>(op.x, 16);
    if (x1 - x0 < 8) return;
  } else {
    x1 = int64_t{op.x} + op.w;
  }
  const int64_t height = std::min<int64_t>(limit - op.y, op.h);
  const ImVec2 p0 = Map(static_cast<float>(x0), static_cast<float>(op.y), anchor);
  const ImVec2 p1 = Map(static_cast<float>(x1), static_cast<float>(op.y + height), anchor);
  // A bar under 2 units in both directions is drawn as one game-unit square in its own PS2 colour.
  if (op.w < 2 && op.h < 2) {
    f.list->AddRectFilled(p0, ImVec2(p0.x + f.k, p0.y + f.k), Ps2(op.colour, C01(f.fade)));
    return;
  }
  // The bar runs as a gradient from op.colour on the left to op.a on the right, each with capped
  // opacity. Accent bars fade to fully transparent on the right instead.
  const Recoloured l = Recolour(op.colour), r = Recolour(op.a);
  const bool accent = l.rgb == kCyan;
  const uint32_t left = At(l.rgb, std::min(l.cap, AlphaOf(op.colour)) * f.fade);
  const uint32_t right = accent ? 0 : At(r.rgb, std::min(0.4f, AlphaOf(op.a)) * f.fade);
  f.list->AddRectFilledMultiColor(p0, p1, left, right, right, left);
  // Bars under 8 units tall get no frame, edge, sheen or underline.
  if (op.h < 8) return;
  if (accent) {
    f.list->AddRect(p0, p1, At(kCyan, 0.63f * f.fade), 0, 0, 1);
    f.list->AddRectFilled(p0, ImVec2(p0.x + 3 * f.k, p1.y), At(kCyan, f.fade));
    return;
  }
  // The sheen covers the top 40% of the bar and fades down to kWhite as defined, which carries
  // alpha 0.
  const uint32_t top = WithAlpha(kWhite, AlphaByte(10 * f.fade)), top_right = WithAlpha(kWhite, AlphaByte(3 * f.fade));
  f.list->AddRectFilledMultiColor(p0, ImVec2(p1.x, p0.y + 0.4f * (p1.y - p0.y)), top, top_right, kWhite, kWhite);
  f.list->AddLine(ImVec2(p0.x, p1.y - 0.5f), ImVec2(p1.x, p1.y - 0.5f), At(l.rgb, 0.55f * f.fade), 1);
}

void DrawLine(const MenuFrame& f, const GpuUiMenuOp& op, int anchor) {
  const Mapped r = Rect(f, op, anchor);
  const int red = op.colour & 0xFF, green = (op.colour >> 8) & 0xFF, blue = (op.colour >> 16) & 0xFF;
  // Lines whose channels lie within 23 of each other count as grey and become theme rules.
  // Coloured lines keep their own colour.
  const bool neutral = std::abs(red - green) <= 23 && std::abs(green - blue) <= 23;
  // Rules are never thinner than one pixel.
  const float t = std::max(0.9f * f.k, 1.0f);
  if (neutral && op.h == 0) {
    // min and max let the rule draw whichever way its ends run.
    FadedRule(f.list, std::min(r.p0.x, r.p1.x), std::max(r.p0.x, r.p1.x), r.p0.y, t, At(kRuleBlue, 0.5f * f.fade),
              0.1f);
  } else if (neutral && op.w == 0) {
    f.list->AddRectFilled(ImVec2(r.p0.x, std::min(r.p0.y, r.p1.y)), ImVec2(r.p0.x + t, std::max(r.p0.y, r.p1.y)),
                          At(kRuleBlue, 0.5f * f.fade));
  } else {
    f.list->AddLine(r.p0, r.p1, Ps2(op.colour, C01(f.fade)), 1.2f * f.k);
  }
}

void DrawBox(const MenuFrame& f, uint32_t index, const GpuUiMenuOp& op, int anchor) {
  const uint64_t o = static_cast<uint32_t>(f.plan->ordinal[index]);
  AnimState& look = Anim(kBoxKey + o, 0, 6);
  const float a = FadeIn(look, 6.5f) * f.fade;
  const ImVec2 offset = Spring(look, 0, 0, 15);
  AnimState& size = Anim(kBoxHeightKey + (o << 8) + (op.kind & 0xFF), 0, 0);
  const int64_t fitted = f.plan->fitted[index];
  const float target = fitted != kNotSet ? static_cast<float>(fitted - op.y) : op.h;
  // A tween of 0 is taken as unset. The box then starts at its target height rather than growing
  // from zero.
  if (size.tween == 0) size.tween = target;
  const float height = Tween(size, target, 14);

  const int64_t x0 = std::max<int64_t>(op.x, 8);
  // The plan's widened right edge is used if set. Both edges are then kept within game x 8..504.
  int64_t right = f.plan->widened[index] != kNotSet ? f.plan->widened[index] : int64_t{op.x} + op.w;
  right = std::min<int64_t>(right, 504);
  // The box is skipped if clamping removed over half its width or if 8 units or fewer remain.
  // Example: x 0, w 14 gives right 14 and x0 8; since 14 <= 16, nothing is drawn.
  if (right - x0 < 0.5 * std::min<int64_t>(op.w, right - op.x) || right <= x0 + 8) return;
  const float top = op.y + offset.y;
  const ImVec2 p0 = Map(static_cast<float>(x0), top, anchor), p1 = Map(static_cast<float>(right), top + height, anchor);
  // An op.a of 0 draws only a faint cyan outline, without a panel.
  if (op.a == 0) {
    f.list->AddRect(p0, p1, At(kCyan, 0.28f * a), 0, 0, 1);
    return;
  }
  const int corners = f.plan->corners[index];
  const uint32_t tint = Ps2(op.colour, 1);
  // The PS2 tint's alpha byte is cut to a tenth before it fills the panel.
  Panel(f.list, p0, p1, f.k, a, false, WithAlpha(tint, static_cast<uint32_t>((tint >> 24) * 0.1f)), corners);
  // A cyan highlight runs one game unit below the top edge, inset 3 units at each end.
  f.list->AddLine(ImVec2(p0.x + 3 * f.k, p0.y + f.k), ImVec2(p1.x - 3 * f.k, p0.y + f.k), At(kCyan, 0.5f * a),
                  1.2f * f.k);
}

void DrawLabel(const MenuFrame& f, const GpuUiMenuOp& op, int anchor) {
  TextRun run = RunOf(*f.m, op);
  // The run may come back shorter once the menu's byte budget runs low.
  run.size = f.budget->Walk(run.size);
  struct Segment {
    float offset;
    std::string text;
  };
  std::vector<Segment> segments(1, Segment{0, {}});
  for (size_t i = 0; i < run.size; ++i) {
    // A byte 3 followed by another byte starts a new segment, shifted right by that byte's value
    // in game units. A 3 at the run's very end stays as text.
    if (run.bytes[i] == 3 && i + 1 < run.size) {
      segments.push_back({static_cast<uint8_t>(run.bytes[i + 1]) * f.kx, {}});
      ++i;
    } else {
      segments.back().text += run.bytes[i];
    }
  }
  ImFont* font = Or(g_ui_font[kUiLabel], f.font);
  const float size = 28 * f.k;
  ImVec2 origin = Map(static_cast<float>(op.x), op.y + 13.5f, anchor);
  for (Segment& s : segments) {
    // Each segment is decoded before the glyph budget trims it, so the cut falls on whole
    // characters.
    s.text = Decode(s.text.data(), s.text.size());
    f.budget->Draw(s.text);
  }
  // A nonzero tw right-aligns the label. The widths SmallCaps returns with its last argument
  // false, plus the offsets, are summed, and the origin is moved left by that total.
  if (op.tw != 0) {
    float total = 0;
    for (const Segment& s : segments) {
      total += s.offset + SmallCaps(f.list, font, size, origin, WithAlpha(kLabel, 255), s.text.c_str(), f.fade, false);
    }
    origin.x -= total;
  }
  const float top = origin.y - font->Ascent / font->FontSize * size;
  float pen = origin.x;
  for (const Segment& s : segments) {
    pen += s.offset;
    pen += SmallCaps(f.list, font, size, ImVec2(pen, top), WithAlpha(kLabel, 255), s.text.c_str(), f.fade, true);
  }
}

// The game's cursor picture: a texel cell of its sheet, 16 x 16.
bool IsCursor(const GpuUiMenuOp& op) {
  // The sprite's length and style hold its texel u and v. The listed cells of the 16 x 16 sheet
  // are the cursor's.
  if (op.tw != 16 || op.th != 16) return false;
  const int u = op.length, v = op.style;
  return (u == 0 && v == 176) || (u == 0 && v == 192) || (u == 64 && v == 160) || (u == 64 && v == 176);
}
// A sprite under 3 units wide and at least 12 long is drawn as a rule, not as a texture.
bool VerticalRule(const GpuUiMenuOp& op) { return op.w < 3 && op.h >= 12; }
bool HorizontalRule(const GpuUiMenuOp& op) { return op.h < 3 && op.w >= 12; }

void PlainSprite(const MenuFrame& f, const GpuUiMenuOp& op, ImVec2 p0, ImVec2 p1) {
  ArtSprite(f.list, Tex0(op), 0, op.length, op.style, op.tw, op.th, p0, p1, op.colour, f.fade, false, op.a);
}

void ShoulderMarker(const MenuFrame& f, const GpuUiMenuOp& op, int anchor) {
  // Bit art_entry of the mask picks the right-hand layout, with the glyph first and the triangle
  // after it.
  const bool right = (0x515400u >> op.art_entry) & 1;
  const ImVec2 c = Map(op.x + op.w / 2.0f, op.y + op.h / 2.0f, anchor);
  const float k = f.k, s = 13 * k, tri = 4.5f * k;
  // half is half the combined width of glyph, gap and triangle, so the pair centres on the sprite.
  const float half = (ShoulderWidth(f.font, s, right ? 1 : 0) + 3 * f.kx + tri) / 2;
  const uint32_t accent = At(kCyan, f.fade);
  if (right) {
    ShoulderGlyph(f.list, f.font, c.x - half, c.y, s, 1);
    f.list->AddTriangleFilled(ImVec2(c.x + half - tri, c.y - tri), ImVec2(c.x + half, c.y),
                              ImVec2(c.x + half - tri, c.y + tri), accent);
  } else {
    f.list->AddTriangleFilled(ImVec2(c.x - half + tri, c.y - tri), ImVec2(c.x - half + tri, c.y + tri),
                              ImVec2(c.x - half, c.y), accent);
    ShoulderGlyph(f.list, f.font, c.x - half + tri + 3 * f.kx, c.y, s, 0);
  }
}

void DrawSprite(const MenuFrame& f, const GpuUiMenuOp& op, int anchor) {
  if (op.inline_icon == 1) return;  // drawn by its text run
  const Mapped r = Rect(f, op, anchor);
  const uint8_t cls = op.art_class, entry = op.art_entry;
  // Shoulder sprites with a PS2 alpha below 64 are not drawn.
  if (cls == 2 && entry >= 9 && entry <= 22 && op.tw == 29 && op.th == 20) {
    if ((op.colour >> 24) >= 64) ShoulderMarker(f, op, anchor);
    return;
  }
  // Entry 1 becomes a thin cyan line fading to the right, and entry 2 a short vertical cyan bar.
  if (cls == 12 && (entry == 1 || entry == 2)) {
    if (entry == 1) {
      const float mid = (r.p0.y + r.p1.y) / 2;
      f.list->AddRectFilledMultiColor(ImVec2(r.p0.x, mid - 0.75f * f.k), ImVec2(r.p1.x, mid + 0.75f * f.k),
                                      At(kCyan, 0.75f * f.fade), At(kCyan, 0.15f * f.fade), At(kCyan, 0.15f * f.fade),
                                      At(kCyan, 0.75f * f.fade));
    } else {
      f.list->AddRectFilled(ImVec2(r.p0.x + 3 * f.kx, r.p0.y), ImVec2(r.p0.x + 6 * f.kx, r.p1.y), At(kCyan, 0.7f * f.fade));
    }
    return;
  }
  // These two entries are redrawn as a ':' or '/' in the label font, centred on the sprite and
  // sitting on its bottom edge.
  if (cls == 8 && (entry == 2 || entry == 3)) {
    ImFont* font = Or(g_ui_font[kUiLabel], f.font);
    const float size = (op.h > 14 ? 30.4f : 24.7f) * f.k;
    const char* glyph = entry == 2 ? ":" : "/";
    const ImVec2 at = Map(op.x + op.w / 2.0f, static_cast<float>(op.y) + op.h, anchor);
    const float width = font->CalcTextSizeA(size, FLT_MAX, 0, glyph).x;
    OutlineText(f.list, font, size, ImVec2(at.x - width / 2, at.y - 1.5f * f.k - font->Ascent / font->FontSize * size),
                WithAlpha(kSeparator, 255), glyph, f.fade);
    return;
  }
  const bool picture = IsButtonPicture(op);
  // IsButtonPicture admits only u values 0..95 at multiples of 24 (or one past), so length / 24 is
  // 0..3. Pad art takes entries 0..3 directly.
  if (picture || (cls == kPadArtClass && entry <= 3)) {
    if (picture && mrvcfg::GetBool("debug.ui_log")) Log("battle-sheet button %d -> prompt", op.length / 24);
    const int button = picture ? kPadButton[op.length / 24] : kPadButton[entry];
    // The glyph's radius is 46% of the sprite's shorter side in pixels.
    const float radius = std::min(op.h * f.k, op.w * f.kx) * 0.46f;
    Glyph(f.list, f.font, (r.p0.x + r.p1.x) / 2, (r.p0.y + r.p1.y) / 2, radius, button, false);
    return;
  }
  if (IsCursor(op) && !VerticalRule(op) && !HorizontalRule(op)) {
    // A faint cursor (alpha below 64) is hidden. Otherwise it springs toward its new position over
    // three layered cyan glows.
    if ((op.colour >> 24) < 64) return;
    AnimState& st = Anim(kCursorKey, static_cast<float>(op.x), static_cast<float>(op.y));
    const ImVec2 p = Spring(st, static_cast<float>(op.x), static_cast<float>(op.y), 24);
    const ImVec2 centre = Map(p.x + op.w / 2.0f, p.y + op.h / 2.0f, anchor);
    const uint32_t glow = WithAlpha(kCyan, AlphaByte(10 * f.fade));
    for (float radius : {17.0f, 13.0f, 9.0f}) f.list->AddCircleFilled(centre, radius * f.k, glow, 24);
    PlainSprite(f, op, Map(p.x, p.y, anchor), Map(p.x + op.w, p.y + op.h, anchor));
    return;
  }
  // This one texel rectangle is replaced by a header band: a gradient, a sheen, a solid left edge
  // and a bottom line.
  if (op.length == 512 && op.style == 186 && op.tw == 165 && op.th == 24) {
    const ImVec2 p0 = Map(static_cast<float>(op.x), op.y + 2.0f, anchor);
    const ImVec2 p1 = Map(static_cast<float>(op.x) + op.w, op.y + op.h - 2.0f, anchor);
    f.list->AddRectFilledMultiColor(p0, p1, At(kHeader, 0.5f * f.fade), At(kHeader, 0.16f * f.fade),
                                    At(kHeader, 0.16f * f.fade), At(kHeader, 0.5f * f.fade));
    const float sheen = p0.y + 0.45f * (p1.y - p0.y);
    f.list->AddRectFilledMultiColor(p0, ImVec2(p1.x, sheen), WithAlpha(kWhite, AlphaByte(20 * f.fade)),
                                    WithAlpha(kWhite, AlphaByte(4 * f.fade)), kWhite, kWhite);
    f.list->AddRectFilled(p0, ImVec2(p0.x + 2.5f * f.k, p1.y), At(kHeaderEdge, f.fade));
    f.list->AddLine(ImVec2(p0.x, p1.y), p1, At(kHeaderEdge, 0.45f * f.fade), 1);
    return;
  }
  const float t = std::max(0.9f * f.k, 1.0f);
  // Vertical rules fade out from top to bottom, and horizontal rules fade at both ends over 12% of
  // their length.
  if (VerticalRule(op)) {
    const ImVec2 end = Map(static_cast<float>(op.x), static_cast<float>(op.y) + op.h, anchor);
    const uint32_t c = At(kRuleBlue, 0.55f * f.fade);
    f.list->AddRectFilledMultiColor(r.p0, ImVec2(r.p0.x + t, end.y), c, c, c & 0xFFFFFF, c & 0xFFFFFF);
    return;
  }
  if (HorizontalRule(op)) {
    const ImVec2 end = Map(static_cast<float>(op.x) + op.w, static_cast<float>(op.y), anchor);
    FadedRule(f.list, r.p0.x, end.x, r.p0.y, t, At(kRuleBlue, 0.55f * f.fade), 0.12f);
    return;
  }
  // Sprites that match none of the cases above are drawn from their texture as given.
  PlainSprite(f, op, r.p0, r.p1);
}

}  // namespace

// The texture base's low 14 bits, a cell size of 23..26 and v in 190..194 pick out four button
// cells along u.
bool IsButtonPicture(const GpuUiMenuOp& op) {
  const int u = op.length, v = op.style;
  return (Tex0(op) & 0x3FFF) == 0x3800 && op.tw >= 23 && op.tw <= 26 && op.th >= 23 && op.th <= 26 && v >= 190 &&
         v <= 194 && u >= 0 && u <= 95 && u % 24 <= 1;
}

// Each op is drawn in the anchor its plan chose, and kinds with no case draw nothing.
void DrawElement(const MenuFrame& f, uint32_t index) {
  const GpuUiMenuOp& op = f.m->ops[index];
  const int anchor = f.plan->anchor[index];
  switch (op.kind) {
    case kMenuNumber: DrawNumber(f, op, anchor); break;
    case kMenuSprite: DrawSprite(f, op, anchor); break;
    case kMenuBar: DrawBar(f, op, anchor); break;
    case kMenuLine: DrawLine(f, op, anchor); break;
    case kMenuBox: DrawBox(f, index, op, anchor); break;
    case kMenuLabel: DrawLabel(f, op, anchor); break;
    case kMenuDot: {
      const ImVec2 c = Map(static_cast<float>(op.x), static_cast<float>(op.y), anchor);
      // An outer disc of radius w in op.a's colour carries an inner disc at 40% of that radius in
      // op.colour.
      f.list->AddCircleFilled(c, op.w * f.k, Ps2(op.a, C01(f.fade)), 32);
      f.list->AddCircleFilled(c, 0.4f * op.w * f.k, Ps2(op.colour, C01(f.fade)), 24);
      break;
    }
    case kMenuRowMark: {
      const Mapped r = Rect(f, op, anchor);
      RowState(f.list, r.p0, r.p1, f.k, f.fade, true, false, false, WithAlpha(kCyan, 255));
      break;
    }
    case kMenuFocus: {
      // The focus frame sits one game unit outside the op, with brackets two more units further
      // out.
      const ImVec2 p0 = Map(op.x - 1.0f, op.y - 1.0f, anchor);
      const ImVec2 p1 = Map(static_cast<float>(op.x) + op.w + 1, static_cast<float>(op.y) + op.h + 1, anchor);
      f.list->AddRect(p0, p1, At(kRuleBlue, 0.85f * f.fade), 0, 0, f.k);
      mrvmenu::DrawBrackets(f.list, ImVec2(p0.x - 2 * f.k, p0.y - 2 * f.k), ImVec2(p1.x + 2 * f.k, p1.y + 2 * f.k),
                            At(kCyan, 0.8f * f.fade), 6 * f.k, 1.2f * f.k);
      break;
    }
    default: break;
  }
}

}  // namespace mrvui
