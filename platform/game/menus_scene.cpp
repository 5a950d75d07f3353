/*
 * Builds the menus scene one frame at a time. MenuAt takes the frame number, picks a screen and a
 * local time, and has that screen's builder fill a MenuList; the fade is worked out from the same
 * time. SendArt must run before any frame, so that the two sheets drawn here are in GS memory
 * where SheetTex0 and ButtonSheetTex0 point. SendFrame publishes the list to the menu block, then
 * sends the demo drawing and the GS picture of that same list, so both views come from one MenuAt
 * result. Nothing is kept between calls.
 */
#include "platform/game/menus_scene.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "native/gs_psm.h"
#include "platform/game/demo_play.h"
#include "platform/game/gs_values.h"
#include "platform/game/pause_scene.h"
#include "platform/game/title_scene.h"
#include "platform/gs/gs_registers.h"

namespace mrvgame::menus {

namespace {

namespace reg = ParallelGS::reg;
namespace psm = ps2host::gs;

// Both sheets are 128 x 256 PSMCT32, so the buffer width passed everywhere is kSheetWidth / 64 = 2
// pages, and the 7 and 8 given to Tex0 below are log2 of 128 and 256.
constexpr uint32_t kSheetTbp = 0x3000, kButtonSheetTbp = 0x3800;  // 128 x 256 PSMCT32 each
constexpr uint32_t kSheetWidth = 128, kSheetHeight = 256;
// kOpaque is alpha 0x80, which is full on the PS2's 0x80 scale; a 24-bit colour is OR'd into it to
// make each texel.
constexpr uint32_t kClear = 0, kOpaque = 0x80000000u;
constexpr uint32_t kGold = 0x80106080u, kGreen = 0x80206818u, kBlue = 0x80703010u;
constexpr uint32_t kTransparent = 0x00602850u;  // purple without alpha: a bar's fading end

// Art classes of the game's sprites the rebuilt UI treats specially.
constexpr uint8_t kClassShoulder = 2, kClassPad = 3, kClassSeparator = 8, kClassMarker = 12;

// Draws the menu sheet texel by texel. put indexes row-major at y * 128 + x with no range check,
// so every shape must stay inside 128 x 256. The portrait ends at u 103 and the cursor cells end
// at u 79, v 207.
std::vector<uint32_t> Sheet() {
  std::vector<uint32_t> px(kSheetWidth * kSheetHeight, kClear);
  const auto put = [&px](int x, int y, uint32_t c) { px[static_cast<size_t>(y) * kSheetWidth + x] = c; };
  // A potion: a round flask with a neck.
  for (int y = 0; y < kIconSize; ++y) {
    for (int x = 0; x < kIconSize; ++x) {
      // The flask body is a circle of radius 11 centred at (15.5, 19.5), so it covers rows 9-30,
      // and its colour changes at row 18. The neck is written after the body in the same pass, so
      // it wins where they meet on row 9.
      const float dx = x - 15.5f, dy = y - 19.5f;
      if (dx * dx + dy * dy < 11 * 11) put(kIconU + x, kIconV + y, kOpaque | (y < 18 ? 0x602060 : 0x7010A0));
      if (x >= 12 && x < 20 && y >= 2 && y < 10) put(kIconU + x, kIconV + y, kOpaque | 0x707070);
    }
  }
  // A portrait: a face in an oval on a blue ground.
  for (int y = 0; y < kPortraitH; ++y) {
    for (int x = 0; x < kPortraitW; ++x) {
      // The coordinates are normalised by the ellipse's semi-axes, 13 and 20, so a value below 1
      // means inside the oval. Outside it, rows past 58 get a second ground colour.
      const float dx = (x - 19.5f) / 13, dy = (y - 32.0f) / 20;
      const uint32_t c = dx * dx + dy * dy < 1 ? 0x4060A0 : y > 58 ? 0x602818 : 0x503020;
      put(kPortraitU + x, kPortraitV + y, kOpaque | c);
    }
  }
  // The cursor, a hand pointing right, in each of its four cells.
  const int cells[4][2] = {{0, 176}, {0, 192}, {64, 160}, {64, 176}};
  for (const auto& cell : cells) {
    for (int y = 0; y < kCursorSize; ++y) {
      for (int x = 0; x < kCursorSize; ++x) {
        // Each column from x 2 covers the rows within (14 - x) / 2 of row 8. Column 2 spans rows
        // 2-14, and this narrows to row 8 alone at columns 14 and 15 (integer division truncates
        // -1/2 to 0), which gives the point.
        if (x >= 2 && std::abs(y - 8) <= (14 - x) / 2) put(cell[0] + x, cell[1] + y, kOpaque | 0x70F0F0);
      }
    }
  }
  return px;
}

// Four pad buttons, 24 texels apart at v 190: circle, square, triangle, cross.
std::vector<uint32_t> ButtonSheet() {
  // Button b takes the 24 x 24 cell at u 24 * b, rows 190-213, holding a circle of radius 11. The
  // widest index, b 3 and x 23, reaches u 95.
  std::vector<uint32_t> px(kSheetWidth * kSheetHeight, kClear);
  const uint32_t colours[4] = {0x3020A0, 0x804060, 0x408020, 0x905020};
  for (int b = 0; b < 4; ++b) {
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 24; ++x) {
        const float dx = x - 11.5f, dy = y - 11.5f;
        if (dx * dx + dy * dy < 11 * 11) px[(190 + y) * kSheetWidth + b * 24 + x] = kOpaque | colours[b];
      }
    }
  }
  return px;
}

