// The title scene's game logic step by step: the entry the pointer comes onto or the d-pad
// moves to is selected; a click, CIRCLE or START chooses it. Settings is the renderer's menu
// over the title, which stays; any other entry fades the title out.
#include <gtest/gtest.h>

#include <vector>

#include "platform/game/title_scene.h"

namespace {

namespace title = mrvgame::title;

// The renderer's half of the pointer record: over an entry (or nothing) with `clicks` left
// presses so far.
GpuUiPointerRenderer Over(int32_t entry, uint32_t clicks = 0) {
  GpuUiPointerRenderer p{};
  p.hit_kind = entry < 0 ? kHitNone : kHitTitleEntry;
  p.hit_value = entry;
  p.down[0] = clicks;
  return p;
}
GpuPad Pad(uint32_t buttons = 0) {
  GpuPad pad{};
  pad.buttons = buttons;
  return pad;
}

TEST(TitleGame, ThePadMovesAndChoosesSettingsAndTheTitleStays) {
  title::TitleGame game(title::kInstall);  // New Game, Continue, Install to HDD, Settings
  const GpuUiPointerRenderer away = Over(-1);
  EXPECT_EQ(game.Step(away, Pad()), -1);
  // Down three times (each press once, a held button moves no further), then once more at
  // the last entry.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(game.Step(away, Pad(title::kPadDown)), -1);
    EXPECT_EQ(game.Step(away, Pad(title::kPadDown)), -1);
    EXPECT_EQ(game.Step(away, Pad()), -1);
  }
  EXPECT_EQ(game.Selected(), title::kSettingsEntry);
  EXPECT_EQ(game.Step(away, Pad(title::kPadCircle)), title::kSettingsEntry) << "chosen once";
  EXPECT_EQ(game.Step(away, Pad(title::kPadCircle)), -1) << "held, not chosen again";
  EXPECT_EQ(game.Chosen(), -1) << "the title stays";
  EXPECT_EQ(game.FadeOut(), 0u);
  // Back from the menu, START chooses it again; up goes to the install entry.
  EXPECT_EQ(game.Step(away, Pad()), -1);
  EXPECT_EQ(game.Step(away, Pad(title::kPadStart)), title::kSettingsEntry);
  EXPECT_EQ(game.Step(away, Pad(title::kPadUp)), -1);
  EXPECT_EQ(game.Selected(), 2);
}

TEST(TitleGame, ThePointerSelectsWhereItComesAndAClickChooses) {
  title::TitleGame game(title::kNoInstall);  // New Game, Continue, Settings
  EXPECT_EQ(game.Step(Over(1), Pad()), -1);
  EXPECT_EQ(game.Selected(), 1) << "the pointer came onto Continue";
  EXPECT_EQ(game.Step(Over(1), Pad(title::kPadDown)), -1);
  EXPECT_EQ(game.Selected(), title::kSettingsEntry) << "the pointer resting there does not hold the selection";
  EXPECT_EQ(game.Step(Over(title::kSettingsEntry), Pad()), -1);
  EXPECT_EQ(game.Step(Over(title::kSettingsEntry, 1), Pad()), title::kSettingsEntry);
  EXPECT_EQ(game.Chosen(), -1);
  // A click on Continue leaves the title: it fades out and takes nothing more.
  EXPECT_EQ(game.Step(Over(1, 2), Pad()), 1);
  EXPECT_EQ(game.Chosen(), 1);
  EXPECT_EQ(game.Step(Over(0, 3), Pad(title::kPadCircle)), -1);
  EXPECT_GT(game.FadeOut(), 0u);
  EXPECT_EQ(game.Chosen(), 1);
}

}  // namespace
