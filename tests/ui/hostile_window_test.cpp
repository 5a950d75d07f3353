// mrv-gpu in a window under a private X server, with the rebuilt UI, played the hostile
// scene's cases that its drawing meets (textures of the live GS memory, the menu block's
// runs, labels, icons and panels, the key guides, the art): every art cache stays within its
// budget (as the line of what is kept at the end, and every line of a trimming, count it),
// each cut is told at most once a vsync, and the process stays within a bound of memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/game/game_session.h"
#include "platform/game/hostile_scene.h"
#include "platform/os/shared_word.h"
#include "temp_dir.h"
#include "tests/game/hostile_expect.h"
#include "tests/game/process_watch.h"
#include "xvfb_display.h"

namespace {

using namespace mrvgame;
using mrvtest::LinesWith;
using mrvtest::PeakKiB;

constexpr uint32_t kVsyncs = 30;

// Every "<what> K KiB of N MiB" of the kept line (the caches that hold anything: the menu's
// art at least), and every "past their N MiB: G given up, K KiB held" of a trimming: K
// within N MiB.
void ExpectWithinBudgets(const std::string& log) {
  const std::vector<std::string> kept = LinesWith(log, "art kept: ");
  ASSERT_EQ(kept.size(), 1u) << log;
  int caches = 0;
  for (const char* at = std::strstr(kept[0].c_str(), "art kept: ") + 10; at && *at; ++caches) {
    unsigned long long kib = 0, mib = 0;
    const char* number = std::strpbrk(at, "0123456789");
    ASSERT_NE(number, nullptr) << kept[0];
    ASSERT_EQ(std::sscanf(number, "%llu KiB of %llu MiB", &kib, &mib), 2) << kept[0];
    EXPECT_LE(kib, mib * 1024) << kept[0];
    at = std::strstr(number, ", ");
    if (at) at += 2;
  }
  EXPECT_GE(caches, 1) << kept[0];
  for (const std::string& line : LinesWith(log, "past their ")) mrvtest::ExpectTrimmingWithinBudget(line);
}

struct Case {
  const char* name;            // the hostile case; "none": the baseline alone
  std::vector<const char*> cuts;  // lines the case must bring, each at most once a vsync
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// What the drawing cuts or refuses: none of it in the baseline.
const char* const kCutLines[] = {"past their ", "past the ", " past ", "not drawn", "cut short", "put off",
                                 "dropped", "refused"};

class HostileWindow : public ::testing::TestWithParam<Case> {};

TEST_P(HostileWindow, CachesStayWithinTheirBudgetsAndCutsAreToldOnceAVsync) {
  const Case& c = GetParam();
  const hostile::Case* hostile = hostile::FindCase(c.name);
  const bool baseline = std::string(c.name) == "none";
  ASSERT_TRUE(baseline || hostile) << c.name;

  mrvtest::XvfbDisplay xvfb;
  ASSERT_TRUE(xvfb.Start(1920, 1080)) << "Xvfb did not start";
  mrvtest::TempDir dir;
  GameSession game;
  mrvtest::EndGpuAtExit end_gpu(game);
  mrvtest::KeepInStep(game);
  std::string error;
  ASSERT_TRUE(mrvtest::StartInWindow(game, dir, MRV_GPU_PATH, hostile::SettingsFor(hostile), &error)) << error;
  ASSERT_TRUE(hostile::Play(game, hostile, kVsyncs, false)) << mrvtest::Log(dir);
  ASSERT_TRUE(mrvtest::WaitForVsyncDone(game, kVsyncs, 120000)) << mrvtest::Log(dir);
  ASSERT_EQ(mrvos::LoadAcquire(&game.Header()->renderer_vsync), kVsyncs) << mrvtest::Log(dir);
  const uint64_t peak = PeakKiB(game.GpuPid());
  ASSERT_TRUE(game.Send(kGpuMsgQuit, 0, 0));
  ASSERT_EQ(game.WaitExit(), 0) << mrvtest::Log(dir);
  const std::string log = mrvtest::Log(dir);

  ASSERT_NE(log.find("windowed"), std::string::npos) << log;
  mrvtest::ExpectPeakWithinLimit(peak);
  ExpectWithinBudgets(log);
  for (const char* cut : c.cuts) {
    // "a|b": lines of either (which one comes depends on how fast the upscales run).
    size_t found = 0;
    for (size_t at = 0, bar = 0; bar != std::string::npos; at = bar + 1) {
      bar = std::string_view(cut).find('|', at);
      const std::string kind = std::string(cut).substr(at, bar == std::string::npos ? bar : bar - at);
      const size_t lines = LinesWith(log, kind).size();
      // Once a vsync at most (the vsyncs played, and one for the frames before the first).
      EXPECT_LE(lines, kVsyncs + 1) << kind;
      found += lines;
    }
    EXPECT_GT(found, 0u) << cut << "\n" << log;
  }
  if (baseline) {
    for (const char* cut : kCutLines) EXPECT_TRUE(LinesWith(log, cut).empty()) << cut << "\n" << log;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileWindow,
    ::testing::Values(Case{"none", {}},
                      Case{"art-markers", {"a vsync reads: not taken"}},
                      Case{"art-images", {"upscales are busy|image upscales past their"}},
                      Case{"live-textures", {"texture decodes past", "art textures past their"}},
                      Case{"menu-texts", {"menu runs past", "menu text past"}},
                      Case{"menu-labels", {"menu runs past"}},
                      Case{"menu-icons", {"menu runs past"}},
                      Case{"menu-panels", {"menu past"}},
                      Case{"key-guides", {"key guides past"}}),
    [](const ::testing::TestParamInfo<Case>& info) {
      std::string name = info.param.name;
      for (char& ch : name) {
        if (ch == '-') ch = '_';
      }
      return name;
    });

}  // namespace
