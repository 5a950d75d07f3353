// How the replay dispatches a list: single dispatches, tile lists, barriers and scratch
// refreshes, from the plan alone (no GPU).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <numeric>
#include <utility>
#include <vector>

#include "native/fx_plan.h"

namespace {

using mrvfx::GpuPrim;
using mrvfx::PlanOp;

GpuPrim Sprite(float x0, float y0, float x1, float y1, uint32_t texkind = 0) {
  GpuPrim p{};
  p.kind = 6;
  p.prim = 6 | (texkind ? 0x110 : 0);  // TME and FST with a texture
  p.texkind = texkind;
  p.vertex[0][0] = x0, p.vertex[0][1] = y0, p.vertex[1][0] = x1, p.vertex[1][1] = y1;
  p.vertex[0][2] = x0, p.vertex[0][3] = y0, p.vertex[1][2] = x1, p.vertex[1][3] = y1;  // texels where drawn
  p.scissor[2] = 511, p.scissor[3] = 447;
  p.texw = p.texh = 512;
  return p;
}

struct Plan {
  std::vector<PlanOp> ops;
  size_t Count(PlanOp::Kind k) const {
    return std::count_if(ops.begin(), ops.end(), [k](const PlanOp& o) { return o.kind == k; });
  }
};

Plan Make(const std::vector<GpuPrim>& prims, mrvfx::PlanSettings settings = {}) {
  std::vector<const void*> tex(prims.size(), mrvfx::kWhite);
  for (size_t i = 0; i < prims.size(); ++i) {
    if (prims[i].texkind == 2) tex[i] = mrvfx::kScratch;
  }
  return {mrvfx::PlanReplay(prims, tex, 1, 512, 448, 0, settings, nullptr)};
}

TEST(FxPlan, ApartSpritesGoOutSinglyUpToTheLimitThenBatched) {
  std::vector<GpuPrim> prims;
  for (int i = 0; i < 5; ++i) prims.push_back(Sprite(i * 100.0f, 10, i * 100.0f + 50, 60));
  const Plan five = Make(prims);
  ASSERT_EQ(five.ops.size(), 1u);
  EXPECT_EQ(five.ops[0].kind, PlanOp::kBatched);
  EXPECT_EQ(five.ops[0].segs.size(), 5u);
  EXPECT_EQ(five.ops[0].tile_count, 8u);  // each sprite's box (with its pixel of slack) meets two tiles
  prims.pop_back();
  const Plan four = Make(prims);
  EXPECT_EQ(four.Count(PlanOp::kSingle), 4u);
  EXPECT_EQ(four.Count(PlanOp::kBarrier), 0u);
}

TEST(FxPlan, OverlappingSpritesMarkADependencyAndGoBatched) {
  const Plan p = Make({Sprite(0, 0, 50, 50), Sprite(40, 40, 90, 90), Sprite(300, 300, 310, 310)});
  ASSERT_EQ(p.ops.size(), 1u);
  EXPECT_EQ(p.ops[0].kind, PlanOp::kBatched);
  // Apart by a pixel: no dependency.
  EXPECT_EQ(Make({Sprite(0, 0, 50, 50), Sprite(51, 0, 90, 50)}).Count(PlanOp::kSingle), 2u);
}

TEST(FxPlan, WithoutBatchingEveryDispatchIsFencedOff) {
  mrvfx::PlanSettings s;
  s.batch = false;
  const Plan p = Make({Sprite(0, 0, 50, 50), Sprite(100, 0, 150, 50), Sprite(200, 0, 250, 50)}, s);
  EXPECT_EQ(p.Count(PlanOp::kSingle), 3u);
  EXPECT_EQ(p.Count(PlanOp::kBarrier), 2u);
}

TEST(FxPlan, FrameReadsRefreshTheScratchOncePerRun) {
  GpuPrim under = Sprite(0, 0, 200, 200);
  GpuPrim read = Sprite(100, 100, 300, 300, 2);
  read.vertex[0][2] = 50, read.vertex[0][3] = 50, read.vertex[1][2] = 250, read.vertex[1][3] = 250;
  GpuPrim again = read;
  again.vertex[0][0] = 310, again.vertex[1][0] = 500;  // the same state, elsewhere
  const Plan p = Make({under, read, again});
  EXPECT_EQ(p.Count(PlanOp::kRefresh), 1u);
  // The draw under the read goes out before the copy, the read right after it.
  ASSERT_GE(p.ops.size(), 3u);
  EXPECT_EQ(p.ops[0].kind, PlanOp::kSingle);
  EXPECT_EQ(p.ops[0].segs[0].prim, 0u);
  EXPECT_EQ(p.ops[1].kind, PlanOp::kRefresh);
  EXPECT_EQ(p.ops[2].kind, PlanOp::kSingle);
  EXPECT_EQ(p.ops[2].segs[0].prim, 1u);
  EXPECT_EQ(p.ops[2].texture, mrvfx::kScratch);

  mrvfx::PlanSettings no_runs;
  no_runs.read_runs = false;
  EXPECT_EQ(Make({under, read, again}, no_runs).Count(PlanOp::kRefresh), 2u);
}

TEST(FxPlan, OnlyAnUnblendedFullFrameCopyInPlaceIsSkipped) {
  const GpuPrim copy = Sprite(0, 0, 512, 448, 2);
  EXPECT_TRUE(Make({copy}).ops.empty());
  GpuPrim shifted = copy;
  shifted.vertex[0][2] += 2, shifted.vertex[1][2] += 2;
  EXPECT_FALSE(Make({shifted}).ops.empty());
  GpuPrim blended = copy;
  blended.prim |= 0x40;
  EXPECT_FALSE(Make({blended}).ops.empty());
}

// A sprite that reaches an edge of the frame (and whose scissor does) goes on over that
// side's margin: a copy of the frame shifted a few pixels reaches one edge only, and the
// floor it draws must run on across both 4:3 edges. Texels keep their place (the texture
// coordinates go on at the same rate) for a picture of the frame and for any sprite that
// reaches one edge; a texture of its own over the whole width is stretched with it.
TEST(FxPlan, SpritesReachingAnEdgeStretchOverThatSidesMargin) {
  struct Case {
    const char* name;
    GpuPrim sprite;
    float x0, x1;          // widened, 1x pixels
    float u0, u1;          // its texture coordinates there
    int32_t scax0, scax1;  // and its scissor
    uint32_t stretched;
  };
  auto copy = [](float x0, float y0, float x1, float y1, float u0) {
    GpuPrim p = Sprite(x0, y0, x1, y1, 1);
    p.frame_copy = 1;
    p.vertex[0][2] = u0, p.vertex[1][2] = u0 + (x1 - x0);
    return p;
  };
  auto own = [](float x0, float x1, float u0, float u1) {
    GpuPrim p = Sprite(x0, 0, x1, 448, 1);
    p.vertex[0][2] = u0, p.vertex[1][2] = u1;
    return p;
  };
  GpuPrim frame_read = Sprite(0, 0, 512, 448, 2);
  frame_read.vertex[0][2] = 10, frame_read.vertex[1][2] = 522;
  GpuPrim scissored = Sprite(0, 0, 512, 448);
  scissored.scissor[2] = 400;
  GpuPrim reversed = copy(3, 2, 512, 448, 0);  // the right vertex first
  std::swap(reversed.vertex[0], reversed.vertex[1]);
  constexpr uint32_t kL = mrvfx::kStretchedLeft, kR = mrvfx::kStretchedRight;
  const Case cases[] = {
      {"reading the frame, full width", frame_read, -86, 598, 10 - 86, 522 + 86, -86, 597, kL | kR},
      {"a copy shifted right and down, as the glow draws it", copy(3, 2, 512, 448, 0), 3, 598, 0, 509 + 86, 0, 597,
       kR},
      {"the same, its right vertex first", reversed, 3, 598, 0, 509 + 86, 0, 597, kR},
      {"a copy shifted left", copy(0, 0, 509, 448, 3), -86, 509, 3 - 86, 512, -86, 511, kL},
      {"a copy shifted down", copy(0, 2, 512, 448, 0), -86, 598, -86, 512 + 86, -86, 597, kL | kR},
      {"untextured, at the right edge", Sprite(10, 0, 512, 448), 10, 598, 10, 598, 0, 597, kR},
      {"a texture of its own at one edge keeps its texels", own(0, 256, 0, 64), -86, 256, -21.5f, 64, -86, 511, kL},
      {"a texture of its own over the width is stretched", own(0, 512, 0, 64), -86, 598, 0, 64, -86, 597, kL | kR},
      {"reaching no edge", Sprite(10, 0, 500, 448), 10, 500, 10, 500, 0, 511, 0},
      {"its scissor short of the right edge", scissored, -86, 512, -86, 512, -86, 400, kL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GpuPrim p = mrvfx::WidenPrims({c.sprite}, 512, 86)[0];
    const int l = p.vertex[0][0] <= p.vertex[1][0] ? 0 : 1, r = 1 - l;
    EXPECT_EQ(p.vertex[l][0], c.x0);
    EXPECT_EQ(p.vertex[r][0], c.x1);
    EXPECT_EQ(p.vertex[l][2], c.u0);
    EXPECT_EQ(p.vertex[r][2], c.u1);
    EXPECT_EQ(p.vertex[0][1], c.sprite.vertex[0][1]);  // rows as drawn
    EXPECT_EQ(p.vertex[1][3], c.sprite.vertex[1][3]);
    EXPECT_EQ(p.scissor[0], c.scax0);
    EXPECT_EQ(p.scissor[2], c.scax1);
    EXPECT_EQ(p.stretched, c.stretched);
    // A stretched copy of the frame reads the target past the frame's edges.
    EXPECT_EQ(mrvfx::ReadsCopyMargins(p), c.sprite.frame_copy && c.stretched);
  }
}

TEST(FxPlan, FullWidthSpritesFromACopyOfTheFrameKeepTheirTexelsInPlace) {
  GpuPrim copy = Sprite(0, 0, 512, 448, 1);
  copy.frame_copy = 1;
  copy.vertex[0][2] = 3, copy.vertex[1][2] = 515;
  GpuPrim other = copy;  // a texture of its own (a vignette): stretched with the sprite
  other.frame_copy = 0;
  const std::vector<GpuPrim> wide = mrvfx::WidenPrims({copy, other}, 512, 86);
  EXPECT_EQ(wide[0].vertex[0][0], -86);
  EXPECT_EQ(wide[0].vertex[0][2], 3 - 86);
  EXPECT_EQ(wide[0].vertex[1][2], 515 + 86);
  EXPECT_EQ(wide[1].vertex[0][0], -86);
  EXPECT_EQ(wide[1].vertex[0][2], 3);
  EXPECT_EQ(wide[1].vertex[1][2], 515);
  // Over the margins the widened copy reads the target, which is copied for it first (its
  // own texture stays bound); the 4:3 copy and the texture of its own read no target.
  EXPECT_TRUE(mrvfx::ReadsCopyMargins(wide[0]));
  EXPECT_FALSE(mrvfx::ReadsCopyMargins(wide[1]));
  EXPECT_FALSE(mrvfx::ReadsCopyMargins(copy));
  const char texture = 0;
  for (size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    mrvfx::PlanStats stats;
    const std::vector<PlanOp> ops = mrvfx::PlanReplay({wide[k]}, {&texture}, 2, 512, 448, 86, {}, &stats);
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(ops.front().kind, k == 0 ? PlanOp::kRefresh : PlanOp::kSingle);
    EXPECT_EQ(ops.back().texture, &texture);
    EXPECT_EQ(stats.frame_reads, k == 0 ? 1u : 0u);
  }
}

// The tiles of a batched op by corner, each with its entries in order.
std::map<std::pair<uint32_t, uint32_t>, std::vector<std::array<uint32_t, 4>>> TilesByCorner(const PlanOp& op) {
  std::map<std::pair<uint32_t, uint32_t>, std::vector<std::array<uint32_t, 4>>> out;
  for (uint32_t t = 0; t < op.tile_count; ++t) {
    const uint32_t* h = &op.tiles[4 * t];
    auto& entries = out[{h[0], h[1]}];
    for (uint32_t e = 0; e < h[3]; ++e) {
      const uint32_t* w = &op.tiles[4 * (h[2] + e)];
      entries.push_back({w[0], w[1], w[2], w[3]});
    }
  }
  return out;
}

// A software driver cuts a dispatch into one run of consecutive workgroups per thread: the
// tiles are ordered so that the runs carry about the same work, and every tile keeps its
// entries whatever the order.
TEST(FxPlan, TilesAreOrderedSoThatEachThreadsRunCarriesAboutTheSameWork) {
  // A text box along the bottom (many glyphs a tile) under a few sprites at the top.
  std::vector<GpuPrim> prims;
  for (int row = 0; row < 4; ++row) {
    for (int i = 0; i < 8; ++i) prims.push_back(Sprite(i * 64.0f + 8, row * 64.0f + 8, i * 64.0f + 40, row * 64.0f + 40));
  }
  for (int row = 0; row < 2; ++row) {
    for (int i = 0; i < 40; ++i) prims.push_back(Sprite(12.0f * i, 380.0f + 30 * row, 12.0f * i + 10, 400.0f + 30 * row));
  }
  mrvfx::PlanSettings one, eight;
  eight.threads = 8;
  const Plan a = Make(prims, one), b = Make(prims, eight);
  ASSERT_EQ(a.ops.size(), 1u);
  ASSERT_EQ(b.ops.size(), 1u);
  EXPECT_EQ(TilesByCorner(a.ops[0]), TilesByCorner(b.ops[0]));

  // The work of each run of 8 consecutive tiles, counted as the plan counts it: rows of eight
  // pixels, and 28 for each entry.
  auto runs = [](const PlanOp& op, uint32_t threads) {
    std::vector<uint64_t> work;
    const uint32_t per_run = op.tile_count / threads;
    for (uint32_t t = 0; t < per_run * threads; ++t) {
      const uint32_t* h = &op.tiles[4 * t];
      uint64_t w = 0;
      for (uint32_t e = 0; e < h[3]; ++e) {
        const uint32_t* x = &op.tiles[4 * (h[2] + e)];
        const int32_t x0 = std::max<int32_t>(x[1] & 0xFFFF, h[0]), x1 = std::min<int32_t>(x[2] & 0xFFFF, h[0] + 64);
        const int32_t y0 = std::max<int32_t>(x[1] >> 16, h[1]), y1 = std::min<int32_t>(x[2] >> 16, h[1] + 64);
        w += 28 + (x1 > x0 && y1 > y0 ? ((x1 - 1 - h[0]) / 8 - (x0 - h[0]) / 8 + 1) * (y1 - y0) : 0);
      }
      if (t % per_run == 0) work.push_back(0);
      work.back() += w;
    }
    return work;
  };
  const std::vector<uint64_t> before = runs(a.ops[0], 8), after = runs(b.ops[0], 8);
  ASSERT_EQ(after.size(), 8u);
  // In first-touch order the text box falls to the last runs (3,436 against 1,428).
  const uint64_t mean = std::accumulate(after.begin(), after.end(), uint64_t{0}) / after.size();
  EXPECT_LT(*std::max_element(after.begin(), after.end()), *std::max_element(before.begin(), before.end()) * 2 / 3);
  EXPECT_LE(*std::max_element(after.begin(), after.end()), mean * 11 / 10);
}

TEST(FxPlan, BalancedOrderKeepsEveryTile) {
  const std::vector<uint64_t> work = {5, 90, 7, 7, 60, 1, 1, 30, 2, 44, 3};
  struct Case {
    uint32_t threads;
    std::vector<size_t> expect;  // empty: any permutation
  };
  const Case cases[] = {
      {1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},  // a GPU: as given
      {16, {1, 4, 9, 7, 2, 3, 0, 10, 8, 5, 6}},  // more threads than tiles: heaviest first
      {4, {}},
  };
  for (const Case& c : cases) {
    std::vector<size_t> order = mrvfx::BalancedOrder(work, c.threads);
    if (!c.expect.empty()) {
      EXPECT_EQ(order, c.expect) << c.threads;
    }
    std::sort(order.begin(), order.end());
    for (size_t t = 0; t < work.size(); ++t) EXPECT_EQ(order[t], t) << c.threads;
  }
  // Four runs of two from the eight heaviest (the three lightest go after them): each next
  // heaviest to the lightest run with room, so 90 takes the last of them, 3.
  const std::vector<size_t> four = mrvfx::BalancedOrder(work, 4);
  uint64_t runs[4] = {};
  for (size_t k = 0; k < 8; ++k) runs[k / 2] += work[four[k]];
  EXPECT_EQ(*std::max_element(runs, runs + 4), 90u + 3u);
}

}  // namespace
