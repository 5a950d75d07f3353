// The GpuSettings record: its fields from the settings store, the sequence word around every
// publish, and the restart word that never goes back to 0.
#include <gtest/gtest.h>

#include "config/mrvcfg.h"
#include "config/mrvcfg_test.h"
#include "menu/settings_record.h"

namespace {

// Text the cases reject maps to -1, and both "uncapped" and a rate of 2000000 or more map to 0.
// Any other rate gives 1000000 divided by the rate, truncated: "60" gives 16666. Leading spaces, a
// plus sign and a trailing "fps" are accepted, but "Uncapped" is not.
TEST(FrameUs, FromFpsLimitText) {
  struct Case {
    const char* text;
    int32_t frame_us;
  };
  const Case cases[] = {
      {"uncapped", 0},   {"60", 16666},   {"30", 33333},     {"120", 8333},  {"  +50fps", 20000},
      {"0", -1},         {"-60", -1},     {"fast", -1},      {"", -1},       {"Uncapped", -1},
      {"2000000", 0},    {"99999999999999999999", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(mrvmenu::FrameUsFor(c.text), c.frame_us) << '"' << c.text << '"';
}

// The store is reset before and after each test, so no test's settings reach the next one.
class SettingsRecord : public ::testing::Test {
protected:
  void SetUp() override { mrvcfg::test::Reset(); }
  void TearDown() override { mrvcfg::test::Reset(); }
  GpuSettings record{};
};

TEST_F(SettingsRecord, FieldsFollowTheStore) {
  mrvcfg::Set("game.fps_limit", "30");
  mrvcfg::Set("audio.enabled", "off");
  mrvcfg::Set("audio.master", "55");
  // Hex text is accepted: "0x10" is read as 16.
  mrvcfg::Set("audio.music", "0x10");
  mrvcfg::Set("audio.effects", "7");
  mrvcfg::Set("audio.voice", "100");
  // The first argument of SettingsFromStore becomes menu_open and the second becomes restart. One
  // write takes seq from 0 to 2.
  mrvmenu::WriteSettings(record, mrvmenu::SettingsFromStore(true, false));
  EXPECT_EQ(record.seq, 2u);
  EXPECT_EQ(record.valid, 1u);
  EXPECT_EQ(record.frame_us, 33333);
  EXPECT_EQ(record.audio_enabled, 0u);
  EXPECT_EQ(record.master, 55);
  EXPECT_EQ(record.music, 16);
  EXPECT_EQ(record.effects, 7);
  EXPECT_EQ(record.voice, 100);
  EXPECT_EQ(record.menu_open, 1u);
  EXPECT_EQ(record.restart, 0u);
}

TEST_F(SettingsRecord, DefaultsAndSequence) {
  record.open_request = 0xFFFFFFFFu;  // the game's word is never written
  mrvmenu::WriteSettings(record, mrvmenu::SettingsFromStore(false, false));
  EXPECT_EQ(record.frame_us, 16666);
  EXPECT_EQ(record.audio_enabled, 1u);
  mrvmenu::WriteSettings(record, mrvmenu::SettingsFromStore(false, true));
  mrvmenu::WriteSettings(record, mrvmenu::SettingsFromStore(false, false));
  // Three writes, at two each, give 6.
  EXPECT_EQ(record.seq, 6u);
  EXPECT_EQ(record.restart, 1u);  // written once, never cleared
  EXPECT_EQ(record.open_request, 0xFFFFFFFFu);
  EXPECT_EQ(mrvmenu::ReadOpenRequest(record), 0xFFFFFFFFu);
  GpuSettings copy;
  ASSERT_TRUE(SnapshotGpuSettings(record, &copy));
  EXPECT_EQ(copy.seq, 6u);
  // An odd sequence word marks a publish in progress, so the snapshot fails instead of copying a
  // half-written record.
  record.seq = 7;  // a write in progress
  EXPECT_FALSE(SnapshotGpuSettings(record, &copy, 3));
}

}  // namespace
