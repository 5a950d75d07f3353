// The battle HUD redrawn from the battle snapshots, each element only while its stamp is
// fresh: damage numbers with an additive glow, the battle key guide (table 0) with its
// change/boost bar, the other key-guide tables, the command list and the party panels.
// Key-guide buttons, the bar's halves and the command rows are pointer targets.
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "menu/menu_render.h"
#include "platform/os/log_gate.h"
#include "ui/anim.h"
#include "ui/game_text.h"
#include "ui/gpu_ui_pointer.h"
#include "ui/key_guides.h"
#include "ui/layout.h"
#include "ui/mrvui.h"
#include "ui/pointer.h"
#include "ui/ui_fonts.h"
#include "ui/ui_log.h"
#include "ui/ui_state.h"
#include "ui/widgets.h"

namespace mrvui {
namespace {

constexpr float kPi = 3.14159265358979f;

// These colours carry alpha 0; every use sets the alpha through WithAlpha or Alpha01.
constexpr uint32_t kEpLabel = Rgba(110, 236, 240, 0);
constexpr uint32_t kApLabel = Rgba(90, 160, 255, 0);
constexpr uint32_t kOutline = Rgba(10, 8, 24, 0);

// Indexed by a command row's label; labels 3 and 4 show the same word and differ only by the up or
// down triangle CmdDraw draws after it.
const char* const kLabel[7] = {"Ether", "Item", "Move", "R.V.D.S.", "R.V.D.S.", "Guard", "Double"};
constexpr int32_t kLabelUp = 3, kLabelDown = 4;

// Anim keys: damage numbers and party panels XOR their id into a 32-bit key, while key-guide
// entries and command rows add their index to a key in the high bits.
constexpr uint64_t kDamageKey = 0xD3610000;
constexpr uint64_t kGuideEntryKey = 0x4B52000000000000;
constexpr uint64_t kCommandsKey = 0xC0DE000000000000;
constexpr uint64_t kCommandRowKey = 0xC0DE000000000100;
constexpr uint64_t kPartyKey = 0xBA770000;

// A label row carrying the first two words marks the change/boost bar; a label whose int16 at
// offset 30 equals kAttached gives its entry the number slots.
constexpr int32_t kChangeBoostLabel = 76, kChangeBoostWord = 175, kAttached = 174;
constexpr int kL1 = 0x4, kR1 = 0x8;  // PS2 pad bits of the bar's halves

// Used so a UI font that is not loaded falls back to the font passed in.
ImFont* Or(ImFont* font, ImFont* fallback) { return font ? font : fallback; }
ImVec2 TextSize(ImFont* font, float size, const char* text) { return font->CalcTextSizeA(size, FLT_MAX, 0, text); }
// v is clamped to 0..1 before it is scaled to an alpha byte.
uint32_t Alpha01(uint32_t rgb, float v) { return WithAlpha(rgb, AlphaByte(C01(v) * 255)); }

// The top y at which text of `size` sits on `baseline`.
float TopOnBaseline(ImFont* font, float size, float baseline) { return baseline - font->Ascent / font->FontSize * size; }

// The vertical centre of glyph c drawn at `size` with its top at `top`; `fallback` when the
// font has no such glyph.
float GlyphCentre(ImFont* font, ImWchar c, float size, float top, float fallback) {
  const ImFontGlyph* g = font->FindGlyphNoFallback(c);
  // The no-fallback lookup makes a missing glyph give fallback instead of the font's fallback
  // glyph; a non-positive FontSize would otherwise divide by zero.
  if (!g || font->FontSize <= 0) return fallback;
  // The glyph's Y0 and Y1 are at the font's own size, so they are scaled by size / FontSize.
  return top + (g->Y0 + g->Y1) / 2 * size / font->FontSize;
}

// --- damage numbers ---------------------------------------------------------------------

void DamageColours(int32_t kind, uint32_t* main, uint32_t* glow) {
  // Kinds 2 and 4 are green, 3, 9 and 10 cyan; every other kind, unknown ones included, is warm
  // white with an orange glow.
  if (kind == 2 || kind == 4) {
    *main = Rgba(200, 255, 205, 0), *glow = Rgba(60, 230, 120, 0);
  } else if (kind == 3 || kind == 9 || kind == 10) {
    *main = Rgba(205, 245, 255, 0), *glow = Rgba(60, 200, 255, 0);
  } else {
    *main = Rgba(255, 248, 236, 0), *glow = Rgba(255, 150, 60, 0);
  }
}

void DamageNumber(ImDrawList* list, ImFont* font, const GpuUiDamageEntry& e) {
  AnimState& state = Anim(e.id ^ kDamageKey, 0, 0);
  // age counts from when the state for this id was born, so the pop plays once per id.
  const float age = static_cast<float>(AnimNow() - state.born);
  // A pop from 1.55 times the size over 0.18 s, a fade-in over 0.06 s, out over the last 6 frames.
  const float pop = age < 0.18f ? 1 - age / 0.18f : 0;
  const float sc = 1 + 0.55f * pop * pop;
  // f is the fade-in times life / 6, so life 3 halves the alpha and life 6 or more leaves it
  // whole.
  const float f = std::min(age / 0.06f, 1.0f) * std::clamp(e.life / 6.0f, 0.0f, 1.0f);
  char text[16];
  snprintf(text, sizeof text, "%d", e.value);
  const float size = 38 * LayoutK() * sc;
  const ImVec2 ts = TextSize(font, size, text);
  const ImVec2 centre = Map(static_cast<float>(e.x), static_cast<float>(e.y) + 4, kAnchorCentre);
  // origin is the top-left that centres the text box on the mapped point, 4 units below the game's
  // y.
  const ImVec2 origin(centre.x - ts.x / 2, centre.y - ts.y / 2);
  uint32_t main, glow;
  DamageColours(e.kind, &main, &glow);

  // The glow is drawn additively, largest first: radii of 0.89, 0.71 and 0.53 text heights at 7%
  // each, so the overlap brightens toward the middle; the blend goes back to alpha before the
  // text.
  list->AddCallback(mrvmenu::BlendAdd, nullptr);
  for (int n = 3; n >= 1; --n) list->AddCircleFilled(centre, (0.18f * n + 0.35f) * ts.y, Alpha01(glow, 0.07f * f), 24);
  list->AddCallback(mrvmenu::BlendAlpha, nullptr);

  // The outline is eight copies at 45 degree steps, o being 7.5% of the size but at least 1.5
  // pixels (2.85 at size 38); a glow-coloured copy 0.6 o lower follows, then the main text.
  const float o = std::max(0.075f * size, 1.5f);
  for (int i = 0; i < 8; ++i) {
    const float t = i * kPi / 4;
    list->AddText(font, size, ImVec2(origin.x + o * std::cos(t), origin.y + o * std::sin(t)),
                  WithAlpha(kOutline, AlphaByte(220 * f)), text);
  }
  list->AddText(font, size, ImVec2(origin.x, origin.y + 0.6f * o), Alpha01(glow, 0.9f * f), text);
  list->AddText(font, size, origin, Alpha01(main, f), text);
}

// --- the battle key guide (table 0) ---------------------------------------------------------

struct Entry {
  // button 1 to 4 gets a pointer target, above 4 a dimmed panel and text, and 0 or less no glyph;
  // accent indexes kAccent.
  int32_t y = 0, button = 0, accent = 0;
  std::string label;
  bool has_label = false;
  std::vector<int32_t> values;  // of the attached number rows
  bool attached = false;
};

// The entries of table 0 in row order, and the change/boost marker's y (if any).
std::vector<Entry> Entries(const GpuUiKeyGuide& table, bool* marker, int32_t* marker_y) {
  std::vector<Entry> entries;
  *marker = false;
  // The count is clamped to the table's capacity in case the game's count is larger.
  const uint32_t count = std::min<uint32_t>(table.count, kGpuUiKeyGuideRows);
  for (uint32_t i = 0; i < count; ++i) {
    const GpuUiKeyGuideRow& r = table.rows[i];
    if (r.kind == kKgLabel && KgRead<int32_t, 12>(r) == kChangeBoostLabel && KgRead<int32_t, 16>(r) == kChangeBoostWord) {
      *marker = true;
      *marker_y = r.y;
      // The marker row becomes no entry; only its y is kept for the bar.
      continue;
    }
    if (r.kind == kKgButton) {
      entries.push_back({r.y, KgRead<int32_t, 12>(r), 0, {}, false, {}, false});
      continue;
    }
    // Rows before the first button belong to no entry and are dropped.
    if (entries.empty()) continue;
    Entry& e = entries.back();
    // A panel only sets the accent when it sits on its entry's y and comes before any label or
    // attached row; the clamp keeps it within kAccent's three colours.
    if (r.kind == kKgPanel && r.y == e.y && !e.has_label && !e.attached) {
      e.accent = std::clamp(KgRead<int32_t, 16>(r), 0, 2);
    } else if (r.kind == kKgText && !e.has_label) {
      e.label = Decode(KgText(r), kGpuUiKeyGuideTextBytes);
      e.has_label = true;
    } else if (r.kind == kKgNumber) {
      e.values.push_back(KgRead<int32_t, 12>(r));
      e.attached = true;
    } else if (r.kind == kKgLabel && KgRead<int16_t, 30>(r) == kAttached) {
      e.attached = true;
    }
  }
  return entries;
}

// a-z upper-cased; the number of UTF-8 characters.
std::string Upper(const std::string& s, size_t* chars) {
  // Only ASCII letters change; bytes of multibyte characters are all 0x80 or above and stay as
  // they are. The count skips continuation bytes (10xxxxxx), so a two-byte letter plus two ASCII
  // letters counts 3.
  std::string out = s;
  *chars = 0;
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++*chars;
  }
  return out;
}

// One UTF-8 character at a time, each advancing by its width and `gap`.
void SpacedText(ImDrawList* list, ImFont* font, float size, float pen, float top, uint32_t colour, const std::string& text,
                float gap, float a) {
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The length comes from the lead byte and is cut to the bytes left, so a truncated sequence at
    // the end never reads past the string; a stray continuation byte counts as one.
    const size_t n = std::min<size_t>(lead > 0xEF ? 4 : lead > 0xDF ? 3 : lead > 0xBF ? 2 : 1, text.size() - i);
    const std::string ch = text.substr(i, n);
    if (list) OutlineText(list, font, size, ImVec2(pen, top), colour, ch.c_str(), a);
    pen += TextSize(font, size, ch.c_str()).x + gap;
    i += n;
  }
}

