// The option rows' rules: slider, choice and list steps, the description text, and how
// long values are cut for display.
#include <gtest/gtest.h>

#include <algorithm>

#include "config/mrvcfg_test.h"
#include "menu/row_rules.h"

namespace {

using namespace mrvmenu;

TEST(RowRules, SliderSteps) {
  struct Case {
    int value, lo, hi, step, result;
    bool held;
    int expected;
  };
  const Case cases[] = {
      {7, 0, 100, 5, kRowLeft, false, 0},        // snap to 5, then one step down
      {7, 0, 100, 5, kRowRight, false, 10},
      {100, 0, 100, 5, kRowActivate, false, 0},  // activation past hi wraps to lo
      {95, 0, 100, 5, kRowActivate, false, 100},
      {0, 0, 100, 5, kRowLeft, false, 0},        // stays at the end
      {-1, -1, 100, 1, kRowLeft, false, -1},
      {-1, -1, 100, 1, kRowRight, false, 0},
      {50, 0, 100, 1, kRowRight, true, 55},      // held, range of 100 steps: five at once
      {50, 0, 100, 5, kRowRight, true, 55},      // 20 steps: one at a time
      {2, 1, 4, 1, kRowRight, true, 3},
      {16, 16, 400, 8, kRowRight, true, 56},
      {3, 0, 10, 0, kRowRight, false, 4},        // a step of 0 counts as 1
      {250, 0, 100, 5, kRowLeft, false, 100},    // out of range comes back into it
      {-40, 0, 100, 5, kRowRight, false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SliderStep(c.value, c.lo, c.hi, c.step, c.result, c.held), c.expected)
        << c.value << " in " << c.lo << ".." << c.hi << " step " << c.step << " result " << c.result;
  }
}

TEST(RowRules, IndexStepsAndTrack) {
  EXPECT_EQ(IndexStep(2, 3, kRowActivate), 0);
  EXPECT_EQ(IndexStep(0, 3, kRowActivate), 1);
  EXPECT_EQ(IndexStep(2, 3, kRowRight), 2);
  EXPECT_EQ(IndexStep(0, 3, kRowLeft), 0);
  EXPECT_EQ(IndexStep(1, 3, kRowLeft), 0);
  EXPECT_EQ(TrackFill(50, 0, 100), 0.5f);
  EXPECT_EQ(TrackFill(250, 0, 100), 1.0f);
  EXPECT_EQ(TrackFill(-5, 0, 100), 0.0f);
  EXPECT_EQ(TrackFill(3, 5, 5), 0.0f);
  EXPECT_EQ(DomainOptions("off|scanlines|pvm"), (std::vector<std::string>{"off", "scanlines", "pvm"}));
  EXPECT_TRUE(DomainOptions("1..4").empty());
  EXPECT_TRUE(DomainOptions(nullptr).empty());
}

TEST(RowRules, Descriptions) {
  mrvcfg::test::Reset();
  EXPECT_EQ(DescText("CRT look.", "display.crt", nullptr),
            "CRT look.\n\nsettings.ini   [display] crt\nreplaces   MRV_GPU_CRT (the environment is ignored)");
  // A start-only key says so, unless the row is disabled.
  EXPECT_EQ(DescText("GS.", "renderer.gs", nullptr),
            "GS.\n\nApplies after a restart (Restart now, below).\n\nsettings.ini   [renderer] gs\n"
            "replaces   MRV_GS (the environment is ignored)");
  EXPECT_EQ(DescText("GS.", "renderer.gs", "Off."),
            "GS.\n\nOff.\n\nsettings.ini   [renderer] gs\nreplaces   MRV_GS (the environment is ignored)");
  EXPECT_EQ(DescText("Prompts.", "display.prompts", nullptr), "Prompts.\n\nsettings.ini   [display] prompts");
  EXPECT_EQ(DescText("Just help.", "##shot", nullptr), "Just help.");
  EXPECT_EQ(DescText(nullptr, nullptr, "Note."), "\n\nNote.");
}

TEST(RowRules, CutTexts) {
  EXPECT_EQ(EditShown(""), "(empty)");
  const std::string forty(40, 'a');
  EXPECT_EQ(EditShown(forty), forty);
  const std::string text41 = "0123456789012345678901234567890123456789X";
  EXPECT_EQ(EditShown(text41), "..." + text41.substr(4));
  // Characters, not bytes: 41 two-byte characters keep their last 37 whole.
  std::string wide;
  for (int i = 0; i < 41; ++i) wide += "\xC3\xA9";
  EXPECT_EQ(EditShown(wide), "..." + wide.substr(8));
  EXPECT_EQ(EditShown(std::string(20, 'x') + "\xC3\xA9"), std::string(20, 'x') + "\xC3\xA9");
  // A cut never splits a sequence.
  EXPECT_EQ(CutUtf8("ab\xE2\x80\x94z", 3), "ab");
  EXPECT_EQ(CutUtf8("ab\xE2\x80\x94z", 5), "ab\xE2\x80\x94");
  EXPECT_EQ(CutUtf8("abc", 511), "abc");
}

TEST(RowRules, FitMiddleKeepsBothEnds) {
  using mrvmenu::FitMiddle;
  // One unit per character, the ellipsis included.
  const auto chars = [](std::string_view t) {
    return static_cast<float>(std::count_if(t.begin(), t.end(), [](char c) { return (c & 0xC0) != 0x80; }));
  };
  const std::string ellipsis = "\xE2\x80\xA6";
  EXPECT_EQ(FitMiddle("/games/ma.iso", 13, chars), "/games/ma.iso");
  EXPECT_EQ(FitMiddle("/games/ma.iso", 12, chars), "/game" + ellipsis + "ma.iso") << "the end gets the odd one";
  EXPECT_EQ(FitMiddle("/games/ma.iso", 5, chars), "/g" + ellipsis + "so");
  EXPECT_EQ(FitMiddle("/games/ma.iso", 1, chars), ellipsis);
  EXPECT_EQ(FitMiddle("/games/ma.iso", 0, chars), ellipsis) << "never less than the ellipsis";
  // Characters are never split.
  EXPECT_EQ(FitMiddle("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 3, chars), "\xC3\xA9" + ellipsis + "\xC3\xA9");
}

}  // namespace
