// Button prompts on every screen of the rebuilt UI in mrv-gpu's window under a private X
// server, at the smallest window (512 x 448) and at twice its size: the battle HUD, the
// dialog, the game's options screen and the pause screen, each shown with a pad's prompts
// (xbox) and again, the same frames, after the player chose the keyboard's. With the pad's,
// the face buttons are round glyphs with their coloured letters; with the keyboard's, every
// one of them is a key tag with the bound key's name in white, and no pad colour is left.
// The shoulders and the pause screen's rows are tags either way, naming the pad's buttons or
// the keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/gpu_shm.h"
#include "platform/game/battle_scene.h"
#include "platform/game/demo_play.h"
#include "platform/game/dialog_scene.h"
#include "platform/game/game_ui.h"
#include "platform/game/menu_list.h"
#include "platform/game/menus_scene.h"
#include "platform/game/pause_scene.h"
#include "ui/layout.h"
#include "ui_window_fixture.h"

namespace {

namespace battle = mrvgame::battle;
namespace demo = mrvgame::demo;
namespace dialog = mrvgame::dialog;
namespace menus = mrvgame::menus;
namespace pause = mrvgame::pause;
using uitest::Box;

int R(uint32_t c) { return static_cast<int>(c >> 16 & 0xFF); }
int G(uint32_t c) { return static_cast<int>(c >> 8 & 0xFF); }
int B(uint32_t c) { return static_cast<int>(c & 0xFF); }

// A key tag's name: light and grey-white (232, 238, 252 over the tag's dark fill; at the
// smallest window a thin letter stays grey), unlike the frame lines and panels around it,
// which are blue, and unlike every pad glyph's coloured letter.
bool Light(uint32_t c) {
  const int lo = std::min({R(c), G(c), B(c)}), hi = std::max({R(c), G(c), B(c)});
  return lo > 90 && hi - lo < 28;
}
// The letters of the pad's buttons and their rings, anti-aliased over the dark disc: A green
// (110, 196, 84), B red (232, 76, 64), X blue (64, 140, 232), Y yellow (244, 196, 50). The
// panels' pink accent, the light blue of the game's own frames and the sky are none of them.
bool PadGreen(uint32_t c) { return G(c) > 90 && G(c) > R(c) + 30 && G(c) > B(c) + 25; }
bool PadRed(uint32_t c) { return R(c) > 100 && R(c) > G(c) + 50 && R(c) > B(c) + 40 && B(c) < 120; }
bool PadBlue(uint32_t c) {
  return B(c) > 110 && R(c) < 110 && B(c) > R(c) + 90 && G(c) > R(c) + 30 && B(c) > G(c) + 40;
}
bool PadYellow(uint32_t c) {
  return R(c) > 100 && G(c) > 80 && R(c) > B(c) + 60 && G(c) > B(c) + 40 && R(c) >= G(c);
}
bool PadColour(uint32_t c) { return PadGreen(c) || PadRed(c) || PadBlue(c) || PadYellow(c); }

template <class Pred>
int Count(const mrvtest::ScreenImage& s, const Box& r, Pred pred) {
  int n = 0;
  for (int y = std::max(0, int(r.y0)); y < std::min(s.height, int(r.y1)); ++y) {
    for (int x = std::max(0, int(r.x0)); x < std::min(s.width, int(r.x1)); ++x) n += pred(s.At(x, y)) ? 1 : 0;
  }
  return n;
}

// A face button's prompt: where its glyph (or tag) is centred, its radius in window pixels, and
// the letter's colour on a pad.
struct Face {
  std::string what;
  ImVec2 centre;
  float r;
  bool (*colour)(uint32_t);
};

// The four screens, each a frame the test holds for a few vsyncs.
enum Screen { kBattle, kDialog, kOptions, kPause, kScreens };
const char* const kScreenName[kScreens] = {"battle", "dialog", "options", "pause"};
constexpr uint32_t kVsyncsPerScreen = 5;
// The frames shown: the battle's, the second dialog page typed in (its first line has a
// circle and a cross), the options screen unfaded, the demo paused.
constexpr uint32_t kBattleFrame = 100, kDialogFrame = dialog::kPageVsyncs + 80;
constexpr uint32_t kOptionsFrame = menus::kOptions * menus::kScreenVsyncs + 60, kPauseFrame = 40;
// The keyboard's prompts from the second round of screens on.
constexpr uint32_t kKeyboardFrom = kScreens * kVsyncsPerScreen + 1;

class PromptsWindow : public uitest::UiWindowTest, public ::testing::WithParamInterface<int> {
protected:
  // Screen s's frame as vsync v, with the game's blocks stamped for v.
  void Send(Screen s, uint32_t v) {
    switch (s) {
      case kBattle:
        battle_.Update(game_.Base(), v - 1);
        for (const demo::SceneMessage& m : battle_.Frame(kBattleFrame)) {
          ASSERT_TRUE(game_.Send(m.type, m.a, m.b, m.payload.data(), static_cast<uint32_t>(m.payload.size())));
        }
        EndFrame(kBattleFrame, v);
        return;
      case kDialog: {
        GpuUiDialog d;
        ASSERT_TRUE(dialog::DialogAt(kDialogFrame, &d));
        d.stamp = v;
        mrvgame::WriteUiBlock(game_, kGpuUiDialogOffset, &d, sizeof d);
        for (int table : dialog::kGuideTables) {
          GpuUiKeyGuide k;
          ASSERT_TRUE(dialog::KeyGuideAt(kDialogFrame, table, &k));
          k.stamp = v;
          mrvgame::WriteKeyGuide(game_, table, k);
        }
        ASSERT_TRUE(demo::SendPackets(game_, dialog::FramePackets(kDialogFrame)));
        EndFrame(kDialogFrame, v);
        return;
      }
      case kOptions: {
        const menus::Frame f = menus::MenuAt(kOptionsFrame);
        mrvgame::WriteMenu(game_, f.list, v, f.fade, v);
        ASSERT_TRUE(demo::SendPackets(game_, menus::FramePackets(kOptionsFrame)));
        EndFrame(kOptionsFrame, v);
        return;
      }
      default: {
        mrvgame::WriteMenu(game_, pause::List(false), v);
        std::vector<demo::PathPacket> packets = demo::FramePackets(kPauseFrame, false);
        packets.push_back({2, pause::GsPacket(false)});
        ASSERT_TRUE(demo::SendPackets(game_, packets));
        EndFrame(kPauseFrame, v);
        return;
      }
    }
  }

