// The battle HUD read back from the draw list: damage numbers pop, fade and go with their
// stamps, the battle key guide's common width and change/boost bar, the warning colour of
// low hit points, the boost gauge, the command labels' arrows, and the pointer targets the
// HUD registers. The picture is 1024 x 768 at y 64: game x maps to 2 x for every anchor.
#include <cfloat>
#include <cstring>
#include <vector>

#include "config/mrvcfg.h"
#include "host/gpu_shm.h"
#include "ui/gpu_ui_blocks.h"
#include "ui/anim.h"
#include "ui/gpu_ui_pointer.h"
#include "ui/mrvui.h"
#include "ui/pointer.h"
#include "ui/widgets.h"
#include "ui_draw_fixture.h"

namespace {

using mrvui::Rgba;

constexpr uint32_t kVsync = 500;
constexpr uint32_t kPanelTop = Rgba(30, 30, 76, 226);
constexpr uint32_t kWarning = Rgba(244, 196, 98, 255);
constexpr uint32_t kBoostFill = Rgba(255, 60, 150, 230);
constexpr uint32_t kSecondary = Rgba(150, 162, 205, 255);
constexpr float kX = 0, kY = 64, kW = 1024, kH = 768, kK = kH / 448;

float Y(float gy) { return kY + gy * kK; }

class BattleHud : public uitest::DrawTest {
protected:
  void SetUp() override {
    DrawTest::SetUp();
    shm_.assign(kGpuUiKeyGuideOffset + kGpuUiKeyGuideTables * kGpuUiKeyGuideStride, 0);
    mrvui::Init(shm_.data());
    mrvui::test::PointerReset(50);
    mrvui::PointerInit(nullptr);
    now_ = 10;
  }
  void TearDown() override {
    mrvui::Init(nullptr);
    mrvui::test::PointerReset(-1);
    DrawTest::TearDown();
  }

  template <class Block>
  void Put(uint64_t offset, const Block& b) {
    std::memcpy(shm_.data() + offset, &b, sizeof b);
  }
  // One HUD frame at animation time now_ (+ dt): returns the first vertex it added.
  int Draw(double dt = 0.05) {
    now_ += dt;
    mrvui::AnimFrame(now_);
    mrvui::PointerBegin();
    const int first = list_->VtxBuffer.Size;
    if (mrvui::BattleActive(kVsync)) mrvui::BattleDraw(list_, font_, kX, kY, kW, kH, kVsync);
    return first;
  }

