#include "ui/rect_stab.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <utility>

namespace mrvui {
namespace {

using Entry = std::pair<int64_t, int32_t>;  // key, rectangle: the least first
using Heap = std::vector<Entry>;

void Push(Heap& h, Entry e) {
  h.push_back(e);
  std::push_heap(h.begin(), h.end(), std::greater<>());
}
void Pop(Heap& h) {
  std::pop_heap(h.begin(), h.end(), std::greater<>());
  h.pop_back();
}

}  // namespace

std::vector<int32_t> LeastHolding(const std::vector<StabRect>& rects, const std::vector<StabPoint>& points) {
  std::vector<int32_t> out(points.size(), -1);
  if (rects.empty() || points.empty()) return out;
  std::vector<int64_t> ys;
  ys.reserve(points.size());
  for (const StabPoint& p : points) ys.push_back(p.y);
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  size_t size = 1;
  while (size < ys.size()) size <<= 1;

  // Each rectangle's points' y as leaves [lo, hi); those that hold no point's y are left out.
  struct Span {
    uint32_t lo, hi;
  };
  std::vector<Span> span(rects.size());
  std::vector<uint32_t> live;
  for (uint32_t r = 0; r < rects.size(); ++r) {
    const StabRect& s = rects[r];
    if (s.x1 < s.x0 || s.y1 < s.y0) continue;
    span[r].lo = static_cast<uint32_t>(std::lower_bound(ys.begin(), ys.end(), s.y0) - ys.begin());
    span[r].hi = static_cast<uint32_t>(std::upper_bound(ys.begin(), ys.end(), s.y1) - ys.begin());
    if (span[r].lo < span[r].hi) live.push_back(r);
  }
  std::vector<uint32_t> by_start = live, by_end = live;
  std::sort(by_start.begin(), by_start.end(), [&](uint32_t a, uint32_t b) { return rects[a].x0 < rects[b].x0; });
  std::sort(by_end.begin(), by_end.end(), [&](uint32_t a, uint32_t b) { return rects[a].x1 < rects[b].x1; });
  std::vector<uint32_t> order(points.size());
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return points[a].x < points[b].x; });

  // A rectangle in force sits in the nodes that cover its span; one gone out of force stays
  // in its heaps until it reaches a top.
  std::vector<Heap> tree(2 * size);
  std::vector<char> gone(rects.size(), 0);
  const auto clean = [&](Heap& h) {
    while (!h.empty() && gone[h.front().second]) Pop(h);
  };
  size_t started = 0, ended = 0;
  for (uint32_t p : order) {
    const StabPoint& q = points[p];
    for (; started < by_start.size() && rects[by_start[started]].x0 <= q.x; ++started) {
      const uint32_t r = by_start[started];
      const Entry e{rects[r].key, static_cast<int32_t>(r)};
      for (size_t l = span[r].lo + size, h = span[r].hi + size; l < h; l >>= 1, h >>= 1) {
        if (l & 1) Push(tree[l++], e);
        if (h & 1) Push(tree[--h], e);
      }
    }
    // Ended before this x, so started before it too.
    for (; ended < by_end.size() && rects[by_end[ended]].x1 < q.x; ++ended) gone[by_end[ended]] = 1;

    Entry best{0, -1};
    const size_t leaf = std::lower_bound(ys.begin(), ys.end(), q.y) - ys.begin();
    for (size_t node = leaf + size; node >= 1; node >>= 1) {
      Heap& h = tree[node];
      clean(h);
      if (h.empty()) continue;
      Entry top = h.front();
      if (top.second == q.skip) {  // the next one: the skip taken off and put back
        Pop(h);
        clean(h);
        const bool more = !h.empty();
        const Entry next = more ? h.front() : Entry{};
        Push(h, top);
        if (!more) continue;
        top = next;
      }
      if (best.second < 0 || top < best) best = top;
    }
    out[p] = best.second;
  }
  return out;
}

}  // namespace mrvui
