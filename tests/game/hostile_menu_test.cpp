// mrv-gpu played the hostile scene's game that asks for the settings menu at every vsync
// (headless, the player's keys from its input test, at the PS2's pace): the player's close
// wins. The game reads its records once mrv-gpu has done each vsync.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "input/gpu_pad.h"
#include "menu/gpu_settings.h"
#include "platform/game/hostile_scene.h"
#include "platform/os/shared_word.h"
#include "temp_dir.h"
#include "tests/game/process_watch.h"

namespace {

using namespace mrvgame;
using mrvtest::LinesWith;

constexpr uint32_t kCross = 0x40;
constexpr uint32_t kCloseAt = 60;  // the player closes the menu the game opened (F1)
constexpr uint32_t kCrossFrom = 100, kCrossVsyncs = 30;  // then plays
constexpr uint32_t kVsyncs = 200;          // 2.3 s of asking after the close

TEST(HostileMenu, APlayersCloseWinsOverAGameAskingEveryVsync) {
  const hostile::Case* c = hostile::FindCase("menu-requests");
  ASSERT_NE(c, nullptr);
  ASSERT_LT(c->from + 5, kCloseAt);
  mrvtest::TempDir dir;
  GameSession game;
  mrvtest::EndGpuAtExit end_gpu(game);
  std::string error;
  const std::string input = "[debug]\ninput_test = " + std::to_string(kCloseAt) + ":KEY:F1:1," +
                            std::to_string(kCrossFrom) + ":KEY:K:" + std::to_string(kCrossVsyncs) + "\n";
  ASSERT_TRUE(mrvtest::StartHeadless(game, dir, MRV_GPU_PATH, hostile::SettingsFor(c) + input, &error)) << error;
  std::map<uint32_t, uint32_t> menu_open, buttons;  // by vsync, once mrv-gpu has done it
  game.AddObserver([&](GameSession& g, const GpuMsg& msg, const uint8_t*) {
    if (msg.type != kGpuMsgVsync || !mrvtest::WaitForVsyncDone(g, msg.a, 20000)) return;
    GpuSettings s;
    if (SnapshotGpuSettings(*reinterpret_cast<GpuSettings*>(g.Base() + kGpuSettingsOffset), &s)) {
      menu_open[msg.a] = s.menu_open;
    }
    GpuPad pad;
    if (SnapshotGpuPad(*reinterpret_cast<GpuPad*>(g.Base() + kGpuPadOffset), &pad)) buttons[msg.a] = pad.buttons;
  });
  ASSERT_TRUE(hostile::Play(game, c, kVsyncs, true)) << mrvtest::Log(dir);
  ASSERT_TRUE(game.Send(kGpuMsgQuit, 0, 0));
  ASSERT_EQ(mrvtest::WaitExitWhileGoing(game, mrvtest::kStallMs), 0) << mrvtest::Log(dir);
  const std::string log = mrvtest::Log(dir);

  EXPECT_EQ(menu_open[c->from], 0u);
  EXPECT_EQ(menu_open[kCloseAt - 1], 1u) << "the game's first request opens the menu\n" << log;
  for (uint32_t v = kCloseAt + 1; v <= kVsyncs; ++v) {
    ASSERT_EQ(menu_open.count(v), 1u) << v;
    EXPECT_EQ(menu_open[v], 0u) << "reopened at vsync " << v << " by a request\n" << log;
  }
  // The game has its player back: the pad is no longer neutral.
  for (uint32_t v = kCrossFrom + 2; v < kCrossFrom + kCrossVsyncs - 1; ++v) {
    EXPECT_EQ(buttons[v] & kCross, kCross) << v;
  }
  EXPECT_EQ(LinesWith(log, "menu: open").size(), 1u) << log;
  EXPECT_EQ(LinesWith(log, "menu: closed").size(), 1u) << log;
}

}  // namespace
