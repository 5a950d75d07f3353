// A block's sequence word as the reader meets it frame by frame: the port is told once, when
// the same odd word has been met for a second; a writer caught mid-write (odd words that
// change, or that turn even) is no mistake.
#include "ui/odd_seq_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Seen {
  double t;
  uint32_t seq;
};

TEST(OddSeqWatch, TheSameOddWordForASecondIsToldOnce) {
  struct Case {
    const char* name;
    std::vector<Seen> seen;
    int told_at;  // index of the read that tells, -1 none
  };
  const Case cases[] = {
      {"left odd", {{0.0, 7}, {0.5, 7}, {0.99, 7}, {1.0, 7}, {2.0, 7}, {9.0, 7}}, 3},
      {"odd from the first read on", {{5.0, 1}, {6.5, 1}}, 1},
      {"a writer caught mid-write each time", {{0.0, 7}, {0.6, 9}, {1.2, 11}, {1.8, 13}, {2.4, 15}}, -1},
      {"even in between", {{0.0, 7}, {0.9, 8}, {1.0, 9}, {1.5, 9}, {2.0, 10}, {2.8, 11}}, -1},
      {"odd again after an even word, for a second", {{0.0, 7}, {0.9, 8}, {1.0, 9}, {1.5, 9}, {2.0, 9}}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mrvui::OddSeqWatch watch("dialog block");
    for (size_t i = 0; i < c.seen.size(); ++i) {
      testing::internal::CaptureStderr();
      watch.Saw(c.seen[i].seq, c.seen[i].t);
      const std::string log = testing::internal::GetCapturedStderr();
      if (static_cast<int>(i) == c.told_at) {
        EXPECT_EQ(log.rfind("[ui] dialog block: its sequence word has stayed odd (" + std::to_string(c.seen[i].seq) +
                                ") for a second",
                            0),
                  0u)
            << log;
        EXPECT_NE(log.find("must make it even (old + 2) once done; told once\n"), std::string::npos) << log;
      } else {
        EXPECT_EQ(log, "") << i;
      }
    }
    EXPECT_EQ(watch.Told(), c.told_at >= 0);
  }
}

}  // namespace
