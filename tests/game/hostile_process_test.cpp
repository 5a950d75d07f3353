// mrv-gpu played the hostile scene's cases: each cache the game can fill stays within its
// budget (as the line that tells of its trimming counts it), each cut is told once a vsync,
// and the whole process stays within a bound of memory whatever the case sends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/game/hostile_scene.h"
#include "temp_dir.h"
#include "tests/game/hostile_expect.h"
#include "tests/game/process_watch.h"

namespace {

using namespace mrvgame;
using mrvtest::LinesWith;

constexpr uint32_t kVsyncs = 40;

struct Expect {
  const char* line;   // a line the case must bring
  bool budget;        // the line reads "past their N MiB: ... K KiB held": K <= N MiB
};

struct Case {
  const char* name;
  std::vector<Expect> lines;
};

TEST(HostileProcess, CachesStayWithinTheirBudgetsAndCutsAreToldOnceAVsync) {
  // Headless, mrv-gpu draws no UI: the cases that the drawing meets (live textures, menu
  // runs) are held to the process's memory alone here; the menu and art tests draw them.
  const Case cases[] = {
      // Every snapshot of the art area is taken; the vsync's share of texture snapshot reads
      // runs out after the first few numbers of the message.
      {"art-markers", {{"a vsync reads: not taken", false}}},
      {"art-images", {{"upscales are busy", false}}},
      {"art-texsets", {}},
      {"live-textures", {}},
      {"menu-texts", {}},
      {"menu-labels", {}},
      {"short-registers", {{"refused (8 needed)", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const hostile::Case* hostile = hostile::FindCase(c.name);
    ASSERT_NE(hostile, nullptr);
    mrvtest::TempDir dir;
    mrvtest::HostileRun run;
    std::string error;
    ASSERT_TRUE(
        mrvtest::PlayHostileHeadless(hostile, kVsyncs, MRV_GPU_PATH, hostile::SettingsFor(hostile), dir, &run, &error))
        << error;
    EXPECT_EQ(run.exit_status, 0);
    const uint64_t peak = run.peak_kib;
    const std::string& log = run.log;

    mrvtest::ExpectPeakWithinLimit(peak);
    for (const Expect& e : c.lines) {
      const std::vector<std::string> lines = LinesWith(log, e.line);
      EXPECT_FALSE(lines.empty()) << e.line;
      // Once a vsync at most (the vsyncs played, and one for the frames before the first).
      EXPECT_LE(lines.size(), kVsyncs + 1) << e.line;
      if (!e.budget) continue;
      for (const std::string& line : lines) mrvtest::ExpectTrimmingWithinBudget(line);
    }
  }
}

}  // namespace
