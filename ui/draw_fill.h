// What a piece of drawing costs the driver in pixels: the area its triangles cover, each
// clamped to the clip rectangle of its command. A software driver spends most of a frame
// filling, and a few of the game's ops or rows can each cover the whole window.
#pragma once
#include <imgui.h>

#include <cstdint>

namespace mrvui {

// The pixels covered by the triangles of list from index first_index on.
double FilledPixels(const ImDrawList* list, int first_index);

// What one redraw may fill: `times` the area it draws in. Each piece's fill is added once
// it is drawn; once the budget is spent the pieces left are counted, not drawn.
class FillBudget {
 public:
  FillBudget(double area, int times) : limit_(area * times) {}
  bool Spent() const { return filled_ >= limit_; }
  void Add(const ImDrawList* list, int first_index) { filled_ += FilledPixels(list, first_index); }
  void Cut(uint32_t pieces) { cut_ += pieces; }
  uint32_t Cut() const { return cut_; }

 private:
  double limit_, filled_ = 0;
  uint32_t cut_ = 0;
};

}  // namespace mrvui
