// The shared font atlas as the menu builds it: every key tag of every prompt family and pad
// layout has its glyphs in every font (none falls back to "?"), and the triangle the atlas
// draws for faces without one stands on the baseline as tall as the capitals, an outline.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "config/mrvcfg.h"
#include "config/mrvcfg_test.h"
#include "menu/menu_fonts.h"
#include "menu/triangle_glyph.h"
#include "input/bindings.h"
#include "ui/prompts.h"

namespace {

// The code points of a UTF-8 text (no check: the tags are the program's own).
std::vector<ImWchar> CodePoints(const char* text) {
  std::vector<ImWchar> out;
  const char* end = text + strlen(text);
  while (text < end) {
    unsigned int c = 0;
    text += ImTextCharFromUtf8(&c, text, end);
    out.push_back(static_cast<ImWchar>(c));
  }
  return out;
}

class FontAtlas : public ::testing::Test {
protected:
  void SetUp() override {
    mrvcfg::test::Reset();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // no imgui.ini left in the working folder
    // The fonts of a 1080-line window.
    ASSERT_TRUE(mrvmenu::BuildFontAtlas(ImGui::GetIO().Fonts, mrvmenu::FontSizesFor(1.0f, 1.0f, 1080.0f)));
  }
  void TearDown() override {
    ImGui::DestroyContext();
    mrvcfg::test::Reset();
  }
};

TEST_F(FontAtlas, EveryKeyTagOfEveryLayoutHasItsGlyphs) {
  const ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  ASSERT_EQ(atlas->Fonts.Size, 7);
  struct Layout {
    const char* prompts;
    const char* pad;
  } layouts[] = {{"keyboard", "xbox"}, {"xbox", "xbox"}, {"playstation", "playstation"}, {"nintendo", "nintendo"}};
  mrvinput::LoadBinds();  // the keyboard's tags name the bound keys
  // Every kind is a tag for the keyboard; a pad's face buttons are drawn glyphs.
  const std::vector<int> keyboard_kinds = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  const std::vector<int> pad_kinds = {mrvui::kPromptStart, mrvui::kPromptNorth, mrvui::kPromptBack,
                                      mrvui::kPromptLb, mrvui::kPromptRb};
  for (const Layout& l : layouts) {
    mrvcfg::Set("display.prompts", l.prompts);
    mrvcfg::Set("gamepad.layout", l.pad);
    for (int kind : std::string(l.prompts) == "keyboard" ? keyboard_kinds : pad_kinds) {
      const std::string text = mrvui::PromptTag(kind);
      const char* tag = text.c_str();
      for (ImWchar c : CodePoints(tag)) {
        for (int f = 0; f < atlas->Fonts.Size; ++f) {
          const ImFontGlyph* g = atlas->Fonts[f]->FindGlyphNoFallback(c);
          EXPECT_TRUE(g && g->Visible) << l.prompts << " tag \"" << tag << "\" U+" << std::hex << c << " in font "
                                       << f;
        }
      }
    }
  }
}

// The body font (27 px) has no triangle of its own: the atlas' outline stands on the
// baseline, as tall as an "H", hollow in the middle.
TEST_F(FontAtlas, DrawnTriangleStandsOnTheBaseline) {
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  ImFont* font = atlas->Fonts[0];
  const ImFontGlyph* h = font->FindGlyphNoFallback('H');
  const ImFontGlyph* t = font->FindGlyphNoFallback(mrvmenu::kTriangleCodepoint);
  ASSERT_TRUE(h && t);
  // One clear pixel around the shape; the base on the baseline, where the H's stems end
  // (within the H's own filtered edge).
  const float baseline = std::round(font->Ascent);
  EXPECT_NEAR(t->Y1 - 1, baseline, 0.01f);
  EXPECT_NEAR(h->Y1, baseline, 1.0f);
  EXPECT_NEAR(t->Y1 - t->Y0 - 2, h->Y1 - h->Y0, 1.5f) << "as tall as the capitals";
  EXPECT_GT(t->AdvanceX, t->X1 - t->X0 - 2) << "room for the shape";

  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  atlas->GetTexDataAsAlpha8(&pixels, &width, &height);
  const auto at = [&](float u, float v) {
    const int x = static_cast<int>(u * width), y = static_cast<int>(v * height);
    return pixels[static_cast<size_t>(y) * width + x];
  };
  const float du = (t->U1 - t->U0) / (t->X1 - t->X0), dv = (t->V1 - t->V0) / (t->Y1 - t->Y0);
  const float cx = (t->U0 + t->U1) / 2;
  // Pixels by glyph row: the base's middle (one row above the bottom pad) is ink; the middle
  // of the shape, half way up, is hollow; the top corner of the rectangle is clear.
  EXPECT_GT(at(cx, t->V1 - 1.5f * dv), 200) << "the base";
  EXPECT_LT(at(cx, (t->V0 + t->V1) / 2 + 2 * dv), 20) << "the hollow";
  EXPECT_EQ(at(t->U0 + 0.5f * du, t->V0 + 0.5f * dv), 0) << "outside the shape";
}

}  // namespace
