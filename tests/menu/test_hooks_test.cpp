// The menu test's settings: the page plan of debug.menu_test and the script of
// debug.menu_test_set.
#include <gtest/gtest.h>

#include "menu/test_hooks.h"

namespace {

using mrvmenu::TestParse;
using mrvmenu::TestPlanFor;

TEST(MenuTestPlan, Fields) {
  struct Case {
    const char* text;
    uint32_t open, per_page, width, height;
  };
  const Case cases[] = {
      {"0", 1, 30, 1280, 960},           {"500:10", 500, 10, 1280, 960},
      {"500:10:640x0", 500, 10, 1280, 960}, {"500:0:800x600", 500, 30, 800, 600},
      {"7::800x600", 7, 30, 1280, 960},  {"soon", 0, 30, 1280, 960},
  };
  for (const Case& c : cases) {
    const mrvmenu::TestPlan p = TestPlanFor(c.text);
    EXPECT_EQ(p.open, c.open) << c.text;
    EXPECT_EQ(p.per_page, c.per_page) << c.text;
    EXPECT_EQ(p.width, c.width) << c.text;
    EXPECT_EQ(p.height, c.height) << c.text;
  }
}

TEST(MenuTestScript, GroupsPairsAndOrder) {
  const auto sets = TestParse("120:display.crt=pvm,TAB=2;0x3c:OPEN=1;no colon;010:;90:bare,SHOT=a=b, k= v ");
  ASSERT_EQ(sets.size(), 4u);
  EXPECT_EQ(sets[0].vsync, 8u);  // 010 is octal; its group holds no pair
  EXPECT_TRUE(sets[0].pairs.empty());
  EXPECT_EQ(sets[1].vsync, 60u);  // 0x3c comes before 120 whatever the script order
  ASSERT_EQ(sets[1].pairs.size(), 1u);
  EXPECT_EQ(sets[1].pairs[0], (std::pair<std::string, std::string>{"OPEN", "1"}));
  EXPECT_EQ(sets[2].vsync, 90u);
  // "bare" has no "=" and is skipped; a value keeps further "=" and every blank.
  ASSERT_EQ(sets[2].pairs.size(), 2u);
  EXPECT_EQ(sets[2].pairs[0], (std::pair<std::string, std::string>{"SHOT", "a=b"}));
  EXPECT_EQ(sets[2].pairs[1], (std::pair<std::string, std::string>{" k", " v "}));
  EXPECT_EQ(sets[3].vsync, 120u);
  ASSERT_EQ(sets[3].pairs.size(), 2u);
  EXPECT_EQ(sets[3].pairs[1], (std::pair<std::string, std::string>{"TAB", "2"}));
  EXPECT_TRUE(TestParse("").empty());
  EXPECT_TRUE(TestParse("no groups here").empty());
}

}  // namespace