// A number right-aligned at `right`, its top on the baseline as the font puts it.
void RightNumber(ImDrawList* list, ImFont* font, float size, float right, float baseline, uint32_t colour,
                 const char* text, float a) {
  OutlineText(list, font, size, ImVec2(right - TextSize(font, size, text).x, TopOnBaseline(font, size, baseline)), colour,
              text, a);
}

// The bar spans x 8 to width + 8 and ym - 4 to ym + 18 in game units; its left half stands for L1
// and its right half for R1.
void ChangeBoostBar(ImDrawList* list, ImFont* font, ImFont* label, float width, int32_t ym) {
  const float k = LayoutK(), kx = LayoutKx();
  const ImVec2 p0 = Map(8, static_cast<float>(ym) - 4, kAnchorLeft);
  const ImVec2 p1 = Map(width + 8, static_cast<float>(ym) + 18, kAnchorLeft);
  Panel(list, p0, p1, k, 0.85f, false, 0, 0);
  const float mid = (p0.x + p1.x) / 2;
  const ImVec2 halves[2][2] = {{p0, ImVec2(mid, p1.y)}, {ImVec2(mid, p0.y), p1}};
  const int bits[2] = {kL1, kR1};
  for (int i = 0; i < 2; ++i) {
    bool pressed = false;
    // A hovered half gets a faint cyan fill, stronger while pressed, drawn under the glyphs and
    // words.
    if (PointerHovered(kHitPadButton, bits[i], &pressed)) {
      list->AddRectFilled(halves[i][0], halves[i][1], WithAlpha(kCyan, pressed ? 63 : 28));
    }
  }
  const float s = 17 * k;
  // The right glyph is measured first because it is placed by its width from the right edge;
  // CHANGE and BOOST each sit 6 units inside their glyph.
  const float gh = (p1.y - p0.y) - 8 * k, cy = (p0.y + p1.y) / 2;
  const float wr = ShoulderWidth(font, gh, 1);
  const float wl = ShoulderGlyph(list, font, p0.x + 7 * kx, cy, gh, 0);
  const ImVec2 change = TextSize(label, s, "CHANGE");
  OutlineText(list, label, s, ImVec2(p0.x + 7 * kx + wl + 6 * kx, cy - change.y / 2), WithAlpha(kMainText, 255), "CHANGE",
              1);
  ShoulderGlyph(list, font, p1.x - 7 * kx - wr, cy, gh, 1);
  const ImVec2 boost = TextSize(label, s, "BOOST");
  OutlineText(list, label, s, ImVec2(p1.x - 7 * kx - wr - 6 * kx - boost.x, cy - boost.y / 2), WithAlpha(kMainText, 255),
              "BOOST", 1);
  for (int i = 0; i < 2; ++i) PointerHit(halves[i][0], halves[i][1], kHitPadButton, bits[i]);
}