  // The face buttons of each screen, with the layout of the picture shown.
  std::vector<Face> Faces(Screen s) const {
    const float k = mrvui::LayoutK();
    std::vector<Face> out;
    if (s == kBattle) {
      // The battle key guide: glyphs 17 units into each entry (from x 8), 12 below its top.
      bool (*const by_button[4])(uint32_t) = {PadBlue, PadYellow, PadGreen, PadRed};  // square .. circle
      const GpuUiKeyGuide guide = battle_.KeyGuide(0);
      for (uint32_t i = 0; i < guide.count; ++i) {
        const GpuUiKeyGuideRow& row = guide.rows[i];
        if (row.kind != kKgButton) continue;
        const int32_t b = KgRead<int32_t, 12>(row);
        out.push_back({"battle guide button " + std::to_string(b), mrvui::Map(25, row.y + 14.0f, mrvui::kAnchorLeft),
                       10 * k, by_button[(b - 1) % 4]});
      }
    } else if (s == kDialog) {
      // The dialog's key guides: glyphs at (x + 11, y + 12), 9.5 units across (the dimmed
      // sixth button aside).
      bool (*const by_button[4])(uint32_t) = {PadBlue, PadYellow, PadGreen, PadRed};
      for (int table : dialog::kGuideTables) {
        GpuUiKeyGuide guide;
        if (!dialog::KeyGuideAt(kDialogFrame, table, &guide)) continue;
        for (uint32_t i = 0; i < guide.count; ++i) {
          const GpuUiKeyGuideRow& row = guide.rows[i];
          const int32_t b = KgRead<int32_t, 12>(row);
          if (row.kind != kKgButton || b > 4) continue;
          out.push_back({"dialog guide button " + std::to_string(b), mrvui::Map(row.x + 11.0f, row.y + 12.0f, 0),
                         9.5f * k, by_button[(b - 1) % 4]});
        }
      }
    }
    return out;
  }