// Tags an op with the art class and entry the rebuilt UI keys on, and returns the same op so the
// call wraps a Sprite call.
GpuUiMenuOp& Art(GpuUiMenuOp& op, uint8_t cls, uint8_t entry) {
  op.art_class = cls;
  op.art_entry = entry;
  return op;
}

// The inline icons of the screens' runs: the pad's south button, a cell of the button
// sheet, and the potion from the menu sheet.
void InlineIcons(MenuList& l) {
  // This op has tex0 0 and an empty texel rectangle, so only its pad class and entry 3 identify
  // it. The three inline icons are numbered 0, 1 and 2 in the order they are added.
  GpuUiMenuOp& south = Art(l.Sprite(0, 0, 16, 16, 0, 0, 0, 0, 0), kClassPad, 3);
  south.inline_icon = 1;
  south.icon = 0;
  // u 24 picks the second button cell (b = 1).
  GpuUiMenuOp& button = l.Sprite(0, 0, 24, 24, ButtonSheetTex0(), 24, 190, 24, 24);
  button.inline_icon = 1;
  button.icon = 1;
  GpuUiMenuOp& potion = Art(l.Sprite(0, 0, 14, 14, SheetTex0(), kIconU, kIconV, kIconSize, kIconSize), 5, 0);
  potion.inline_icon = 1;
  potion.icon = 2;
}

// The bottom bar with the screen's buttons.
void BottomBar(MenuList& l, const char* help) {
  l.Box(0, 400, 512, 40, true, 2);
  l.Text(24, 410, help, 0, 2);
  InlineIcons(l);
}

// The title plate with its heading and the bar across the top, and the bottom bar.
void Plates(MenuList& l, const char* heading, const char* help) {
  l.Box(16, 12, 180, 30, true);
  // kTransparent is the same purple with alpha 0, so the bar fades out toward its right end.
  l.Bar(20, 16, 470, 22, kMenuPurple, kTransparent);
  l.Label(28, 18, heading);
  BottomBar(l, help);
}

