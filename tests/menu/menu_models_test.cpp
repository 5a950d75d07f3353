// What the overlay, the presets row and the binding grid compute, without drawing them.
#include <gtest/gtest.h>

#include <SDL.h>

#include "config/mrvcfg.h"
#include "config/mrvcfg_test.h"
#include "input/bindings.h"
#include "input/mrvinput.h"
#include "menu/bind_cells.h"
#include "menu/frame_times.h"
#include "menu/look_presets.h"
#include "menu/overlay_rows.h"

namespace mrvtest {
namespace {

using namespace mrvinput::target;

// One frame every `ms` milliseconds, `count` times, from `*t` on.
void Frames(double* t, double ms, int count) {
  for (int i = 0; i < count; ++i) {
    *t += ms / 1000.0;
    mrvmenu::FrameTimeSample(*t);
  }
}

TEST(FrameTimes, LowsAndMaximum) {
  struct Row {
    const char* label;
    int fast, slow;  // 16.7 ms frames, then 50 ms frames
    float avg, low1, low01, max;
  } rows[] = {
      {"no samples", 0, 0, 0, 0, 0, 0},
      {"50 samples: both lows are the slowest one", 49, 1, (49 * 16.7f + 50) / 50, 20, 20, 50},
      {"2000 samples, 20 slow", 1980, 20, (1980 * 16.7f + 20 * 50) / 2000, 20, 20, 50},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    mrvmenu::FrameTimesReset();
    double t = 100;
    mrvmenu::FrameTimeSample(t);  // the first frame only starts the clock
    Frames(&t, 16.7, r.fast);
    Frames(&t, 50, r.slow);
    mrvmenu::FrameTimeStats s = mrvmenu::Percentiles();
    EXPECT_NEAR(s.avg, r.avg, 0.01);
    EXPECT_NEAR(s.low1, r.low1, 0.01);
    EXPECT_NEAR(s.low01, r.low01, 0.01);
    EXPECT_NEAR(s.max, r.max, 0.01);
  }
}

TEST(FrameTimes, PausesAreNotSamplesAndTheRingKeepsTheNewest) {
  mrvmenu::FrameTimesReset();
  double t = 100;
  mrvmenu::FrameTimeSample(t);
  Frames(&t, 2000, 1);  // a pause of 2 s: no sample
  float out[240];
  EXPECT_EQ(mrvmenu::RecentFrameTimes(out, 240), 0);
  Frames(&t, 10, 1);  // the frame after it counts
  ASSERT_EQ(mrvmenu::RecentFrameTimes(out, 240), 1);
  EXPECT_NEAR(out[0], 10, 0.01);

  // Past 2048 samples the oldest are overwritten; the graph reads the newest, oldest first.
  for (int i = 1; i <= 2100; ++i) Frames(&t, i % 100 + 1, 1);
  ASSERT_EQ(mrvmenu::RecentFrameTimes(out, 240), 240);
  for (int k = 0; k < 240; ++k) EXPECT_NEAR(out[k], (1861 + k) % 100 + 1, 0.01) << k;
  EXPECT_NEAR(mrvmenu::Percentiles().max, 100, 0.01);
}

TEST(FrameTimes, RateRefreshesTwiceASecond) {
  mrvmenu::FrameTimesReset();
  double t = 100;
  mrvmenu::FrameTimeSample(t);
  Frames(&t, 20, 24);  // 0.48 s: not yet
  const float before = mrvmenu::FramesPerSecond();
  Frames(&t, 20, 2);  // 0.52 s: 26 frames
  EXPECT_NE(mrvmenu::FramesPerSecond(), before);
  EXPECT_NEAR(mrvmenu::FramesPerSecond(), 50, 0.01);
}

// Every figure of the full panel comes from the record the vsync code hands over, the frame
// times and the device.
TEST(OverlayRows, FiguresFromTheRecord) {
  mrvmenu::Stats st{};
  st.out_w = 1920;
  st.out_h = 1080;
  st.image_w = 1024;
  st.image_h = 896;
  st.scanout_w = 512;
  st.scanout_h = 448;
  st.present = "Mailbox";
  st.ring_used = 3 << 19;  // 1.5 MiB
  st.ring_size = 64 << 20;
  st.vsyncs = 5000000000ull;
  st.presents = 4000;
  st.native_presents = 2500;
  st.batches = 17;
  st.native = true;
  mrvmenu::FrameTimeStats t{16.68f, 20.0f, 19.5f, 51.25f};
  auto rows = mrvmenu::OverlayRows(st, 59.94f, t, {"llvmpipe", 2.0});
  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& r : rows) got.emplace_back(r.label ? r.label : "(graph)", r.value);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                     {"FPS", "59.9    1% low 20.0    0.1% low 19.5"},
                     {"FRAME", "16.68 ms avg    51.2 ms max"},
                     {"(graph)", ""},
                     {"WINDOW", "1920 x 1080"},
                     {"IMAGE", "1024 x 896   (scanout 512 x 448)"},
                     {"PRESENT", "Mailbox"},
                     {"GPU", "llvmpipe"},
                     {"VRAM", "2.0 GB"},
                     {"RING", "1.50 MB / 64 MB (2.3%)"},
                     {"VSYNCS", "5000000000   presents 4000"},
                     {"NATIVE", "17 batches/frame   frames native 2500 / VU1+GS 1500"},
                 }));
  st.native = false;
  st.ring_size = 0;  // no ring: no percentage to divide out
  rows = mrvmenu::OverlayRows(st, 0, {}, {});
  EXPECT_EQ(rows[8].value, "1.50 MB / 0 MB (0.0%)");
  EXPECT_EQ(rows[10].value, "off (all 3D through VU1 + paraLLEl-GS)");
  EXPECT_EQ(rows[0].value, "0.0    1% low 0.0    0.1% low 0.0");
  EXPECT_EQ(rows[6].value, "");
}