void KeyGuideRows(ImDrawList* list, ImFont* font, const GpuUiKeyGuide& table) {
  if (table.count == 0) return;
  bool marker = false;
  int32_t ym = 0;
  const std::vector<Entry> entries = Entries(table, &marker, &ym);
  if (entries.empty()) return;  // not even the change/boost bar
  const float k = LayoutK(), kx = LayoutKx();
  // e is the label text size; the same size is used to measure and to draw, so the widths match.
  const float e = 26 * k;
  ImFont* label = Or(g_ui_font[kUiLabel], font);
  ImFont* number = Or(g_ui_font[kUiNumber], label);

  // One width for every entry: the widest upper-cased label, at least 150 game units.
  std::vector<std::string> labels;
  float widest = 0;
  for (const Entry& en : entries) {
    size_t n = 0;
    labels.push_back(Upper(en.label, &n));
    // Letter spacing adds 0.05 e for each gap between n characters, and dividing by kx turns
    // pixels back into game units.
    const float wl = (TextSize(label, e, labels.back().c_str()).x + 0.05f * e * std::max<float>(n - 1.0f, 0)) / kx;
    widest = std::max(widest, wl);
  }
  // A widest label of 80 units gives 128 and so the 150 minimum; 120 gives 168.
  const float width = std::max(widest + 48, 150.0f);

  for (size_t f = 0; f < entries.size(); ++f) {
    const Entry& en = entries[f];
    // Each entry's animation is keyed by its position in the list, not by its content.
    AnimState& state = Anim(kGuideEntryKey + f, -18, 0);
    const float a = FadeIn(state);
    const float hx = Spring(state, 0, 0).x + 8, m = static_cast<float>(en.y) + 2;
    // Attached entries are 116 units wider, room for the three number slots after the divider.
    const float extra = en.attached ? 116 : 0;
    const ImVec2 min = Map(hx, m, kAnchorLeft), max = Map(hx + width + extra, m + 24, kAnchorLeft);
    Panel(list, min, max, k, a * (en.button > 4 ? 0.75f : 1), false, 0, 0);
    const uint32_t accent = kAccent[en.accent];
    const float gx = Map(hx + 40, 0, kAnchorLeft).x;
    // The accent fades from 20% to transparent over the first 40 units, on top of the solid 3-unit
    // stripe drawn next.
    list->AddRectFilledMultiColor(min, ImVec2(gx, max.y), Alpha01(accent, 0.2f * a), WithAlpha(accent, 0),
                                  WithAlpha(accent, 0), Alpha01(accent, 0.2f * a));
    list->AddRectFilled(min, ImVec2(Map(hx + 3, 0, kAnchorLeft).x, max.y), Alpha01(accent, a));
    const int b = en.button;
    if (b >= 1 && b <= 4) {
      // The hit carries the pad bit, so a click on the row acts as that button.
      PointerHit(min, max, kHitPadButton, kBtnMask[b - 1]);
      bool pressed = false;
      const bool hovered = PointerHovered(kHitPadButton, kBtnMask[b - 1], &pressed);
      // The row highlight starts 3 units in, leaving the accent stripe visible.
      RowState(list, ImVec2(min.x + 3 * k, min.y), max, k, a, false, hovered, pressed, WithAlpha(kCyan, 255));
    }
    if (b >= 1) {
      const ImVec2 c = Map(hx + 17, m + 12, kAnchorLeft);
      // Buttons above 4 reuse the four glyphs: 5 draws the same glyph as 1.
      Glyph(list, font, c.x, c.y, 10 * k, kPos[(b - 1) % 4], false);
    }
    // The label's capitals are centred on the row's middle, 12 units below its top.
    const float top = CapCentreY(label, e, Map(0, m + 12, kAnchorLeft).y);
    SpacedText(list, label, e, Map(hx + 34, 0, kAnchorLeft).x, top, WithAlpha(b <= 4 ? kGuideText : kDimText, 255),
               labels[f], 0.05f * e, a);

    if (!en.attached) continue;
    const float l = hx + width;
    list->AddLine(Map(l, m + 21, kAnchorLeft), Map(l, m + 3, kAnchorLeft), Alpha01(kFrameLine, 0.4f * a), 1);
    // Up to three numbers in slots EP, AP and the third; two fill the last two.
    const size_t n = std::min<size_t>(en.values.size(), 3);
    const int32_t* slot[3] = {};
    // Values past three are ignored; with two values {5, 1}, 5 goes to AP and 1 to the third slot,
    // and EP stays empty.
    for (size_t i = 0; i < n; ++i) slot[n == 2 ? i + 1 : i] = &en.values[i];
    // The numbers' baseline is 0.35 of their size below the row's middle.
    const float size = 20 * k, baseline = Map(0, m + 12, kAnchorLeft).y + 0.35f * size;
    const float label_size = 13 * k;
    // Each slot's number right-aligned at its end, then the label after it (none after the third).
    struct Slot {
      float right;
      int width;
      float label_x;
      const char* label;
      uint32_t colour;
    };
    const Slot slots[3] = {{26, 2, 40, "EP", kEpLabel}, {72, 2, 84, "AP", kApLabel}, {108, 1, 0, nullptr, 0}};
    for (int i = 0; i < 3; ++i) {
      if (slot[i]) {
        char text[16];
        // The zero padding gives 7 as 07 in the EP and AP slots; the third slot takes one digit.
        snprintf(text, sizeof text, "%0*d", slots[i].width, *slot[i]);
        RightNumber(list, number, size, Map(l + slots[i].right, 0, kAnchorLeft).x, baseline, WithAlpha(kGuideText, 255),
                    text, a);
      }
      // The EP and AP labels are drawn even when their slot has no number.
      if (!slots[i].label) continue;
      OutlineText(list, number, label_size,
                  ImVec2(Map(l + slots[i].label_x, 0, kAnchorLeft).x, TopOnBaseline(number, label_size, baseline)),
                  WithAlpha(slots[i].colour, 255), slots[i].label, a);
    }
  }
  // The bar takes the entries' width without the attached extra.
  if (marker) ChangeBoostBar(list, font, label, width, ym);
}

