// The game menu block as the renderer reads it (the snapshot under the sequence word, when a
// menu is up, the fade, the settings entry) and the preparation passes as pure functions of
// small lists: drawing order and clips, anchors, fitted panels, the bottom bar, widened title
// plates, and hostile lists drawn as nothing, never read outside.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "host/gpu_shm.h"
#include "platform/game/menu_list.h"
#include "ui/game_menu.h"
#include "ui/layout.h"
#include "ui/mrvui.h"

namespace {

using mrvgame::MenuList;

// Stands in for the shared memory with a zeroed byte vector just long enough to reach the end of
// the menu block, so the sequence word, counts and stamps all start at 0 and the reader sees no
// menu until a test publishes one.
class MenuBlock : public ::testing::Test {
protected:
  void SetUp() override {
    mrvui::MenuInit(shm_.data());
    mrvui::test::MenuReset();
  }
  // Detaches the reader before shm_ is freed; with no block attached, ScreenFade gives 0 and
  // MenuActive gives false, as the end of FadeAndSettingsEntry checks.
  void TearDown() override { mrvui::MenuInit(nullptr); }

  GpuUiMenu& Block() { return *reinterpret_cast<GpuUiMenu*>(shm_.data() + kGpuUiMenuOffset); }
  // Fills the block, then moves the sequence word on by 2 so that it stays even after a complete
  // write: 0 becomes 2, 4, and so on. An odd value, as
  // SnapshotKeepsTheLastGoodCopyAndClampsWhatItReads makes with += 1, marks a write in progress.
  void Publish(const MenuList& list, uint32_t stamp) {
    list.Fill(Block(), stamp);
    Block().seq += 2;
  }

