#include <gtest/gtest.h>

#include <string>

#include "config/mrvcfg.h"
#include "config/mrvcfg_test.h"
#include "host/mrvprof.h"

namespace {

class ProfTest : public ::testing::Test {
protected:
  void SetUp() override { Clear(); }
  void TearDown() override {
    Clear();
    mrvcfg::test::Reset();
  }
  static void Clear() {
    mrvprof::g_on = false;
    mrvprof::g_ns_per_tick = 1.0;
    for (uint64_t& ns : mrvprof::g_ns) ns = 0;
    mrvprof::g_gpu_n = 0;
    for (double& ms : mrvprof::g_gpu_ms) ms = 0;
  }
  // The report of one vsync, as printed.
  static std::string Report(uint32_t vsync, bool due) {
    ::testing::internal::CaptureStderr();
    mrvprof::Vsync(vsync, due);
    return ::testing::internal::GetCapturedStderr();
  }
};

TEST_F(ProfTest, SwitchedBySetting) {
  mrvcfg::test::Reset();
  mrvprof::Init();
  EXPECT_FALSE(mrvprof::g_on);
  mrvcfg::Set("debug.gpu_prof", "0");
  mrvprof::Init();
  EXPECT_FALSE(mrvprof::g_on);
  mrvcfg::Set("debug.gpu_prof", "00");
  mrvprof::g_ns_per_tick = 0.0;  // only a calibration can make it positive again
  mrvprof::Init();
  EXPECT_TRUE(mrvprof::g_on);
  EXPECT_GT(mrvprof::g_ns_per_tick, 0.0);
}

uint64_t g_fake_counter = 0;
uint64_t StuckCounter() { return 1234; }
uint64_t FastCounter() { return g_fake_counter += 40'000'000; }

TEST_F(ProfTest, Calibration) {
  mrvprof::Calibrate(StuckCounter);
  EXPECT_EQ(mrvprof::g_ns_per_tick, 1.0);
  // Two readings 40M ticks apart over at least 20 ms of steady clock: about 0.5 ns per tick.
  mrvprof::Calibrate(FastCounter);
  EXPECT_GE(mrvprof::g_ns_per_tick, 0.5);
  EXPECT_LT(mrvprof::g_ns_per_tick, 50.0);
}

// The line comes when the renderer's count says so, whatever number the game's vsync
// carries (a number stuck on 1200 must not print it every vsync).
TEST_F(ProfTest, ReportWhenTheRenderersCountIsDue) {
  mrvprof::g_on = true;
  mrvprof::g_ns_per_tick = 0.0;  // a clock that stands still: wall 0
  mrvprof::g_ns[0] = 600 * 2'000'000ull;   // gif-parse 2 ms per vsync
  mrvprof::g_ns[4] = 600 * 1'000'000ull;   // own-wait: nested, not in the native total
  mrvprof::g_ns[16] = 600 * 500'000ull;    // other 0.5 ms
  EXPECT_EQ(Report(1200, false), "");
  EXPECT_EQ(mrvprof::g_ns[0], 600 * 2'000'000ull);
  std::string line = Report(1200, true);
  EXPECT_EQ(line,
            "[prof] vsync 1200: wall 0.00 ms/vsync; gif-parse 2.00 gif-fx 0.00 gif-main 0.00 "
            "gif-own 0.00 own-wait 1.00 batch 0.00 tex-decode 0.00 batch-skin 0.00 batch-snap "
            "0.00 snapshot 0.00 fx-vsync 0.00 live-wait 0.00 live-decode 0.00 own-read 0.00 "
            "live-record 0.00 live-submit 0.00 other 0.50; outside native -2.50\n");
  for (uint64_t ns : mrvprof::g_ns) EXPECT_EQ(ns, 0u);
}

TEST_F(ProfTest, GpuFiguresPerLiveFrame) {
  mrvprof::g_on = true;
  mrvprof::g_ns_per_tick = 0.0;
  mrvprof::g_gpu_n = 4;
  mrvprof::g_gpu_ms[0] = 8.0;
  mrvprof::g_gpu_ms[1] = 4.0;
  mrvprof::g_gpu_ms[2] = 2.0;
  std::string line = Report(600, true);
  EXPECT_NE(line.find("; outside native 0.00; GPU/live frame (4): Sx 2.00 1x 1.00 post 0.50 ms\n"),
            std::string::npos)
      << line;
  EXPECT_EQ(mrvprof::g_gpu_n, 0u);
  EXPECT_EQ(mrvprof::g_gpu_ms[0], 0.0);
}

TEST_F(ProfTest, OffPrintsNothingAndScopesCountNothing) {
  mrvprof::g_ns[3] = 7;
  EXPECT_EQ(Report(600, true), "");
  {
    mrvprof::Scope s(mrvprof::kGifOwn);
    EXPECT_EQ(s.start_ns, 0u);
  }
  EXPECT_EQ(mrvprof::g_ns[3], 7u);
}

TEST_F(ProfTest, ScopeAddsItsTime) {
  mrvprof::g_on = true;
  {
    mrvprof::Scope s(mrvprof::kBatch);
    volatile uint64_t spin = 0;
    for (int i = 0; i < 100000; ++i) spin = spin + 1;
  }
  EXPECT_GT(mrvprof::g_ns[mrvprof::kBatch], 0u);
}

}  // namespace