class MenuModelTest : public ::testing::Test {
protected:
  void SetUp() override {
    mrvcfg::test::Reset();
    mrvinput::Init(nullptr, false);
  }
  void TearDown() override { mrvcfg::test::Reset(); }
};

TEST_F(MenuModelTest, Presets) {
  EXPECT_EQ(mrvmenu::CurrentPreset(), 0) << "the defaults are the original look";
  for (int i = 0; i < mrvmenu::kPresetCount; ++i) {
    SCOPED_TRACE(mrvmenu::kPresets[i].name);
    mrvmenu::ApplyPreset(i);
    EXPECT_EQ(mrvmenu::CurrentPreset(), i);
    for (const auto& pair : mrvmenu::kPresets[i].pairs) {
      if (!pair.key) break;
      EXPECT_NE(mrvcfg::Find(pair.key), nullptr) << pair.key;
      EXPECT_EQ(mrvcfg::Get(pair.key), pair.value) << pair.key;
    }
  }
  EXPECT_EQ(mrvcfg::Get("display.crt_strength"), "100") << "a key the preset does not list stays";
  mrvcfg::Set("display.filter", "nearest");
  EXPECT_EQ(mrvmenu::CurrentPreset(), -1) << "Custom";
  const std::string description = mrvmenu::PresetDescription();
  EXPECT_EQ(description.rfind("A whole look in one step, from the PS2 as it was to the most modern:\n"
                              "Original: The PS2's own picture and 2D, unchanged.\nOriginal + CRT: ", 0),
            0u) << description;
  EXPECT_EQ(description.substr(description.rfind('\n')), "\nChanging any setting below shows Custom.");
}

TEST_F(MenuModelTest, PadLabels) {
  struct Row {
    int code;
    const char *xbox, *playstation, *nintendo;
  } rows[] = {
      {0, "A", "Cross", "B"},       {1, "B", "Circle", "A"},   {3, "Y", "Triangle", "X"},
      {6, "Start", "Options", "Plus"}, {8, "R-stick press", "R-stick press", "R-stick press"},
      {9, "LB", "L1", "L"},          {10, "RB", "R1", "R"},     {14, "D-pad right", "D-pad right", "D-pad right"},
      {15, "misc1", "misc1", "misc1"}, {26, "LT", "L2", "ZL"},   {27, "RT", "R2", "ZR"},
  };
  for (const char* layout : {"xbox", "playstation", "nintendo"}) {
    mrvcfg::Set("gamepad.layout", layout);
    for (const Row& r : rows) {
      const char* want = layout[0] == 'x' ? r.xbox : layout[0] == 'p' ? r.playstation : r.nintendo;
      EXPECT_EQ(mrvmenu::PadLabel(r.code), want) << layout << " " << r.code;
    }
  }
}

