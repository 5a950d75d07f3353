// The rebuilt battle HUD in mrv-gpu's window under a private X server, driven by the battle
// scene's game side in this process. One frame is held while the UI is switched from the
// GS's own picture to the rebuilt one, so the two grabs differ only where the HUD draws:
// the party panels, the command list, the battle key guide with its change/boost bar and
// the damage number over the foe, all where the layout maps the game's positions. Mouse
// clicks, sent to the window through the X server as a player's would be, choose a command
// and press a key-guide button in the game. Once the game stops stamping its blocks the
// HUD goes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/gpu_shm.h"
#include "platform/game/battle_scene.h"
#include "ui/gpu_ui_pointer.h"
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
  // A small window keeps each present quick on a loaded machine: the damage number's
  // animation restarts after a gap of a quarter second between frames.
  Start("102:display.ui=rebuilt", "[display]\nwindow_scale = 1\n");
  for (uint32_t n = 0; n <= kHeld; ++n) Send(n, n + 1, true);
  const mrvtest::ScreenImage original = Grab();  // vsync 101: the GS's own interface
  ASSERT_FALSE(original.pixels.empty());
  const Box pic = uitest::Lit(original);
  mrvui::LayoutBegin(pic.x0, pic.y0, pic.x1 - pic.x0, pic.y1 - pic.y0);
  const float k = mrvui::LayoutK();
  const auto changed_in = [&](const mrvtest::ScreenImage& shot, const Box& box, int* pixels) {
    int changed = 0;
    *pixels = 0;
    for (int y = int(box.y0); y < int(box.y1); ++y) {
      for (int x = int(box.x0); x < int(box.x1); ++x) {
        ++*pixels;
        changed += original.At(x, y) != shot.At(x, y);
      }
    }
    return changed;
  };
  // The damage number of the blocks the game last wrote (for vsync v: frame v - 1).
  const auto number_box = [&](uint32_t v) {
    for (const GpuUiDamageEntry& e : battle_.Damage(v - 1).entries) {
      if (!e.stamp) continue;
      const ImVec2 c = mrvui::Map(e.x, e.y + 4, mrvui::kAnchorCentre);
      return Box{c.x - 20 * k, c.y - 12 * k, c.x + 20 * k, c.y + 12 * k};
    }
    ADD_FAILURE() << "no damage number";
    return Box{};
  };

  // Frames some time apart until the damage number has faded in.
  uint32_t v = 102;
  mrvtest::ScreenImage rebuilt;
  for (int attempt = 0; attempt < 6; ++attempt) {
    for (int i = 0; i < 3; ++i, ++v) {
      Send(kHeld, v, true);
      Handled();
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    rebuilt = Grab();
    int pixels = 0;
    if (changed_in(rebuilt, number_box(vsync_), &pixels) > pixels / 10) break;
  }
  ASSERT_FALSE(rebuilt.pixels.empty());
  Keep(rebuilt, "battle_hud");

  // Where each part goes, from the blocks as the game last wrote them (outlines, brackets and
  // glyphs reach a few units past the panels).
  const GpuUiBattle party = battle_.Party(vsync_ - 1);
  const GpuUiCommands commands = battle_.Commands(vsync_ - 1);
  std::vector<std::pair<const char*, Box>> parts;
  for (const GpuUiPartyMember& m : party.party) {
    if (!m.stamp) continue;
    const int anchor = mrvui::AnchorFor(m.x + 16.0f, m.x + 162.0f);
    parts.push_back({"party panel", Mapped(m.x + 58, m.y - 5, m.x + 162, m.y + 64, anchor)});
  }
  for (const GpuUiCommandRow& r : commands.rows) {
    parts.push_back({"command row", Mapped(r.x + 20, r.y + 6, r.x + 138, r.y + 27, mrvui::kAnchorLeft)});
  }
  parts.push_back({"key guide", Mapped(8, 66, 158, 92, mrvui::kAnchorLeft)});
  parts.push_back({"change/boost bar", Mapped(8, 144, 158, 166, mrvui::kAnchorLeft)});
  const Box number = number_box(vsync_);
  parts.push_back({"damage number", number});
  // Everything else the HUD may touch: the command rows' diamonds left of their panels, the
  // key guide's widest entry with its numbers, the number's glow.
  const Box diamonds = Mapped(battle::kCommandX, battle::kCommandY, battle::kCommandX + 20,
                              battle::kCommandY + 5 * battle::kCommandStep, mrvui::kAnchorLeft);
  const Box guide_area = Mapped(0, 58, 8 + 150 + 116 + 16, 170, mrvui::kAnchorLeft);
  const float cx = (number.x0 + number.x1) / 2, cy = (number.y0 + number.y1) / 2;
  const Box glow{cx - 60 * k, cy - 50 * k, cx + 60 * k, cy + 50 * k};

  for (const auto& [what, box] : parts) {
    int pixels = 0;
    const int changed = changed_in(rebuilt, box, &pixels);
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

  // The first member's boost gauge: its bright pink fill ends that far along the bar (game
  // x 85 to 142, 60 is full).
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
  for (const uint32_t end = v + 7; v < end; ++v) Send(kHeld, v, false);
  const mrvtest::ScreenImage stale = Grab();
  int differ = 0;
  for (size_t i = 0; i < stale.pixels.size(); ++i) differ += stale.pixels[i] != original.pixels[i];
  EXPECT_EQ(differ, 0) << "stale stamps hide the HUD";

  // Fresh blocks again, and the mouse: a click on command row 3 chooses it, one on the
  // Confirm entry presses cross.
  // The game sees a click in the pointer record at the first frame it reads after mrv-gpu
  // published it, which a loaded machine can delay by many vsyncs: frames go on until the
  // game has seen it or a generous deadline passes.
  const auto frames_until = [&](const auto& seen) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
      Send(kHeld, v++, true);
      Handled();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (!seen() && std::chrono::steady_clock::now() < deadline);
  };
  Click(pic, battle::kCommandX + 60, battle::kCommandY + 3 * battle::kCommandStep + 16);
  frames_until([&] { return battle_.Selected() == 3; });
  Click(pic, 60, 76);
  frames_until([&] { return !battle_.Pressed().empty(); });
  EXPECT_EQ(battle_.Selected(), 3) << Log();
  EXPECT_EQ(battle_.Pressed(), std::vector<int32_t>{0x40}) << Log();

  ASSERT_TRUE(game_.Send(kGpuMsgQuit, 0, 0));
  EXPECT_EQ(game_.WaitExit(), 0) << Log();
}

