// mrv-gpu with the native renderer played the hostile scene's native cases: what each made
// the renderer keep stays within its budget (the line a diagnostic shot writes counts it),
// each cut or refusal is told (once a vsync at most), and the process stays within a bound
// of memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/game/hostile_scene.h"
#include "temp_dir.h"
#include "tests/game/hostile_expect.h"
#include "tests/game/process_watch.h"

namespace {

using namespace mrvgame;
using mrvtest::LinesWith;

constexpr uint32_t kShotVsync = 12;

struct Case {
  const char* name;
  uint32_t vsyncs;
  const char* line;  // a line the case must bring, at most once a vsync; null: none
};

TEST(HostileNative, WhatIsKeptStaysWithinItsBudgetsAndCutsAreTold) {
  const Case cases[] = {
      {"native-recolour", 16, "further batches with new textures are not stored this vsync"},
      {"native-gs-textures", 16, nullptr},
      {"native-history", 16, nullptr},
      // The GS draws 3,200 full-screen blends a vsync: a few vsyncs show the refusal.
      {"native-post-tiles", 3, "post effect not replayable (too many tiles to replay"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const hostile::Case* hostile = hostile::FindCase(c.name);
    ASSERT_NE(hostile, nullptr);
    mrvtest::TempDir dir;
    const std::string settings = hostile::SettingsFor(hostile) + "[debug]\nnative_shot = " +
                                 std::to_string(kShotVsync) + "\nnative_dir = " + dir.File("shots/") + "\n";
    mrvtest::HostileRun run;
    std::string error;
    ASSERT_TRUE(mrvtest::PlayHostileHeadless(hostile, c.vsyncs, MRV_GPU_PATH, settings, dir, &run, &error)) << error;
    EXPECT_EQ(run.exit_status, 0);
    const uint64_t peak = run.peak_kib;
    const std::string& log = run.log;

    mrvtest::ExpectPeakWithinLimit(peak);
    if (c.line) {
      const std::vector<std::string> lines = LinesWith(log, c.line);
      EXPECT_FALSE(lines.empty()) << c.line;
      EXPECT_LE(lines.size(), c.vsyncs + 1) << c.line;
    }
    // "kept: texture images A of B MiB (n), captured records A of B MiB, ...": every A <= B.
    if (c.vsyncs > kShotVsync) {
      const std::vector<std::string> kept = LinesWith(log, "kept: texture images");
      ASSERT_EQ(kept.size(), 1u) << log;
      size_t pairs = 0;
      for (const char* at = kept[0].c_str(); (at = std::strstr(at, " of ")) != nullptr; at += 4) {
        const char* num = at;
        while (num > kept[0].c_str() && num[-1] >= '0' && num[-1] <= '9') --num;
        unsigned long long held = 0, budget = 0;
        ASSERT_EQ(std::sscanf(num, "%llu of %llu", &held, &budget), 2) << kept[0];
        EXPECT_LE(held, budget) << kept[0];
        pairs += 1;
      }
      EXPECT_EQ(pairs, 6u) << kept[0];
    }
  }
}

}  // namespace