TEST_F(MenuModelTest, CellsAndCaptures) {
  auto cells = [](uint32_t mask) { return mrvmenu::CellsFor(mask); };
  // Defaults: Circle has two keys (L, Space) and the east button; L2 a key and the trigger.
  EXPECT_EQ(cells(kCircle).keys[0], SDL_SCANCODE_L);
  EXPECT_EQ(cells(kCircle).keys[1], SDL_SCANCODE_SPACE);
  EXPECT_EQ(cells(kCircle).pad, 1);
  EXPECT_EQ(cells(kL2).keys[0], SDL_SCANCODE_1);
  EXPECT_EQ(cells(kL2).keys[1], -1);
  EXPECT_EQ(cells(kL2).pad, mrvmenu::kPadLeftTrigger);
  EXPECT_EQ(cells(kLsUp).pad, -1);

  using mrvmenu::CaptureKind;
  uint32_t from = 99;
  // K (Cross's key) captured into Triangle's KEY 1 (I): it moves, I is unbound, and Cross is
  // named as the action that lost it.
  EXPECT_TRUE(mrvmenu::BindCaptured(CaptureKind::kKey, kTriangle, SDL_SCANCODE_I, SDL_SCANCODE_K, &from));
  EXPECT_EQ(cells(kTriangle).keys[0], SDL_SCANCODE_K);
  EXPECT_EQ(cells(kCross).keys[0], -1);
  EXPECT_EQ(cells(kTriangle).keys[1], -1);
  EXPECT_EQ(from, kCross);
  EXPECT_EQ(mrvmenu::TakenNote(CaptureKind::kKey, SDL_SCANCODE_K, from),
            "K moved here from Cross (cancel), which now has no key.");
  // An empty KEY 2 adds a second key (one no action had).
  EXPECT_TRUE(mrvmenu::BindCaptured(CaptureKind::kKey, kTriangle, -1, SDL_SCANCODE_RIGHTBRACKET, &from));
  EXPECT_EQ(cells(kTriangle).keys[0], SDL_SCANCODE_K);
  EXPECT_EQ(cells(kTriangle).keys[1], SDL_SCANCODE_RIGHTBRACKET);
  EXPECT_EQ(from, 0u);
  // A key the action had already, captured into its other cell, is taken from nobody.
  EXPECT_TRUE(mrvmenu::BindCaptured(CaptureKind::kKey, kTriangle, SDL_SCANCODE_K, SDL_SCANCODE_RIGHTBRACKET, &from));
  EXPECT_EQ(from, 0u);
  EXPECT_TRUE(mrvmenu::BindCaptured(CaptureKind::kKey, kTriangle, -1, SDL_SCANCODE_K, &from));
  // Circle's first key taken: Circle keeps its second.
  EXPECT_TRUE(mrvmenu::BindCaptured(CaptureKind::kKey, kSquare, -1, SDL_SCANCODE_L, &from));
  EXPECT_EQ(from, kCircle);
  EXPECT_EQ(mrvmenu::TakenNote(CaptureKind::kKey, SDL_SCANCODE_L, from),
            "L moved here from Circle (confirm), which keeps Space.");
  // A key the settings file cannot name leaves the cell as it was.
  EXPECT_FALSE(mrvmenu::BindCaptured(CaptureKind::kKey, kTriangle, SDL_SCANCODE_K, SDL_SCANCODE_LEFTBRACKET, &from));
  EXPECT_EQ(cells(kTriangle).keys[0], SDL_SCANCODE_K);
  // A pad capture replaces every pad binding of exactly that mask; the trigger counts too.
  EXPECT_TRUE(mrvmenu::BindCaptured(CaptureKind::kPad, kL2, mrvmenu::kPadLeftTrigger, 2, &from));
  EXPECT_EQ(cells(kL2).pad, 2);
  EXPECT_EQ(mrvinput::LeftTriggerTargets(), 0u);
  EXPECT_EQ(cells(kSquare).pad, -1) << "west moved from Square to L2";
  EXPECT_EQ(from, kSquare);
  EXPECT_EQ(mrvmenu::TakenNote(CaptureKind::kPad, 2, from), "X moved here from Square, which now has no gamepad button.");
  EXPECT_TRUE(mrvmenu::BindCaptured(CaptureKind::kPad, kSquare, -1, mrvmenu::kPadRightTrigger, &from));
  EXPECT_EQ(cells(kSquare).pad, mrvmenu::kPadRightTrigger);
  EXPECT_EQ(cells(kR2).pad, -1);
  EXPECT_EQ(from, kR2);
  EXPECT_FALSE(mrvmenu::BindCaptured(CaptureKind::kPad, kSquare, -1, 25, &from));  // no name
  EXPECT_EQ(cells(kSquare).pad, mrvmenu::kPadRightTrigger);

  // Every change is saved into the settings at once.
  const auto& keyboard = mrvcfg::Raw("keyboard");
  EXPECT_EQ(keyboard.at("K"), "TRIANGLE");
  EXPECT_EQ(keyboard.at("]"), "TRIANGLE");
  EXPECT_EQ(mrvcfg::Raw("gamepad").at("righttrigger"), "SQUARE");
}

}  // namespace
}  // namespace mrvtest
