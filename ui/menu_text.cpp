// Text runs of the game menu: fitted to the width the game gives them, then set with the
// game's inline controls (line feeds, tab stops, colours, wrapping, pen moves and icons)
// in the port's bold font, pad-button symbols as glyphs.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "config/mrvcfg.h"
#include "ui/art.h"
#include "ui/game_menu.h"
#include "ui/game_text.h"
#include "ui/layout.h"
#include "ui/rich_text.h"
#include "ui/ui_fonts.h"
#include "ui/ui_log.h"
#include "ui/widgets.h"

namespace mrvui {
namespace {

// Inline controls of a run and the operand bytes each takes.
constexpr uint8_t kColourCode = 1, kIconCode = 2, kPenXCode = 4, kPenYCode = 5, kWrapCode = 6;
constexpr uint8_t kTab = 9, kLineFeed = 10;
constexpr int kLoggedIcons = 40;

int Operands(uint8_t code) {
  switch (code) {
    case kColourCode: return 3;
    case kIconCode: return 1;
    case kPenXCode:
    case kPenYCode:
    case kWrapCode: return 2;
    default: return 0;
  }
}

// The widest line of a run as drawn at size: its controls left out, every other byte
// (a tab included) measured as text.
float WidestLine(ImFont* font, float size, const TextRun& run) {
  float widest = 0;
  std::string line;
  const auto measure = [&] {
    widest = std::max(widest, RichTextWidth(font, size, Decode(line.data(), line.size()).c_str()));
    line.clear();
  };
  for (size_t i = 0; i < run.size; ++i) {
    const auto b = static_cast<uint8_t>(run.bytes[i]);
    if (b == kLineFeed) {
      measure();
    } else if (b == kColourCode || b == kIconCode || b == kPenXCode || b == kPenYCode) {
      i += Operands(b);
    } else {
      line += static_cast<char>(b);
    }
  }
  measure();
  return widest;
}

// The advance of an inline icon drawn at the pen: the sprite op of that icon number.
float DrawIcon(const MenuFrame& f, ImFont* font, const TextRun& run, int n, ImVec2 pen, float s) {
  const int32_t at = n >= 0 && n < 256 ? f.plan->icon[n] : -1;
  if (at < 0) return 20 * f.kx;
  const GpuUiMenuOp* icon = &f.m->ops[at];
  if (!f.budget->Icon()) return 2 * f.kx + icon->w * f.kx;
  const float e = 0.55f * s;
  const int pad = icon->art_class == kPadArtClass && icon->art_entry <= 3 ? kPadButton[icon->art_entry]
                  : IsButtonPicture(*icon)                                  ? kPadButton[icon->length / 24]
                                                                            : -1;
  if (pad >= 0) {
    const float w = GlyphWidth(font, e, pad);
    Glyph(f.list, font, pen.x + w / 2 + 0.08f * s, pen.y + e, e, pad, false);
    return w + 0.22f * s;
  }
  static int logged = 0;
  if (logged < kLoggedIcons && mrvcfg::GetBool("debug.ui_log")) {
    ++logged;
    Log("inline icon table %d index %d uv %d,%d %dx%d tbp %04x in '%s'", icon->art_class, icon->art_entry,
        icon->length, icon->style, icon->tw, icon->th, static_cast<unsigned>(Tex0(*icon) & 0x3FFF),
        Decode(run.bytes, run.size).c_str());
  }
  const float half = icon->h * f.k / 2;
  ArtSprite(f.list, Tex0(*icon), 0, icon->length, icon->style, icon->tw, icon->th,
            ImVec2(pen.x + f.kx, pen.y + e - half), ImVec2(pen.x + f.kx + icon->w * f.kx, pen.y + e + half),
            icon->colour, f.fade, false, icon->a);
  return 2 * f.kx + icon->w * f.kx;
}

// The pen of a run and what it draws with.
struct Pen {
  const MenuFrame& f;
  ImFont* font;
  const TextRun& run;
  ImVec2 pos;
  float size, line_height, opacity;
  float x, y;
  uint32_t colour = WithAlpha(kMainText, 255);
  float wrap = 0;  // 0: no wrapping
  std::string pending;