void Items(MenuList& l, uint32_t t) {
  static const char* const kNames[20] = {"Potion",   "Hi-Potion", "Ether",   "Phoenix Down", "Antidote",
                                         "Eye Drops", "Echo Herb", "Smoke Bomb", "Tent",      "Cottage",
                                         "Elixir",   "Megalixir", "Remedy",  "Soft",         "Holy Water",
                                         "Hourglass", "Bomb Core", "Dragon Scale", "Silk",    "Ribbon"};
  Plates(l, "Items", "\x02\x01 Use   \x02\x02 Back   \x02\x03 Sort");
  l.Box(16, 52, 300, 330, true);
  // t runs from 0 to 119. The list scrolls one unit per vsync up to 96, and the selection moves
  // from row 2 to row 5 every 30 vsyncs. For example, t 60 gives scroll 60, selected 4 and sel_y
  // 68 + 96 - 60 = 104. Rows outside the clip, such as row 19 at y 524 when t is 0, are cut.
  const int scroll = static_cast<int>(std::min<uint32_t>(t, 96));
  const int selected = 2 + static_cast<int>(t / 30);
  const int sel_y = 68 + 24 * selected - scroll;
  l.Clip(24, 60, 284, 314);
  l.Add(kMenuRowMark, 24, sel_y - 3, 284, 22, 1);
  l.Add(kMenuFocus, 24, sel_y - 3, 284, 22, 1);
  for (int i = 0; i < 20; ++i) {
    const int y = 68 + 24 * i - scroll;
    l.Text(48, y, kNames[i], 200);
    // Style 0x10 | 1 is cell style 1, right-aligned at x 300. The values (i * 7 + 3) % 99 always
    // fit the two digits.
    l.Number(300, y + 3, (i * 7 + 3) % 99, 2, 0x10 | 1);
  }
  l.Sprite(26, sel_y + 1, 16, 16, SheetTex0(), kCursorU, kCursorV, kCursorSize, kCursorSize, 0, 2);
  // Ends the list's clip before the description panel, which starts at x 328, past the clip's
  // right edge at 308.
  l.Clip(0, 0, 0, 0);

  // Its content reaches the bottom: the panel keeps the game's height.
  l.Box(328, 52, 168, 150, true);
  l.Label(336, 60, "Description");
  // Wrapped at 144 units (code 6: 1 x 128 + 16).
  l.Text(336, 84, "\x06\x01\x10" "A bitter draught that mends light wounds.");
  l.Add(kMenuLine, 336, 162, 150, 0).colour = kMenuWhite;
  l.Text(336, 170, "\x02\x01 drinks it", 152);
  // Dot ops take their colour in a, not in colour.
  l.Add(kMenuDot, 480, 28, 5).a = kGold;
}

void Status(MenuList& l) {
  Plates(l, "Status", "\x02\x01 Equip   \x02\x02 Back");
  l.Sprite(220, 14, 165, 24, SheetTex0(), 512, 186, 165, 24);  // the header plate
  l.Box(16, 52, 480, 330, true);
  l.Sprite(28, 64, 80, 160, SheetTex0(), kPortraitU, kPortraitV, kPortraitW, kPortraitH);
  l.Sprite(112, 64, 2, 160, SheetTex0(), 0, 0, 1, 1);   // a vertical rule
  l.Sprite(28, 232, 80, 2, SheetTex0(), 0, 0, 1, 1);    // a horizontal rule
  Art(l.Sprite(118, 64, 10, 16, SheetTex0(), 0, 0, 1, 1), kClassMarker, 2);
  l.Label(130, 64, "Mira\x03\x78Lv 12");
  Art(l.Sprite(120, 82, 200, 4, SheetTex0(), 0, 0, 1, 1), kClassMarker, 1);

  l.Label(120, 94, "HP");
  // The width is integer-scaled: 200 * 123 / 456 = 53 units.
  l.Bar(kHpBarX, kHpBarY, kHpBarWidth * kHp / kHpMax, 12, kGreen, kGreen);
  l.Number(390, 98, kHp, 4, 0x10 | 1);
  // The current value is right-aligned at 390, the separator starts at 392, and the maximum is
  // right-aligned at 446.
  Art(l.Sprite(392, 98, 8, 14, SheetTex0(), 0, 0, 1, 1), kClassSeparator, 3);
  l.Number(446, 98, kHpMax, 4, 0x10 | 1);
  l.Label(120, 118, "EP");
  l.Bar(120, 124, 150, 12, kMenuRed, kMenuRed);
  l.Add(kMenuLine, 120, 146, 360, 0).colour = kMenuWhite;

  static const char* const kStats[4] = {"Strength", "Agility", "Spirit", "Luck"};
  for (int i = 0; i < 4; ++i) {
    const int y = 154 + 22 * i;
    l.Text(130, y, kStats[i], 90);
    Art(l.Sprite(222, y + 2, 8, 16, SheetTex0(), 0, 0, 1, 1), kClassSeparator, 2);
    l.Number(270, y + 4, 20 + 9 * i, 3, 0x10 | 1);
  }
  l.Add(kMenuLine, 290, 154, 0, 86).colour = kMenuWhite;
  l.Add(kMenuLine, 300, 250, 80, -40).colour = kMenuRed;
  for (int i = 0; i < 3; ++i) {
    GpuUiMenuOp& dot = l.Add(kMenuDot, 320 + 24 * i, 170, 7);
    dot.a = i == 0 ? kGold : i == 1 ? kGreen : kBlue;
  }
  // The shoulder markers of the pages: left (entry 9) and right (entry 10).
  Art(l.Sprite(24, 360, 29, 20, SheetTex0(), 0, 0, 29, 20), kClassShoulder, 9);
  Art(l.Sprite(460, 360, 29, 20, SheetTex0(), 0, 0, 29, 20), kClassShoulder, 10);
  // A game button picture on the page: the port draws its pad glyph.
  l.Sprite(440, 64, 24, 24, ButtonSheetTex0(), 48, 190, 24, 24);
}

