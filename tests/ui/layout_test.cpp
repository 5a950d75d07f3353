// Game UI space to window pixels: the scales and UI area for the layout settings, Map and
// Unmap per anchor on the pictures the presentation places, and AnchorFor.
#include <gtest/gtest.h>

#include "config/mrvcfg.h"
#include "config/mrvcfg_test.h"
#include "host/picture_placement.h"
#include "ui/layout.h"

namespace {

class Layout : public ::testing::Test {
protected:
  void SetUp() override {
    mrvcfg::test::Reset();
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // no imgui.ini left in the working folder
  }
  void TearDown() override {
    ImGui::DestroyContext();
    mrvcfg::test::Reset();
  }
  // The layout settings are polled every 30th call: enough calls to pick them up.
  void Begin(float window_w, float window_h, float x, float y, float w, float h) {
    ImGui::GetIO().DisplaySize = ImVec2(window_w, window_h);
    for (int i = 0; i < 30; ++i) mrvui::LayoutBegin(x, y, w, h);
  }
};

void ExpectPoint(ImVec2 got, float x, float y) {
  EXPECT_NEAR(got.x, x, 1e-3f);
  EXPECT_NEAR(got.y, y, 1e-3f);
}

TEST_F(Layout, GameLayoutOnA4By3Picture) {
  Begin(1200, 900, 0, 0, 1200, 900);
  EXPECT_FLOAT_EQ(mrvui::LayoutK(), 900.0f / 448);
  EXPECT_FLOAT_EQ(mrvui::LayoutKx(), 2.34375f);
  const ImVec4 area = mrvui::LayoutArea();
  EXPECT_FLOAT_EQ(area.x, 0);
  EXPECT_FLOAT_EQ(area.z, 1200);
  EXPECT_FLOAT_EQ(area.w, 900);
  ExpectPoint(mrvui::Map(256, 224, 0), 600, 450);
  ExpectPoint(mrvui::Map(0, 0, -1), 0, 0);
  ExpectPoint(mrvui::Map(512, 448, 1), 1200, 900);
}

TEST_F(Layout, WidescreenAndWideLayoutGrowTheArea) {
  // A 1200 x 900 picture in the middle of a 1920 x 1080 window: 86 units are 201.5625 px.
  mrvcfg::Set("display.widescreen", "1");
  Begin(1920, 1080, 360, 90, 1200, 900);
  EXPECT_FLOAT_EQ(mrvui::LayoutArea().x, 360) << "widescreen without the native renderer";
  mrvcfg::Set("renderer.native", "1");
  Begin(1920, 1080, 360, 90, 1200, 900);
  EXPECT_FLOAT_EQ(mrvui::LayoutArea().x, 360 - 201.5625f);
  EXPECT_FLOAT_EQ(mrvui::LayoutArea().z, 1560 + 201.5625f);
  EXPECT_FLOAT_EQ(mrvui::LayoutArea().y, 90) << "the vertical mapping stays the picture's";
  Begin(1500, 1080, 150, 90, 1200, 900);
  EXPECT_FLOAT_EQ(mrvui::LayoutArea().x, 0) << "never past the window's left edge";
  EXPECT_FLOAT_EQ(mrvui::LayoutArea().z, 1500) << "nor its right edge";

  mrvcfg::Set("renderer.native", "0");
  mrvcfg::Set("display.ui_layout", "wide");
  Begin(1920, 1080, 360, 90, 1200, 900);
  EXPECT_FLOAT_EQ(mrvui::LayoutArea().x, 360 - 168.75f);
  EXPECT_FLOAT_EQ(mrvui::LayoutArea().z, 1560 + 168.75f);
  Begin(1920, 1080, 0, 0, 1920, 1440);  // a picture as wide as the window
  EXPECT_FLOAT_EQ(mrvui::LayoutArea().x, 38.4f);
  EXPECT_FLOAT_EQ(mrvui::LayoutArea().z, 1920 - 38.4f);
  mrvcfg::Set("display.ui_layout", "Wide");
  Begin(1920, 1080, 0, 0, 1920, 1440);
  EXPECT_FLOAT_EQ(mrvui::LayoutArea().x, 0) << "only exactly \"wide\" widens";
}

TEST_F(Layout, MapAndUnmapRoundTripOnPlacedPictures) {
  struct Case {
    const char* name;
    uint32_t window_w, window_h;
    const char* aspect;
    bool integer, widescreen;
    const char* ui_layout;
  };
  const Case cases[] = {
      {"fit 4:3", 1920, 1080, "4:3", false, false, "game"},
      {"integer 4:3", 1920, 1080, "4:3", true, false, "game"},
      {"fit 16:9", 1280, 1024, "16:9", false, false, "game"},
      {"native widescreen", 1920, 1080, "4:3", false, true, "game"},
      {"wide layout", 1920, 1080, "4:3", false, false, "wide"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mrvcfg::Set("display.widescreen", c.widescreen ? "1" : "0");
    mrvcfg::Set("renderer.native", c.widescreen ? "1" : "0");
    mrvcfg::Set("display.ui_layout", c.ui_layout);
    const mrvhost::Placement p =
        mrvhost::PlacePicture(c.window_w, c.window_h, 448, c.aspect, c.integer, c.widescreen, false);
    Begin(c.window_w, c.window_h, p.picture.x, p.picture.y, p.picture.w, p.picture.h);
    for (int anchor : {-1, 0, 1, 2}) {
      for (ImVec2 g : {ImVec2(0, 0), ImVec2(100, 50), ImVec2(255, 224), ImVec2(256, 300), ImVec2(512, 448)}) {
        const ImVec2 w = mrvui::Map(g.x, g.y, anchor);
        // Split maps with the left or right rule; Unmap takes that rule back.
        const int back = anchor == 2 ? (g.x < 256 ? -1 : 1) : anchor;
        const ImVec2 r = mrvui::Unmap(w, back);
        EXPECT_NEAR(r.x, g.x, 1e-3f) << "anchor " << anchor;
        EXPECT_NEAR(r.y, g.y, 1e-3f) << "anchor " << anchor;
      }
    }
    // The vertical mapping follows the picture whatever the layout.
    EXPECT_NEAR(mrvui::Map(0, 448, -1).y, p.picture.y + p.picture.h, 1e-3f);
  }
}

// The 16:9 picture fitted to a 1280 x 1024 window: 1280 x 720 from y 152. The UI keeps its
// 4:3 area (720 / 448 x 448 / 512 x 4 / 3 = 1.875 px a unit: 960 px) in the picture's middle.
TEST_F(Layout, FitSixteenByNineWhereThePictureIs) {
  const mrvhost::Placement p = mrvhost::PlacePicture(1280, 1024, 448, "16:9", false, false, false);
  EXPECT_FLOAT_EQ(p.picture.x, 0);
  EXPECT_FLOAT_EQ(p.picture.y, 152);
  EXPECT_FLOAT_EQ(p.picture.w, 1280);
  EXPECT_FLOAT_EQ(p.picture.h, 720);
  Begin(1280, 1024, p.picture.x, p.picture.y, p.picture.w, p.picture.h);
  EXPECT_FLOAT_EQ(mrvui::LayoutKx(), 1.875f);
  ExpectPoint(mrvui::Map(0, 0, -1), 160, 152);
  ExpectPoint(mrvui::Map(256, 224, 0), 640, 512);
  ExpectPoint(mrvui::Map(512, 448, 1), 1120, 872);
  ExpectPoint(mrvui::Unmap(ImVec2(640, 512), 0), 256, 224);
  ExpectPoint(mrvui::Unmap(ImVec2(1120, 872), 1), 512, 448);
}

TEST_F(Layout, SplitUsesTheRightEdgeFromTheMiddle) {
  mrvcfg::Set("display.ui_layout", "wide");
  Begin(1920, 1080, 240, 0, 1440, 1080);
  ExpectPoint(mrvui::Map(256, 10, 2), mrvui::Map(256, 10, 1).x, mrvui::Map(256, 10, 1).y);
  ExpectPoint(mrvui::Map(255, 10, 2), mrvui::Map(255, 10, -1).x, mrvui::Map(255, 10, -1).y);
}

TEST_F(Layout, UnmapOfAPictureWithoutHeight) {
  Begin(800, 600, 0, 0, 800, 0);
  const ImVec2 g = mrvui::Unmap(ImVec2(400, 300), 0);
  EXPECT_EQ(g.x, 0);
  EXPECT_EQ(g.y, 0);
}

TEST(AnchorFor, Table) {
  struct Case {
    float x0, x1;
    int anchor;
  };
  const Case cases[] = {
      {0, 300, -1},   // touches the left edge, centre 150
      {20, 480, 2},   // spans 460
      {200, 310, 0},  // the middle third
      {400, 500, 1},  // the right third
      {100, 540, 2},  // spans exactly 440
      {0, 504, 2},    // touches both edges
      // Touching the left edge and as wide as a piece can be without being split: its centre
      // (227.5) is in the middle third, as far right as such a piece reaches.
      {8, 447, 0},
      {9, 20, -1},
      {170, 171.3f, -1},  // centre just below a third
      {341, 342, 1},      // centre just above two thirds
  };
  for (const Case& c : cases) EXPECT_EQ(mrvui::AnchorFor(c.x0, c.x1), c.anchor) << c.x0 << ".." << c.x1;
}

}  // namespace