  // Every check of one screen's grab with the pad's prompts or the keyboard's.
  void Check(Screen s, const mrvtest::ScreenImage& shot, bool keyboard) {
    SCOPED_TRACE(::testing::Message() << kScreenName[s] << (keyboard ? " keyboard" : " pad"));
    for (const Face& f : Faces(s)) {
      SCOPED_TRACE(f.what);
      // Around the glyph, as far as a tag reaches (1.5 r either side) but short of the
      // panel's edges and its accent bar: the letter's colour only on a pad.
      const Box around{f.centre.x - 1.3f * f.r, f.centre.y - 0.8f * f.r, f.centre.x + 1.3f * f.r,
                       f.centre.y + 0.8f * f.r};
      // At the middle, where the tag's white name is and the disc's coloured letter.
      const Box middle{f.centre.x - 0.45f * f.r, f.centre.y - 0.6f * f.r, f.centre.x + 0.45f * f.r,
                       f.centre.y + 0.6f * f.r};
      if (keyboard) {
        EXPECT_EQ(Count(shot, around, f.colour), 0) << "the pad button's colour";
        EXPECT_GT(Count(shot, middle, Light), 2) << "the tag's key";
      } else {
        EXPECT_GT(Count(shot, around, f.colour), 2) << "the pad button's colour";
        EXPECT_EQ(Count(shot, middle, Light), 0) << "a key's name";
      }
    }
    const float k = mrvui::LayoutK();
    if (s == kDialog) {
      // The first line, "Press (circle) to go on, (cross) to wait.", centred 25 units above
      // the box's middle (game y 380): a pad's red B and green A, or tags without colour.
      const ImVec2 a = mrvui::Map(40, 346), b = mrvui::Map(480, 364);
      const Box line{a.x, a.y, b.x, b.y};
      EXPECT_EQ(Count(shot, line, PadRed) > 2, !keyboard) << "circle";
      EXPECT_EQ(Count(shot, line, PadGreen) > 2, !keyboard) << "cross";
      if (keyboard) {
        EXPECT_EQ(Count(shot, line, PadColour), 0);
      }
    }
    if (s == kOptions) {
      // The footer, "(cross) Change   (square) Back" from game (24, 412) at 22 units: the
      // first icon's middle lies 0.4 to 1.1 sizes along, where a tag has its name.
      const ImVec2 pen = mrvui::Map(24, 412);
      const float size = 22 * k;
      const Box footer{pen.x, pen.y, mrvui::Map(220, 0).x, pen.y + 1.1f * size};
      const Box first{pen.x + 0.4f * size, pen.y + 0.25f * size, pen.x + 1.05f * size, pen.y + 0.85f * size};
      EXPECT_EQ(Count(shot, footer, PadGreen) > 2, !keyboard) << "cross";
      EXPECT_EQ(Count(shot, footer, PadBlue) > 2, !keyboard) << "square";
      if (keyboard) {
        EXPECT_EQ(Count(shot, footer, PadColour), 0);
      }
      EXPECT_EQ(Count(shot, first, Light) > 2, keyboard) << "the first tag's key";
    }
  }

  // Where the battle's change/boost bar shows its left shoulder: the tag's name as the first
  // run of light columns from the tag's left edge (7 units into the bar), up to the gap
  // before CHANGE. Its width in pixels.
  int LeftShoulderName(const mrvtest::ScreenImage& shot) const {
    const float k = mrvui::LayoutK();
    const ImVec2 p0 = mrvui::Map(8, 144, mrvui::kAnchorLeft), p1 = mrvui::Map(8, 166, mrvui::kAnchorLeft);
    const float cy = (p0.y + p1.y) / 2, h = 14 * k;
    int first = -1, last = -1, gap = 0;
    for (int x = int(p0.x + 7 * mrvui::LayoutKx()); x < shot.width && gap < std::max(3.0f, 3 * k); ++x) {
      bool light = false;
      for (int y = int(cy - 0.4f * h); y <= int(cy + 0.4f * h); ++y) light = light || Light(shot.At(x, y));
      if (light) {
        if (first < 0) first = x;
        last = x;
        gap = 0;
      } else if (first >= 0) {
        ++gap;
      }
    }
    return first < 0 ? 0 : last - first + 1;
  }

