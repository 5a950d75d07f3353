// The menus scene: the game's own 2D menus one after the other, each published as the
// game menu block and drawn by the GS underneath: an item list scrolling in its clip with
// a cursor, a description and inline button icons; a status screen with bars, numbers,
// rules, dots and markers; the options screen with its value bars; a list at the block's
// 2048-op limit; the pause screen; the title screen. Each fades in and out with the game's
// screen fade. Every frame depends only on its number.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/game/demo_scene.h"
#include "platform/game/game_session.h"
#include "platform/game/menu_list.h"

namespace mrvgame::menus {

enum Screen : uint32_t { kItems, kStatus, kOptions, kLimit, kPause, kTitle, kScreens };
constexpr uint32_t kScreenVsyncs = 120;
constexpr uint32_t kVsyncs = kScreens * kScreenVsyncs;
constexpr uint32_t kFadeVsyncs = 16;  // at each screen's start and end

// The game's menu art in GS memory (PSMCT32): the menu sheet (icons, a portrait, the
// cursor) and the button sheet (four 24-texel pad buttons in a row at v 190).
uint64_t SheetTex0();
uint64_t ButtonSheetTex0();
constexpr int kIconU = 0, kIconV = 0, kIconSize = 32;          // a potion
constexpr int kPortraitU = 64, kPortraitV = 0, kPortraitW = 40, kPortraitH = 80;
constexpr int kCursorU = 0, kCursorV = 176, kCursorSize = 16;  // the cursor, pointing right
GifPacket ArtUploads();
// The art into GS memory and the title picture (as UI image and into GS memory).
bool SendArt(GameSession& game);

// Status screen: the hit points shown as a bar kHpBarWidth x (hp / max) wide.
constexpr int32_t kHp = 123, kHpMax = 456;
constexpr int kHpBarX = 120, kHpBarY = 100, kHpBarWidth = 200;
// Options screen: each row's value bar over a track kOptionBarWidth wide; the lowest track
// ends at y 274, so the settings hint goes 9 units below it.
constexpr int kOptionBarX = 260, kOptionBarWidth = 200;
constexpr int kOptionRows = 5, kOptionRowY = 80, kOptionRowStep = 44, kOptionBarHeight = 18;

struct Frame {
  Screen screen;
  MenuList list;
  uint32_t fade = 0;  // the screen fade colour (PS2 RGBA, black by its alpha)
};
Frame MenuAt(uint32_t n);

// Frame n's drawing: the demo without its text box, then the menu drawn by the GS.
std::vector<demo::PathPacket> FramePackets(uint32_t n);
// Writes frame n's menu block (stamped n + 1), then sends its drawing.
bool SendFrame(GameSession& game, uint32_t n);

}  // namespace mrvgame::menus