void Options(MenuList& l, uint32_t t) {
  l.Box(16, 12, 220, 30, true);
  l.Text(28, 16, "Game Options", 200);
  l.Box(16, 52, 480, 262, true);
  static const char* const kRows[kOptionRows] = {"Music", "Sound effects", "Voices", "Text speed", "Brightness"};
  static const int kValues[kOptionRows] = {80, 65, 100, 40, 55};
  // The selection moves every 40 vsyncs, so within one 120-vsync screen only rows 0, 1 and 2 are
  // ever selected.
  const int selected = static_cast<int>(t / 40) % kOptionRows;
  for (int i = 0; i < kOptionRows; ++i) {
    // Rows lie at y 80, 124, 168, 212 and 256, and the 18-unit bars make the lowest track end at
    // 274.
    const int y = kOptionRowY + kOptionRowStep * i;
    if (i == selected) {
      l.Add(kMenuRowMark, 32, y - 4, 448, 26, 1);
      l.Add(kMenuFocus, 32, y - 4, 448, 26, 1);
    }
    l.Text(48, y, kRows[i], 190);
    l.Bar(kOptionBarX, y, kOptionBarWidth, kOptionBarHeight, 0x40202020u, 0x40202020u);  // the track
    // The value bar is added after the half-alpha track, on layer 1. A value of 80 gives 200 * 80
    // / 100 = 160 units.
    l.Bar(kOptionBarX, y, kOptionBarWidth * kValues[i] / 100, kOptionBarHeight, kMenuRed, kMenuRed, 1);
    l.Number(492, y + 2, kValues[i], 3, 0x10 | 1, 1);
  }
  BottomBar(l, "\x02\x01 Change   \x02\x02 Back");
}

// A list at the block's limit: a panel, its heading, dots up to the last op, which is text.
void Limit(MenuList& l) {
  l.Box(8, 8, 496, 384, true);
  l.Label(16, 16, "2048 ops");
  // Dots are added until one slot is left, so the final Text makes the list exactly kGpuUiMenuOps
  // long. With 2048 ops that gives 2045 dots in rows of 60, and the last row, 34, lies at y 354,
  // above the text at 372.
  for (int i = 0; l.Ops().size() < kGpuUiMenuOps - 1; ++i) {
    GpuUiMenuOp& dot = l.Add(kMenuDot, 20 + (i % 60) * 8, 48 + (i / 60) * 9, 3);
    dot.a = i % 3 == 0 ? kGold : i % 3 == 1 ? kGreen : kBlue;
  }
  l.Text(200, 372, "The last op");
}

}  // namespace

