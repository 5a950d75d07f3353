// The preparation passes of the game menu redraw, over a block's ops: items with their
// clips in drawing order, panels fitted to their content, the bottom bar and what it
// hides, title plates widened to their bars, and the anchor of every op. All positions in
// 64 bits: sums of the game's numbers never overflow.
#include <algorithm>
#include <numeric>

#include "ui/game_menu.h"
#include "ui/layout.h"
#include "ui/range_max.h"
#include "ui/rect_stab.h"
#include "ui/widgets.h"

namespace mrvui {
namespace {

// A framed panel of the game (a box with word A set).
bool Framed(const GpuUiMenuOp& op) { return op.kind == kMenuBox && op.a != 0; }

int64_t Right(const GpuUiMenuOp& op) { return int64_t{op.x} + op.w; }
int64_t Bottom(const GpuUiMenuOp& op) { return int64_t{op.y} + op.h; }

// Game units an op spans across, for its anchor.
int64_t ExtentWidth(const GpuUiMenuOp& op) {
  if (op.kind == kMenuText || op.kind == kMenuNumber || op.kind == kMenuLabel) return 60;
  return std::max<int64_t>(op.w, 1);
}

int Anchor(int64_t x0, int64_t x1) { return AnchorFor(static_cast<float>(x0), static_cast<float>(x1)); }

// Pass 2: one item per op but the clips, each with the clip in force; the ordinals.
void Items(const GpuUiMenu& m, uint32_t n, MenuPlan& plan) {
  int per_kind[16] = {};
  MenuClip clip;
  for (uint32_t i = 0; i < n; ++i) {
    const GpuUiMenuOp& op = m.ops[i];
    plan.ordinal[i] = per_kind[op.kind & 15]++;
    if (op.kind == kMenuClip) {
      clip = op.w >= 1 ? MenuClip{static_cast<float>(op.x), static_cast<float>(op.y),
                                  static_cast<float>(Right(op)), static_cast<float>(Bottom(op))}
                       : MenuClip{};
      continue;
    }
    plan.items.push_back({i, clip});
  }
  // Pass 3: by layer; within a layer everything else before the text runs.
  std::stable_sort(plan.items.begin(), plan.items.end(), [&m](const MenuItem& a, const MenuItem& b) {
    const GpuUiMenuOp& oa = m.ops[a.op];
    const GpuUiMenuOp& ob = m.ops[b.op];
    if (oa.layer != ob.layer) return oa.layer < ob.layer;
    return oa.kind != kMenuText && ob.kind == kMenuText;
  });
}

// Pass 4: a tall framed panel ends 10 units below its content (never less than 40 high).
// The content of a panel is what the ops on its layer or above reach down to inside it:
// panels are taken from the highest layer down, each op counted in from its layer on.
void FitPanels(const GpuUiMenu& m, uint32_t n, MenuPlan& plan) {
  // Line feeds of each text run, counted once over the pool (runs may overlap).
  const size_t pool = std::min<size_t>(m.text_bytes, kGpuUiMenuTextBytes);
  std::vector<uint32_t> feeds_before(pool + 1, 0);
  for (size_t i = 0; i < pool; ++i) feeds_before[i + 1] = feeds_before[i] + (m.text[i] == '\n');
  const auto feeds = [&](const TextRun& run) {
    if (run.size == 0) return int64_t{0};
    const size_t at = static_cast<size_t>(run.bytes - reinterpret_cast<const char*>(m.text));
    return int64_t{feeds_before[at + run.size]} - feeds_before[at];
  };
  std::vector<uint32_t> panels;
  for (uint32_t b : plan.boxes) {
    if (Framed(m.ops[b]) && m.ops[b].h >= 80) panels.push_back(b);
  }
  if (panels.empty()) return;
  std::vector<uint32_t> content;  // the ops that count, and how far each reaches down
  std::vector<int64_t> reach;
  std::vector<RangePoint> at;
  for (uint32_t i = 0; i < n; ++i) {
    const GpuUiMenuOp& p = m.ops[i];
    int64_t bottom;
    if (p.kind == kMenuText) {
      bottom = p.y + 24 * (1 + feeds(RunOf(m, p)));
    } else if (p.kind == kMenuSprite || p.kind == kMenuLabel) {
      bottom = p.y + std::max<int64_t>(p.h, 16);
    } else if (p.kind == kMenuNumber) {
      bottom = int64_t{p.y} + 16;
    } else {
      continue;
    }
    content.push_back(i);
    reach.push_back(bottom);
    at.push_back({p.x, p.y});
  }
  const auto higher = [&m](uint32_t a, uint32_t b) { return m.ops[a].layer > m.ops[b].layer; };
  std::vector<uint32_t> order(content.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return higher(content[a], content[b]); });
  std::stable_sort(panels.begin(), panels.end(), higher);
  RangeMax reached(at);
  size_t in = 0;
  for (uint32_t b : panels) {
    const GpuUiMenuOp& box = m.ops[b];
    for (; in < order.size() && m.ops[content[order[in]]].layer >= box.layer; ++in) reached.Raise(order[in], reach[order[in]]);
    // Ops from 2 units left of the panel to its right edge, below its top line to its bottom.
    const int64_t bottom = reached.Max(int64_t{box.x} - 2, Right(box), int64_t{box.y} + 2, Bottom(box));
    if (bottom != INT64_MIN && bottom + 10 < Bottom(box) - 24) plan.fitted[b] = std::max(int64_t{box.y} + 40, bottom + 10);
  }
}

// Pass 5: the bottom bar: of the wide framed panels below game y 330 the highest (the
// first of equals).
void FindBottomBar(const GpuUiMenu& m, MenuPlan& plan) {
  for (uint32_t i : plan.boxes) {
    const GpuUiMenuOp& op = m.ops[i];
    if (Framed(op) && op.y > 330 && op.w > 399 && op.y < plan.bar_top) {
      plan.bar_top = op.y;
      plan.bar_layer = op.layer;
    }
  }
}

// Pass 6: a title plate reaches as far right as the bars drawn across it (up to x 496):
// those wider than 40 that start at or left of its right edge and overlap it in y. Plates
// are taken from the lowest down; a bar counts in once it reaches below the plate's top.
void WidenTitles(const GpuUiMenu& m, uint32_t n, MenuPlan& plan) {
  std::vector<uint32_t> bars;
  std::vector<RangePoint> at;
  for (uint32_t i = 0; i < n; ++i) {
    const GpuUiMenuOp& q = m.ops[i];
    if (q.kind != kMenuBar || q.w <= 40) continue;
    bars.push_back(i);
    at.push_back({q.x, q.y});
  }
  std::vector<uint32_t> plates;
  for (uint32_t t : plan.boxes) {
    const GpuUiMenuOp& plate = m.ops[t];
    if (Framed(plate) && plate.y <= 24 && plate.h <= 40 && plate.w >= 120) plates.push_back(t);
  }
  if (plates.empty()) return;
  std::sort(plates.begin(), plates.end(), [&m](uint32_t a, uint32_t b) { return m.ops[a].y > m.ops[b].y; });
  std::vector<uint32_t> order(bars.size());
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return Bottom(m.ops[bars[a]]) > Bottom(m.ops[bars[b]]); });
  RangeMax across(at);
  size_t in = 0;
  for (uint32_t t : plates) {
    const GpuUiMenuOp& plate = m.ops[t];
    for (; in < order.size() && Bottom(m.ops[bars[order[in]]]) > plate.y; ++in) {
      across.Raise(order[in], std::min<int64_t>(Right(m.ops[bars[order[in]]]), 496));
    }
    const int64_t right = std::max(Right(plate), across.Max(INT64_MIN, Right(plate), INT64_MIN, Bottom(plate) - 1));
    if (right > Right(plate)) plan.widened[t] = right;
  }
}

