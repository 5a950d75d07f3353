#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <cstring>
#include <vector>

#include "config/mrvcfg.h"
#include "host/gpu_shm.h"
#include "platform/os/shared_word.h"
#include "tests/config/store_fixture.h"
#include "ui/gpu_ui_pointer.h"
#include "ui/mrvui.h"
#include "ui/pointer.h"

namespace {

constexpr int kLeft = 1, kMiddle = 2, kRight = 3;  // SDL button numbers

// The pointer bound to a mapping of its own, on a clock the test moves.
class Pointer : public mrvtest::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    mrvui::test::PointerReset(now_);
    shm_.assign(kGpuUiPointerOffset + sizeof(GpuUiPointer), 0);
    mrvui::PointerInit(shm_.data());
  }
  void TearDown() override {
    mrvui::test::PointerReset(-1);
    StoreTest::TearDown();
  }

  GpuUiPointer& Record() { return *reinterpret_cast<GpuUiPointer*>(shm_.data() + kGpuUiPointerOffset); }
  const GpuUiPointerRenderer& Published() { return Record().renderer; }

  void Wait(double seconds) {
    now_ += seconds;
    mrvui::test::PointerClock(now_);
  }
  // One frame over a 1024 x 896 picture at the window's origin, without the UI layout.
  bool Frame(bool block = false) {
    mrvui::PointerBegin();
    for (const auto& [a, b] : blocks_) mrvui::PointerBlock(a, b);
    for (const Hit& h : hits_) mrvui::PointerHit(h.a, h.b, h.kind, h.value);
    if (settings_) mrvui::PointerSettings(settings_->first, settings_->second);
    return mrvui::PointerEnd(nullptr, 0, 0, 1024, 896, false, block);
  }
  // The game writes its half as the game does it: under its sequence word.
  void Answer(const GpuUiPointerGame& half) {
    GpuUiPointerGame& g = Record().game;
    const uint32_t old = mrvos::BeginSeqWrite(&g.seq);
    mrvos::CopyToSharedWords(&g.seq + 1, reinterpret_cast<const uint32_t*>(&half) + 1, sizeof half / 4 - 1);
    mrvos::EndSeqWrite(&g.seq, old);
  }

  struct Hit {
    ImVec2 a, b;
    int kind, value;
  };
  std::vector<std::pair<ImVec2, ImVec2>> blocks_;
  std::vector<Hit> hits_;
  std::optional<std::pair<ImVec2, ImVec2>> settings_;
  double now_ = 1000;
  alignas(8) std::vector<uint8_t> shm_;
};

TEST_F(Pointer, JitterDoesNotWakeAHiddenPointer) {
  mrvui::PointerMove(100, 100);
  EXPECT_TRUE(mrvui::PointerVisible());
  Wait(3);  // mouse.hide_after 3
  EXPECT_FALSE(mrvui::PointerVisible());
  mrvui::PointerMove(101, 100);
  EXPECT_FALSE(mrvui::PointerVisible());
  mrvui::PointerMove(103, 100);  // two pixels from where it was
  EXPECT_TRUE(mrvui::PointerVisible());
  mrvui::PointerHide();  // a key press
  EXPECT_FALSE(mrvui::PointerVisible());
  mrvcfg::Set("mouse.hide_after", "0");
  EXPECT_TRUE(mrvui::PointerVisible());
}

TEST_F(Pointer, ButtonsWheelAndFocusLoss) {
  mrvui::PointerMove(10, 10);
  mrvui::PointerButton(kLeft, true);
  mrvui::PointerButton(kRight, true);
  mrvui::PointerButton(kMiddle, true);
  mrvui::PointerButton(kMiddle, false);
  mrvui::PointerButton(kMiddle, false);  // not held: no second release
  mrvui::PointerButton(6, true);         // no such button
  mrvui::PointerWheel(0.6f);
  mrvui::PointerWheel(0.6f);
  mrvui::PointerWheel(-2.5f);
  Frame();
  EXPECT_EQ(Published().held, 0x3u);  // left bit 0, right bit 1
  EXPECT_EQ(Published().down[0], 1u);
  EXPECT_EQ(Published().down[1], 1u);
  EXPECT_EQ(Published().down[2], 1u);
  EXPECT_EQ(Published().up[2], 1u);
  EXPECT_EQ(Published().wheel, -1);  // 1.2 is one step, then -2.5 leaves -1.3: two steps down
  EXPECT_EQ(Published().moves, 1u);

  mrvui::PointerFocusLost();
  Frame();
  EXPECT_EQ(Published().held, 0u);
  EXPECT_EQ(Published().up[0], 1u);
  EXPECT_EQ(Published().up[1], 1u);
  EXPECT_EQ(Published().game_use, 0u);  // no longer inside
}

