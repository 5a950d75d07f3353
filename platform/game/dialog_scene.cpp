#include "platform/game/dialog_scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/gpu_shm.h"
#include "platform/game/demo_play.h"
#include "platform/game/demo_font.h"
#include "platform/game/demo_view.h"
#include "platform/game/game_ui.h"
#include "platform/game/gs_values.h"

namespace mrvgame::dialog {

namespace {

// One character of the game's text: its bytes in the game's encoding, and the character
// the game's own (ASCII) font draws for it; 0 for a control code, which draws nothing.
struct Char {
  std::string code;
  char shown;
};
using Text = std::vector<Char>;

Text operator+(Text a, const Text& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Text Ascii(std::string_view s) {
  Text t;
  for (char c : s) t.push_back({std::string(1, c), c});
  return t;
}

// Full-width letters and digits (JIS row 3) and the ideographic space.
Text Wide(std::string_view s) {
  Text t;
  for (char c : s) {
    if (c == ' ') {
      t.push_back({"\xA1\xA1", ' '});
    } else {
      t.push_back({std::string{'\xA3', static_cast<char>(0x80 | c)}, c});
    }
  }
  return t;
}

// A JIS pair in the game's EUC form.
Text Jis(const char* pair, char shown) { return {{pair, shown}}; }
// One of the game's own symbol codes.
Text Symbol(uint8_t code, char shown) { return {{std::string{'\xD1', static_cast<char>(code)}, shown}}; }
// A control code with its parameter (never 0, which would end the text).
Text Control(uint8_t param) { return {{std::string{'\x19', static_cast<char>(param)}, 0}}; }

struct Page {
  Text speaker;
  std::vector<Text> lines;
};

const std::vector<Page>& Pages() {
  static const std::vector<Page> pages = {
      {Wide("Mira"),
       {Ascii("The tide turns at dawn") + Symbol(0xB9, '.'),
        Ascii("We sail for the ") + Control(2) + Wide("NORTH") + Control(1) + Ascii(" cape") + Symbol(0xB8, '!'),
        Ascii("Are you with me") + Jis("\xA1\xA9", '?')}},
      {Ascii("Harbour master"),
       {Ascii("Press ") + Jis("\xA1\xFB", 'O') + Ascii(" to go on, ") + Jis("\xA1\xDF", 'X') + Ascii(" to wait") +
            Jis("\xA1\xA3", '.'),
        Jis("\xA2\xA2", '#') + Ascii(" opens the log") + Jis("\xA1\xA4", ',') + Ascii(" ") + Jis("\xA2\xA4", 'A') +
            Ascii(" the map") + Symbol(0xB9, '.')}},
      {Jis("\xA5\xDF", '?') + Jis("\xA5\xE9", '?'),
       {Wide("100") + Symbol(0xE6, '%') + Ascii(" ready") + Symbol(0xBA, ',') + Ascii(" ") + Jis("\xA1\xC6", '\'') +
            Ascii("aye") + Jis("\xA1\xC7", '\''),
        Ascii("Kana ") + Jis("\xA4\xB3", '?') + Jis("\xA4\xF3", '?') + Jis("\xA4\xCB", '?') +
            Jis("\xA4\xC1", '?') + Jis("\xA4\xCF", '?') + Jis("\xA1\xA2", ',') + Ascii(" kanji ") +
            Jis("\xC0\xA4", '?') + Jis("\xB3\xA6", '?') + Jis("\xA1\xAA", '!')}},
  };
  return pages;
}

constexpr uint32_t kTypedPerVsync = 3;

// The first `count` characters of t, as the game's bytes and as its font shows them.
std::string Code(const Text& t, size_t count = SIZE_MAX) {
  std::string s;
  for (size_t i = 0; i < std::min(count, t.size()); ++i) s += t[i].code;
  return s;
}
std::string Shown(const Text& t, size_t count = SIZE_MAX) {
  std::string s;
  for (size_t i = 0; i < std::min(count, t.size()); ++i) {
    if (t[i].shown) s += t[i].shown;
  }
  return s;
}

void CopyText(char* field, size_t size, const std::string& text) {
  memset(field, 0, size);
  memcpy(field, text.data(), std::min(size, text.size()));
}

// Characters of each line typed in by vsync t of a page: lines fill one after the other.
std::vector<size_t> Typed(const Page& page, uint32_t t, bool* done) {
  size_t left = size_t{t + 1} * kTypedPerVsync;
  std::vector<size_t> typed;
  *done = true;
  for (const Text& line : page.lines) {
    const size_t n = std::min(left, line.size());
    typed.push_back(n);
    left -= n;
    if (n < line.size()) *done = false;
  }
  return typed;
}

// The panel of the rebuilt box lies at (x - 16, y + 24) - (x + w + 4, y + h + 34): the game
// draws its own box there.
constexpr demo::Rect kPanel{kBoxX - 16, kBoxY + 24, kBoxX + kBoxW + 4, kBoxY + kBoxH + 34};
constexpr uint32_t kLineX = kPanel.x0 + 22;
constexpr uint32_t kNameX = kPanel.x0 + 22, kPlateTop = kPanel.y0 - 22;

// A key guide entry as the game lays it out: the button glyph, then a panel with its word.
struct Guide {
  int32_t x, y;
  int32_t button;  // 1 square, 2 triangle, 3 cross, 4 circle; +4: not available
  int32_t accent;
  const char* word;
};
constexpr int32_t kGuideHalfWidth = 60;

std::vector<Guide> Guides(int table) {
  if (table == 1) return {{16, 66, 3, 2, "Auto"}};
  return {{346, 66, 4, 0, "Next"}, {346, 92, 1, 1, "Log"}, {346, 118, 6, 2, "Skip"}};
}

char GlyphLetter(int32_t button) {
  static const char kLetters[4] = {'#', 'A', 'X', 'O'};  // square, triangle, cross, circle
  return kLetters[(button - 1) & 3];
}

void DrawGuides(GifPacket& p) {
  for (int table : kGuideTables) {
    for (const Guide& g : Guides(table)) {
      const auto x = static_cast<uint32_t>(g.x), y = static_cast<uint32_t>(g.y);
      demo::FramedBox(p, {x + 24, y + 1, x + 24 + 2 * kGuideHalfWidth, y + 23});
      demo::FramedBox(p, {x + 2, y + 3, x + 20, y + 21});
      demo::TextSetup(p);
      demo::TextSprites(p, x + 5, y + 3, std::string(1, GlyphLetter(g.button)),
                        g.button > 4 ? 0x80808080u : 0x80FFFFFFu);
      demo::TextSprites(p, x + 36, y + 3, g.word, 0x80E8F0ECu);
    }
  }
}

void DrawDialog(GifPacket& p, uint32_t n) {
  const uint32_t page = n / kPageVsyncs, t = n % kPageVsyncs;
  const Page& pg = Pages()[page];
  bool done = false;
  const std::vector<size_t> typed = Typed(pg, t, &done);
  const std::string name = Shown(pg.speaker);
  demo::FramedBox(p, kPanel);
  demo::FramedBox(p, {kPanel.x0 + 12, kPlateTop, kPanel.x0 + 12 + 20 + demo::kGlyphWidth * uint32_t(name.size()),
                      kPanel.y0 + 1});
  demo::TextSetup(p);
  demo::TextSprites(p, kNameX, kPlateTop + 2, name, 0x80FCEEE8u);
  for (size_t i = 0; i < pg.lines.size(); ++i) {
    // Lines on rows 25 units apart around the panel's middle.
    const uint32_t centre = (kPanel.y0 + kPanel.y1) / 2 + 25 * uint32_t(i) - 25;
    demo::TextSprites(p, kLineX, centre - demo::kGlyphHeight / 2, Shown(pg.lines[i], typed[i]), 0x80FCEEE8u);
  }
  if (done) {
    // The next-page triangle, bobbing.
    const float cx = kPanel.x1 - 26, d = 7;
    const float cy = kPanel.y1 - 18 + 2.5f * std::sin(5.0f * n / 60.0f);
    const auto at = [](float x, float y) {
      return gs::PackedXyz2(static_cast<uint32_t>(std::lround((demo::kOffsetX + x) * 16)),
                            static_cast<uint32_t>(std::lround((demo::kOffsetY + y) * 16)), 0);
    };
    p.PackedTag(3, 2, gs::kDescRgbaq | gs::kDescXyz2 << 4, false, true, static_cast<uint32_t>(gs::kTriangle));
    p.Data(gs::PackedRgba(0x80FFD676u)).Data(at(cx - d, cy - 0.6f * d));
    p.Data(gs::PackedRgba(0x80FFD676u)).Data(at(cx + d, cy - 0.6f * d));
    p.Data(gs::PackedRgba(0x80FFD676u)).Data(at(cx, cy + 0.6f * d));
  }
}

bool Open(uint32_t n) { return n < kPages * kPageVsyncs; }

}  // namespace

bool DialogAt(uint32_t n, GpuUiDialog* out) {
  if (!Open(n)) return false;
  const uint32_t page = n / kPageVsyncs, t = n % kPageVsyncs;
  const Page& pg = Pages()[page];
  bool done = false;
  const std::vector<size_t> typed = Typed(pg, t, &done);
  *out = {};
  out->stamp = n + 1;
  out->x = kBoxX;
  out->y = kBoxY;
  out->w = kBoxW;
  out->h = kBoxH;
  out->state = done ? kStateWaiting : kStateTyping;
  out->line_count = static_cast<uint32_t>(pg.lines.size());
  CopyText(out->speaker, sizeof out->speaker, Code(pg.speaker));
  for (size_t i = 0; i < pg.lines.size(); ++i) {
    CopyText(out->lines[i], sizeof out->lines[i], Code(pg.lines[i], typed[i]));
  }
  return true;
}

bool KeyGuideAt(uint32_t n, int table, GpuUiKeyGuide* out) {
  if (!Open(n)) return false;
  *out = {};
  out->stamp = n + 1;
  for (const Guide& g : Guides(table)) {
    GpuUiKeyGuideRow rows[3] = {};
    rows[0] = {kKgButton, g.x, g.y, {}};
    KgWrite<int32_t, 12>(rows[0], g.button);
    rows[1] = {kKgPanel, g.x + 24, g.y, {}};
    KgWrite<int32_t, 12>(rows[1], kGuideHalfWidth);
    KgWrite<int32_t, 16>(rows[1], g.accent);
    rows[2] = {kKgText, g.x + 28, g.y, {}};
    CopyText(KgText(rows[2]), kGpuUiKeyGuideTextBytes, g.word);
    for (const GpuUiKeyGuideRow& r : rows) out->rows[out->count++] = r;
  }
  return true;
}

std::string ShownLine(uint32_t page, int line) { return Shown(Pages()[page].lines[line]); }
std::string ShownSpeaker(uint32_t page) { return Shown(Pages()[page].speaker); }

std::vector<demo::PathPacket> FramePackets(uint32_t n) {
  std::vector<demo::PathPacket> out = demo::FramePackets(n, false);
  if (Open(n)) {
    GifPacket p;
    DrawDialog(p, n);
    DrawGuides(p);
    p.AdTag(0, true);
    out.push_back({2, std::move(p)});
  }
  return out;
}

bool SendFrame(GameSession& game, uint32_t n) {
  GpuUiDialog d;
  if (DialogAt(n, &d)) WriteUiBlock(game, kGpuUiDialogOffset, &d, sizeof d);
  for (int table : kGuideTables) {
    GpuUiKeyGuide k;
    if (KeyGuideAt(n, table, &k)) WriteKeyGuide(game, table, k);
  }
  return demo::SendPackets(game, FramePackets(n));
}

}  // namespace mrvgame::dialog
