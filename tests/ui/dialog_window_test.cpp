// The rebuilt dialog box in mrv-gpu's window under a private X server, driven by the
// dialog scene. One frame of the scene is held while the UI is switched between the GS's
// own picture and the rebuilt one, so the two grabs differ exactly where the rebuilt UI
// draws: the panel and name plate where the layout maps the game's box, text in the line
// rows, the key guides, nothing elsewhere. The same after the window grows, and the box
// goes once its stamp is stale.
#include <gtest/gtest.h>

#include <string>

#include "platform/game/dialog_scene.h"
#include "platform/game/game_ui.h"
#include "ui/layout.h"
#include "ui_window_fixture.h"

namespace {

namespace dialog = mrvgame::dialog;
namespace demo = mrvgame::demo;

// The frame held while the UI changes: the first page typed in, the game waiting.
constexpr uint32_t kHeld = 60;

using uitest::Box;
using uitest::Lit;

bool Bright(uint32_t rgb) { return (rgb >> 16 & 0xFF) > 200 && (rgb >> 8 & 0xFF) > 200 && (rgb & 0xFF) > 200; }

class DialogWindow : public uitest::UiWindowTest {
protected:
  void SetUp() override { Start(Script(), Settings()); }
  virtual std::string Settings() const { return ""; }

