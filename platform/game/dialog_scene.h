// The dialog scene: the demo with a dialog box as a game shows one. Each vsync the game
// writes its dialog block and two key-guide tables (stamped with the vsync it is about to
// send) and draws the same box, name plate, lines, next-page triangle and key guides with
// the GS, in place of the demo's text box. Three pages are typed in, wait for the player,
// and the dialog closes. Every frame depends only on its number.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/game/demo_scene.h"
#include "platform/game/game_session.h"
#include "ui/gpu_ui_blocks.h"

namespace mrvgame::dialog {

// The box as the game publishes it (game units); its panel covers the demo's text box.
constexpr int32_t kBoxX = 40, kBoxY = 316, kBoxW = 444, kBoxH = 70;
constexpr uint32_t kPages = 3;
constexpr uint32_t kPageVsyncs = 100;   // each page: typed in, then waiting for the player
constexpr uint32_t kClosedVsyncs = 30;  // after the last page: no dialog
constexpr uint32_t kVsyncs = kPages * kPageVsyncs + kClosedVsyncs;
constexpr int32_t kStateTyping = 3, kStateWaiting = 8;  // 8: the game waits to page on
constexpr int kGuideTables[2] = {1, 2};

// The block of frame n (stamp n + 1); false once the dialog has closed (the game leaves
// the block as it last wrote it).
bool DialogAt(uint32_t n, GpuUiDialog* out);
// Key-guide table 1 or 2 of frame n; false once the dialog has closed.
bool KeyGuideAt(uint32_t n, int table, GpuUiKeyGuide* out);
// What the game's own font shows of page p's line i (one character per character of the
// game's text) and of its speaker's name.
std::string ShownLine(uint32_t page, int line);
std::string ShownSpeaker(uint32_t page);

// Frame n's drawing: the demo without its text box, then the dialog drawn by the GS.
std::vector<demo::PathPacket> FramePackets(uint32_t n);
// Writes frame n's blocks, then sends its drawing (for demo::Run::send_frame).
bool SendFrame(GameSession& game, uint32_t n);

}  // namespace mrvgame::dialog