// --- the command list ----------------------------------------------------------------------

void CmdDraw(ImDrawList* list, ImFont* font, float x, float y, float w, float h) {
  // Every command row is drawn on the list's stamp alone; no row has a stamp of its own.
  LayoutBegin(x, y, w, h);
  const float k = LayoutK();
  const GpuUiCommands& c = CommandsSnapshot();
  const float g0 = FadeIn(Anim(kCommandsKey, 0, 0));
  for (int j = 0; j < kGpuUiCommandRows; ++j) {
    const GpuUiCommandRow& r = c.rows[j];
    const float rx = static_cast<float>(r.x), ry = static_cast<float>(r.y);
    // A row's fade is multiplied by the whole list's fade, so neither can show a row before the
    // other has faded in.
    const float g = FadeIn(Anim(kCommandRowKey + j, 0, 0)) * g0;
    const bool sel = c.selected == j;
    const ImVec2 p0 = Map(rx + 20, ry + 6, kAnchorLeft), p1 = Map(rx + 138, ry + 27, kAnchorLeft);
    Panel(list, p0, p1, k, g * (sel ? 1 : 0.92f), false, 0, kAllCorners);
    // The pointer target is larger than the panel, reaching left over the diamond and 2 units
    // beyond the top and bottom.
    PointerHit(Map(rx, ry + 4, kAnchorLeft), Map(rx + 138, ry + 29, kAnchorLeft), kHitBattleCommand, j);
    bool pressed = false;
    const bool hovered = PointerHovered(kHitBattleCommand, j, &pressed);
    // The hover highlight is left off the selected row; a disabled row uses the dim colour.
    RowState(list, p0, p1, k, g, sel, hovered && !sel, pressed, WithAlpha(r.enabled ? kCyan : kDimText, 255));

    const ImVec2 d = Map(rx + 10, ry + 18, kAnchorLeft);
    const float dd = 3.6f * k;
    // The diamond has a half-size of 3.6 units, bright cyan when selected and otherwise a faint
    // frame line.
    list->AddQuadFilled(ImVec2(d.x, d.y - dd), ImVec2(d.x + dd, d.y), ImVec2(d.x, d.y + dd), ImVec2(d.x - dd, d.y),
                        sel ? WithAlpha(kCyan, AlphaByte(255 * C01(g))) : WithAlpha(kFrameLine, AlphaByte(70 * C01(g))));

    // A label outside 0 to 6 shows a question mark instead of indexing past kLabel.
    const char* word = r.label >= 0 && r.label < 7 ? kLabel[r.label] : "?";
    const ImVec2 pos = Map(rx + 32 + (sel ? 2 : 0), ry + 11, kAnchorLeft);
    const uint32_t colour = WithAlpha(!r.enabled ? kDimText : sel ? kMainText : kSecondaryText, 255);
    const float size = 13 * k;
    HaloText(list, font, size, pos, colour, word, g);
    if (r.label == kLabelUp || r.label == kLabelDown) {
      // The triangle sits 5 units after the word, 2 s wide; up points up and down points down.
      const float x0 = pos.x + TextSize(font, size, word).x + 5 * k, cy = pos.y + 6.5f * k, s = 3 * k;
      const uint32_t fill = WithAlpha(colour, AlphaByte(255 * C01(g)));
      if (r.label == kLabelUp) {
        list->AddTriangleFilled(ImVec2(x0 + s, cy - s), ImVec2(x0 + 2 * s, cy + s), ImVec2(x0, cy + s), fill);
      } else {
        list->AddTriangleFilled(ImVec2(x0, cy - s), ImVec2(x0 + 2 * s, cy - s), ImVec2(x0 + s, cy + s), fill);
      }
    }
  }
}