  std::vector<uint8_t> shm_ = std::vector<uint8_t>(kGpuUiMenuOffset + sizeof(GpuUiMenu));
};

// Frames, clips, lines, empty runs and runs of control bytes alone don't make a menu. Any sprite,
// label, text with a printable byte or unknown kind does.
TEST_F(MenuBlock, WhatCountsAsAMenuThatIsUp) {
  struct Case {
    const char* what;
    void (*build)(MenuList&);
    bool up;
  };
  const Case cases[] = {
      {"frames only",
       [](MenuList& l) {
         l.Box(10, 10, 100, 100, true);
         l.Bar(10, 10, 50, 8, mrvgame::kMenuPurple, 0);
         l.Add(kMenuLine, 0, 0, 10, 0);
         l.Clip(0, 0, 10, 10);
       },
       false},
      {"an empty text run beside them",
       [](MenuList& l) {
         l.Box(10, 10, 100, 100, true);
         l.Text(20, 20, "");
       },
       false},
      {"a run of control bytes only", [](MenuList& l) { l.Text(20, 20, "\x0A\x09\x05"); }, false},
      {"a single sprite", [](MenuList& l) { l.Sprite(0, 0, 16, 16, 0, 0, 0, 16, 16); }, true},
      {"a label", [](MenuList& l) { l.Label(0, 0, "Items"); }, true},
      {"a text run", [](MenuList& l) { l.Text(0, 0, "Potion"); }, true},
      {"an unknown kind", [](MenuList& l) { l.Add(99, 0, 0); }, true},
  };
  // Each case starts from a fresh list, published with stamp 50 and read at vsync 50, so only the
  // contents decide the result.
  for (const Case& c : cases) {
    MenuList list;
    c.build(list);
    Publish(list, 50);
    EXPECT_EQ(mrvui::MenuActive(50), c.up) << c.what;
  }
}

// A stamp counts when it is at most 4 vsyncs behind the game's vsync or up to 2000 ahead of it.
// For example, stamp 100 counts at vsync 104 but not at 105, and stamp 2100 counts at vsync 100
// while 2101 doesn't. The differences are taken across the 32-bit wrap: 0xFFFFFFFE is 4 behind
// vsync 2. A stamp of 0 never counts.
TEST_F(MenuBlock, StampsAroundTheGamesVsync) {
  MenuList list;
  list.Text(0, 0, "Potion");
  struct Case {
    uint32_t stamp, vsync;
    bool up;
  };
  const Case cases[] = {
      {100, 104, true}, {100, 105, false}, {2100, 100, true}, {2101, 100, false}, {0, 0, false},
      {0xFFFFFFFEu, 2, true},  // across the wrap
  };
  for (const Case& c : cases) {
    Publish(list, c.stamp);
    EXPECT_EQ(mrvui::MenuActive(c.vsync), c.up) << c.stamp << " at " << c.vsync;
  }
}

TEST_F(MenuBlock, SnapshotKeepsTheLastGoodCopyAndClampsWhatItReads) {
  MenuList list;
  list.Text(0, 0, "Potion");
  Publish(list, 7);
  ASSERT_TRUE(mrvui::MenuActive(7));

  // Caught mid-write: the previous list stays.
  MenuList other;
  other.Box(0, 0, 10, 10, true);
  // Writes a new list but leaves the sequence word odd (2 to 3), so the reader must keep the copy
  // it took at stamp 7.
  other.Fill(Block(), 8);
  Block().seq += 1;
  EXPECT_TRUE(mrvui::MenuActive(7));
  EXPECT_EQ(mrvui::MenuSnapshot().stamp, 7u);
  EXPECT_EQ(mrvui::MenuSnapshot().ops[0].kind, kMenuText);
  // Makes the word even again (4). The block now holds the box list stamped 8, which is why the
  // next read passes vsync 8.
  Block().seq += 1;

  // Counts beyond the block are read as its capacity.
  Block().count = 5000;
  Block().text_bytes = 100000;
  Block().seq += 2;
  // The result is ignored. The call only takes a fresh snapshot, whose count and text_bytes are
  // then checked against the block's capacities.
  mrvui::MenuActive(8);
  EXPECT_EQ(mrvui::MenuSnapshot().count, kGpuUiMenuOps);
  EXPECT_EQ(mrvui::MenuSnapshot().text_bytes, kGpuUiMenuTextBytes);
}

TEST_F(MenuBlock, TextRunsAreCutToThePoolTheCopyHolds) {
  // make_unique value-initialises the block, so its text pool and counts start at zero.
  const auto owner = std::make_unique<GpuUiMenu>();
  GpuUiMenu& m = *owner;
  m.text_bytes = 100;
  GpuUiMenuOp op{};
  struct Case {
    uint32_t offset;
    int16_t length;
    size_t start, size;
  };
  // Each run starts at min(offset, text_bytes) and keeps at most the bytes left before text_bytes.
  // For example, offset 90 with length 20 in a 100-byte pool keeps 10 bytes. A negative length
  // keeps none.
  const Case cases[] = {
      {10, 20, 10, 20},     // inside
      {90, 20, 90, 10},     // past the bytes in use
      {200, 5, 100, 0},     // starts past them
      {10, -4, 10, 0},      // a negative length
      {0xFFFFFFFFu, 32767, 100, 0},
  };
  for (const Case& c : cases) {
    op.a = c.offset;
    op.length = c.length;
    const mrvui::TextRun run = mrvui::RunOf(m, op);
    EXPECT_EQ(run.bytes, reinterpret_cast<const char*>(m.text) + c.start) << c.offset;
    EXPECT_EQ(run.size, c.size) << c.offset;
  }
  // A pool claiming more than it holds is read only up to its capacity: offsets stop at 32767.
  m.text_bytes = 0xFFFFFFFFu;
  op.a = 0xFFFFFFFFu;
  op.length = 32767;
  const mrvui::TextRun run = mrvui::RunOf(m, op);
  EXPECT_EQ(run.bytes, reinterpret_cast<const char*>(m.text) + 32767);
  EXPECT_EQ(run.size, 1u);
}

TEST_F(MenuBlock, FadeAndSettingsEntry) {
  MenuList list;
  list.Text(0, 0, "Potion");
  list.Box(0, 0, 120, 100, true);
  Publish(list, 100);
  mrvui::MenuActive(100);
  // The fade's age is measured against 100, which is both the published stamp and the vsync last
  // passed to MenuActive. A fade stamped 92 is 8 vsyncs old and still shown; one stamped 91 is
  // dropped.
  Block().fade = 0x40000000;
  Block().fade_stamp = 92;
  EXPECT_EQ(mrvui::ScreenFade(), 0x40000000u) << "8 vsyncs old";
  Block().fade_stamp = 91;
  EXPECT_EQ(mrvui::ScreenFade(), 0u) << "9 vsyncs old";
  EXPECT_FALSE(mrvui::MenuWantsSettings()) << "one wide panel";
  // Appends a second wide panel to the same list. One such panel is not enough to ask for the
  // settings entry, but two are.
  list.Box(0, 200, 100, 60, true);
  Publish(list, 100);
  mrvui::MenuActive(100);
  EXPECT_TRUE(mrvui::MenuWantsSettings()) << "two wide panels";

  MenuList pause;
  // A pause op on its own also asks for the settings entry.
  pause.Add(kMenuPause, 0, 0);
  Publish(pause, 101);
  mrvui::MenuActive(101);
  EXPECT_TRUE(mrvui::MenuWantsSettings());

  mrvui::MenuInit(nullptr);
  EXPECT_EQ(mrvui::ScreenFade(), 0u);
  EXPECT_FALSE(mrvui::MenuActive(101));
}

// --- preparation passes -------------------------------------------------------------------

class MenuPrepare : public ::testing::Test {
protected:
  // Clears the whole block before filling it, so ops from an earlier list can't leak into this
  // plan. The returned reference is to plan_, which the next call replaces.
  const mrvui::MenuPlan& Plan(const MenuList& list) {
    *block_ = {};
    list.Fill(*block_, 1);
    plan_ = mrvui::PrepareMenu(*block_);
    return plan_;
  }
  // The ops of the items in drawing order.
  std::vector<uint32_t> Order() const {
    std::vector<uint32_t> out;
    for (const mrvui::MenuItem& item : plan_.items) out.push_back(item.op);
    return out;
  }
  // Returns nullptr for an op that made no item: a clip, or an op the bottom bar hides.
  const mrvui::MenuItem* Item(uint32_t op) const {
    for (const mrvui::MenuItem& item : plan_.items) {
      if (item.op == op) return &item;
    }
    return nullptr;
  }

