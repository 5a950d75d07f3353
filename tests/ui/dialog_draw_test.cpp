// The dialog box and the rich text, read back from the draw list by the colours they use:
// where the panel lies, which corner brackets it has, the row each line sits on, when the
// next-page triangle shows; and the rich text's width with button tokens.
#include <cfloat>
#include <cstring>
#include <vector>

#include "config/mrvcfg.h"
#include "host/gpu_shm.h"
#include "ui/layout.h"
#include "ui/mrvui.h"
#include "ui/rich_text.h"
#include "ui/ui_state.h"
#include "ui/widgets.h"
#include "ui_draw_fixture.h"

namespace {

using mrvui::Rgba;

constexpr uint32_t kPanelTop = Rgba(30, 30, 76, 226);     // the panel's gradient at full opacity
constexpr uint32_t kPanelBottom = Rgba(11, 11, 34, 236);
constexpr uint32_t kBracket = Rgba(150, 180, 235, 210);   // corner brackets of a plain panel
constexpr uint32_t kText = Rgba(232, 238, 252, 255);      // the lines
constexpr uint32_t kTriangle = Rgba(118, 214, 255, 255);  // next-page triangle
constexpr float kX = 0, kY = 64, kW = 1024, kH = 768;     // the picture: k = 768 / 448

class DialogDraw : public uitest::DrawTest {
protected:
  void SetUp() override {
    DrawTest::SetUp();
    mrvui::Init(shm_.data());
  }
  void TearDown() override {
    mrvui::Init(nullptr);
    DrawTest::TearDown();
  }
  GpuUiDialog& Block() { return *reinterpret_cast<GpuUiDialog*>(shm_.data() + kGpuUiDialogOffset); }
  // A box at game (40, 316), 444 x 70, with one line "H".
  void Box(const char* speaker, uint32_t lines, int32_t state, int32_t h = 70) {
    GpuUiDialog& d = Block();
    d = {};
    d.stamp = 5;
    d.x = 40, d.y = 316, d.w = 444, d.h = h;
    d.state = state;
    d.line_count = lines;
    strcpy(d.speaker, speaker);
    for (auto& line : d.lines) strcpy(line, "H");
  }
  // Draws the block; returns the first vertex of the draw.
  int Draw() {
    const int first = list_->VtxBuffer.Size;
    EXPECT_TRUE(mrvui::DialogActive(5));
    mrvui::DialogDraw(list_, font_, kX, kY, kW, kH, 0);
    return first;
  }
  std::vector<uint8_t> shm_ = std::vector<uint8_t>(kGpuUiKeyGuideOffset);
};

TEST_F(DialogDraw, PanelWhereTheLayoutMapsTheBoxAndClampedAbove442) {
  const float k = kH / 448;
  Box("", 1, 0);
  int first = Draw();
  const Bounds top = BoundsOf(Vertices(kPanelTop, first));
  EXPECT_FLOAT_EQ(top.x0, 24 * 2);  // game x 24 (box x - 16), 2 px per unit
  EXPECT_FLOAT_EQ(top.y0, kY + 340 * k);
  EXPECT_FLOAT_EQ(top.x1, 488 * 2);
  EXPECT_FLOAT_EQ(BoundsOf(Vertices(kPanelBottom, first)).y1, kY + 420 * k);
  Box("", 1, 0, 100);  // bottom at 316 + 100 + 34 = 450
  EXPECT_FLOAT_EQ(BoundsOf(Vertices(kPanelBottom, Draw())).y1, kY + 442 * k);
}

TEST_F(DialogDraw, SpeakerTakesTheTopLeftBracket) {
  Box("", 1, 0);
  const size_t four = Vertices(kBracket, Draw()).size();
  Box("Mira", 1, 0);
  const size_t three = Vertices(kBracket, Draw()).size();
  ASSERT_GT(three, 0u);
  EXPECT_EQ(four * 3, three * 4) << "the plate sits where the top-left bracket was";
}

TEST_F(DialogDraw, LineIAlwaysSitsOnRowI) {
  const float k = kH / 448;
  const float centre = kY + (340 + 420) / 2.0f * k;
  for (uint32_t count : {1u, 5u}) {
    Box("", count, 0);
    const std::vector<ImVec2> text = Vertices(kText, Draw());
    // The H of each line is one quad; its middle is the row's centre.
    ASSERT_EQ(text.size(), 4u * std::min(count, 3u)) << count << " lines";
    for (size_t i = 0; i < text.size() / 4; ++i) {
      const Bounds h = BoundsOf({text.begin() + 4 * i, text.begin() + 4 * i + 4});
      // Text is placed on whole pixels.
      EXPECT_NEAR((h.y0 + h.y1) / 2, centre + 25 * k * (static_cast<float>(i) - 1), 1.0f) << count << " lines";
    }
  }
}

TEST_F(DialogDraw, TriangleOnlyWhileTheGameWaits) {
  for (int32_t state : {0, 7, 8, 9, 11, 17, 18}) {
    Box("", 1, state);
    const bool waits = state == 8 || state == 11 || state == 17;
    EXPECT_EQ(Vertices(kTriangle, Draw()).size(), waits ? 3u : 0u) << "state " << state;
  }
}

TEST_F(DialogDraw, RichTextWidthCountsASizePerButton) {
  mrvcfg::Set("display.prompts", "xbox");
  const float s = 30;
  const auto width = [&](const char* t) { return font_->CalcTextSizeA(s, FLT_MAX, 0, t).x; };
  EXPECT_FLOAT_EQ(mrvui::RichTextWidth(font_, s, "A\xC3\x97" "B"), width("A") + s + width("B"));
  EXPECT_FLOAT_EQ(mrvui::RichTextWidth(font_, s, "\xE2\x97\x8B\xE2\x96\xA1\xE2\x96\xB3"), 3 * s);
  EXPECT_FLOAT_EQ(mrvui::RichTextWidth(font_, s, "A\xE2\x96"), width("A\xE2\x96")) << "a cut token is text";
  size_t len;
  int button;
  EXPECT_EQ(mrvui::NextButton("ab\xE2\x96\xB3", 0, &len, &button), 2u);
  EXPECT_EQ(len, 3u);
  EXPECT_EQ(button, mrvui::kButtonNorth);
  EXPECT_EQ(mrvui::NextButton("ab\xE2\x96", 0, &len, &button), 4u);
  EXPECT_EQ(len, 0u);
}

// With the keyboard's prompts a button token is the tag of the bound key, between the runs:
// the pen moves on by the tag's width and 0.16 size, and the measure agrees with the draw.
TEST_F(DialogDraw, KeyboardTokensAreTagsOfTheBoundKeys) {
  mrvcfg::Set("display.prompts", "keyboard");
  const float s = 30, r = 0.42f * s;
  const auto width = [&](const char* t, float size) { return font_->CalcTextSizeA(size, FLT_MAX, 0, t).x; };
  const char* const text = "A\xC3\x97" "B\xE2\x97\x8B";  // A, cross, B, circle
  const float k = 0.7f * 2 * r + width("K", 0.78f * 2 * r), l = 0.7f * 2 * r + width("L", 0.78f * 2 * r);
  const float want = width("A", s) + k + 0.16f * s + width("B", s) + l + 0.16f * s;
  EXPECT_FLOAT_EQ(mrvui::RichTextWidth(font_, s, text), want);
  const int first = list_->VtxBuffer.Size;
  EXPECT_FLOAT_EQ(mrvui::RichText(list_, font_, s, 100, 50, kText, text, 1), want);
  const int end = list_->VtxBuffer.Size;
  const float tag_y = 50 + 0.55f * s;
  const float k_left = 100 + width("A", s) + 0.08f * s;
  const float l_left = k_left + k + 0.08f * s + width("B", s) + 0.08f * s;
  EXPECT_TRUE(Holds(first, end, [&](ImDrawList* list) { mrvui::KeyTag(list, font_, k_left, tag_y, 2 * r, "K", 1); }));
  EXPECT_TRUE(Holds(first, end, [&](ImDrawList* list) { mrvui::KeyTag(list, font_, l_left, tag_y, 2 * r, "L", 1); }));
}

}  // namespace
