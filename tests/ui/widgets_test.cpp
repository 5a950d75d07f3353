// The widget kit's drawing, read back from the draw list: what draws nothing, small
// capitals' advance, centring on a capital H that the font really has, the glyph a button
// number picks, a key tag at negative opacity, and a panel of any size at bounded cost.
#include <cfloat>
#include <set>
#include <vector>

#include "config/mrvcfg.h"
#include "ui/widgets.h"
#include "ui_draw_fixture.h"

namespace {

// The fixture's frame, with one more font that lacks the capital H.
class Widgets : public uitest::DrawTest {
protected:
  void AddFonts(ImFontAtlas* atlas) override {
    static const ImWchar kNoH[] = {0x20, 0x47, 0x49, 0x7E, 0};  // everything but 'H'
    ImFontConfig config;
    config.GlyphRanges = kNoH;
    no_h_ = atlas->AddFontDefault(&config);
  }

  ImFont* no_h_ = nullptr;
};

TEST_F(Widgets, RowStateWithoutAFlagDrawsNothing) {
  const int before = list_->VtxBuffer.Size;
  mrvui::RowState(list_, ImVec2(10, 10), ImVec2(200, 40), 2, 1, false, false, false, 0xFFFFD676);
  EXPECT_EQ(list_->VtxBuffer.Size, before);
  mrvui::RowState(list_, ImVec2(10, 10), ImVec2(200, 40), 2, 1, false, true, false, 0xFFFFD676);
  EXPECT_GT(list_->VtxBuffer.Size, before);
}

TEST_F(Widgets, AHugePanelCostsAtMostAScreenful) {
  const int before = list_->VtxBuffer.Size;
  mrvui::Panel(list_, ImVec2(-1e9f, -1e9f), ImVec2(1e9f, 1e9f), 1, 1, false, 0, mrvui::kAllCorners);
  EXPECT_LT(list_->VtxBuffer.Size - before, 60000) << "hatching only where the 1024 x 896 display shows it";
  // A panel in full view keeps all its hatch lines: from x = min.x - height in 7 px steps
  // while x < max.x, here 300 / 7 rounded up.
  const uint32_t hatch = mrvui::Rgba(150, 170, 255, 7);
  int first = list_->VtxBuffer.Size;
  list_->AddLine(ImVec2(0, 0), ImVec2(10, 10), hatch, 1);
  const size_t per_line = Vertices(hatch, first).size();
  first = list_->VtxBuffer.Size;
  mrvui::Panel(list_, ImVec2(100, 100), ImVec2(300, 200), 1, 1, false, 0, 0);
  EXPECT_EQ(Vertices(hatch, first).size(), 43 * per_line);
}

TEST_F(Widgets, SmallCapsShrinksTheLettersAfterAWordsFirst) {
  const float size = 20, small = 0.78f * size;
  const auto width = [&](const char* c, float s) { return font_->CalcTextSizeA(s, FLT_MAX, 0, c).x + 0.02f * size; };
  float want = 0;
  for (const char* c : {"H", " ", "W"}) want += width(c, size);
  for (const char* c : {"E", "L", "L", "O", "O", "R", "L", "D"}) want += width(c, small);
  const int before = list_->VtxBuffer.Size;
  EXPECT_FLOAT_EQ(mrvui::SmallCaps(list_, font_, size, ImVec2(0, 0), 0xFFFFFFFF, "Hello world", 1, false), want);
  EXPECT_EQ(list_->VtxBuffer.Size, before) << "measuring draws nothing";
  EXPECT_FLOAT_EQ(mrvui::SmallCaps(list_, font_, size, ImVec2(0, 0), 0xFFFFFFFF, "Hello world", 1, true), want);
}

TEST_F(Widgets, CapCentreYUsesTheFontsOwnCapitalH) {
  const ImFontGlyph* h = font_->FindGlyphNoFallback('H');
  ASSERT_NE(h, nullptr);
  EXPECT_FLOAT_EQ(mrvui::CapCentreY(font_, 26, 100), 100 - (h->Y0 + h->Y1) / 2 * 26 / font_->FontSize);
  ASSERT_EQ(no_h_->FindGlyphNoFallback('H'), nullptr);
  EXPECT_FLOAT_EQ(mrvui::CapCentreY(no_h_, 26, 100), 87) << "no H: the fallback glyph is not used";
  EXPECT_FLOAT_EQ(mrvui::CapCentreY(nullptr, 26, 100), 87);
}

TEST_F(Widgets, GlyphTakesTheButtonModuloFour) {
  mrvcfg::Set("gamepad.layout", "playstation");
  const uint32_t west = mrvui::Rgba(214, 140, 206, 255), east = mrvui::Rgba(232, 96, 110, 255);
  int before = list_->VtxBuffer.Size;
  mrvui::Glyph(list_, font_, 100, 100, 12, 6, false);
  std::set<uint32_t> colours = Colours(before);
  EXPECT_TRUE(colours.count(west)) << "button 6 is the west glyph (square)";
  EXPECT_FALSE(colours.count(east));
  before = list_->VtxBuffer.Size;
  mrvui::Glyph(list_, font_, 100, 100, 12, 2, true);
  colours = Colours(before);
  EXPECT_TRUE(colours.count(mrvui::Rgba(214, 140, 206, 110))) << "dimmed symbol";
  EXPECT_TRUE(colours.count(mrvui::Rgba(12, 12, 30, 170))) << "dimmed disc";
}

TEST_F(Widgets, KeyTagAtNegativeOpacityIsTransparent) {
  const int before = list_->VtxBuffer.Size;
  const float w = mrvui::KeyTag(list_, font_, 10, 50, 20, "RB", -1);
  EXPECT_FLOAT_EQ(w, 14 + font_->CalcTextSizeA(0.78f * 20, FLT_MAX, 0, "RB").x);
  for (uint32_t c : Colours(before)) EXPECT_EQ(c >> 24, 0u) << std::hex << c;
}

}  // namespace
