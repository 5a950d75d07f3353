// Which rectangle holds each point, for many rectangles and points at once: a sweep across
// x with the rectangles in force kept in a segment tree over the points' y, so a block of
// the most ops costs n log^2 n, not a search of every rectangle for every point.
#pragma once
#include <cstdint>
#include <vector>

namespace mrvui {

// A closed rectangle [x0, x1] x [y0, y1] (empty when x1 < x0 or y1 < y0) and its key.
struct StabRect {
  int64_t x0, x1, y0, y1;
  int64_t key;
};
struct StabPoint {
  int64_t x, y;
  int32_t skip = -1;  // a rectangle never answered for this point (-1: none)
};

// For each point, the index of the rectangle of least key (the first of equal keys) that
// holds it, other than its skip; -1 when there is none.
std::vector<int32_t> LeastHolding(const std::vector<StabRect>& rects, const std::vector<StabPoint>& points);

}  // namespace mrvui