  // Settings changes at the vsyncs the test reaches: the rebuilt UI on and off while a frame
  // is held, and a bigger window.
  static std::string Script() {
    return "62:display.ui=rebuilt;64:display.window_scale=3;68:display.ui=original;70:display.ui=rebuilt";
  }
  // Frame n of the scene as vsync `vsync`, with the blocks stamped for that vsync (or left
  // as they were, for a game that stopped updating them).
  void Send(uint32_t n, uint32_t vsync, bool blocks) {
    if (blocks) {
      GpuUiDialog d;
      ASSERT_TRUE(dialog::DialogAt(n, &d));
      d.stamp = vsync;
      mrvgame::WriteUiBlock(game_, kGpuUiDialogOffset, &d, sizeof d);
      for (int table : dialog::kGuideTables) {
        GpuUiKeyGuide k;
        ASSERT_TRUE(dialog::KeyGuideAt(n, table, &k));
        k.stamp = vsync;
        mrvgame::WriteKeyGuide(game_, table, k);
      }
    }
    for (const demo::PathPacket& pp : dialog::FramePackets(n)) {
      ASSERT_TRUE(game_.Send(kGpuMsgGif, pp.path, 0, pp.packet.Bytes().data(), pp.packet.Size()));
    }
    EndFrame(n, vsync);
  }
  // Checks the rebuilt UI in `rebuilt` against the GS's own picture `original` of the same
  // frame, with the layout of the picture the window shows.
  void ExpectRebuiltOver(const mrvtest::ScreenImage& original, const mrvtest::ScreenImage& rebuilt) {
    ASSERT_FALSE(original.pixels.empty());
    ASSERT_FALSE(rebuilt.pixels.empty());
    const Box pic = Lit(original);
    mrvui::LayoutBegin(pic.x0, pic.y0, pic.x1 - pic.x0, pic.y1 - pic.y0);
    const float k = mrvui::LayoutK(), e = (pic.x1 - pic.x0) / 512;
    // The game's box (x 40, y 316, 444 x 70) puts the panel at game (24, 340) - (488, 420).
    const ImVec2 p0 = mrvui::Map(dialog::kBoxX - 16, dialog::kBoxY + 24, 0);
    const ImVec2 p1 = mrvui::Map(dialog::kBoxX + dialog::kBoxW + 4, dialog::kBoxY + dialog::kBoxH + 34, 0);
    const Box inner{p0.x + 4 * k, p0.y + 4 * k, p1.x - 4 * k, p1.y - 4 * k};
    // Brackets, the frame's thickness and text outlines reach a few units out; the plate
    // sits on the panel's top edge.
    const Box dialog_area{p0.x - 4 * k, p0.y - 28 * k, p1.x + 4 * k, p1.y + 4 * k};
    const Box plate{p0.x + 14 * k, p0.y - 20 * k, p0.x + 40 * k, p0.y - 2 * k};
    // Key guides: table 1 left-anchored at game x 16, table 2 right-anchored at 346.
    const Box guide1{mrvui::Map(8, 60, -1).x, mrvui::Map(8, 60, -1).y, mrvui::Map(176, 96, -1).x,
                     mrvui::Map(176, 96, -1).y};
    const Box guide2{mrvui::Map(338, 60, 1).x, mrvui::Map(338, 60, 1).y, mrvui::Map(512, 148, 1).x,
                     mrvui::Map(512, 148, 1).y};

    int inner_pixels = 0, inner_changed = 0, plate_changed = 0, stray = 0, guides_changed = 0;
    for (int y = 0; y < rebuilt.height; ++y) {
      for (int x = 0; x < rebuilt.width; ++x) {
        const bool changed = original.At(x, y) != rebuilt.At(x, y);
        if (inner.Contains(x, y)) {
          ++inner_pixels;
          inner_changed += changed;
        }
        plate_changed += changed && plate.Contains(x, y);
        guides_changed += changed && (guide1.Contains(x, y) || guide2.Contains(x, y));
        if (changed && !dialog_area.Contains(x, y) && !guide1.Contains(x, y) && !guide2.Contains(x, y)) ++stray;
      }
    }
    EXPECT_GT(inner_changed, inner_pixels * 95 / 100) << "the panel covers the GS's box";
    EXPECT_GT(plate_changed, 0) << "a name plate";
    EXPECT_GT(guides_changed, 0) << "key guides";
    EXPECT_EQ(stray, 0) << "changes outside the box, the plate and the key guides";

    // Each of the three lines draws bright text in its row, where the panel hides the GS's.
    for (int i = 0; i < 3; ++i) {
      const float centre = (p0.y + p1.y) / 2 + 25 * k * (i - 1);
      int bright = 0;
      for (int y = int(centre - 8 * k); y < int(centre + 8 * k); ++y) {
        for (int x = int(p0.x + 22 * e); x < int(p0.x + 22 * e + 150 * k); ++x) bright += Bright(rebuilt.At(x, y));
      }
      EXPECT_GT(bright, 20 * k * k) << "line " << i;
    }
  }

};

TEST_F(DialogWindow, RebuiltBoxFollowsTheLayoutAndGoesWhenStale) {
  for (uint32_t n = 0; n <= kHeld; ++n) Send(n, n + 1, true);
  const mrvtest::ScreenImage original = Grab();  // vsync 61: the GS's own box
  Send(kHeld, 62, true);
  Send(kHeld, 63, true);
  const mrvtest::ScreenImage rebuilt = Grab();
  ExpectRebuiltOver(original, rebuilt);

  // The window grows to 1536 x 1344 at vsync 64; the box follows the picture.
  for (uint32_t v = 64; v <= 67; ++v) Send(kHeld, v, true);
  const mrvtest::ScreenImage rebuilt_big = Grab();
  Send(kHeld, 68, true);
  Send(kHeld, 69, true);
  const mrvtest::ScreenImage original_big = Grab();
  EXPECT_GT(Lit(original_big).x1 - Lit(original_big).x0, 1.4f * (Lit(original).x1 - Lit(original).x0));
  ExpectRebuiltOver(original_big, rebuilt_big);

  // The rebuilt UI again at 70, but the game stopped writing at 69: shown up to vsync 72,
  // gone from 73 on, and the window shows the GS's own picture.
  for (uint32_t v = 70; v <= 76; ++v) Send(kHeld, v, false);
  const mrvtest::ScreenImage stale = Grab();
  EXPECT_TRUE(stale.pixels == original_big.pixels) << "a stale stamp hides the rebuilt box";

  ASSERT_TRUE(game_.Send(kGpuMsgQuit, 0, 0));
  EXPECT_EQ(game_.WaitExit(), 0) << Log();
}

// Full screen asked of an X server without a window manager: SDL takes the window for the
// whole screen, which it never becomes (the picture stays in a 1024 x 896 window). The
// rebuilt box is drawn where that picture is, not squeezed into a part of it.
class DialogFullscreenWindow : public DialogWindow {
protected:
  std::string Settings() const override { return "[display]\nfullscreen = 1\n"; }
};

TEST_F(DialogFullscreenWindow, RebuiltBoxWhereThePictureIs) {
  for (uint32_t n = 0; n <= kHeld; ++n) Send(n, n + 1, true);
  const mrvtest::ScreenImage original = Grab();
  Send(kHeld, 62, true);
  Send(kHeld, 63, true);
  const mrvtest::ScreenImage rebuilt = Grab();
  Keep(rebuilt, "dialog_fullscreen");
  const Box pic = Lit(original);
  EXPECT_LT(pic.x1 - pic.x0, 1025) << "the window stayed as it was";
  ExpectRebuiltOver(original, rebuilt);
  ASSERT_TRUE(game_.Send(kGpuMsgQuit, 0, 0));
  EXPECT_EQ(game_.WaitExit(), 0) << Log();
}

}  // namespace
