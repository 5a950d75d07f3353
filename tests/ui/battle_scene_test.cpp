// The battle scene's game side against the rebuilt UI's readers, in a mapping of its own
// (no mrv-gpu): the blocks it writes are what the battle HUD reads, and a click the pointer
// publishes on a command row or a key-guide button reaches the game.
#include <gtest/gtest.h>

#include "platform/game/battle_scene.h"
#include "platform/game/game_session.h"
#include "tests/config/store_fixture.h"
#include "ui/gpu_ui_pointer.h"
#include "ui/layout.h"
#include "ui/mrvui.h"
#include "ui/pointer.h"
#include "ui/ui_state.h"

namespace {

namespace battle = mrvgame::battle;

class BattleScene : public mrvtest::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    std::string error;
    ASSERT_TRUE(game_.Create(&error)) << error;
    mrvui::Init(game_.Base());
    mrvui::test::PointerReset(100);
    mrvui::PointerInit(game_.Base());
  }
  void TearDown() override {
    mrvui::Init(nullptr);
    mrvui::test::PointerReset(-1);
    StoreTest::TearDown();
  }

  // One renderer frame over a 1024 x 896 picture: the hit rectangle of command row j where
  // the battle HUD registers it, and a key-guide button; the pointer at game point (gx, gy).
  void PointerFrame(float gx, float gy, bool click) {
    mrvui::LayoutBegin(0, 0, 1024, 896);
    mrvui::PointerBegin();
    const GpuUiCommands& c = mrvui::CommandsSnapshot();
    for (int j = 0; j < kGpuUiCommandRows; ++j) {
      const GpuUiCommandRow& r = c.rows[j];
      mrvui::PointerHit(mrvui::Map(r.x, r.y + 4, mrvui::kAnchorLeft), mrvui::Map(r.x + 138, r.y + 29, mrvui::kAnchorLeft),
                        kHitBattleCommand, j);
    }
    mrvui::PointerHit(mrvui::Map(16, 64, mrvui::kAnchorLeft), mrvui::Map(160, 88, mrvui::kAnchorLeft), kHitPadButton,
                      0x40);
    const ImVec2 at = mrvui::Map(gx, gy, mrvui::kAnchorLeft);
    mrvui::PointerMove(at.x, at.y);
    if (click) {
      mrvui::PointerButton(1, true);
      mrvui::PointerButton(1, false);
    }
    mrvui::PointerEnd(nullptr, 0, 0, 1024, 896, true, false);
  }

  mrvgame::GameSession game_;
  battle::Battle battle_;
};

TEST_F(BattleScene, BlocksAreWhatTheHudReads) {
  battle_.Update(game_.Base(), 0);
  ASSERT_TRUE(mrvui::BattleActive(1));
  const GpuUiBattle& party = mrvui::BattleSnapshot();
  for (int i = 0; i < battle::kPartyMembers; ++i) EXPECT_EQ(party.party[i].y, battle::kPartyY + i * battle::kPartyStep);
  EXPECT_EQ(party.party[3].stamp, 0u);
  EXPECT_EQ(mrvui::CommandsSnapshot().rows[2].label, 3);
  const GpuUiKeyGuide& guide = mrvui::KeyGuideSnapshot(0);
  EXPECT_EQ(guide.count, battle_.KeyGuide(0).count);
  EXPECT_EQ(guide.rows[guide.count - 1].kind, kKgLabel);  // the change/boost marker
  EXPECT_EQ((KgRead<int32_t, 12>(guide.rows[guide.count - 1])), 76);
  // A damage number lives kDamageLife vsyncs from its spawn.
  EXPECT_NE(mrvui::DamageSnapshot().entries[0].stamp, 0u);
  battle_.Update(game_.Base(), battle::kDamageLife);
  mrvui::BattleActive(battle::kDamageLife + 1);
  for (const GpuUiDamageEntry& e : mrvui::DamageSnapshot().entries) EXPECT_EQ(e.stamp, 0u);
  // Everything is stamped with the vsync about to be sent: stale four vsyncs later.
  EXPECT_FALSE(mrvui::BattleActive(battle::kDamageLife + 5));
}

TEST_F(BattleScene, PointerClicksReachTheGame) {
  battle_.Update(game_.Base(), 0);
  mrvui::BattleActive(1);
  PointerFrame(100, battle::kCommandY + 3 * battle::kCommandStep + 10, false);  // over row 3, no click
  battle_.Update(game_.Base(), 1);
  EXPECT_EQ(battle_.Selected(), 0);
  PointerFrame(100, battle::kCommandY + 3 * battle::kCommandStep + 10, true);
  battle_.Update(game_.Base(), 2);
  EXPECT_EQ(battle_.Selected(), 3);
  PointerFrame(100, battle::kCommandY + 4 * battle::kCommandStep + 10, true);  // "Double" is greyed
  battle_.Update(game_.Base(), 3);
  EXPECT_EQ(battle_.Selected(), 3);
  PointerFrame(30, 70, true);
  battle_.Update(game_.Base(), 4);
  EXPECT_EQ(battle_.Pressed(), std::vector<int32_t>{0x40});
  mrvui::BattleActive(5);
  EXPECT_EQ(mrvui::CommandsSnapshot().selected, 3);

  // The game's answer: the foe is the target to outline and may be hovered.
  PointerFrame(300, 300, false);
  int selected = 0, hovered = -1;
  mrvui::PointerOutlineIds(&selected, &hovered);
  EXPECT_EQ(selected, battle::kFoe);
  EXPECT_EQ(hovered, 0);
  uint32_t set[8];
  mrvui::PointerHoverable(set);
  EXPECT_EQ(set[0], 1u << battle::kFoe);
  // Picked under the pointer: the game outlines it as hovered and names it.
  mrvui::PointerSetPick(battle::kFoe);
  PointerFrame(300, 300, false);
  battle_.Update(game_.Base(), 5);
  PointerFrame(300, 300, false);
  mrvui::PointerOutlineIds(&selected, &hovered);
  EXPECT_EQ(hovered, battle::kFoe);
  EXPECT_EQ(mrvui::PointerCaption(), "The wandering planet");
}

}  // namespace
