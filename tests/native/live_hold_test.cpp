// The live composite's choice each vsync: what stays on screen in each case of the hold
// rules; and the vsyncs of diagnostic shots.
#include <gtest/gtest.h>

#include "native/live_hold.h"
#include "native/native_frame.h"

namespace {

using mrvnative::DecideLive;
using mrvnative::LiveFacts;
using mrvnative::LiveStep;

struct Case {
  const char* name;
  LiveFacts facts;
  bool flat;
  int post_state;
  LiveStep step;
  bool good;     // becomes the held image
  bool refused;  // the refusal is logged
  bool margins;  // a composite may fill the widescreen margins
};

TEST(DecideLive, WhatStaysOnScreen) {
  const Case cases[] = {
      // A buffer with records that changed (a fade the GS draws over them, a buffer switch):
      // a new composite, which is held from then on.
      {"new capture", {false, true, true, 3, false}, false, 0, LiveStep::kCompose, true, false, true},
      {"first composite", {false, false, false, 0, false}, false, 0, LiveStep::kCompose, true, false, true},
      {"replayable post effect", {false, true, true, 3, false}, false, 1, LiveStep::kCompose, true, false, true},
      {"unchanged capture", {false, true, true, 1, true}, true, 2, LiveStep::kKeep, false, false, true},
      {"unchanged capture, no image", {false, false, true, 1, true}, false, 0, LiveStep::kCompose, true, false, true},
      // No records for the displayed buffer: a flat bright frame holds the last good
      // composite for 179 vsyncs; anything else shows the GS picture.
      {"flat, just after", {true, true, true, 1, false}, true, 0, LiveStep::kShowHold, false, false, true},
      {"flat, 179 after", {true, true, true, 179, false}, true, 0, LiveStep::kShowHold, false, false, true},
      {"flat, 180 after", {true, true, true, 180, false}, true, 0, LiveStep::kClear, false, false, true},
      {"not flat (dark or a 2D screen)", {true, true, true, 1, false}, false, 0, LiveStep::kClear, false, false, true},
      {"flat, nothing held", {true, false, false, 1, false}, true, 0, LiveStep::kClear, false, false, true},
      // A refused post effect: the held image through a brief refusal (a few vsyncs), else
      // the picture follows the game: drawn without it and without margins, as the GS drew
      // the effect into its frame alone. The game moves on under a lasting refusal; a
      // held image would freeze it (for 179 vsyncs it did).
      {"refused, just after", {false, true, true, 1, false}, false, 2, LiveStep::kShowHold, false, true, true},
      {"refused, 4 after", {false, true, true, 4, false}, false, 2, LiveStep::kShowHold, false, true, true},
      {"refused, 5 after", {false, true, true, 5, false}, false, 2, LiveStep::kCompose, false, true, false},
      {"refused, 179 after", {false, true, true, 179, false}, false, 2, LiveStep::kCompose, false, true, false},
      {"refused, nothing held", {false, false, false, 0, false}, false, 2, LiveStep::kCompose, false, true, false},
  };
  for (const Case& c : cases) {
    int flat_asked = 0, post_asked = 0;
    const mrvnative::LiveDecision d = DecideLive(
        c.facts, [&] { return ++flat_asked, c.flat; }, [&] { return ++post_asked, c.post_state; });
    EXPECT_EQ(d.step, c.step) << c.name;
    EXPECT_EQ(d.good, c.good) << c.name;
    EXPECT_EQ(d.refused, c.refused) << c.name;
    if (d.step == LiveStep::kCompose) {
      EXPECT_EQ(d.post_state, c.post_state == 2 ? 0 : c.post_state) << c.name;
      EXPECT_EQ(d.margins, c.margins) << c.name;
    }
    // The costly facts are asked only where the decision needs them.
    EXPECT_LE(flat_asked, c.facts.list_empty ? 1 : 0) << c.name;
    EXPECT_EQ(post_asked, !c.facts.list_empty && !(c.facts.live_exists && c.facts.same_capture) ? 1 : 0) << c.name;
  }
}

TEST(ShotVsyncs, NumbersEachFollowedByOneSeparator) {
  const struct {
    const char* text;
    std::set<uint32_t> vsyncs;
  } cases[] = {
      {"100,200 300", {100, 200, 300}},
      {" 0x10;010", {16, 8}},     // any base, leading blanks skipped
      {"abc,5", {}},              // starts with a letter: none
      {"12,,13", {12}},           // an empty field ends the list
      {"7", {7}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(mrvnative::ParseShotVsyncs(c.text), c.vsyncs) << c.text;
}

}  // namespace
