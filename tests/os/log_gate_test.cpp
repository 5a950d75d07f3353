#include "platform/os/log_gate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

int64_t g_now = 0;
int64_t FakeClock() { return g_now; }

constexpr int64_t kMs = 1000000;

// A hostile input repeats two kinds of line: each is written at most once a second, the
// repeats in between counted into the next line written.
TEST(LogGate, EachKindAtMostOnceASecondWithTheRepeatsCounted) {
  struct Step {
    int64_t ms;
    uint32_t kind;
    const char* written;  // the line, or null when it is held
  };
  const Step steps[] = {
      {0, 1, "[t] a 1\n"},
      {16, 1, nullptr},
      {999, 1, nullptr},
      {999, 2, "[t] b 2\n"},  // another kind is not held by the first
      {1000, 1, "[t] a 1 (2 more like it in the last 1.0 s)\n"},
      {1100, 2, nullptr},
      {1500, 1, nullptr},
      {4500, 1, "[t] a 1 (1 more like it in the last 3.5 s)\n"},
      {6000, 1, "[t] a 1\n"},  // nothing held since the last: no count
      {6000, 2, "[t] b 2 (1 more like it in the last 5.0 s)\n"},
  };
  mrvos::LogGate gate("[t] ", FakeClock);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.ms);
    g_now = s.ms * kMs;
    testing::internal::CaptureStderr();
    gate.Log(s.kind, "%s %u", s.kind == 1 ? "a" : "b", s.kind);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), s.written ? s.written : "");
  }
  // Starting anew forgets what was written and held.
  g_now += 10 * kMs;
  gate.Reset();
  testing::internal::CaptureStderr();
  gate.Log(1, "c");
  gate.Log(1, "c");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[t] c\n");
}

}  // namespace
