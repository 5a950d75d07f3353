// What one redraw of the game menu may spend, whatever the block holds. The ops are at most
// 2048, but their text runs may overlap anywhere in the pool, so the ops alone bound
// neither the bytes walked nor the glyphs drawn: all runs of a redraw together walk at most
// twice the pool (a block whose runs each use their own bytes never comes near) and hand at
// most kMenuGlyphs characters and icons to drawing (more than a screen of the game's text
// holds); all ops together add at most kMenuVertices vertices and fill at most kMenuFill
// times the UI area (each op may cover the whole window, and filling is what a software
// driver spends its frame on). What is cut is told once a second per kind.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "ui/draw_fill.h"
#include "ui/gpu_ui_menu.h"

namespace mrvui {

constexpr size_t kMenuRunBytes = 2 * size_t{kGpuUiMenuTextBytes};
constexpr size_t kMenuGlyphs = 4096;
constexpr int kMenuVertices = 262144;
constexpr int kMenuFill = 8;

class MenuBudget {
 public:
  // The bytes of a run of size bytes that may still be walked (size, or fewer).
  size_t Walk(size_t size);
  // Cuts decoded text to the characters that may still be drawn (whole UTF-8 sequences).
  void Draw(std::string& text);
  // One more icon may be drawn.
  bool Icon();
  // The ops not drawn because the vertices ran out.
  void OpsCut(uint32_t n) { ops_cut_ += n; }
  // What the ops may fill: kMenuFill times the area drawn in (MenuDraw sets it).
  FillBudget fill{0, kMenuFill};
  // The log lines of what was cut.
  void Report() const;

 private:
  size_t walked_ = 0, drawn_ = 0;
  uint32_t runs_cut_ = 0, texts_cut_ = 0, ops_cut_ = 0;
};

}  // namespace mrvui