  // Game lengths of a run's controls in window pixels: 24 units to a line height, across
  // in horizontal units. A picture without height moves nothing.
  float Across(float units) const { return f.k > 0 ? units * line_height / 24 * f.kx / f.k : 0; }

  void Flush() {
    if (pending.empty()) return;
    std::string text = Decode(pending.data(), pending.size());
    pending.clear();
    f.budget->Draw(text);
    if (wrap <= 0) {
      x += RichText(f.list, font, size, x, y, colour, text.c_str(), opacity);
      return;
    }
    for (size_t start = 0; start < text.size();) {
      const size_t blank = text.find(' ', start);
      const size_t end = blank == std::string::npos ? text.size() : blank + 1;
      const std::string word = text.substr(start, end - start);
      const float ww = RichTextWidth(font, size, word.c_str());
      if (x > pos.x && x + ww - 0.3f * size > pos.x + wrap) {
        x = pos.x;
        y += line_height;
      }
      x += RichText(f.list, font, size, x, y, colour, word.c_str(), opacity);
      start = end;
    }
  }

  void Control(uint8_t code, const uint8_t* operand) {
    Flush();
    // The value of a two-byte operand: 7 bits from each.
    const auto value = [operand] { return (operand[0] & 0x7F) * 128 + (operand[1] & 0x7F); };
    switch (code) {
      case kLineFeed:
        x = pos.x;
        y += line_height;
        break;
      case kTab: {
        const float t = line_height * 64 / 24;
        if (t > 0) x = pos.x + std::ceil((x - pos.x + 1) / t) * t;
        break;
      }
      case kColourCode: {
        const uint32_t r = operand[0] & 0xFE, g = operand[1] & 0xFE, b = operand[2] & 0xFE;
        colour = r >= 126 && g >= 126 && b >= 126
                     ? WithAlpha(kMainText, 255)
                     : Rgba(std::min(2 * r, 255u), std::min(2 * g, 255u), std::min(2 * b, 255u), 255);
        break;
      }
      case kWrapCode: wrap = Across(static_cast<float>(value())); break;
      case kPenXCode: x = pos.x + Across(static_cast<float>(value() - 16384)); break;
      case kPenYCode: y = pos.y + (value() - 16384) * line_height / 24; break;
      case kIconCode: x += DrawIcon(f, font, run, operand[0] - 1, ImVec2(x, y), size); break;
      default: break;
    }
  }
};

// A run with its inline controls, its pen starting at pos (the run's top left).
void DrawText(const MenuFrame& f, ImFont* font, const TextRun& run, ImVec2 pos, float size, float line_height,
              float opacity) {
  Pen pen{f, font, run, pos, size, line_height, opacity, pos.x, pos.y};
  const auto* bytes = reinterpret_cast<const uint8_t*>(run.bytes);
  static const uint8_t kNone[3] = {};
  for (size_t i = 0; i < run.size; ++i) {
    const uint8_t b = bytes[i];
    const bool control = b == kLineFeed || b == kTab || Operands(b) > 0;
    // A control whose operands run past the run is an ordinary byte.
    if (!control || i + Operands(b) >= run.size) {
      pen.pending += static_cast<char>(b);
      continue;
    }
    pen.Control(b, Operands(b) ? bytes + i + 1 : kNone);
    i += Operands(b);
  }
  pen.Flush();
}

}  // namespace

void DrawTextOp(const MenuFrame& f, uint32_t index) {
  const GpuUiMenuOp& op = f.m->ops[index];
  const int anchor = f.plan->anchor[index];
  ImFont* font = g_ui_font[kUiBold] ? g_ui_font[kUiBold] : f.font;
  TextRun run = RunOf(*f.m, op);
  run.size = f.budget->Walk(run.size);
  float size = 22 * f.k;
  if (op.w >= 9 && !memchr(run.bytes, kWrapCode, run.size)) {
    const float widest = WidestLine(font, size, run);
    const float room = op.w * f.kx * 1.08f;
    if (widest > room) size *= std::max(room / widest, 0.6f);
  }
  DrawText(f, font, run, Map(static_cast<float>(op.x), op.y + 2.0f, anchor), size, 24 * f.k, f.fade);
}

}  // namespace mrvui