uint32_t Find(std::vector<uint32_t>& parent, uint32_t i) {
  while (parent[i] != i) i = parent[i] = parent[parent[i]];
  return i;
}

// An op inside no box as the grouping sees it: its span [a, b], reaching 16 units past its
// extent, and its band of 10 units of y (y = 10 band + off, off 0..9).
struct Loose {
  int64_t band, off;
  int64_t a, b;
  uint32_t op;
};

// A maximal run of spans that chain into each other, and one op of it.
struct Run {
  int64_t a, b;
  uint32_t op;
};

// The runs of the spans of v[from, to) (sorted by a) that `take` keeps.
template <typename Take>
std::vector<Run> Runs(const std::vector<Loose>& v, size_t from, size_t to, Take take) {
  std::vector<Run> runs;
  for (size_t k = from; k < to; ++k) {
    if (!take(v[k])) continue;
    if (runs.empty() || v[k].a > runs.back().b) {
      runs.push_back({v[k].a, v[k].b, v[k].op});
    } else {
      runs.back().b = std::max(runs.back().b, v[k].b);
    }
  }
  return runs;
}

// Two loose ops are near when their y differ by 10 at most and their spans meet; the groups
// are the sets joined by nearness. In one band every two ops are near enough in y, so the
// runs of its spans are pieces of groups. An op of the next band is near enough in y to an
// op of this one when its offset is at most the other's: for each offset, the runs of this
// band's ops of that offset or more are joined with the runs of the next band's ops of that
// offset where they meet. n log n in all; testing every pair was n^2 for ops on one line.
void GroupLoose(const GpuUiMenu& m, const std::vector<uint32_t>& loose, std::vector<uint32_t>& parent) {
  std::vector<Loose> v;
  v.reserve(loose.size());
  for (uint32_t i : loose) {
    const GpuUiMenuOp& op = m.ops[i];
    const int64_t y = op.y;
    const int64_t band = (y >= 0 ? y : y - 9) / 10;
    v.push_back({band, y - 10 * band, op.x, op.x + ExtentWidth(op) + 16, i});
  }
  std::sort(v.begin(), v.end(),
            [](const Loose& p, const Loose& q) { return p.band != q.band ? p.band < q.band : p.a < q.a; });
  const auto join = [&](uint32_t a, uint32_t b) { parent[Find(parent, a)] = Find(parent, b); };
  std::vector<size_t> bands;  // where each band starts in v, and v's end
  for (size_t k = 0; k < v.size(); ++k) {
    if (k == 0 || v[k].band != v[k - 1].band) bands.push_back(k);
  }
  bands.push_back(v.size());
  for (size_t s = 0; s + 1 < bands.size(); ++s) {
    const size_t from = bands[s], to = bands[s + 1];
    int64_t reach = 0;
    for (size_t k = from, run = from; k < to; ++k) {
      if (k > from && v[k].a <= reach) {
        join(v[k].op, v[run].op);
        reach = std::max(reach, v[k].b);
      } else {
        run = k;
        reach = v[k].b;
      }
    }
    if (s + 2 >= bands.size() || v[to].band != v[from].band + 1) continue;
    const size_t next_to = bands[s + 2];
    for (int64_t off = 0; off < 10; ++off) {
      const std::vector<Run> here = Runs(v, from, to, [off](const Loose& l) { return l.off >= off; });
      const std::vector<Run> above = Runs(v, to, next_to, [off](const Loose& l) { return l.off == off; });
      for (size_t i = 0, j = 0; i < here.size() && j < above.size();) {
        if (here[i].a <= above[j].b && above[j].a <= here[i].b) join(here[i].op, above[j].op);
        if (here[i].b < above[j].b) {
          ++i;
        } else {
          ++j;
        }
      }
    }
  }
}