// --- the party panels --------------------------------------------------------------------

void PartyPanel(ImDrawList* list, ImFont* font, const GpuUiPartyMember& p) {
  const float k = LayoutK(), kx = LayoutKx();
  AnimState& state = Anim(p.id ^ kPartyKey, 0, -14);
  const float a = FadeIn(state);
  // The spring's vertical offset moves the whole panel, and the anchor is picked from the panel's
  // horizontal span.
  const float x = static_cast<float>(p.x), y = static_cast<float>(p.y) + Spring(state, 0, 0).y;
  const int anchor = AnchorFor(x + 16, x + 162);
  const ImVec2 p0 = Map(x + 58, y - 5, anchor), p1 = Map(x + 162, y + 64, anchor);
  Panel(list, p0, p1, k, a, p.active != 0, 0, kAllCorners);
  if (p.active) {
    // The outline's alpha swings between 0 and a quarter of the fade, once every 2 pi / 3.2 of
    // AnimNow.
    const float pulse = a * 0.25f * (0.5f + 0.5f * std::sin(3.2f * static_cast<float>(AnimNow())));
    const float g = 3 * k;
    list->AddRect(ImVec2(p0.x - g, p0.y - g), ImVec2(p1.x + g, p1.y + g), Alpha01(kCyan, pulse), 0, 0, 2 * k);
  }
  ImFont* num = Or(g_ui_font[kUiNumber], font);
  const float label_size = 19 * k;
  const float label_x = Map(x + 65, 0, anchor).x;
  // Rows: HP, EP, AP, BG; each label's top on its row's baseline, and where its capital H sits.
  const float rows[4] = {4.5f, 20.5f, 36.5f, 52.5f};
  const char* const names[4] = {"HP", "EP", "AP", "BG"};
  float baseline[4], h_centre[4];
  for (int i = 0; i < 4; ++i) {
    const float centre = Map(0, y + rows[i], anchor).y;
    // Each row's baseline is 0.35 label sizes below its middle; h_centre, where a capital H's
    // middle lands, centres the AP pips and the boost gauge on their labels.
    baseline[i] = centre + 0.35f * label_size;
    const float top = TopOnBaseline(num, label_size, baseline[i]);
    h_centre[i] = GlyphCentre(num, 'H', label_size, top, centre);
    OutlineText(list, num, label_size, ImVec2(label_x, top), WithAlpha(i < 2 ? kEpLabel : kApLabel, 255), names[i], a);
  }
  // Hit points and EP: the value right-aligned, then "/maximum".
  const bool low = p.status != 0 || (p.hp_max > 0 && int64_t{4} * p.hp <= p.hp_max);
  const int32_t values[2][2] = {{p.hp, p.hp_max}, {p.ep, p.ep_max}};
  char text[24];
  for (int i = 0; i < 2; ++i) {
    snprintf(text, sizeof text, "%d", values[i][0]);
    // Only HP turns to the warning colour; EP always uses the guide text colour.
    RightNumber(list, num, 30 * k, Map(x + 131, 0, anchor).x, baseline[i], WithAlpha(i == 0 && low ? kWarning : kGuideText, 255),
                text, a);
    snprintf(text, sizeof text, "/%d", values[i][1]);
    OutlineText(list, num, 16 * k, ImVec2(Map(x + 133, 0, anchor).x, TopOnBaseline(num, 16 * k, baseline[i])),
                WithAlpha(kSecondaryText, 255), text, a);
  }
  // AP: six pips, filled up to the value.
  const float cy = h_centre[2];
  for (int j = 0; j < 6; ++j) {
    const float left = Map(x + 85 + 10.1f * j, 0, anchor).x;
    // Pips with index below ap are opaque: ap 3 lights three and leaves three faint, and any value
    // of 6 or more lights all six.
    list->AddTriangleFilled(ImVec2(left, cy - 4.5f * k), ImVec2(left + 6.5f * kx, cy), ImVec2(left, cy + 4.5f * k),
                            WithAlpha(kCyan, j < p.ap ? 255 : 45));
  }
  // Boost: the gauge (60 is full) and the counter, centred on the digit 0.
  const float by = h_centre[3];
  const float bx0 = Map(x + 85, 0, anchor).x, bx1 = Map(x + 142, 0, anchor).x;
  list->AddRectFilled(ImVec2(bx0, by - 2 * k), ImVec2(bx1, by + 2 * k), Rgba(255, 32, 128, 50), 2 * k);
  // A gauge of 30 fills half; zero or negative draws no fill at all.
  const float fill = std::min(std::max(p.boost_gauge, 0) / 60.0f, 1.0f);
  if (fill > 0) {
    list->AddRectFilled(ImVec2(bx0, by - 2 * k), ImVec2(bx0 + fill * (bx1 - bx0), by + 2 * k), Rgba(255, 60, 150, 230),
                        2 * k);
  }
  const float size = 24 * k;
  snprintf(text, sizeof text, "%d", p.boost);
  // With a top at 0 this is the digit's centre offset, so by - top puts the 0's middle on the
  // gauge line; size / 2 is used without the glyph.
  const float top = GlyphCentre(num, '0', size, 0, size / 2);  // the digit's centre below a top at 0
  OutlineText(list, num, size, ImVec2(Map(x + 156, 0, anchor).x - TextSize(num, size, text).x, by - top),
              WithAlpha(kGuideText, 255), text, a);
}

}  // namespace