uint64_t SheetTex0() { return gs::Tex0(kSheetTbp, kSheetWidth / 64, psm::kPsmCt32, 7, 8, true, gs::kModulate); }
uint64_t ButtonSheetTex0() {
  return gs::Tex0(kButtonSheetTbp, kSheetWidth / 64, psm::kPsmCt32, 7, 8, true, gs::kModulate);
}

GifPacket ArtUploads() {
  // Each texel is 4 bytes, hence size * 4. The closing TEXFLUSH makes later draws sample the new
  // texels.
  const std::vector<uint32_t> sheet = Sheet(), buttons = ButtonSheet();
  GifPacket p = UploadPacket(kSheetTbp, kSheetWidth / 64, psm::kPsmCt32, 0, 0, kSheetWidth, kSheetHeight,
                             sheet.data(), sheet.size() * 4);
  p.Append(UploadPacket(kButtonSheetTbp, kSheetWidth / 64, psm::kPsmCt32, 0, 0, kSheetWidth, kSheetHeight,
                        buttons.data(), buttons.size() * 4));
  p.AdTag(1, true).Ad(reg::kTexFlush, 0);
  return p;
}

bool SendArt(GameSession& game) {
  const GifPacket uploads = ArtUploads();
  // The uploads go on path 3. Because of &&, the title image is sent only if the art upload
  // succeeded.
  return game.Send(kGpuMsgGif, 3, 0, uploads.Bytes().data(), uploads.Size()) && title::SendImage(game);
}

Frame MenuAt(uint32_t n) {
  // The screen is (n / 120) % 6 and t is the vsync within it. For example, n 250 gives the options
  // screen at t 10.
  Frame f{static_cast<Screen>((n / kScreenVsyncs) % kScreens), {}, 0};
  const uint32_t t = n % kScreenVsyncs;
  switch (f.screen) {
    case kItems: Items(f.list, t); break;
    case kStatus: Status(f.list); break;
    case kOptions: Options(f.list, t); break;
    case kLimit: Limit(f.list); break;
    // The pause screen's second half, t 60 and later, passes true.
    case kPause: f.list = pause::List(t >= kScreenVsyncs / 2); break;
    default: f.list = title::List(static_cast<int32_t>(t / 40) % 3, title::kInstall, 0); break;
  }
  // Black, fading in over the first vsyncs and out over the last.
  const uint32_t in = t < kFadeVsyncs ? (kFadeVsyncs - t) * 8 : 0;
  const uint32_t out = t + kFadeVsyncs >= kScreenVsyncs ? (t + kFadeVsyncs + 1 - kScreenVsyncs) * 8 : 0;
  f.fade = std::max(in, out) << 24;
  return f;
}

std::vector<demo::PathPacket> FramePackets(uint32_t n) {
  const Frame f = MenuAt(n);
  std::vector<demo::PathPacket> out = demo::FramePackets(n, false);
  const uint32_t t = n % kScreenVsyncs;
  // Title and pause add their own GS picture, using the same arguments MenuAt used, ahead of the
  // menu packet.
  if (f.screen == kTitle) {
    out.push_back({2, title::GsPacket(static_cast<int32_t>(t / 40) % 3, title::kInstall, 0)});
  } else if (f.screen == kPause) {
    out.push_back({2, pause::GsPacket(t >= kScreenVsyncs / 2)});
  }
  out.push_back({2, MenuGsPacket(f.list, f.fade)});
  return out;
}

bool SendFrame(GameSession& game, uint32_t n) {
  const Frame f = MenuAt(n);
  // The list and the fade are both stamped n + 1, so frame 0 is stamped 1 and each frame's stamp
  // differs from the one before.
  WriteMenu(game, f.list, n + 1, f.fade, n + 1);
  return demo::SendPackets(game, FramePackets(n));
}

}  // namespace mrvgame::menus
