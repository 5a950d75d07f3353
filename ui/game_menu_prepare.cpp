// The preparation passes of the game menu redraw, over a block's ops: items with their
// clips in drawing order, panels fitted to their content, the bottom bar and what it
// hides, title plates widened to their bars, and the anchor of every op. All positions in
// 64 bits: sums of the game's numbers never overflow.
#include <algorithm>
#include <numeric>

#include "ui/game_menu.h"
#include "ui/layout.h"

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
  for (uint32_t b : plan.boxes) {
    const GpuUiMenuOp& box = m.ops[b];
    if (!Framed(box) || box.h < 80) continue;
    int64_t content = INT64_MIN;
    for (uint32_t i = 0; i < n; ++i) {
      const GpuUiMenuOp& p = m.ops[i];
      if (p.layer < box.layer || p.x < int64_t{box.x} - 2 || p.x > Right(box) || p.y <= int64_t{box.y} + 1 ||
          p.y > Bottom(box)) {
        continue;
      }
      int64_t bottom;
      if (p.kind == kMenuText) {
        const TextRun run = RunOf(m, p);
        bottom = p.y + 24 * (1 + feeds(run));
      } else if (p.kind == kMenuSprite || p.kind == kMenuLabel) {
        bottom = p.y + std::max<int64_t>(p.h, 16);
      } else if (p.kind == kMenuNumber) {
        bottom = int64_t{p.y} + 16;
      } else {
        continue;
      }
      content = std::max(content, bottom);
    }
    if (content != INT64_MIN && content + 10 < Bottom(box) - 24) {
      plan.fitted[b] = std::max(int64_t{box.y} + 40, content + 10);
    }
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

// Pass 6: a title plate reaches as far right as the bars drawn across it (up to x 496).
void WidenTitles(const GpuUiMenu& m, uint32_t n, MenuPlan& plan) {
  for (uint32_t t : plan.boxes) {
    const GpuUiMenuOp& plate = m.ops[t];
    if (!Framed(plate) || plate.y > 24 || plate.h > 40 || plate.w < 120) continue;
    int64_t right = Right(plate);
    for (uint32_t i = 0; i < n; ++i) {
      const GpuUiMenuOp& q = m.ops[i];
      if (q.kind != kMenuBar || q.w <= 40) continue;
      if (q.y < Bottom(plate) && plate.y < Bottom(q) && q.x <= Right(plate)) {
        right = std::max(right, std::min<int64_t>(Right(q), 496));
      }
    }
    if (right > Right(plate)) plan.widened[t] = right;
  }
}

int Find(std::vector<uint32_t>& parent, uint32_t i) {
  while (parent[i] != i) i = parent[i] = parent[parent[i]];
  return static_cast<int>(i);
}

// Pass 7: boxes by their own extent; ops in a box by the smallest box around them; the
// rest by the extent of the group of neighbours each belongs to.
void Anchors(const GpuUiMenu& m, uint32_t n, MenuPlan& plan) {
  std::vector<uint32_t> loose;
  for (uint32_t i = 0; i < n; ++i) {
    const GpuUiMenuOp& op = m.ops[i];
    if (op.kind == kMenuBox) {
      plan.anchor[i] = Anchor(op.x, op.x + ExtentWidth(op));
      continue;
    }
    const GpuUiMenuOp* inside = nullptr;
    int64_t area = 0;
    for (uint32_t b : plan.boxes) {
      const GpuUiMenuOp& box = m.ops[b];
      if (op.x < int64_t{box.x} - 2 || op.x > Right(box) || op.y < int64_t{box.y} - 18 || op.y > Bottom(box)) {
        continue;
      }
      const int64_t a = int64_t{box.w} * box.h;
      if (!inside || a < area) {
        inside = &box;
        area = a;
      }
    }
    if (inside) {
      plan.anchor[i] = Anchor(inside->x, Right(*inside));
    } else {
      loose.push_back(i);
    }
  }

  std::vector<uint32_t> parent(n);
  std::iota(parent.begin(), parent.end(), 0u);
  for (size_t p = 0; p < loose.size(); ++p) {
    const GpuUiMenuOp& a = m.ops[loose[p]];
    for (size_t q = p + 1; q < loose.size(); ++q) {
      const GpuUiMenuOp& b = m.ops[loose[q]];
      if (std::abs(int64_t{a.y} - b.y) <= 10 && a.x <= b.x + ExtentWidth(b) + 16 && b.x <= a.x + ExtentWidth(a) + 16) {
        parent[Find(parent, loose[p])] = Find(parent, loose[q]);
      }
    }
  }
  std::vector<int64_t> lo(n, INT64_MAX), hi(n, INT64_MIN);
  for (uint32_t i : loose) {
    const int root = Find(parent, i);
    lo[root] = std::min<int64_t>(lo[root], m.ops[i].x);
    hi[root] = std::max(hi[root], m.ops[i].x + ExtentWidth(m.ops[i]));
  }
  for (uint32_t i : loose) {
    const int root = Find(parent, i);
    plan.anchor[i] = Anchor(lo[root], hi[root]);
  }
}

// Pass 9: under a bottom bar, lists running on below it are hidden, the ops on the bar are
// drawn only from its layer up, and the ops reaching into it are cut off 4 units above it.
void UnderTheBar(const GpuUiMenu& m, MenuPlan& plan) {
  if (plan.bar_top == kNoBar) return;
  const int64_t top = plan.bar_top;
  const auto hidden_in_list = [&](const GpuUiMenuOp& op) {
    if (op.layer > plan.bar_layer) return false;
    for (uint32_t i : plan.boxes) {
      const GpuUiMenuOp& a = m.ops[i];
      if (Framed(a) && a.w <= 399 && Bottom(a) > top - 4 && op.x >= int64_t{a.x} - 4 && op.x <= Right(a) &&
          op.y >= int64_t{a.y} - 20 && op.y <= Bottom(a)) {
        return true;
      }
    }
    return false;
  };
  std::vector<MenuItem> kept;
  kept.reserve(plan.items.size());
  for (MenuItem item : plan.items) {
    const GpuUiMenuOp& op = m.ops[item.op];
    if (hidden_in_list(op)) continue;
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
  UnderTheBar(m, plan);
  return plan;
}

}  // namespace mrvui