  std::unique_ptr<GpuUiMenu> block_ = std::make_unique<GpuUiMenu>();
  mrvui::MenuPlan plan_;
};

// Layers are drawn lowest first. Within a layer, the other ops come in list order, followed by the
// text runs: layer -5 gives op 4, layer 0 gives op 3, and layer 1 gives ops 1 and 2, then text run
// 0.
TEST_F(MenuPrepare, ByLayerWithTextOverTheRestOfItsLayer) {
  MenuList list;
  list.Text(10, 10, "a", 0, 1);                     // 0
  list.Bar(10, 10, 50, 8, 0, 0, 1);                 // 1
  list.Label(10, 30, "b", 1);                       // 2: labels are not text runs here
  list.Box(0, 0, 100, 100, true, 0);                // 3
  list.Text(10, 50, "c", 0, -5);                    // 4
  Plan(list);
  EXPECT_EQ(Order(), (std::vector<uint32_t>{4, 3, 1, 2, 0}));
}

// The clip is stored as corners: (10, 20, 100, 50) becomes x 10..110, y 20..70. It applies to
// every later op until a clip of width 0 clears it.
TEST_F(MenuPrepare, ClipsHoldUntilAClipWithoutWidth) {
  MenuList list;
  list.Text(0, 0, "before");     // 0
  list.Clip(10, 20, 100, 50);    // 1
  list.Text(10, 20, "inside");   // 2
  list.Clip(0, 0, 0, 50);        // 3: w 0 ends it
  list.Text(0, 0, "after");      // 4
  Plan(list);
  EXPECT_EQ(Order(), (std::vector<uint32_t>{0, 2, 4})) << "clips make no items";
  EXPECT_FALSE(Item(0)->clip.Set());
  const mrvui::MenuClip c = Item(2)->clip;
  EXPECT_EQ(c.x0, 10);
  EXPECT_EQ(c.y0, 20);
  EXPECT_EQ(c.x1, 110);
  EXPECT_EQ(c.y1, 70);
  EXPECT_FALSE(Item(4)->clip.Set());
  EXPECT_EQ(plan_.ordinal[4], 2) << "the third text run";
}

// Anchors are -1 for left, 0 for centre, 1 for right and 2 for the full width. A box anchors by
// its own span. Op 4 lies in both box 2 and box 5, and takes the smaller one by area: 100 x 100
// against 130 x 200. Op 8 and op 10 are 110 apart, beyond the 60-unit text extent plus 16, so op 9
// is what joins them.
TEST_F(MenuPrepare, AnchorsFromBoxesAndFromGroupsOfLooseOps) {
  MenuList list;
  list.Box(16, 40, 140, 200, true);       // 0: left third
  list.Box(200, 40, 110, 100, true);      // 1: centre
  list.Box(400, 40, 100, 100, true);      // 2: right third
  list.Text(30, 60, "in the left box");   // 3
  list.Text(410, 60, "in the right box"); // 4
  list.Box(380, 30, 130, 200, false);     // 5: a larger box around op 4
  list.Text(20, 300, "one");              // 6: a loose group spanning 20 .. 150 (left)
  list.Number(90, 305, 5, 2);             // 7
  list.Text(180, 340, "two");             // 8: loose, joined through op 9 into 180 .. 350 (centre)
  list.Text(255, 344, "three");           // 9
  list.Text(290, 350, "four");            // 10
  list.Text(440, 300, "alone");           // 11: 440 .. 500, right
  list.Box(0, 400, 512, 40, true);        // 12: the whole width
  Plan(list);
  const std::vector<int> expected = {-1, 0, 1, -1, 1, 1, -1, -1, 0, 0, 0, 1, 2};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(plan_.anchor[i], expected[i]) << "op " << i;
}

TEST_F(MenuPrepare, TallPanelsEndTenUnitsBelowTheirContent) {
  struct Case {
    const char* what;
    int content_y;        // a text run's top (one line, 24 high)
    int64_t fitted;       // kNotSet: keeps its height
  };
  const Case cases[] = {
      {"content 50 below the top", 100 + 26, 100 + 60},
      {"content near the top: at least 40 high", 100 + 2, 100 + 40},
      {"content near the bottom", 100 + 150, mrvui::kNotSet},
  };
  // With the box at y 100 and 200 high, content at 126 ends at 126 + 24 = 150, so the box is
  // fitted to 160. Content at 102 gives 136, raised to the 40-unit minimum, 140. Content at 250
  // gives 274 + 10 = 284, which reaches past 100 + 200 - 24 = 276, so the box keeps its height.
  for (const Case& c : cases) {
    MenuList list;
    list.Box(40, 100, 300, 200, true);
    list.Text(60, c.content_y, "x");
    Plan(list);
    EXPECT_EQ(plan_.fitted[0], c.fitted) << c.what;
  }
  MenuList lines;
  lines.Box(40, 100, 300, 200, true);
  lines.Text(60, 110, "one\ntwo\nthree");  // three lines: 110 + 72
  lines.Number(60, 150, 1, 1);
  lines.Box(40, 100, 300, 79, true);       // below 80 high: never fitted
  Plan(lines);
  EXPECT_EQ(plan_.fitted[0], 110 + 72 + 10);
  EXPECT_EQ(plan_.fitted[3], mrvui::kNotSet);
}

TEST_F(MenuPrepare, TheBottomBarHidesAndCutsWhatRunsIntoIt) {
  MenuList list;
  // The bottom bar here is a full-width framed box. Ops on lower layers that start 8 or fewer
  // units above its top (392 or lower) are hidden. Ops that start higher but reach into it are
  // clipped to 4 units above it, at 396.
  list.Box(0, 400, 512, 40, true, 2);           // 0: the bar, top 400
  list.Text(20, 393, "7 above, lower layer", 0, 1);   // 1: not drawn
  list.Text(20, 393, "7 above, its layer", 0, 2);     // 2: drawn
  list.Add(kMenuRowMark, 20, 391, 100, 20, 1);  // 3: 9 above, reaching in: cut at 396
  list.Clip(0, 100, 300, 400);                  // 4
  list.Add(kMenuRowMark, 20, 380, 100, 30, 1);  // 5: its own clip cut at 396
  list.Clip(0, 0, 0, 0);                        // 6
  // Op 7 is a framed box at most 399 wide whose bottom, 410, passes 396. It hides itself and every
  // op that starts within it.
  list.Box(330, 200, 150, 210, true, 1);        // 7: a list running on under the bar
  list.Text(340, 230, "in that list", 0, 1);    // 8: hidden with it
  list.Add(kMenuPause, 100, 420, 0, 0, 0);      // 9: pause ops are always drawn
  Plan(list);
  EXPECT_EQ(plan_.bar_top, 400);
  EXPECT_EQ(plan_.bar_layer, 2);
  EXPECT_EQ(Item(1), nullptr);
  EXPECT_NE(Item(2), nullptr);
  ASSERT_NE(Item(3), nullptr);
  EXPECT_EQ(Item(3)->clip.y1, 396);
  EXPECT_EQ(Item(3)->clip.x0, -512);
  ASSERT_NE(Item(5), nullptr);
  EXPECT_EQ(Item(5)->clip.y1, 396);
  EXPECT_EQ(Item(5)->clip.y0, 100);
  EXPECT_EQ(Item(7), nullptr);
  EXPECT_EQ(Item(8), nullptr);
  EXPECT_NE(Item(9), nullptr);
}

TEST_F(MenuPrepare, TitlePlatesReachAcrossTheirBars) {
  MenuList list;
  // A plate counts only if it is framed, at most 24 from the top, at most 40 high and at least 120
  // wide. It widens to the right end of any bar wider than 40 that overlaps it vertically and
  // starts at or left of its right edge, capped at 496.
  list.Box(16, 12, 150, 30, true);        // 0: a title plate
  list.Bar(100, 20, 500, 10, 0, 0);       // 1: across it, to 600: widened to 496
  list.Box(16, 60, 150, 30, true);        // 2: not at the top
  list.Bar(100, 60, 300, 10, 0, 0);       // 3
  Plan(list);
  EXPECT_EQ(plan_.widened[0], 496);
  EXPECT_EQ(plan_.widened[2], mrvui::kNotSet);

  MenuList right_of_it;
  right_of_it.Box(200, 12, 150, 30, true);  // 0
  right_of_it.Bar(360, 12, 100, 10, 0, 0);  // 1: starts right of the plate
  right_of_it.Bar(100, 20, 40, 10, 0, 0);   // 2: too narrow
  right_of_it.Bar(100, 20, 300, 10, 0, 0);  // 3: to 400
  Plan(right_of_it);
  EXPECT_EQ(plan_.widened[0], 400);
}

TEST_F(MenuPrepare, HostileListsStayInsideTheBlock) {
  MenuList list;
  for (int i = 0; i < 2100; ++i) {
    // Every op claims a run that starts near 2^32 and has the longest length, and the list holds
    // more ops than the snapshot block is checked to keep.
    GpuUiMenuOp& op = list.Text(i % 512, i % 448, "x");
    op.a = 0xFFFFFFF0u;
    op.length = 32767;
  }
  list.Ops()[1].x = INT32_MAX;
  list.Ops()[1].kind = kMenuBox;
  list.Ops()[1].w = -32768;
  list.Ops()[2].kind = kMenuBox;
  list.Ops()[2].a = 1;
  list.Ops()[2].x = INT32_MIN;
  list.Ops()[2].y = INT32_MAX;
  list.Ops()[2].w = 32767;
  list.Ops()[2].h = 32767;
  Plan(list);
  // Forces a second pass to read every slot of the block as ops and the whole pool as text. The
  // plan must still have exactly one entry and one item per slot, and every run must end inside
  // the pool.
  block_->count = 0xFFFFFFFFu;
  block_->text_bytes = 0xFFFFFFFFu;
  plan_ = mrvui::PrepareMenu(*block_);
  EXPECT_EQ(plan_.anchor.size(), kGpuUiMenuOps);
  EXPECT_EQ(plan_.items.size(), kGpuUiMenuOps);
  for (uint32_t i = 0; i < kGpuUiMenuOps; ++i) {
    const mrvui::TextRun run = mrvui::RunOf(*block_, block_->ops[i]);
    EXPECT_LE(run.bytes + run.size, reinterpret_cast<const char*>(block_->text) + kGpuUiMenuTextBytes);
  }
}

// The passes that find, for every op, the boxes and neighbours around it, against the
// plain reading of their rules (every op against every other) on crowded random lists:
// fitted panels, widened title plates, anchors, the ops a bottom bar hides, and the corner
// brackets of framed boxes.
struct Reference {
  // Recomputes each pass directly from its rule, checking every op against every box or neighbour,
  // so the prepared plan can be compared op by op.
  const GpuUiMenu& m;
  const mrvui::MenuPlan& plan;
  uint32_t n;

