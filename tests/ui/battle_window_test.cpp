// The rebuilt battle HUD in mrv-gpu's window under a private X server, driven by the battle
// scene's game side in this process. One frame is held while the UI is switched from the
// GS's own picture to the rebuilt one, so the two grabs differ only where the HUD draws:
// the party panels, the command list, the battle key guide with its change/boost bar and
// the damage number over the foe, all where the layout maps the game's positions. Mouse
// clicks, sent to the window through the X server as a player's would be, choose a command
// and press a key-guide button in the game. Once the game stops stamping its blocks the
// HUD goes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/game/battle_scene.h"
#include "png_file.h"
#include "screen_input.h"
#include "ui/layout.h"
#include "ui_window_fixture.h"

namespace {

namespace battle = mrvgame::battle;
namespace demo = mrvgame::demo;

// The frame held while the UI changes: a damage number is rising over the foe.
constexpr uint32_t kHeld = 100;
using uitest::Box;

Box Mapped(float gx0, float gy0, float gx1, float gy1, int anchor) {
  const ImVec2 a = mrvui::Map(gx0, gy0, anchor), b = mrvui::Map(gx1, gy1, anchor);
  return {a.x, a.y, b.x, b.y};
}

class BattleWindow : public uitest::UiWindowTest {
protected:
  void SetUp() override { Start("102:display.ui=rebuilt"); }

  // Frame n of the battle as vsync `vsync`: the game reads the pointer and writes its blocks
  // (unless it stopped), then sends the frame.
  void Send(uint32_t n, uint32_t vsync, bool blocks) {
    if (blocks) battle_.Update(game_.Base(), vsync - 1);
    for (const demo::SceneMessage& m : battle_.Frame(n)) {
      ASSERT_TRUE(game_.Send(m.type, m.a, m.b, m.payload.data(), static_cast<uint32_t>(m.payload.size())));
    }
    EndFrame(n, vsync);
  }
  // A left click at game point (gx, gy) of the picture, through the X server.
  void Click(const Box& picture, float gx, float gy) {
    mrvui::LayoutBegin(picture.x0, picture.y0, picture.x1 - picture.x0, picture.y1 - picture.y0);
    const ImVec2 at = mrvui::Map(gx, gy, mrvui::kAnchorLeft);
    ASSERT_TRUE(mrvtest::ClickScreen(xvfb_.Name(), static_cast<int>(at.x), static_cast<int>(at.y)));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the window has the events
  }

