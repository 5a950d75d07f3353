// How the replay dispatches a list: single dispatches, tile lists, barriers and scratch
// refreshes, from the plan alone (no GPU).
#include <gtest/gtest.h>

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

TEST(FxPlan, FullWidthSpritesStretchOverTheMargins) {
  GpuPrim full = Sprite(0, 0, 512, 448, 2);
  full.vertex[0][2] = 10, full.vertex[1][2] = 522;
  const GpuPrim part = Sprite(10, 0, 512, 448);
  const std::vector<GpuPrim> wide = mrvfx::WidenPrims({full, part}, 512, 86);
  EXPECT_EQ(wide[0].vertex[0][0], -86);
  EXPECT_EQ(wide[0].vertex[1][0], 598);
  EXPECT_EQ(wide[0].scissor[0], -86);
  EXPECT_EQ(wide[0].scissor[2], 597);
  EXPECT_EQ(wide[0].vertex[0][2], 10 - 86);  // the frame's texels go on at the same rate
  EXPECT_EQ(wide[0].vertex[1][2], 522 + 86);
  EXPECT_EQ(wide[1].vertex[0][0], 10);  // not full width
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
}

}  // namespace
