// The --input list: a player's keys and clicks and a window manager's actions at vsyncs.
#include "platform/game/window_input.h"

#include <gtest/gtest.h>

namespace {

using mrvgame::InputAction;

TEST(WindowInput, WindowManagerActions) {
  std::vector<InputAction> a;
  std::string error;
  ASSERT_TRUE(mrvgame::ParseInput("9:RESIZE:800:600,5:CLOSE,7:EXPOSE,6:KEY:F11", &a, &error)) << error;
  ASSERT_EQ(a.size(), 5u);
  EXPECT_EQ(a[0].kind, InputAction::kClose);
  EXPECT_EQ(a[0].vsync, 5u);
  EXPECT_EQ(a[1].kind, InputAction::kKeyDown);
  EXPECT_EQ(a[2].kind, InputAction::kKeyUp);
  EXPECT_EQ(a[3].kind, InputAction::kExpose);
  EXPECT_EQ(a[3].vsync, 7u);
  EXPECT_EQ(a[4].kind, InputAction::kResize);
  EXPECT_EQ(a[4].x, 800);
  EXPECT_EQ(a[4].y, 600);
}

TEST(WindowInput, MalformedEntriesAreNamed) {
  for (const char* bad : {"5:CLOSE:1", "5:EXPOSE:x", "5:RESIZE:0:600", "5:RESIZE:800", "5:RESIZE:800:600:1",
                          "5:TYPE", "5:KEY", "5:WHEEL", "CLOSE", "5:BOGUS"}) {
    std::vector<InputAction> a;
    std::string error;
    EXPECT_FALSE(mrvgame::ParseInput(bad, &a, &error)) << bad;
    EXPECT_EQ(error, std::string("bad --input entry \"") + bad + "\"");
  }
}

}  // namespace