  battle::Battle battle_;
};

TEST_F(BattleWindow, HudWhereTheLayoutPutsItAndTheMousePlays) {
  for (uint32_t n = 0; n <= kHeld; ++n) Send(n, n + 1, true);
  const mrvtest::ScreenImage original = Grab();  // vsync 101: the GS's own interface
  // Frames some time apart, so the damage number has faded in whatever the machine's load.
  for (uint32_t v = 102; v <= 106; ++v) {
    Send(kHeld, v, true);
    Handled();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  const mrvtest::ScreenImage rebuilt = Grab();
  ASSERT_FALSE(original.pixels.empty());
  ASSERT_FALSE(rebuilt.pixels.empty());
  if (const char* out = getenv("MRV_TEST_GRABS")) {
    std::vector<uint32_t> rgba(rebuilt.pixels.size());
    for (size_t i = 0; i < rgba.size(); ++i) {
      const uint32_t p = rebuilt.pixels[i];
      rgba[i] = 0xFF000000u | (p >> 16 & 0xFF) | (p & 0xFF00) | (p & 0xFF) << 16;
    }
    mrvtest::WritePng(std::string(out) + "/battle_hud.png", rebuilt.width, rebuilt.height, rgba);
  }

  const Box pic = uitest::Lit(original);
  mrvui::LayoutBegin(pic.x0, pic.y0, pic.x1 - pic.x0, pic.y1 - pic.y0);
  const float k = mrvui::LayoutK();
  // The blocks as the game last wrote them (for vsync 106).
  const GpuUiBattle party = battle_.Party(vsync_ - 1);
  const GpuUiCommands commands = battle_.Commands(vsync_ - 1);
  const GpuUiDamage damage = battle_.Damage(vsync_ - 1);
  // Where each part goes (outlines, brackets and glyphs reach a few units past the panels).
  std::vector<std::pair<const char*, Box>> parts;
  for (const GpuUiPartyMember& m : party.party) {
    if (!m.stamp) continue;
    const int anchor = mrvui::AnchorFor(m.x + 16.0f, m.x + 162.0f);
    parts.push_back({"party panel", Mapped(m.x + 58, m.y - 5, m.x + 162, m.y + 64, anchor)});
  }
  for (const GpuUiCommandRow& r : commands.rows) {
    parts.push_back({"command row", Mapped(r.x + 20, r.y + 6, r.x + 138, r.y + 27, mrvui::kAnchorLeft)});
  }
  // The command rows' diamonds sit left of their panels.
  const Box diamonds = Mapped(battle::kCommandX, battle::kCommandY, battle::kCommandX + 20, battle::kCommandY + 5 * battle::kCommandStep, mrvui::kAnchorLeft);
  parts.push_back({"key guide", Mapped(8, 66, 158, 92, mrvui::kAnchorLeft)});
  parts.push_back({"change/boost bar", Mapped(8, 144, 158, 166, mrvui::kAnchorLeft)});
  const GpuUiDamageEntry* number = nullptr;
  for (const GpuUiDamageEntry& e : damage.entries) {
    if (e.stamp) number = &e;
  }
  ASSERT_NE(number, nullptr);
  const ImVec2 dc = mrvui::Map(number->x, number->y + 4, mrvui::kAnchorCentre);
  parts.push_back({"damage number", {dc.x - 20 * k, dc.y - 12 * k, dc.x + 20 * k, dc.y + 12 * k}});
  // Everything the HUD may touch: the key guide's widest entry with its numbers, the glow.
  const Box guide_area = Mapped(0, 58, 8 + 150 + 116 + 16, 170, mrvui::kAnchorLeft);
  const Box glow{dc.x - 60 * k, dc.y - 50 * k, dc.x + 60 * k, dc.y + 50 * k};

  for (const auto& [what, box] : parts) {
    int changed = 0, pixels = 0;
    for (int y = int(box.y0); y < int(box.y1); ++y) {
      for (int x = int(box.x0); x < int(box.x1); ++x) {
        ++pixels;
        changed += original.At(x, y) != rebuilt.At(x, y);
      }
    }
    EXPECT_GT(changed, pixels / (std::string(what) == "damage number" ? 10 : 2)) << what;
  }
  int stray = 0;
  for (int y = 0; y < rebuilt.height; ++y) {
    for (int x = 0; x < rebuilt.width; ++x) {
      if (original.At(x, y) == rebuilt.At(x, y)) continue;
      bool known = guide_area.Contains(x, y) || glow.Contains(x, y) || diamonds.Contains(x, y);
      for (const auto& [what, box] : parts) known = known || box.Grown(6 * k).Contains(x, y);
      if (!known && stray < 5) ADD_FAILURE() << "changed at " << x << "," << y;
      stray += !known;
    }
  }
  EXPECT_EQ(stray, 0) << "changes where the HUD draws nothing";

  // The first member's boost gauge (35 of 60): its bright pink fill ends that far along the
  // bar (game x 85 to 142).
  const GpuUiPartyMember& m0 = party.party[0];
  const int anchor0 = mrvui::AnchorFor(m0.x + 16.0f, m0.x + 162.0f);
  const Box bar = Mapped(m0.x + 85, m0.y + 48, m0.x + 142, m0.y + 57, anchor0);
  float fill_end = bar.x0;
  for (int y = int(bar.y0); y < int(bar.y1); ++y) {
    for (int x = int(bar.x0); x < int(bar.x1); ++x) {
      const uint32_t p = rebuilt.At(x, y);
      if ((p >> 16 & 0xFF) > 200 && (p >> 8 & 0xFF) < 110 && (p & 0xFF) > 110) fill_end = std::max(fill_end, x + 1.0f);
    }
  }
  const float want = bar.x0 + (bar.x1 - bar.x0) * m0.boost_gauge / 60.0f;
  EXPECT_NEAR(fill_end, want, 3 * k) << "boost gauge " << m0.boost_gauge;

  // The game stops writing its blocks: the HUD is shown up to 3 vsyncs after their stamp.
  for (uint32_t v = 107; v <= 113; ++v) Send(kHeld, v, false);
  const mrvtest::ScreenImage stale = Grab();
  int differ = 0;
  for (size_t i = 0; i < stale.pixels.size(); ++i) differ += stale.pixels[i] != original.pixels[i];
  EXPECT_EQ(differ, 0) << "stale stamps hide the HUD";

  // Fresh blocks again, and the mouse: a click on command row 3 chooses it, one on the
  // Confirm entry presses cross.
  Click(pic, battle::kCommandX + 60, battle::kCommandY + 3 * battle::kCommandStep + 16);
  for (uint32_t v = 114; v <= 116; ++v) Send(kHeld, v, true);
  Handled();
  Click(pic, 60, 76);
  for (uint32_t v = 117; v <= 119; ++v) Send(kHeld, v, true);
  Handled();
  Send(kHeld, 120, true);
  EXPECT_EQ(battle_.Selected(), 3) << Log();
  EXPECT_EQ(battle_.Pressed(), std::vector<int32_t>{0x40}) << Log();

  ASSERT_TRUE(game_.Send(kGpuMsgQuit, 0, 0));
  EXPECT_EQ(game_.WaitExit(), 0) << Log();
}

}  // namespace
