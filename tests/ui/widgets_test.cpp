// The widget kit's drawing, read back from the draw list: what draws nothing, small
// capitals' advance, centring on a capital H that the font really has, the glyph a button
// number picks, the prompt family's glyphs (the keyboard's key tags naming the bound keys),
// a key tag at negative opacity, and a panel of any size at bounded cost.
#include <SDL.h>

#include <cfloat>
#include <set>
#include <vector>

#include "config/mrvcfg.h"
#include "input/mrvinput.h"
#include "ui/prompts.h"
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
  mrvcfg::Set("display.prompts", "playstation");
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

// A pad's glyphs and shoulder tags follow the prompt family: the one chosen, else the layout
// of the pad in use; without a pad in use they are the keyboard's tags.
TEST_F(Widgets, PadGlyphsFollowThePromptFamily) {
  struct Case {
    const char* prompts;
    const char* layout;
    bool pad;
    uint32_t west;  // the west glyph's symbol
    const char* left;  // the left shoulder's tag
  };
  const Case cases[] = {
      {"playstation", "xbox", false, mrvui::Rgba(214, 140, 206, 255), "L1"},
      {"nintendo", "playstation", false, mrvui::Rgba(236, 236, 244, 255), "L"},
      {"auto", "playstation", true, mrvui::Rgba(214, 140, 206, 255), "L1"},
      {"auto", "xbox", true, mrvui::Rgba(64, 140, 232, 255), "LB"},
      {"auto", "xbox", false, 0, "Q"},  // the keyboard: no disc
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.prompts << " " << c.layout << (c.pad ? " pad" : ""));
    mrvcfg::Set("display.prompts", c.prompts);
    mrvcfg::Set("gamepad.layout", c.layout);
    mrvui::PromptsFrame(c.pad);
    const int first = list_->VtxBuffer.Size;
    mrvui::Glyph(list_, font_, 100, 100, 12, mrvui::kButtonWest, false);
    const std::set<uint32_t> colours = Colours(first);
    EXPECT_EQ(colours.count(mrvui::Rgba(12, 12, 30, 230)), 1u) << "the disc or the tag";
    if (c.west) {
      EXPECT_EQ(colours.count(c.west), 1u);
    }
    const int shoulder = list_->VtxBuffer.Size;
    const float w = mrvui::ShoulderGlyph(list_, font_, 10, 50, 20, 0);
    EXPECT_FLOAT_EQ(w, mrvui::ShoulderWidth(font_, 20, 0));
    const int end = list_->VtxBuffer.Size;
    EXPECT_TRUE(Holds(shoulder, end, [&](ImDrawList* l) { mrvui::KeyTag(l, font_, 10, 50, 20, c.left, 1); }));
  }
}

// With the keyboard's prompts a face glyph is the key tag of the key the player bound to what
// that pad button presses: 2r high, centred where the disc would be, dimmed like an icon. A
// long name shrinks the tag to 3r across, so it keeps the glyph's place.
TEST_F(Widgets, KeyboardGlyphsAreTagsOfTheBoundKeys) {
  mrvcfg::Set("display.prompts", "keyboard");
  const float r = 12;
  struct Case {
    int button;
    const char* key;
    bool dim;
  };
  const Case cases[] = {{mrvui::kButtonSouth, "K", false}, {mrvui::kButtonEast, "L", false},
                        {mrvui::kButtonWest, "J", true},   {mrvui::kButtonNorth, "I", false},
                        {7, "I", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    const int first = list_->VtxBuffer.Size;
    mrvui::Glyph(list_, font_, 100, 80, r, c.button, c.dim);
    const int end = list_->VtxBuffer.Size;
    const float w = 0.7f * 2 * r + font_->CalcTextSizeA(0.78f * 2 * r, FLT_MAX, 0, c.key).x;
    ASSERT_LT(w, 3 * r);
    EXPECT_FLOAT_EQ(mrvui::GlyphWidth(font_, r, c.button), w);
    EXPECT_TRUE(Holds(first, end, [&](ImDrawList* l) {
      mrvui::KeyTag(l, font_, 100 - w / 2, 80, 2 * r, c.key, c.dim ? 0.4f : 1);
    }));
    // Nothing but the tag (and its reference): its fill, frame and text (and their
    // anti-aliased fringes, transparent).
    const float a = c.dim ? 0.4f : 1;
    const std::set<uint32_t> tag = {mrvui::Rgba(12, 12, 30, mrvui::AlphaByte(230 * a)),
                                    mrvui::WithAlpha(mrvui::kFrameLine, mrvui::AlphaByte(160 * a)),
                                    mrvui::WithAlpha(mrvui::kMainText, mrvui::AlphaByte(255 * a))};
    for (uint32_t colour : Colours(first)) {
      EXPECT_TRUE((colour >> 24) == 0 || tag.count(colour)) << std::hex << colour;
    }
  }

  // Cross on Left Shift alone: its name is narrowed to 3r.
  mrvinput::SetKeyBind(SDL_SCANCODE_K, 0);
  mrvinput::SetKeyBind(SDL_SCANCODE_LSHIFT, mrvinput::target::kCross);
  const float natural = 0.7f * 2 * r + font_->CalcTextSizeA(0.78f * 2 * r, FLT_MAX, 0, "LSHIFT").x;
  ASSERT_GT(natural, 3 * r);
  const float h = 2 * r * 3 * r / natural;
  EXPECT_NEAR(mrvui::GlyphWidth(font_, r, mrvui::kButtonSouth), 3 * r, 1e-3f);
  const int first = list_->VtxBuffer.Size;
  mrvui::Glyph(list_, font_, 100, 80, r, mrvui::kButtonSouth, false);
  const int end = list_->VtxBuffer.Size;
  EXPECT_TRUE(Holds(first, end, [&](ImDrawList* l) { mrvui::KeyTag(l, font_, 100 - 1.5f * r, 80, h, "LSHIFT", 1); }));

  // The shoulders: L1 and R1's keys.
  for (int side : {0, 1}) {
    const int at = list_->VtxBuffer.Size;
    mrvui::ShoulderGlyph(list_, font_, 10, 50, 20, side);
    const int stop = list_->VtxBuffer.Size;
    EXPECT_TRUE(Holds(at, stop, [&](ImDrawList* l) { mrvui::KeyTag(l, font_, 10, 50, 20, side ? "E" : "Q", 1); }));
  }
}

TEST_F(Widgets, KeyTagAtNegativeOpacityIsTransparent) {
  const int before = list_->VtxBuffer.Size;
  const float w = mrvui::KeyTag(list_, font_, 10, 50, 20, "RB", -1);
  EXPECT_FLOAT_EQ(w, 14 + font_->CalcTextSizeA(0.78f * 20, FLT_MAX, 0, "RB").x);
  for (uint32_t c : Colours(before)) EXPECT_EQ(c >> 24, 0u) << std::hex << c;
}

}  // namespace