  static int64_t Extent(const GpuUiMenuOp& op) {
    // Text, numbers and labels are taken as 60 units wide. Any other op is taken at its width, but
    // never less than 1, since random widths may be zero or negative.
    return op.kind == kMenuText || op.kind == kMenuNumber || op.kind == kMenuLabel ? 60 : std::max<int64_t>(op.w, 1);
  }
  static int Anchor(int64_t a, int64_t b) { return mrvui::AnchorFor(static_cast<float>(a), static_cast<float>(b)); }
  static bool Framed(const GpuUiMenuOp& op) { return op.kind == kMenuBox && op.a != 0; }

  // Boxes anchor by their own span. Any other op takes the smallest-area box it falls in, allowing
  // 2 units to its left and 18 above. The remaining loose ops are joined with union-find into
  // groups, and each group anchors by the span of all its members.
  std::vector<int> Anchors() const {
    std::vector<int> anchor(n);
    std::vector<uint32_t> loose, parent(n);
    std::iota(parent.begin(), parent.end(), 0u);
    // The union-find has no path compression or ranks. That is enough for at most a few hundred
    // ops, and it keeps the reference plain.
    const auto find = [&](uint32_t i) {
      while (parent[i] != i) i = parent[i];
      return i;
    };
    for (uint32_t i = 0; i < n; ++i) {
      const GpuUiMenuOp& op = m.ops[i];
      if (op.kind == kMenuBox) {
        anchor[i] = Anchor(op.x, op.x + Extent(op));
        continue;
      }
      const GpuUiMenuOp* inside = nullptr;
      for (uint32_t b = 0; b < n; ++b) {
        const GpuUiMenuOp& box = m.ops[b];
        if (box.kind != kMenuBox || op.x < int64_t{box.x} - 2 || op.x > int64_t{box.x} + box.w ||
            op.y < int64_t{box.y} - 18 || op.y > int64_t{box.y} + box.h) {
          continue;
        }
        if (!inside || int64_t{box.w} * box.h < int64_t{inside->w} * inside->h) inside = &box;
      }
      if (inside) {
        anchor[i] = Anchor(inside->x, int64_t{inside->x} + inside->w);
      } else {
        loose.push_back(i);
      }
    }
    for (uint32_t a : loose) {
      for (uint32_t b : loose) {
        const GpuUiMenuOp &p = m.ops[a], &q = m.ops[b];
        // Two loose ops join when they start at most 10 apart vertically and their spans, each
        // widened by 16, meet. Joining an op with itself leaves its root unchanged.
        if (std::abs(int64_t{p.y} - q.y) <= 10 && p.x <= q.x + Extent(q) + 16 && q.x <= p.x + Extent(p) + 16) {
          parent[find(a)] = find(b);
        }
      }
    }
    for (uint32_t i : loose) {
      int64_t lo = INT64_MAX, hi = INT64_MIN;
      for (uint32_t j : loose) {
        if (find(j) != find(i)) continue;
        lo = std::min<int64_t>(lo, m.ops[j].x);
        hi = std::max(hi, m.ops[j].x + Extent(m.ops[j]));
      }
      anchor[i] = Anchor(lo, hi);
    }
    return anchor;
  }

