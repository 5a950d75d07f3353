// Animation states by key: kept while drawn without a long gap, restarted after one.
#include <gtest/gtest.h>

#include "ui/anim.h"

namespace {

TEST(Anim, StateRestartsAfterAGapOfMoreThanAQuarterSecond) {
  mrvui::AnimFrame(10.0);
  mrvui::AnimState& st = mrvui::Anim(1, 5, 6);
  EXPECT_EQ(st.born, 10.0);
  EXPECT_EQ(st.x, 5);
  EXPECT_EQ(mrvui::FadeIn(st), 1);
  mrvui::Tween(st, 3);

  mrvui::AnimFrame(10.2);
  mrvui::AnimState& kept = mrvui::Anim(1, 0, 0);
  EXPECT_EQ(kept.born, 10.0);
  EXPECT_EQ(kept.fade, 1);
  EXPECT_EQ(kept.tween, 3);
  EXPECT_EQ(kept.x, 5) << "a live state keeps its position";

  mrvui::AnimFrame(10.5);
  mrvui::AnimState& again = mrvui::Anim(1, 7, 8);
  EXPECT_EQ(again.born, 10.5);
  EXPECT_EQ(again.fade, 0);
  EXPECT_EQ(again.tween, 0);
  EXPECT_EQ(again.x, 7);
}

TEST(Anim, SpringSnapsToItsTarget) {
  mrvui::AnimFrame(20.0);
  mrvui::AnimState& st = mrvui::Anim(2, 0, 0);
  const ImVec2 p = mrvui::Spring(st, 12, -4, 0.001f);
  EXPECT_EQ(p.x, 12);
  EXPECT_EQ(p.y, -4);
  EXPECT_EQ(st.vx, 0);
}

}  // namespace