TEST_F(Pointer, AClickOnTheSettingsEntryNeverReachesTheGame) {
  settings_ = {ImVec2(900, 800), ImVec2(1000, 850)};
  mrvui::PointerMove(950, 820);
  mrvui::PointerButton(kLeft, true);
  EXPECT_TRUE(Frame());
  EXPECT_EQ(Published().down[0], 0u);
  EXPECT_TRUE(mrvui::PointerHot());
  EXPECT_EQ(Published().over_ui, 1u);
  mrvui::PointerButton(kLeft, false);
  mrvui::PointerButton(kRight, true);  // other buttons are the game's
  EXPECT_FALSE(Frame());
  EXPECT_EQ(Published().down[1], 1u);

  mrvui::PointerMove(100, 100);
  mrvui::PointerButton(kLeft, true);
  EXPECT_FALSE(Frame(/*block=*/true));  // the settings menu is open: dropped
  EXPECT_EQ(Published().down[0], 0u);
  mrvui::PointerButton(kLeft, false);
  mrvui::PointerButton(kLeft, true);
  EXPECT_FALSE(Frame());
  EXPECT_EQ(Published().down[0], 1u);
}

TEST_F(Pointer, TheLastHitRegisteredUnderThePointerCounts) {
  hits_ = {{ImVec2(0, 0), ImVec2(200, 100), kHitPadButton, 0x40},
           {ImVec2(50, 20), ImVec2(150, 60), kHitBattleCommand, 3}};
  struct Case {
    ImVec2 at;
    int kind, value;
  };
  const Case cases[] = {
      {{100, 40}, kHitBattleCommand, 3},  // on both: the later one
      {{10, 10}, kHitPadButton, 0x40},
      {{150, 40}, kHitPadButton, 0x40},   // right edge of the command: outside it
      {{50, 20}, kHitBattleCommand, 3},   // left and top edges: inside
      {{200, 50}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.at.x << "," << c.at.y);
    mrvui::PointerMove(c.at.x, c.at.y);
    Frame();
    EXPECT_EQ(Published().hit_kind, c.kind);
    EXPECT_EQ(Published().hit_value, c.value);
    EXPECT_EQ(mrvui::PointerHot(), c.kind != 0);
    bool pressed = true;
    EXPECT_EQ(mrvui::PointerHovered(c.kind, c.value, &pressed), c.kind != 0);
    EXPECT_FALSE(pressed);
  }
  mrvui::PointerMove(100, 40);
  mrvui::PointerButton(kLeft, true);
  Frame();
  bool pressed = false;
  EXPECT_TRUE(mrvui::PointerHovered(kHitBattleCommand, 3, &pressed));
  EXPECT_TRUE(pressed);

  // With the mouse off nothing is under the pointer and the game is not driven.
  mrvcfg::Set("mouse.enabled", "0");
  Frame();
  EXPECT_EQ(Published().hit_kind, 0);
  EXPECT_EQ(Published().game_use, 0u);
}

TEST_F(Pointer, PositionsInGameUnitsPerAnchor) {
  // The picture over the window's full 1024 pixels, layout off: x 512 is game x 256.
  mrvui::PointerMove(512, 448);
  Frame();
  for (int a = 0; a < 3; ++a) EXPECT_EQ(Published().x[a], 4096) << a;
  EXPECT_EQ(Published().y, 224 * 16);
  EXPECT_EQ(Published().game_use, 1u);
  int gx, gy;
  EXPECT_TRUE(mrvui::PointerGame(&gx, &gy));
  EXPECT_EQ(gx, 256);
  EXPECT_EQ(gy, 224);

  // With the layout, positions are measured from the centred 4:3 area of a wide picture.
  mrvui::PointerMove(200, 450);
  mrvui::PointerBegin();
  mrvui::PointerEnd(nullptr, 0, 0, 1600, 900, true, false);
  for (int a = 0; a < 3; ++a) EXPECT_EQ(Published().x[a], 0) << a;
  EXPECT_EQ(Published().y, 224 * 16);

  // Left of the picture: negative, and the game position rounds toward minus infinity.
  mrvui::PointerMove(-1, 0);
  Frame();
  EXPECT_EQ(Published().x[1], -8);  // -0.5 game units
  mrvui::PointerGame(&gx, &gy);
  EXPECT_EQ(gx, -1);

  // Far outside a tiny picture the value is clamped; a picture without size gives 0.
  mrvui::PointerMove(-1e9f, 1e9f);
  mrvui::PointerBegin();
  mrvui::PointerEnd(nullptr, 0, 0, 0.001f, 0.001f, false, false);
  EXPECT_EQ(Published().x[0], INT32_MIN);
  EXPECT_EQ(Published().y, INT32_MAX);
  for (bool layout : {false, true}) {
    mrvui::PointerBegin();
    mrvui::PointerEnd(nullptr, 0, 0, 0, 0, layout, false);
    EXPECT_EQ(Published().x[1], 0);
    EXPECT_EQ(Published().y, 0);
    EXPECT_EQ(Published().game_use, 0u);
  }
}

