// What every hostile test asks of the mrv-gpu it played: a peak memory within one bound,
// and each trimming line's cache within the budget it names.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/game/process_watch.h"

namespace mrvtest {

// The baseline takes 73 to 200 MiB (more in a window); the budgets of what a hostile game
// can fill and a diagnostic shot add the rest.
constexpr uint64_t kHostilePeakLimitKiB = uint64_t{1024} * 1024;

// peak_kib read (not 0), and within the bound where resident memory bounds hold.
inline void ExpectPeakWithinLimit(uint64_t peak_kib) {
  EXPECT_GT(peak_kib, 0u);
  if (kResidentBoundsHold) {
    EXPECT_LT(peak_kib, kHostilePeakLimitKiB) << "peak " << (peak_kib >> 10) << " MiB";
  }
}

// A line "... past their N MiB: G given up, K KiB held": K within N MiB.
inline void ExpectTrimmingWithinBudget(const std::string& line) {
  unsigned long long mib = 0, given = 0, kib = 0;
  const char* at = std::strstr(line.c_str(), "past their ");
  ASSERT_NE(at, nullptr) << line;
  ASSERT_EQ(std::sscanf(at, "past their %llu MiB: %llu given up, %llu KiB held", &mib, &given, &kib), 3) << line;
  EXPECT_LE(kib, mib * 1024) << line;
}

}  // namespace mrvtest
