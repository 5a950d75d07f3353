#include "ui/range_max.h"

#include <algorithm>
#include <numeric>

namespace mrvui {

RangeMax::RangeMax(const std::vector<RangePoint>& points) {
  const size_t n = points.size();
  std::vector<uint32_t> by_x(n);
  std::iota(by_x.begin(), by_x.end(), 0u);
  std::sort(by_x.begin(), by_x.end(), [&](uint32_t a, uint32_t b) { return points[a].x < points[b].x; });
  while (size_ < n) size_ <<= 1;
  xs_.resize(n);
  at_.resize(n);
  nodes_.resize(2 * size_);
  for (size_t i = 0; i < n; ++i) {
    xs_[i] = points[by_x[i]].x;
    at_[by_x[i]] = static_cast<uint32_t>(i);
    nodes_[size_ + i].y = {points[by_x[i]].y};
    nodes_[size_ + i].point = {by_x[i]};
  }
  for (size_t v = size_; v-- > 1;) {
    const Node &l = nodes_[2 * v], &r = nodes_[2 * v + 1];
    Node& node = nodes_[v];
    node.y.resize(l.y.size() + r.y.size());
    node.point.resize(node.y.size());
    // Merged by y (then by point, so that each point's place is found again).
    for (size_t i = 0, j = 0, k = 0; k < node.y.size(); ++k) {
      const bool left = j == r.y.size() || (i < l.y.size() && (l.y[i] < r.y[j] || (l.y[i] == r.y[j] && l.point[i] < r.point[j])));
      node.y[k] = left ? l.y[i] : r.y[j];
      node.point[k] = left ? l.point[i++] : r.point[j++];
    }
  }
  for (Node& node : nodes_) node.max.assign(2 * node.y.size(), INT64_MIN);
}

void RangeMax::Raise(uint32_t p, int64_t value) {
  const int64_t y = nodes_[size_ + at_[p]].y[0];
  for (size_t v = size_ + at_[p]; v >= 1; v >>= 1) {
    Node& node = nodes_[v];
    // The point's place: nodes are ordered by y, then by point.
    size_t lo = 0, hi = node.y.size();
    while (lo < hi) {
      const size_t mid = (lo + hi) / 2;
      if (node.y[mid] < y || (node.y[mid] == y && node.point[mid] < p)) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    // Every node is at least its children: stop where the value is held already.
    for (size_t k = node.y.size() + lo; k >= 1 && node.max[k] < value; k >>= 1) node.max[k] = value;
  }
}

int64_t RangeMax::Max(int64_t x0, int64_t x1, int64_t y0, int64_t y1) const {
  int64_t best = INT64_MIN;
  if (x1 < x0 || y1 < y0) return best;
  const auto in_node = [&](const Node& node) {
    const size_t m = node.y.size();
    size_t a = std::lower_bound(node.y.begin(), node.y.end(), y0) - node.y.begin() + m;
    size_t b = std::upper_bound(node.y.begin(), node.y.end(), y1) - node.y.begin() + m;
    for (; a < b; a >>= 1, b >>= 1) {
      if (a & 1) best = std::max(best, node.max[a++]);
      if (b & 1) best = std::max(best, node.max[--b]);
    }
  };
  size_t lo = std::lower_bound(xs_.begin(), xs_.end(), x0) - xs_.begin() + size_;
  size_t hi = std::upper_bound(xs_.begin(), xs_.end(), x1) - xs_.begin() + size_;
  for (; lo < hi; lo >>= 1, hi >>= 1) {
    if (lo & 1) in_node(nodes_[lo++]);
    if (hi & 1) in_node(nodes_[--hi]);
  }
  return best;
}

}  // namespace mrvui