  std::vector<uint8_t> shm_;
  double now_ = 0;
};

GpuUiKeyGuideRow Row(uint32_t kind, int32_t x, int32_t y) { return {kind, x, y, {}}; }

// A battle key-guide entry: button, panel and word.
void Entry(GpuUiKeyGuide& k, int32_t y, int32_t button, const char* word) {
  GpuUiKeyGuideRow b = Row(kKgButton, 8, y);
  KgWrite<int32_t, 12>(b, button);
  k.rows[k.count++] = b;
  GpuUiKeyGuideRow t = Row(kKgText, 34, y);
  strncpy(KgText(t), word, kGpuUiKeyGuideTextBytes - 1);
  k.rows[k.count++] = t;
}

void Marker(GpuUiKeyGuide& k, int32_t y) {
  GpuUiKeyGuideRow m = Row(kKgLabel, 8, y);
  KgWrite<int32_t, 12>(m, 76);
  KgWrite<int32_t, 16>(m, 175);
  k.rows[k.count++] = m;
}

TEST_F(BattleHud, DamageNumberPopsFadesAndGoesWithItsStamp) {
  GpuUiDamage d{};
  d.entries[0] = {kVsync, 7, 256, 200, 123, 1, 60};
  Put(kGpuUiDamageOffset, d);
  const uint32_t main = Rgba(255, 248, 236, 255);
  // The first frame fades in from nothing.
  int first = Draw();
  EXPECT_TRUE(Vertices(main, first).empty());
  // 0.09 s on the number is 1 + 0.55 x 0.5^2 of its size; from 0.18 s on its size.
  first = Draw(0.09);
  const Bounds popped = BoundsOf(Vertices(main, first));
  Draw(0.1);
  first = Draw(0.1);
  const Bounds settled = BoundsOf(Vertices(main, first));
  ASSERT_FALSE(popped.Empty());
  ASSERT_FALSE(settled.Empty());
  EXPECT_NEAR((popped.y1 - popped.y0) / (settled.y1 - settled.y0), 1.1375, 0.03);
  // Centred 4 units below its point (256, 200).
  EXPECT_NEAR((settled.y0 + settled.y1) / 2, Y(204), 8);
  EXPECT_NEAR((settled.x0 + settled.x1) / 2, 512, 4);

  // Three frames of life left: half opacity.
  d.entries[0].life = 3;
  Put(kGpuUiDamageOffset, d);
  first = Draw();
  EXPECT_FALSE(Vertices(Rgba(255, 248, 236, 127), first).empty());

  // Stamped 4 vsyncs before this one: gone, while a number stamped 2000 after is drawn.
  d.entries[0].stamp = kVsync - 4;
  d.entries[1] = {kVsync + 2000, 8, 100, 100, 45, 2, 60};
  Put(kGpuUiDamageOffset, d);
  Draw();
  first = Draw(0.2);
  EXPECT_TRUE(Vertices(Rgba(255, 248, 236, 127), first).empty());
  EXPECT_FALSE(Vertices(Rgba(200, 255, 205, 255), first).empty());  // green family
}

TEST_F(BattleHud, KeyGuideEntriesShareOneWidthAndTheBarNeedsAnEntry) {
  GpuUiKeyGuide k{};
  k.stamp = kVsync;
  Entry(k, 40, 3, "Short");
  Entry(k, 70, 4, "A label of twenty ch");
  Put(kGpuUiKeyGuideOffset, k);
  int first = Draw();
  std::vector<ImVec2> tops = Vertices(kPanelTop, first);
  ASSERT_EQ(tops.size(), 4u);  // two panels: the top corners of each gradient
  const float w0 = tops[1].x - tops[0].x, w1 = tops[3].x - tops[2].x;
  EXPECT_FLOAT_EQ(w0, w1);
  EXPECT_GT(w0, 150 * 2.0f + 1) << "the twenty-character label is wider than the minimum";

  // A change/boost marker without any button row draws nothing at all.
  GpuUiKeyGuide bare{};
  bare.stamp = kVsync;
  Marker(bare, 100);
  Put(kGpuUiKeyGuideOffset, bare);
  first = Draw();
  EXPECT_EQ(list_->VtxBuffer.Size, first);
}

// The battle key guide's buttons and the change/boost bar's shoulders follow the prompt
// family: round glyphs for a pad, the tags of the bound keys for the keyboard.
TEST_F(BattleHud, KeyGuidePromptsFollowTheFamily) {
  GpuUiKeyGuide k{};
  k.stamp = kVsync;
  Entry(k, 40, 3, "Go");  // cross: the pad's south button
  Marker(k, 100);
  Put(kGpuUiKeyGuideOffset, k);
  // The entry's glyph at game (8 + 17, 42 + 12), radius 10 k; the bar from game x 8 to 158
  // (the common width's least), y 96 to 118: its shoulders 7 units in from either end,
  // 14 k high.
  const ImVec2 glyph(25 * 2, Y(54));
  const float r = 10 * kK, cy = (Y(96) + Y(118)) / 2, gh = 14 * kK;
  const auto tag_width = [&](const char* text, float h) {
    return 0.7f * h + font_->CalcTextSizeA(0.78f * h, FLT_MAX, 0, text).x;
  };
  struct Case {
    const char* prompts;
    const char* south;  // the glyph's tag; none for a round glyph
    const char* left;
    const char* right;
  };
  const Case cases[] = {{"xbox", nullptr, "LB", "RB"}, {"keyboard", "K", "Q", "E"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prompts);
    mrvcfg::Set("display.prompts", c.prompts);
    const int first = Draw();
    const int end = list_->VtxBuffer.Size;
    const uint32_t green = Rgba(110, 196, 84, 255);  // the A of the pad's south button
    if (c.south) {
      EXPECT_TRUE(Vertices(green, first).empty());
      const float w = tag_width(c.south, 2 * r);
      EXPECT_TRUE(Holds(first, end, [&](ImDrawList* l) {
        mrvui::KeyTag(l, font_, glyph.x - w / 2, glyph.y, 2 * r, c.south, 1);
      }));
    } else {
      const Bounds a = BoundsOf(Vertices(green, first));
      ASSERT_FALSE(a.Empty());
      EXPECT_NEAR((a.x0 + a.x1) / 2, glyph.x, 1) << "the A centred on the glyph";
    }
    EXPECT_TRUE(Holds(first, end, [&](ImDrawList* l) { mrvui::KeyTag(l, font_, 15 * 2, cy, gh, c.left, 1); }));
    const float right = 151 * 2 - tag_width(c.right, gh);
    EXPECT_TRUE(Holds(first, end, [&](ImDrawList* l) { mrvui::KeyTag(l, font_, right, cy, gh, c.right, 1); }));
  }
}

TEST_F(BattleHud, HitPointsWarnWhenLowAndTheBoostGaugeFills) {
  struct Case {
    int32_t hp, hp_max, status, gauge;
    bool warning;
    float fill;  // of the gauge's width
  };
  const Case cases[] = {{25, 100, 0, 90, true, 1}, {26, 100, 0, 30, false, 0.5f}, {26, 100, 1, -5, true, 0},
                        {0, 0, 0, 60, false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.hp << "/" << c.hp_max << " status " << c.status << " gauge " << c.gauge);
    GpuUiBattle b{};
    b.party[0] = {kVsync, 1, 340, 200, 0, c.hp, c.hp_max, 10, 20, 3, 1, c.gauge, c.status};
    Put(kGpuUiBattleOffset, b);
    const int first = Draw();
    EXPECT_EQ(!Vertices(kWarning, first).empty(), c.warning);
    // The gauge spans game x 85 to 142 of the panel (340 is right-anchored: 425 to 482).
    const std::vector<ImVec2> fill = Vertices(kBoostFill, first);
    if (c.fill == 0) {
      EXPECT_TRUE(fill.empty());
    } else {
      const Bounds f = BoundsOf(fill);
      EXPECT_NEAR(f.x0, 425 * 2, 1);
      EXPECT_NEAR(f.x1 - f.x0, c.fill * 57 * 2, 1);
    }
  }
}

TEST_F(BattleHud, CommandLabelsArrowsAndUnknownLabels) {
  GpuUiCommands c{};
  c.stamp = kVsync;
  c.selected = 0;
  c.rows[1] = {4, 0, 1, 16, 100, };  // R.V.D.S. down
  c.rows[2] = {3, 0, 1, 16, 130, };  // R.V.D.S. up
  c.rows[3] = {9, 0, 1, 16, 160, };  // no such label
  Put(kGpuUiCommandsOffset, c);
  const int first = Draw();
  // The secondary colour draws the unselected labels; right of a label's text it is the arrow.
  const float text_end = (16 + 32) * 2 + font_->CalcTextSizeA(13 * kK, FLT_MAX, 0, "R.V.D.S.").x;
  for (int row : {1, 2}) {
    const float top = Y(c.rows[row].y + 11);
    std::vector<ImVec2> arrow;
    for (const ImVec2& v : Vertices(kSecondary, first)) {
      if (v.y >= top && v.y <= top + 13 * kK && v.x > text_end + 4 * kK) arrow.push_back(v);
    }
    ASSERT_EQ(arrow.size(), 3u) << "row " << row;
    const float apex_y = arrow[row == 1 ? 2 : 0].y, base_y = arrow[1].y;
    if (row == 1) {
      EXPECT_GT(apex_y, base_y) << "label 4 points down";
    } else {
      EXPECT_LT(apex_y, base_y) << "label 3 points up";
    }
  }
  // Label 9 shows one character, "?": one glyph quad in the row's label colour.
  int quads = 0;
  for (const ImVec2& v : Vertices(kSecondary, first)) quads += v.y >= Y(160) && v.y < Y(190);
  EXPECT_EQ(quads, 4);
}

TEST_F(BattleHud, RowsAndButtonsArePointerTargets) {
  GpuUiCommands c{};
  c.stamp = kVsync;
  for (int j = 0; j < kGpuUiCommandRows; ++j) c.rows[j] = {0, 0, 1, 16, 232 + 26 * j};
  Put(kGpuUiCommandsOffset, c);
  GpuUiKeyGuide k{};
  k.stamp = kVsync;
  Entry(k, 60, 2, "Ether");  // triangle
  Marker(k, 100);
  Put(kGpuUiKeyGuideOffset, k);
  struct Case {
    float gx, gy;
    int kind, value;
  };
  const Case cases[] = {
      {60, 232 + 26 * 2 + 10, kHitBattleCommand, 2},
      {60, 72, kHitPadButton, 0x10},   // the triangle's pad bit
      {30, 105, kHitPadButton, 0x4},   // the bar's left half: L1
      {140, 105, kHitPadButton, 0x8},  // its right half: R1
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(::testing::Message() << t.gx << "," << t.gy);
    mrvui::PointerMove(t.gx * 2, Y(t.gy));
    Draw();
    mrvui::PointerEnd(nullptr, kX, kY, kW, kH, true, false);
    EXPECT_TRUE(mrvui::PointerHovered(t.kind, t.value, nullptr));
  }
}

}  // namespace