// With the native renderer on, the object under the pointer is picked from the composite's
// object ids and reaches the game, which outlines the foe and names it; the record holds
// the pointer's position, settings and clicks as the window's events gave them.
TEST_F(BattleWindow, ThePointerRecordAndTheObjectUnderThePointerReachTheGame) {
  Start("", "[display]\nui = rebuilt\n[renderer]\nnative = 1\nnative_scale = 1\n");
  for (uint32_t n = 0; n < 4; ++n) Send(n, n + 1, true);
  const Box pic = uitest::Lit(Grab());
  mrvui::LayoutBegin(pic.x0, pic.y0, pic.x1 - pic.x0, pic.y1 - pic.y0);
  float fx = 0, fy = 0;
  demo::ObjectCentre(4, &fx, &fy);
  struct Case {
    float gx, gy;
    int32_t id;
  };
  const Case cases[] = {{fx, fy, battle::kFoe}, {256, 420, 1}};  // the planet, the floor
  uint32_t n = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.gx << "," << c.gy);
    const ImVec2 at = mrvui::Map(c.gx, c.gy, mrvui::kAnchorCentre);
    ASSERT_TRUE(mrvtest::PointScreen(xvfb_.Name(), static_cast<int>(at.x), static_cast<int>(at.y)));
    // The read-back comes a vsync or more after its composite; the scene moves slowly.
    for (int i = 0; i < 8 && battle_.Picked() != c.id; ++i, ++n) {
      Send(n, n + 1, true);
      Handled();
    }
    EXPECT_EQ(battle_.Picked(), c.id) << Log();
  }

  // What the pointer's half of the record holds for the floor point: the position in
  // sixteenths of a game unit (the same for every anchor in the game layout of a 4:3
  // picture, to within the pixel the pointer sits on), moves, the settings, and a click.
  const GpuUiPointerRenderer& r =
      reinterpret_cast<const GpuUiPointer*>(game_.Base() + kGpuUiPointerOffset)->renderer;
  const ImVec2 floor_at = mrvui::Map(256, 420, mrvui::kAnchorCentre);
  const float want_x = (std::floor(floor_at.x) + 0.5f - pic.x0) / (pic.x1 - pic.x0) * 512 * 16;
  const float want_y = (std::floor(floor_at.y) + 0.5f - pic.y0) / (pic.y1 - pic.y0) * 448 * 16;
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(r.x[a], want_x, 16) << "anchor " << a - 1;
  EXPECT_NEAR(r.y, want_y, 16);
  EXPECT_EQ(r.game_use, 1u);
  EXPECT_EQ(r.over_ui, 0u);
  EXPECT_GT(r.moves, 0u);
  EXPECT_EQ(r.field, 1u);  // "hold"
  EXPECT_EQ(r.flags, 3u);  // hover, click advances
  EXPECT_EQ(r.run_radius, 96);
  EXPECT_EQ(r.seq % 2, 0u);
  const uint32_t down = r.down[0], up = r.up[0];
  ASSERT_TRUE(mrvtest::ClickScreen(xvfb_.Name(), static_cast<int>(floor_at.x), static_cast<int>(floor_at.y)));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Send(n, n + 1, true);
  Handled();
  Send(n + 1, n + 2, true);
  Handled();
  EXPECT_EQ(r.down[0], down + 1);
  EXPECT_EQ(r.up[0], up + 1);
  EXPECT_EQ(r.held, 0u);
  ASSERT_TRUE(game_.Send(kGpuMsgQuit, 0, 0));
  EXPECT_EQ(game_.WaitExit(), 0) << Log();
}

}  // namespace
