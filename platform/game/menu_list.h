// A game menu as the game publishes it: a display list of ops in drawing order with a pool
// of text in the game's encoding, written into the game menu block under its sequence
// word; and the same menu drawn by the GS, as the game draws its own picture of it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/game/gif_packet.h"
#include "ui/gpu_ui_menu.h"

namespace mrvgame {

class GameSession;

// PS2 colours of the game's menus (0x80 = full intensity).
constexpr uint32_t kMenuWhite = 0x80808080u;
constexpr uint32_t kMenuPurple = 0x80602850u;   // the game's panels and list bars
constexpr uint32_t kMenuRed = 0x80101070u;      // its cursor bars
constexpr uint32_t kMenuGreen = 0x80207020u;

class MenuList {
public:
  // An op of any kind; the typed helpers below fill in the fields their kind reads.
  GpuUiMenuOp& Add(uint32_t kind, int32_t x, int32_t y, int w = 0, int h = 0, int32_t layer = 0);
  // A text run (bytes in the game's encoding, controls included) that must fit w units.
  GpuUiMenuOp& Text(int32_t x, int32_t y, std::string_view bytes, int w = 0, int32_t layer = 0);
  GpuUiMenuOp& Label(int32_t x, int32_t y, std::string_view bytes, int32_t layer = 0);
  // style: the cell style (bits 0-3), right-aligned at x with bit 4.
  GpuUiMenuOp& Number(int32_t x, int32_t y, int32_t value, int digits, int style = 0, int32_t layer = 0);
  // A framed panel (panel) or a plain frame.
  GpuUiMenuOp& Box(int32_t x, int32_t y, int w, int h, bool panel, int32_t layer = 0);
  // A bar with a horizontal gradient from left to right (PS2 colours).
  GpuUiMenuOp& Bar(int32_t x, int32_t y, int w, int h, uint32_t left, uint32_t right, int32_t layer = 0);
  // Clips the ops after it to (x, y, w, h); w 0 ends clipping.
  GpuUiMenuOp& Clip(int32_t x, int32_t y, int w, int h);
  // Texels (u, v, tw, th) of a texture drawn at (x, y, w, h); set: the art set (0 live).
  GpuUiMenuOp& Sprite(int32_t x, int32_t y, int w, int h, uint64_t tex0, int u, int v, int tw, int th,
                      uint32_t set = 0, int32_t layer = 0);

  const std::vector<GpuUiMenuOp>& Ops() const { return ops_; }
  std::vector<GpuUiMenuOp>& Ops() { return ops_; }
  const std::string& Pool() const { return pool_; }
  // The text of a run as the game's own (ASCII) font shows it: printable bytes, controls
  // and their operands left out.
  std::string Shown(const GpuUiMenuOp& op) const;

  // The list in a block (only the first kGpuUiMenuOps ops and kGpuUiMenuTextBytes bytes).
  void Fill(GpuUiMenu& block, uint32_t stamp) const;

private:
  std::vector<GpuUiMenuOp> ops_;
  std::string pool_;
};

// Writes the list, stamped, into the mapping's menu block under the sequence word; with it
// the fade colour and its stamp.
void WriteMenu(GameSession& game, const MenuList& list, uint32_t stamp, uint32_t fade = 0, uint32_t fade_stamp = 0);

// The GS's picture of the list, drawn over the frame the demo set up (PATH 2): panels and
// frames, bars, text and numbers in the demo's font, lines, dots, row marks and focus
// frames, sprites from the live GS textures, clips as scissors; then fade (a PS2 colour
// whose alpha darkens the whole frame) when its alpha is not 0.
GifPacket MenuGsPacket(const MenuList& list, uint32_t fade = 0);

}  // namespace mrvgame
