#include <gtest/gtest.h>

#include "config/mrvcfg.h"
#include "config/mrvcfg_test.h"
#include "host/display_settings.h"

namespace mrvhost {
namespace {

TEST(DisplaySettingsTest, PresentModes) {
  const std::pair<const char*, int> rows[] = {
      {"fifo", kPresentFifo},           {"vsync", kPresentFifo},   {"auto", kPresentAuto},
      {"immediate", kPresentImmediate}, {"mailbox", kPresentMailbox},
      {"Mailbox", kPresentMailbox},     {"FIFO", kPresentMailbox}, {"", kPresentMailbox}};
  for (const auto& [value, mode] : rows) EXPECT_EQ(PresentModeFromSetting(value), mode) << value;
  EXPECT_STREQ(PresentModeName(0), "FIFO (vsync)");
  EXPECT_STREQ(PresentModeName(1), "Auto");
  EXPECT_STREQ(PresentModeName(2), "Immediate");
  EXPECT_STREQ(PresentModeName(3), "Mailbox");
  EXPECT_STREQ(PresentModeName(7), "Mailbox");
}

TEST(DisplaySettingsTest, WindowScaleAndStartFullscreen) {
  EXPECT_EQ(WindowScale(0), 1);
  EXPECT_EQ(WindowScale(-3), 1);
  EXPECT_EQ(WindowScale(6), 6);
  EXPECT_FALSE(FullscreenAtStart("0"));
  // Only "0" means windowed at start.
  EXPECT_TRUE(FullscreenAtStart("off"));
  EXPECT_TRUE(FullscreenAtStart("1"));
  EXPECT_TRUE(FullscreenAtStart(""));
}

// The largest window scale a display's free room holds, and the scale a window takes.
TEST(DisplaySettingsTest, WindowScaleNoLargerThanTheRoom) {
  struct Case {
    int room_w, room_h, fit;
  } cases[] = {
      {1920, 1080, 2}, {1920, 1048, 2}, {2560, 1440, 3}, {3840, 2160, 4}, {1280, 720, 1},
      {1024, 768, 1},  {1600, 900, 2},  {1600, 895, 1},  {1023, 4000, 1}, {1024, 896, 2},
      {640, 400, 1},  // below the smallest window, which is all there is
      {0, 1080, 0},    {1920, -1, 0},  // unknown
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WindowScaleFit(c.room_w, c.room_h), c.fit) << c.room_w << " x " << c.room_h;
  }
  EXPECT_EQ(TakenWindowScale(3, 2), 2);
  EXPECT_EQ(TakenWindowScale(2, 2), 2);
  EXPECT_EQ(TakenWindowScale(1, 4), 1);
  EXPECT_EQ(TakenWindowScale(4, 0), 4) << "an unknown room takes the setting";
}

TEST(DisplaySettingsTest, PictureSettings) {
  mrvcfg::test::Reset();
  PictureSettings d = ReadPictureSettings();
  EXPECT_EQ(d.aspect, "4:3");
  EXPECT_FALSE(d.integer_scale);
  EXPECT_FALSE(d.nearest);
  mrvcfg::Set("display.aspect", "stretch");
  mrvcfg::Set("display.scale_mode", "integer");
  mrvcfg::Set("display.filter", "nearest");
  PictureSettings s = ReadPictureSettings();
  EXPECT_EQ(s.aspect, "stretch");
  EXPECT_TRUE(s.integer_scale);
  EXPECT_TRUE(s.nearest);
  mrvcfg::Set("display.filter", "Nearest");
  EXPECT_FALSE(ReadPictureSettings().nearest);
  mrvcfg::test::Reset();
}

}  // namespace
}  // namespace mrvhost
