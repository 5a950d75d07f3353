// Key-guide tables drawn by KgDraw, read back from the draw list: panels fitted to their
// word (never narrower than 44 units, never wider than the game made them) with what lies
// right of them moved along, the glyph a button number picks, and number fields.
#include <cstring>

#include "config/mrvcfg.h"
#include "ui/key_guides.h"
#include "ui/widgets.h"
#include "ui_draw_fixture.h"

namespace {

using mrvui::Rgba;

constexpr uint32_t kPanelTop = Rgba(30, 30, 76, 226);
constexpr uint32_t kDisc = Rgba(12, 12, 30, 230);
constexpr uint32_t kNumber = Rgba(232, 238, 252, 255);
// The picture 1024 x 768 at y 64: 2 px per game unit across, 768 / 448 down; table 1 is
// anchored left, so game x maps to 2 x.
constexpr float kX = 0, kY = 64, kW = 1024, kH = 768;

GpuUiKeyGuideRow Row(uint32_t kind, int32_t x, int32_t y) { return {kind, x, y, {}}; }

class KeyGuides : public uitest::DrawTest {
protected:
  void Add(const GpuUiKeyGuideRow& r) { table_.rows[table_.count++] = r; }
  int Draw() {
    const int first = list_->VtxBuffer.Size;
    const GpuUiKeyGuide before = table_;
    mrvui::KgDraw(list_, font_, kX, kY, kW, kH, table_, mrvui::KeyGuideKey(1));
    EXPECT_EQ(memcmp(&before, &table_, sizeof before), 0) << "the snapshot is not changed";
    return first;
  }
  // A panel at (100, 50), half width 100, with its word, and buttons at x 250 and 300.
  void PanelLine(const char* word) {
    table_ = {};
    GpuUiKeyGuideRow panel = Row(kKgPanel, 100, 50);
    KgWrite<int32_t, 12>(panel, 100);
    Add(panel);
    GpuUiKeyGuideRow text = Row(kKgText, 104, 50);
    strncpy(KgText(text), word, kGpuUiKeyGuideTextBytes);
    Add(text);
    for (int32_t x : {250, 300}) {
      GpuUiKeyGuideRow button = Row(kKgButton, x, 50);
      KgWrite<int32_t, 12>(button, 3);
      Add(button);
    }
  }
  // Centres of the button discs drawn from vertex first on, left to right.
  std::vector<float> DiscCentres(int first) {
    std::vector<float> out;
    std::vector<ImVec2> v = Vertices(kDisc, first);
    const size_t per_disc = v.size() / 2;
    for (size_t d = 0; d < 2; ++d) {
      const Bounds b = BoundsOf({v.begin() + d * per_disc, v.begin() + (d + 1) * per_disc});
      out.push_back((b.x0 + b.x1) / 2);
    }
    return out;
  }

  GpuUiKeyGuide table_{};
};

TEST_F(KeyGuides, PanelFitsItsWordAndMovesWhatLiesRightOfIt) {
  PanelLine("A");  // needs far less than 44 units
  int first = Draw();
  Bounds panel = BoundsOf(Vertices(kPanelTop, first));
  EXPECT_FLOAT_EQ(panel.x1 - panel.x0, 2 * 44 * 2) << "never below 44 units";
  std::vector<float> discs = DiscCentres(first);
  ASSERT_EQ(discs.size(), 2u);
  EXPECT_NEAR(discs[0], (250 + 11) * 2, 0.5f) << "left of the panel's old right end: stays";
  EXPECT_NEAR(discs[1], (300 - 112 + 11) * 2, 0.5f) << "at the old right end: moves 2 x (100 - 44)";

  PanelLine("A much longer word");  // needs more than the game's 100
  first = Draw();
  panel = BoundsOf(Vertices(kPanelTop, first));
  EXPECT_FLOAT_EQ(panel.x1 - panel.x0, 2 * 100 * 2) << "never wider than the game made it";
  discs = DiscCentres(first);
  EXPECT_NEAR(discs[1], (300 + 11) * 2, 0.5f);
}

TEST_F(KeyGuides, ButtonSixIsTheDimmedNorthGlyph) {
  mrvcfg::Set("display.prompts", "xbox");
  GpuUiKeyGuideRow button = Row(kKgButton, 20, 20);
  KgWrite<int32_t, 12>(button, 6);
  Add(button);
  const int first = Draw();
  EXPECT_FALSE(Vertices(Rgba(244, 196, 50, 110), first).empty()) << "the Y of the north button, dimmed";
  EXPECT_FALSE(Vertices(Rgba(12, 12, 30, 170), first).empty()) << "a dimmed disc";
}

TEST_F(KeyGuides, NumberFieldsPadToTheirDigits) {
  struct Case {
    int32_t digits;
    char style;
    size_t glyphs;
    float size;  // game units
  };
  for (const Case& c : {Case{8, '1', 6, 20}, Case{0, '1', 2, 13}, Case{2, '2', 2, 20}, Case{5, '1', 5, 20}}) {
    table_ = {};
    GpuUiKeyGuideRow number = Row(kKgNumber, 30, 40);
    KgWrite<int32_t, 12>(number, 42);
    KgWrite<int32_t, 16>(number, c.digits);
    KgText(number)[0] = c.style;
    Add(number);
    const std::vector<ImVec2> v = Vertices(kNumber, Draw());
    EXPECT_EQ(v.size(), 4 * c.glyphs) << c.digits << " digits, style " << c.style;
    // The 4's quad is the font's 4 at that size.
    const ImFontGlyph* four = font_->FindGlyph('4');
    const float scale = c.size * kH / 448 / font_->FontSize;
    const Bounds b = BoundsOf({v.end() - 8, v.end() - 4});
    EXPECT_NEAR(b.y1 - b.y0, (four->Y1 - four->Y0) * scale, 0.01f) << c.digits << " digits";
  }
}

}  // namespace