// Pass 7: boxes by their own extent; ops in a box by the smallest box around them; the
// rest by the extent of the group of neighbours each belongs to.
void Anchors(const GpuUiMenu& m, uint32_t n, MenuPlan& plan) {
  std::vector<StabRect> boxes;
  boxes.reserve(plan.boxes.size());
  for (uint32_t b : plan.boxes) {
    const GpuUiMenuOp& box = m.ops[b];
    boxes.push_back({int64_t{box.x} - 2, Right(box), int64_t{box.y} - 18, Bottom(box), int64_t{box.w} * box.h});
  }
  std::vector<uint32_t> others;
  std::vector<StabPoint> at;
  for (uint32_t i = 0; i < n; ++i) {
    const GpuUiMenuOp& op = m.ops[i];
    if (op.kind == kMenuBox) {
      plan.anchor[i] = Anchor(op.x, op.x + ExtentWidth(op));
    } else {
      others.push_back(i);
      at.push_back({op.x, op.y});
    }
  }
  const std::vector<int32_t> inside = LeastHolding(boxes, at);
  std::vector<uint32_t> loose;
  for (size_t k = 0; k < others.size(); ++k) {
    if (inside[k] < 0) {
      loose.push_back(others[k]);
      continue;
    }
    const GpuUiMenuOp& box = m.ops[plan.boxes[inside[k]]];
    plan.anchor[others[k]] = Anchor(box.x, Right(box));
  }

  std::vector<uint32_t> parent(n);
  std::iota(parent.begin(), parent.end(), 0u);
  GroupLoose(m, loose, parent);
  std::vector<int64_t> lo(n, INT64_MAX), hi(n, INT64_MIN);
  for (uint32_t i : loose) {
    const uint32_t root = Find(parent, i);
    lo[root] = std::min<int64_t>(lo[root], m.ops[i].x);
    hi[root] = std::max(hi[root], m.ops[i].x + ExtentWidth(m.ops[i]));
  }
  for (uint32_t i : loose) {
    const uint32_t root = Find(parent, i);
    plan.anchor[i] = Anchor(lo[root], hi[root]);
  }
}

