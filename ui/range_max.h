// The greatest value among points inside a rectangle, for points known up front whose
// values are raised one at a time between the questions: a tree over the points by x, each
// node holding a max tree over its points by y. n log^2 n for n points and questions, where
// a search of every point for every rectangle was n^2.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mrvui {

struct RangePoint {
  int64_t x, y;
};

class RangeMax {
 public:
  // All points start at INT64_MIN (none).
  explicit RangeMax(const std::vector<RangePoint>& points);
  // Raises point p's value to `value` when that is greater.
  void Raise(uint32_t p, int64_t value);
  // The greatest value of the points in [x0, x1] x [y0, y1]; INT64_MIN when none.
  int64_t Max(int64_t x0, int64_t x1, int64_t y0, int64_t y1) const;

 private:
  struct Node {
    std::vector<int64_t> y;       // its points' y, ascending
    std::vector<uint32_t> point;  // the points, in that order
    std::vector<int64_t> max;     // a max tree over them: leaves at y.size() + i
  };
  size_t size_ = 1;
  std::vector<int64_t> xs_;    // the points' x, ascending
  std::vector<uint32_t> at_;   // each point's leaf
  std::vector<Node> nodes_;
};

}  // namespace mrvui