  int64_t Fitted(uint32_t b) const {
    const GpuUiMenuOp& box = m.ops[b];
    // Only framed boxes at least 80 high are fitted. The content is the lowest end among ops on
    // the same or a higher layer that start inside the box, at least 2 below its top.
    if (!Framed(box) || box.h < 80) return mrvui::kNotSet;
    int64_t content = INT64_MIN;
    for (uint32_t i = 0; i < n; ++i) {
      const GpuUiMenuOp& p = m.ops[i];
      if (p.layer < box.layer || p.x < int64_t{box.x} - 2 || p.x > int64_t{box.x} + box.w || p.y <= int64_t{box.y} + 1 ||
          p.y > int64_t{box.y} + box.h) {
        continue;
      }
      const mrvui::TextRun run = mrvui::RunOf(m, p);
      // Line feeds are counted for any op's run, but they add lines only to text runs, at 24 units
      // each.
      const int64_t feeds = std::count(run.bytes, run.bytes + run.size, '\n');
      if (p.kind == kMenuText) content = std::max(content, p.y + 24 * (1 + feeds));
      if (p.kind == kMenuSprite || p.kind == kMenuLabel) content = std::max(content, p.y + std::max<int64_t>(p.h, 16));
      if (p.kind == kMenuNumber) content = std::max(content, int64_t{p.y} + 16);
    }
    // The box stays unset when nothing is inside it, or when the content plus 10 reaches within 24
    // of its bottom. Otherwise it ends 10 below the content, and never less than 40 below its own
    // top.
    if (content == INT64_MIN || content + 10 >= int64_t{box.y} + box.h - 24) return mrvui::kNotSet;
    return std::max(int64_t{box.y} + 40, content + 10);
  }

