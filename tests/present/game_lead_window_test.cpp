// mrv-gpu in a window under a private X server, played the hostile scene's frames: the
// present policy against the game's lead, as the statistics line at vsync 600 counts it. A
// vsync word that claims a lead the stream does not have skips no present, also when a
// message already follows each Vsync in the ring; a game honestly ahead, its next frames in
// the ring, is still caught up with by skipping.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/game/game_session.h"
#include "platform/game/hostile_scene.h"
#include "platform/os/shared_word.h"
#include "temp_dir.h"
#include "tests/game/process_watch.h"
#include "xvfb_display.h"

namespace {

using namespace mrvgame;

constexpr uint32_t kVsyncs = 600;  // the first statistics line

struct Figures {
  unsigned long long presents = 0, repeats = 0, skipped = 0;
};

// The statistics line's present, repeat and skip counts; false without the line.
bool ReadFigures(const std::string& log, Figures* f) {
  const std::vector<std::string> lines = mrvtest::LinesWith(log, "[mrv-gpu] vsync ");
  for (const std::string& line : lines) {
    const size_t gif = line.find(" MB/s GIF, ");
    const size_t worst = line.find(" over 20 ms, ");
    if (gif == std::string::npos || worst == std::string::npos) continue;
    if (std::sscanf(line.c_str() + gif, " MB/s GIF, %llu presents", &f->presents) == 1 &&
        std::sscanf(line.c_str() + worst, " over 20 ms, %llu repeats not presented, %llu skipped behind the game",
                    &f->repeats, &f->skipped) == 2) {
      return true;
    }
  }
  return false;
}

struct Case {
  const char* name;
  const char* hostile;  // the hostile case; null: the baseline alone
  bool in_step;         // the game waits for each vsync to be done before it goes on
  bool trailing;        // one 16-byte message written right after each Vsync (before the wait)
  bool skips;           // presents are skipped behind the game
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class GameLead : public ::testing::TestWithParam<Case> {};

TEST_P(GameLead, SkipsOnlyBehindABacklog) {
  const Case& c = GetParam();
  const hostile::Case* hostile = c.hostile ? hostile::FindCase(c.hostile) : nullptr;
  ASSERT_TRUE(!c.hostile || hostile) << c.hostile;

  mrvtest::XvfbDisplay xvfb;
  ASSERT_TRUE(xvfb.Start(1920, 1080)) << "Xvfb did not start";
  mrvtest::TempDir dir;
  GameSession game;
  mrvtest::EndGpuAtExit end_gpu(game);
  // A message (a GIF message of no data) follows each Vsync before the renderer has taken it.
  if (c.trailing) {
    game.AddObserver([](GameSession& g, const GpuMsg& msg, const uint8_t*) {
      if (msg.type == kGpuMsgVsync) g.Send(kGpuMsgGif, 2, 0);
    });
  }
  // In step, the ring holds no further Vsync past the vsync being handled: whatever the
  // vsync word claims, the renderer has no frame to catch up with.
  if (c.in_step) mrvtest::KeepInStep(game);
  std::string error;
  ASSERT_TRUE(mrvtest::StartInWindow(game, dir, MRV_GPU_PATH, hostile::SettingsFor(hostile), &error)) << error;
  ASSERT_TRUE(hostile::Play(game, hostile, kVsyncs, false)) << mrvtest::Log(dir);
  ASSERT_TRUE(mrvtest::WaitForVsyncDone(game, kVsyncs, 240000)) << mrvtest::Log(dir);
  ASSERT_TRUE(game.Send(kGpuMsgQuit, 0, 0));
  ASSERT_EQ(game.WaitExit(), 0) << mrvtest::Log(dir);
  const std::string log = mrvtest::Log(dir);
  ASSERT_NE(log.find("windowed"), std::string::npos) << log;

  Figures f;
  ASSERT_TRUE(ReadFigures(log, &f)) << log;
  RecordProperty("presents", std::to_string(f.presents));
  RecordProperty("skipped", std::to_string(f.skipped));
  std::printf("%s: %llu presents, %llu repeats, %llu skipped\n", c.name, f.presents, f.repeats, f.skipped);
  if (c.skips) {
    EXPECT_GT(f.skipped, 0u) << log;
    // A lagging renderer still presents at least every fourth vsync.
    EXPECT_GE(f.presents, kVsyncs / 4) << log;
  } else {
    EXPECT_EQ(f.skipped, 0u) << log;
    // Every vsync that brought something new (every frame of the scene does) is presented.
    EXPECT_GE(f.presents + f.repeats, kVsyncs) << log;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, GameLead,
                         ::testing::Values(Case{"claimed_lead", "vsync-word-ahead", true, false, false},
                                           Case{"claimed_lead_trailing", "vsync-word-ahead", true, true, false},
                                           Case{"honest_backlog", nullptr, false, false, true}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