TEST_F(Pointer, PublishedUnderTheSequenceWordWithTheSettings) {
  mrvcfg::Set("mouse.field", "click");
  mrvcfg::Set("mouse.hover", "0");
  mrvcfg::Set("mouse.run_radius", "150");
  mrvui::PointerMove(10, 10);
  for (uint32_t frame = 1; frame <= 3; ++frame) {
    Frame();
    EXPECT_EQ(Published().seq, 2 * frame);
  }
  EXPECT_EQ(Published().field, 2u);
  EXPECT_EQ(Published().flags, 2u);  // click_advances only
  EXPECT_EQ(Published().run_radius, 150);
}

TEST_F(Pointer, PickedObjectAgesOutAndReadsZeroOverAPanel) {
  mrvui::PointerMove(500, 500);
  mrvui::PointerSetPick(7);
  for (int frame = 1; frame <= 20; ++frame) {
    Frame();
    ASSERT_EQ(Published().pick, 7) << frame;
  }
  Frame();
  EXPECT_EQ(Published().pick, -1);

  mrvui::PointerSetPick(9);
  blocks_ = {{ImVec2(600, 600), ImVec2(400, 400)}};  // registered corner to corner
  Frame();
  EXPECT_EQ(Published().pick, 0);
  EXPECT_EQ(Published().over_ui, 1u);
  int gx, gy;
  EXPECT_FALSE(mrvui::PointerGame(&gx, &gy));
}

TEST_F(Pointer, FreeAboveMovesASpanClearOfThePanels) {
  blocks_ = {{ImVec2(0, 100), ImVec2(100, 200)}, {ImVec2(0, 40), ImVec2(100, 90)}};
  mrvui::PointerBegin();
  for (const auto& [a, b] : blocks_) mrvui::PointerBlock(a, b);
  // Up past the first panel (to end 4 above it), which lands on the second: up past that too.
  EXPECT_FLOAT_EQ(mrvui::PointerFreeAbove(ImVec2(10, 150), ImVec2(50, 180), 4), 150 - 84 - 60);
  EXPECT_FLOAT_EQ(mrvui::PointerFreeAbove(ImVec2(200, 150), ImVec2(250, 180), 4), 150);  // beside them
}

TEST_F(Pointer, TheGamesAnswerIsUsedWhileFresh) {
  mrvui::PointerMove(10, 10);
  GpuUiPointerGame half{};
  half.hover = 1;
  half.outline_selected = 12;
  half.outline_hovered = 34;
  half.hoverable[1] = 0x80000000u;
  half.skip = 0x55;
  half.caption_length = 5;
  std::memcpy(half.caption, "Hello", 5);
  Answer(half);
  Frame();
  EXPECT_TRUE(mrvui::PointerHot());
  int sel, hov;
  mrvui::PointerOutlineIds(&sel, &hov);
  EXPECT_EQ(sel, 12);
  EXPECT_EQ(hov, 34);
  uint32_t set[8];
  mrvui::PointerHoverable(set);
  EXPECT_EQ(set[1], 0x80000000u);
  EXPECT_EQ(mrvui::PointerSkip(), 0x55u);
  EXPECT_EQ(mrvui::PointerCaption(), "Hello");

  // A game that stops answering loses its outlines, skip prompt and caption.
  Wait(0.3);
  mrvui::PointerMove(10, 10);
  Frame();
  EXPECT_FALSE(mrvui::PointerHot());
  mrvui::PointerOutlineIds(&sel, &hov);
  EXPECT_EQ(sel, 0);
  EXPECT_EQ(mrvui::PointerSkip(), 0u);
  EXPECT_EQ(mrvui::PointerCaption(), "");

  // A caption longer than its field reads as none; a half caught mid-write keeps the last copy.
  half.caption_length = 257;
  Answer(half);
  Frame();
  EXPECT_EQ(mrvui::PointerCaption(), "");
  EXPECT_EQ(mrvui::PointerSkip(), 0x55u);
  Record().game.seq += 1;  // odd: the game is writing
  Record().game.skip = 0x66;
  Frame();
  EXPECT_EQ(mrvui::PointerSkip(), 0x55u);
}

TEST_F(Pointer, WithoutARecordHitsStillResolve) {
  mrvui::PointerInit(nullptr);
  hits_ = {{ImVec2(0, 0), ImVec2(100, 100), kHitSkip, 0}};
  mrvui::PointerMove(50, 50);
  Frame();
  EXPECT_TRUE(mrvui::PointerHovered(kHitSkip, 0, nullptr));
  EXPECT_EQ(Published().seq, 0u);
}

}  // namespace