  battle::Battle battle_;
};

TEST_P(PromptsWindow, EveryScreenFollowsThePadOrTheKeyboard) {
  const int scale = GetParam();
  Start(std::to_string(kKeyboardFrom) + ":display.prompts=keyboard",
        "[display]\nui = rebuilt\nprompts = xbox\nwindow_scale = " + std::to_string(scale) + "\n");
  mrvtest::ScreenImage shots[2][kScreens];
  uint32_t v = 0;
  for (int round = 0; round < 2; ++round) {
    for (int s = 0; s < kScreens; ++s) {
      for (uint32_t i = 0; i < kVsyncsPerScreen; ++i) Send(static_cast<Screen>(s), ++v);
      shots[round][s] = Grab();
      ASSERT_FALSE(shots[round][s].pixels.empty());
      Keep(shots[round][s], std::string("prompts_") + kScreenName[s] + (round ? "_keyboard_" : "_xbox_") +
                                std::to_string(scale));
    }
  }
  EXPECT_NE(Log().find("display.prompts = keyboard at vsync " + std::to_string(kKeyboardFrom)), std::string::npos)
      << Log();

  const Box pic = uitest::Lit(shots[0][kBattle]);
  mrvui::LayoutBegin(pic.x0, pic.y0, pic.x1 - pic.x0, pic.y1 - pic.y0);
  ASSERT_NEAR(pic.x1 - pic.x0, 512 * scale, 2) << "the picture fills the window's width";
  for (int s = 0; s < kScreens; ++s) {
    Check(static_cast<Screen>(s), shots[0][s], false);
    Check(static_cast<Screen>(s), shots[1][s], true);
  }

  // The battle's left shoulder: the pad's "LB", the keyboard's "Q" (L1's key), one letter
  // against two.
  const int lb = LeftShoulderName(shots[0][kBattle]), q = LeftShoulderName(shots[1][kBattle]);
  EXPECT_GT(lb, 0);
  EXPECT_GT(q, 0);
  EXPECT_LT(q * 4, lb * 3) << "LB " << lb << " px, Q " << q << " px";

  // The pause screen's rows keep their tags, naming the pad's MENU and VIEW or the keys
  // ENTER and BKSP: the two pictures differ where the tags are (game x 190 to 238 on each
  // row) and nowhere else in the panel.
  const mrvtest::ScreenImage& pad = shots[0][kPause];
  const mrvtest::ScreenImage& keys = shots[1][kPause];
  const auto differing = [&](float gx0, float gy0, float gx1, float gy1) {
    const ImVec2 a = mrvui::Map(gx0, gy0), b = mrvui::Map(gx1, gy1);
    int n = 0;
    for (int y = int(a.y); y < int(b.y); ++y) {
      for (int x = int(a.x); x < int(b.x); ++x) n += pad.At(x, y) != keys.At(x, y);
    }
    return n;
  };
  for (int row = 0; row < 2; ++row) {
    const float y = 168 + 62 + 22.0f * row;
    EXPECT_GT(differing(190, y, 238, y + 18), 10) << "row " << row << "'s tag";
    EXPECT_EQ(differing(240, y, 336, y + 18), 0) << "row " << row << "'s text";
  }
  EXPECT_EQ(differing(168, 168, 344, 228), 0) << "the panel's heading";

  ASSERT_TRUE(game_.Send(kGpuMsgQuit, 0, 0));
  EXPECT_EQ(game_.WaitExit(), 0) << Log();
}

INSTANTIATE_TEST_SUITE_P(WindowScale, PromptsWindow, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 1 ? std::string("512x448") : std::string("1024x896");
                         });

}  // namespace