  int64_t Widened(uint32_t t) const {
    const GpuUiMenuOp& plate = m.ops[t];
    if (!Framed(plate) || plate.y > 24 || plate.h > 40 || plate.w < 120) return mrvui::kNotSet;
    const int64_t edge = int64_t{plate.x} + plate.w;
    int64_t right = edge;
    for (uint32_t i = 0; i < n; ++i) {
      const GpuUiMenuOp& q = m.ops[i];
      if (q.kind == kMenuBar && q.w > 40 && q.y < int64_t{plate.y} + plate.h && plate.y < int64_t{q.y} + q.h && q.x <= edge) {
        right = std::max(right, std::min<int64_t>(int64_t{q.x} + q.w, 496));
      }
    }
    return right > edge ? right : mrvui::kNotSet;
  }

  // Whether op is hidden by a list running under the bottom bar.
  bool InAList(const GpuUiMenuOp& op) const {
    if (op.layer > plan.bar_layer) return false;
    for (uint32_t i = 0; i < n; ++i) {
      const GpuUiMenuOp& a = m.ops[i];
      if (Framed(a) && a.w <= 399 && int64_t{a.y} + a.h > plan.bar_top - 4 && op.x >= int64_t{a.x} - 4 &&
          op.x <= int64_t{a.x} + a.w && op.y >= int64_t{a.y} - 20 && op.y <= int64_t{a.y} + a.h) {
        return true;
      }
    }
    return false;
  }