// The corner brackets of every framed box: a corner keeps its bracket unless another bar,
// box or label on the box's layer or above covers it within 4 units (a label as 64 x 16).
// The box is taken at its fitted height and widened right edge, as it is drawn.
void Corners(const GpuUiMenu& m, uint32_t n, MenuPlan& plan) {
  std::vector<StabRect> covers;
  std::vector<int32_t> cover_of(n, -1);
  for (uint32_t i = 0; i < n; ++i) {
    const GpuUiMenuOp& op = m.ops[i];
    if (op.kind != kMenuBar && op.kind != kMenuBox && op.kind != kMenuLabel) continue;
    const int64_t w = op.kind == kMenuLabel ? 64 : op.w, h = op.kind == kMenuLabel ? 16 : op.h;
    cover_of[i] = static_cast<int32_t>(covers.size());
    // The highest layer first.
    covers.push_back({int64_t{op.x} - 4, op.x + w + 4, int64_t{op.y} - 4, op.y + h + 4, -int64_t{op.layer}});
  }
  std::vector<StabPoint> corners;
  std::vector<uint32_t> framed;
  for (uint32_t b : plan.boxes) {
    const GpuUiMenuOp& op = m.ops[b];
    if (!Framed(op)) continue;
    framed.push_back(b);
    const float height = plan.fitted[b] != kNotSet ? static_cast<float>(plan.fitted[b] - op.y) : op.h;
    const int64_t x0 = std::max<int64_t>(op.x, 8);
    const int64_t right = std::min<int64_t>(plan.widened[b] != kNotSet ? plan.widened[b] : Right(op), 504);
    const int64_t bottom = op.y + static_cast<int64_t>(height);
    for (const auto& [x, y] : {std::pair{x0, int64_t{op.y}}, {right, int64_t{op.y}}, {x0, bottom}, {right, bottom}}) {
      corners.push_back({x, y, cover_of[b]});
    }
  }
  const std::vector<int32_t> top = LeastHolding(covers, corners);
  for (size_t f = 0; f < framed.size(); ++f) {
    const int32_t layer = m.ops[framed[f]].layer;
    int kept = kAllCorners;
    for (int c = 0; c < 4; ++c) {
      const int32_t r = top[4 * f + c];
      if (r >= 0 && -covers[r].key >= layer) kept &= ~(1 << c);
    }
    plan.corners[framed[f]] = kept;
  }
}

// Pass 9: under a bottom bar, lists running on below it are hidden, the ops on the bar are
// drawn only from its layer up, and the ops reaching into it are cut off 4 units above it.
void UnderTheBar(const GpuUiMenu& m, MenuPlan& plan) {
  if (plan.bar_top == kNoBar) return;
  const int64_t top = plan.bar_top;
  // The framed lists reaching under the bar hide the ops around them up to the bar's layer.
  std::vector<StabRect> lists;
  for (uint32_t i : plan.boxes) {
    const GpuUiMenuOp& a = m.ops[i];
    if (Framed(a) && a.w <= 399 && Bottom(a) > top - 4) lists.push_back({int64_t{a.x} - 4, Right(a), int64_t{a.y} - 20, Bottom(a), 0});
  }
  std::vector<StabPoint> at;
  at.reserve(plan.items.size());
  for (const MenuItem& item : plan.items) at.push_back({m.ops[item.op].x, m.ops[item.op].y});
  const std::vector<int32_t> in_list = LeastHolding(lists, at);
  std::vector<MenuItem> kept;
  kept.reserve(plan.items.size());
  for (size_t k = 0; k < plan.items.size(); ++k) {
    MenuItem item = plan.items[k];
    const GpuUiMenuOp& op = m.ops[item.op];
    if (op.layer <= plan.bar_layer && in_list[k] >= 0) continue;
    if (op.y >= top - 8) {
      if (op.layer < plan.bar_layer && op.kind != kMenuPause) continue;
    } else if (op.y + std::max<int64_t>(op.h, 1) > top - 4) {
      const auto cut = static_cast<float>(top - 4);
      if (item.clip.Set()) {
        item.clip.y1 = std::min(item.clip.y1, cut);
      } else {
        item.clip = {-512, -448, 1024, std::min(cut, 896.0f)};
      }
    }
    kept.push_back(item);
  }
  plan.items = std::move(kept);
}

}  // namespace

MenuPlan PrepareMenu(const GpuUiMenu& m) {
  const uint32_t n = OpCount(m);
  MenuPlan plan;
  plan.anchor.assign(n, kAnchorCentre);
  plan.ordinal.assign(n, 0);
  plan.fitted.assign(n, kNotSet);
  plan.widened.assign(n, kNotSet);
  plan.corners.assign(n, kAllCorners);
  plan.icon.fill(-1);
  for (uint32_t i = 0; i < n; ++i) {
    const GpuUiMenuOp& op = m.ops[i];
    if (op.kind == kMenuBox) plan.boxes.push_back(i);
    if (op.kind == kMenuSprite && op.inline_icon == 1 && plan.icon[op.icon] < 0) plan.icon[op.icon] = static_cast<int32_t>(i);
  }
  Items(m, n, plan);
  FitPanels(m, n, plan);
  FindBottomBar(m, plan);
  WidenTitles(m, n, plan);
  Anchors(m, n, plan);
  Corners(m, n, plan);
  UnderTheBar(m, plan);
  return plan;
}

}  // namespace mrvui