// The parts are drawn in order, damage numbers, key guide 0, the other tables, commands, party, so
// later ones cover earlier; each draws only while its own stamp is fresh.
void BattleDraw(ImDrawList* list, ImFont* font, float x, float y, float w, float h, uint32_t vsync) {
  LayoutBegin(x, y, w, h);
  if (LayoutK() <= 0) return;  // a picture without height shows nothing
  for (const GpuUiDamageEntry& e : DamageSnapshot().entries) {
    if (BattleFresh(e.stamp, vsync)) DamageNumber(list, font, e);
  }
  const GpuUiKeyGuide& guide = KeyGuideSnapshot(0);
  if (BattleFresh(guide.stamp, vsync)) {
    LayoutBegin(x, y, w, h);
    KeyGuideRows(list, font, guide);
  }
  const ImVec4 area = LayoutArea();
  // One fill budget, kGuideFill times the layout area, is shared by tables 1 and up; rows past it
  // are cut and counted.
  FillBudget fill(static_cast<double>(area.z - area.x) * (area.w - area.y), kGuideFill);
  for (int t = 1; t < kGpuUiKeyGuideTables; ++t) {
    const GpuUiKeyGuide& table = KeyGuideSnapshot(t);
    if (BattleFresh(table.stamp, vsync)) KgDraw(list, font, x, y, w, h, table, KeyGuideKey(t), &fill);
  }
  if (fill.Cut()) {
    // The static gate persists across frames, so a table that overflows every frame logs only at
    // its rate.
    static mrvos::LogGate gate{kLogPrefix};  // a table that overflows every frame: once a second
    gate.Log(1, "key guides past %d times their area filled a frame: %u rows not drawn", kGuideFill, fill.Cut());
  }
  if (BattleFresh(CommandsSnapshot().stamp, vsync)) CmdDraw(list, font, x, y, w, h);
  for (const GpuUiPartyMember& p : BattleSnapshot().party) {
    if (BattleFresh(p.stamp, vsync)) PartyPanel(list, font, p);
  }
}

}  // namespace mrvui