  // Works out a 4-bit mask of the corners that get brackets: bit 0 is top-left, bit 1 top-right,
  // bit 2 bottom-left and bit 3 bottom-right. The corners use the fitted height and the widened
  // right edge, kept within x 8..504. For example, a box at x 0 that is 600 wide has its corners
  // at x 8 and 504.
  int Corners(uint32_t b) const {
    const GpuUiMenuOp& box = m.ops[b];
    const float height = plan.fitted[b] != mrvui::kNotSet ? static_cast<float>(plan.fitted[b] - box.y) : box.h;
    const int64_t x0 = std::max<int64_t>(box.x, 8);
    const int64_t right = std::min<int64_t>(plan.widened[b] != mrvui::kNotSet ? plan.widened[b] : int64_t{box.x} + box.w, 504);
    const int64_t bottom = box.y + static_cast<int64_t>(height);
    const int64_t cx[4] = {x0, right, x0, right}, cy[4] = {box.y, box.y, bottom, bottom};
    int corners = 15;
    for (uint32_t i = 0; i < n; ++i) {
      const GpuUiMenuOp& o = m.ops[i];
      // A bar, box or label on the same or a higher layer clears every corner it covers, with 4
      // units of slack. Labels are taken as 64 x 16.
      if (i == b || o.layer < box.layer || (o.kind != kMenuBar && o.kind != kMenuBox && o.kind != kMenuLabel)) continue;
      const int64_t w = o.kind == kMenuLabel ? 64 : o.w, h = o.kind == kMenuLabel ? 16 : o.h;
      for (int c = 0; c < 4; ++c) {
        if (cx[c] >= o.x - 4 && cx[c] <= o.x + w + 4 && cy[c] >= o.y - 4 && cy[c] <= o.y + h + 4) corners &= ~(1 << c);
      }
    }
    return corners;
  }
};

TEST_F(MenuPrepare, CrowdedListsAsEveryOpAgainstEveryOther) {
  const uint32_t kinds[] = {kMenuText, kMenuNumber, kMenuLabel, kMenuBox, kMenuBox, kMenuBar, kMenuSprite, kMenuLine};
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    MenuList list;
    const int ops = pick(1, 400);
    for (int i = 0; i < ops; ++i) {
      // Few rows and columns, small sizes and layers: many ties, edges and near neighbours.
      const uint32_t kind = kinds[pick(0, 7)];
      // Positions fall on an 8 x 10 grid with small offsets, and sizes can be zero or negative, so
      // random lists are full of exact ties and edges.
      const int32_t x = pick(-3, 60) * 8 + pick(-2, 2), y = pick(-2, 45) * 10 + pick(-11, 11);
      GpuUiMenuOp& op = kind == kMenuText ? list.Text(x, y, pick(0, 1) ? "a\nb\nc" : "a", 0, pick(0, 3))
                                          : list.Add(kind, x, y, pick(-3, 300), pick(-3, 220), pick(0, 3));
      if (kind != kMenuText) op.a = static_cast<uint32_t>(pick(0, 1));
    }
    // For odd seeds only, adds a framed box across the bottom, with its top at y 340..400 on a
    // random layer, which may or may not count as the bottom bar.
    if (seed % 2) list.Box(0, 380 + pick(-40, 20), 480, 60, true, pick(0, 3));  // a bottom bar
    Plan(list);
    const Reference ref{*block_, plan_, static_cast<uint32_t>(list.Ops().size())};
    for (uint32_t i = 0; i < ref.n; ++i) {
      EXPECT_EQ(plan_.fitted[i], ref.Fitted(i)) << "op " << i;
      EXPECT_EQ(plan_.widened[i], ref.Widened(i)) << "op " << i;
    }
    EXPECT_EQ(plan_.anchor, ref.Anchors());
    // No clips are generated, so each op that the bar leaves visible must make exactly one item.
    // Sorting the drawing order lets it be compared to this list.
    std::vector<uint32_t> kept;
    for (uint32_t i = 0; i < ref.n; ++i) {
      const GpuUiMenuOp& op = block_->ops[i];
      if (plan_.bar_top != mrvui::kNoBar &&
          (ref.InAList(op) || (op.y >= plan_.bar_top - 8 && op.layer < plan_.bar_layer && op.kind != kMenuPause))) {
        continue;
      }
      kept.push_back(i);
    }
    std::vector<uint32_t> items = Order();
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, kept);
    for (uint32_t i = 0; i < ref.n; ++i) {
      if (ref.Framed(block_->ops[i])) {
        EXPECT_EQ(plan_.corners[i], ref.Corners(i)) << "box " << i;
      }
    }
  }
}

}  // namespace
