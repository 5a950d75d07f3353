// The game's UI art drawn by the rebuilt UI in mrv-gpu's window under a private X server,
// driven by the art scene: key-guide sprites from each source of art (a texture set, the
// area snapshot, a one-texture snapshot, the live GS memory through the mirror) over the
// same pieces drawn by the GS. One frame is held while the UI is switched on, so the grabs
// differ only where the pieces lie, and each piece shows its own colours there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/game/art_scene.h"
#include "platform/game/game_ui.h"
#include "ui/layout.h"
#include "ui_window_fixture.h"

namespace {

namespace art = mrvgame::art;

constexpr uint32_t kHeld = 30;

class ArtWindow : public uitest::UiWindowTest {
protected:
  void SetUp() override {
    // The rebuilt UI is on from the start, so the mirror sees the art's uploads and markers;
    // the script turns it off for the first frames, whose grab is the GS's own picture.
    Start("1:display.ui=original;32:display.ui=rebuilt", "[display]\nui = rebuilt\n");
    const std::vector<uint8_t> icons = art::IconTexset();
    ASSERT_TRUE(game_.Send(kGpuMsgArtTexset, art::kIconSet, 1, icons.data(), static_cast<uint32_t>(icons.size())));
    const std::vector<uint32_t> title = art::TitlePicture();
    ASSERT_TRUE(game_.Send(kGpuMsgArtImageSet, art::kTitleImage, art::kTitleWidth | art::kTitleHeight << 16,
                           title.data(), static_cast<uint32_t>(title.size() * 4)));
    const mrvgame::GifPacket uploads = art::ArtUploads();
    ASSERT_TRUE(game_.Send(kGpuMsgGif, 3, 0, uploads.Bytes().data(), uploads.Size()));
  }
  void Send(uint32_t n, uint32_t vsync) {
    mrvgame::WriteKeyGuide(game_, 1, art::ArtGuide(vsync - 1));
    const mrvgame::GifPacket frame = art::FramePacket(n);
    ASSERT_TRUE(game_.Send(kGpuMsgGif, 2, 0, frame.Bytes().data(), frame.Size()));
    EndFrame(n, vsync);
  }
};

// Within 24 of a colour on each channel (0xRRGGBB).
bool Near(uint32_t got, uint32_t r, uint32_t g, uint32_t b) {
  const auto d = [](uint32_t a, uint32_t w) { return a > w ? a - w : w - a; };
  return d(got >> 16 & 0xFF, r) <= 24 && d(got >> 8 & 0xFF, g) <= 24 && d(got & 0xFF, b) <= 24;
}

TEST_F(ArtWindow, EachSourceOfArtIsDrawnWhereItsSpriteLies) {
  for (uint32_t n = 0; n <= kHeld; ++n) Send(n, n + 1);
  const mrvtest::ScreenImage original = Grab();
  for (uint32_t v = 32; v <= 35; ++v) Send(kHeld, v);
  const mrvtest::ScreenImage rebuilt = Grab();
  ASSERT_FALSE(original.pixels.empty());
  ASSERT_FALSE(rebuilt.pixels.empty());
  Keep(rebuilt, "art");

  const uitest::Box pic = uitest::Lit(original);
  mrvui::LayoutBegin(pic.x0, pic.y0, pic.x1 - pic.x0, pic.y1 - pic.y0);
  std::vector<uitest::Box> boxes;
  for (const art::Placed& a : art::Pieces()) {
    const ImVec2 p0 = mrvui::Map(a.x, a.y, mrvui::kAnchorLeft), p1 = mrvui::Map(a.x + a.sw, a.y + a.sh, mrvui::kAnchorLeft);
    boxes.push_back({p0.x, p0.y, p1.x, p1.y});
  }
  int stray = 0;
  std::vector<int> changed(boxes.size(), 0);
  for (int y = 0; y < rebuilt.height; ++y) {
    for (int x = 0; x < rebuilt.width; ++x) {
      if (original.At(x, y) == rebuilt.At(x, y)) continue;
      bool known = false;
      for (size_t i = 0; i < boxes.size(); ++i) {
        if (boxes[i].Grown(2).Contains(x, y)) {
          ++changed[i];
          known = true;
        }
      }
      stray += !known;
    }
  }
  for (size_t i = 0; i < boxes.size(); ++i) EXPECT_GT(changed[i], 0) << "piece " << i;
  EXPECT_EQ(stray, 0) << "changes outside the art";

  // Each piece's own colours at its own places: the title's sun (live memory), the orange
  // diamond (texture set), the blue ring (area snapshot), the crest's red centre.
  const auto at = [&](size_t piece, float fx, float fy) {
    const uitest::Box& b = boxes[piece];
    return rebuilt.At(static_cast<int>(b.x0 + fx * (b.x1 - b.x0)), static_cast<int>(b.y0 + fy * (b.y1 - b.y0)));
  };
  EXPECT_TRUE(Near(at(0, 62.0f / 96, 30.0f / 64), 255, 220, 120)) << std::hex << at(0, 62.0f / 96, 30.0f / 64);
  EXPECT_TRUE(Near(at(1, 0.5f, 0.5f), 220, 120, 40)) << std::hex << at(1, 0.5f, 0.5f);
  EXPECT_TRUE(Near(at(2, 0.5f, 0.5f - 11.5f / 32), 90, 200, 255)) << std::hex << at(2, 0.5f, 0.5f - 11.5f / 32);
  EXPECT_TRUE(Near(at(3, 0.5f, 28.0f / 64), 200, 40, 50)) << std::hex << at(3, 0.5f, 28.0f / 64);

  ASSERT_TRUE(game_.Send(kGpuMsgQuit, 0, 0));
  EXPECT_EQ(game_.WaitExit(), 0) << Log();
}

}  // namespace
