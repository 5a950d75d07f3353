// The game's menus, title and pause screens, skip prompt and caption redrawn in mrv-gpu's
// window under a private X server, the test playing the game: each op kind leaves its mark
// where the layout maps it, in the port's colours; the menu dims with the game's fade; the
// title and pause screens show their entries and clicks on them reach the game or open the
// settings menu; holding the skip prompt fills it and skips; a page shot holds the title
// where the shot's picture is.
#include <cmath>
#include <string>
#include <vector>

#include "menu/gpu_settings.h"
#include "platform/game/demo_play.h"
#include "platform/game/game_pad.h"
#include "platform/game/game_pointer.h"
#include "platform/game/menus_scene.h"
#include "platform/game/pause_scene.h"
#include "platform/game/title_scene.h"
#include "png_file.h"
#include "ui/layout.h"
#include "ui_window_fixture.h"

namespace {

namespace menus = mrvgame::menus;
namespace title = mrvgame::title;
namespace pause = mrvgame::pause;
using uitest::Box;

constexpr uint32_t kStatusFrame = menus::kStatus * menus::kScreenVsyncs + 60;  // no fade
constexpr uint32_t kItemsFrame = 40;        // scrolled 40 units, the fourth row selected
constexpr uint32_t kOptionsFrame = menus::kOptions * menus::kScreenVsyncs + 60;
// The rebuilt UI, and a pointer that never hides however slowly a loaded machine plays.
constexpr const char* kRebuilt = "[display]\nui = rebuilt\n[mouse]\nhide_after = 0\n";

int R(uint32_t c) { return static_cast<int>(c >> 16 & 0xFF); }
int G(uint32_t c) { return static_cast<int>(c >> 8 & 0xFF); }
int B(uint32_t c) { return static_cast<int>(c & 0xFF); }
bool Bright(uint32_t c) { return R(c) > 200 && G(c) > 200 && B(c) > 200; }
bool Accent(uint32_t c) { return B(c) > 200 && G(c) > 170 && R(c) < 170; }
bool DarkNavy(uint32_t c) { return R(c) < 45 && G(c) < 45 && B(c) >= 30 && B(c) < 100 && B(c) > R(c) + 10; }
bool Green(uint32_t c) { return G(c) > R(c) + 50 && G(c) > B(c) + 30; }

// Pixels of a grab (0xRRGGBB) inside a window rectangle for which pred holds, and all of them.
template <class Pred>
int Count(const mrvtest::ScreenImage& s, const Box& r, Pred pred, int* total = nullptr) {
  int n = 0, all = 0;
  for (int y = std::max(0, int(r.y0)); y < std::min(s.height, int(r.y1)); ++y) {
    for (int x = std::max(0, int(r.x0)); x < std::min(s.width, int(r.x1)); ++x) {
      ++all;
      n += pred(s.At(x, y)) ? 1 : 0;
    }
  }
  if (total) *total = all;
  return n;
}

// Game rectangle (x0, y0)-(x1, y1) in window pixels of the layout begun last (the game layout:
// every anchor maps alike).
Box Mapped(float x0, float y0, float x1, float y1) {
  const ImVec2 a = mrvui::Map(x0, y0, 0), b = mrvui::Map(x1, y1, 0);
  return {a.x, a.y, b.x, b.y};
}

// The layout of the picture a grab shows.
void LayoutOn(const Box& picture) {
  mrvui::LayoutBegin(picture.x0, picture.y0, picture.x1 - picture.x0, picture.y1 - picture.y0);
}

class MenusWindow : public uitest::UiWindowTest {
protected:
  // Frame n's drawing, the flip to it and Vsync `vsync`.
  void SendFrame(const std::vector<mrvgame::demo::PathPacket>& packets, uint32_t n, uint32_t vsync) {
    ASSERT_TRUE(mrvgame::demo::SendPackets(game_, packets));
    EndFrame(n, vsync);
  }
  // Frame n of the menus scene as the renderer's vsync `vsync`, which the game numbers
  // game_base + vsync: its block stamped with the game's number.
  void SendMenu(uint32_t n, uint32_t vsync, uint32_t game_base = 0) {
    const menus::Frame f = menus::MenuAt(n);
    mrvgame::WriteMenu(game_, f.list, game_base + vsync, f.fade, game_base + vsync);
    SendFrame(menus::FramePackets(n), n, game_base + vsync);
    vsync_ = vsync;  // what the renderer counts
  }
  uint32_t MenuOpen() { return mrvos::LoadAcquire(&Settings()->menu_open); }
  GpuSettings* Settings() { return reinterpret_cast<GpuSettings*>(game_.Base() + kGpuSettingsOffset); }
  GpuUiPointerRenderer Pointer() {
    GpuUiPointerRenderer p{};
    EXPECT_TRUE(mrvgame::ReadPointer(game_, &p));
    return p;
  }
  GpuPad Pad() {
    GpuPad pad{};
    mrvgame::ReadPad(game_, &pad);
    return pad;
  }
};

TEST_F(MenusWindow, EachKindLeavesItsMarkWhereTheLayoutMapsIt) {
  // A pad's prompts: the inline glyph is the pad's green A.
  Start("", std::string(kRebuilt) + "[display]\nprompts = xbox\n");
  ASSERT_TRUE(menus::SendArt(game_));
  for (uint32_t v = 1; v <= 4; ++v) SendMenu(kStatusFrame, v);
  const mrvtest::ScreenImage status = Grab();
  for (uint32_t v = 5; v <= 8; ++v) SendMenu(kItemsFrame, v);
  const mrvtest::ScreenImage items = Grab();
  Keep(status, "menus_status");
  Keep(items, "menus_items");
  ASSERT_FALSE(status.pixels.empty());
  LayoutOn(uitest::Lit(status));

  struct Mark {
    const char* what;
    Box game;  // game units
    bool (*pred)(uint32_t);
    int at_least;  // pixels, or per mille of the rectangle when negative
  };
  const float hp_end = menus::kHpBarX + static_cast<float>(menus::kHpBarWidth * menus::kHp / menus::kHpMax);
  const Mark status_marks[] = {
      {"text run", {130, 156, 220, 178}, Bright, 30},
      {"number", {350, 96, 392, 116}, Bright, 20},
      {"label in its colour", {120, 94, 142, 112}, [](uint32_t c) { return R(c) > 170 && G(c) > 200 && B(c) > 200; }, 10},
      {"panel in the theme", {300, 280, 460, 340}, DarkNavy, -900},
      {"bar filled up to its value", {122, 102, hp_end - 3, 110}, Green, -900},
      {"dot", {323, 168, 326, 172}, [](uint32_t c) { return R(c) > 220 && G(c) > 150 && B(c) < 90; }, 4},
      {"sprite", {58, 130, 78, 160}, [](uint32_t c) { return R(c) > 130 && R(c) > G(c) + 40 && R(c) > B(c) + 60; }, -900},
      {"neutral line as a rule", {150, 145.5f, 450, 147}, [](uint32_t c) { return B(c) > 110 && B(c) > R(c) + 40; }, -250},
      {"separator art as text", {388, 96, 404, 118}, [](uint32_t c) { return B(c) > 180 && R(c) > 120 && R(c) < 190; }, 5},
      {"shoulder marker", {14, 360, 60, 380}, Accent, 5},
  };
  const auto check = [](const mrvtest::ScreenImage& s, const Mark& m) {
    const Box r = Mapped(m.game.x0, m.game.y0, m.game.x1, m.game.y1);
    int total = 0;
    const int n = Count(s, r, m.pred, &total);
    if (m.at_least >= 0) {
      EXPECT_GE(n, m.at_least) << m.what;
    } else {
      EXPECT_GE(n * 1000, -m.at_least * total) << m.what << ": " << n << " of " << total;
    }
  };
  for (const Mark& m : status_marks) check(status, m);
  EXPECT_LE(Count(status, Mapped(hp_end + 3, 102, 200, 110), Green), 2) << "nothing past the bar's value";

  // The item list: rows inside the clip, none below it; the selected row's mark and focus
  // frame; the cursor; the bottom bar's inline glyphs.
  const int sel_y = 68 + 24 * 3 - 40;
  const Mark item_marks[] = {
      {"row inside the clip", {48, 124, 200, 146}, Bright, 30},
      {"row mark and focus frame", {20, sel_y - 6.0f, 312, sel_y + 22.0f}, Accent, 50},
      {"cursor", {28, sel_y + 2.0f, 42, sel_y + 16.0f}, [](uint32_t c) { return R(c) > 200 && G(c) > 200 && B(c) < 150; }, 10},
      {"inline pad glyph", {24, 408, 44, 432}, [](uint32_t c) { return G(c) > 150 && R(c) < 150 && B(c) < 130; }, 5},
  };
  for (const Mark& m : item_marks) check(items, m);
  EXPECT_EQ(Count(items, Mapped(40, 376, 300, 398), Bright), 0) << "rows below the clip";

  ASSERT_TRUE(game_.Send(kGpuMsgQuit, 0, 0));
  EXPECT_EQ(game_.WaitExit(), 0) << Log();
}

TEST_F(MenusWindow, TheMenuDimsAsTheGameFades) {
  Start("", kRebuilt);
  ASSERT_TRUE(menus::SendArt(game_));
  // The status screen unfaded, half faded (alpha 64 of 128), all black (128). The game has
  // run for a while before this renderer started: its vsync numbers lie far beyond the
  // renderer's count, and its lists are as fresh as its numbers say.
  constexpr uint32_t kGameBase = 50000;
  const uint32_t start = menus::kStatus * menus::kScreenVsyncs;
  const uint32_t frames[3] = {kStatusFrame, start + 8, start};
  double light[3];
  uint32_t v = 0;
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 3; ++k) SendMenu(frames[i], ++v, kGameBase);
    const mrvtest::ScreenImage s = Grab();
    Keep(s, "menus_fade_" + std::to_string(i));
    ASSERT_FALSE(s.pixels.empty());
    if (i == 0) {
      LayoutOn(uitest::Lit(s));  // the black frame shows no picture to find
      int total = 0;
      const int navy = Count(s, Mapped(300, 280, 460, 340), DarkNavy, &total);
      EXPECT_GE(navy * 10, total * 9) << "the rebuilt panel: the list is up by the game's numbers";
    }
    light[i] = 0;
    Count(s, Mapped(130, 156, 220, 178), [&](uint32_t c) {
      light[i] += R(c) + G(c) + B(c);
      return false;
    });
  }
  EXPECT_NEAR(light[1] / light[0], 0.5, 0.12) << "half way to black";
  EXPECT_LT(light[2] / light[0], 0.03) << "black";
  ASSERT_TRUE(game_.Send(kGpuMsgQuit, 0, 0));
  EXPECT_EQ(game_.WaitExit(), 0) << Log();
}

TEST_F(MenusWindow, TitleFollowsThePointerAndAClickChoosesAnEntry) {
  // Over "Continue" (entry 1, game y 306 .. 324) at vsync 20, a click on it at 30.
  Start("20:MOVE=256/315/1;30:CLICK=256/315/1", kRebuilt);
  ASSERT_TRUE(title::SendImage(game_));
  title::TitleGame game;
  mrvtest::ScreenImage hovered;
  for (uint32_t v = 1; v <= 40; ++v) {
    Handled();
    game.Step(Pointer(), Pad());
    mrvgame::WriteMenu(game_, title::List(game.Selected(), title::kInstall, game.FadeOut()), v);
    std::vector<mrvgame::demo::PathPacket> packets;
    packets.push_back({2, mrvgame::demo::SetupAndSky(v)});
    packets.push_back({2, title::GsPacket(game.Selected(), title::kInstall, game.FadeOut())});
    SendFrame(packets, v, v);
    if (v == 26) hovered = Grab();
  }
  Handled();
  game.Step(Pointer(), Pad());
  EXPECT_EQ(game.Chosen(), 1) << Log();
  EXPECT_GT(game.FadeOut(), 0u);

  // Before the click: the hovered entry became the game's selection, drawn bright; the
  // others show in the entries' muted colour.
  Keep(hovered, "menus_title_hovered");
  ASSERT_FALSE(hovered.pixels.empty());
  LayoutOn(uitest::Lit(hovered));
  const auto muted = [](uint32_t c) { return B(c) > 170 && R(c) > 120 && R(c) < 190 && G(c) > 130 && G(c) < 200; };
  for (int i = 0; i < 4; ++i) {
    const Box row = Mapped(200, 288 + 18.0f * i, 312, 288 + 18.0f * i + 16);
    if (i == 1) {
      EXPECT_GT(Count(hovered, row, Bright), 30) << "the selected entry";
    } else {
      EXPECT_EQ(Count(hovered, row, Bright), 0) << "entry " << i;
      EXPECT_GT(Count(hovered, row, muted), 20) << "entry " << i;
    }
  }
  ASSERT_TRUE(game_.Send(kGpuMsgQuit, 0, 0));
  EXPECT_EQ(game_.WaitExit(), 0) << Log();
}

TEST_F(MenusWindow, PauseRowsAndTheOptionsHintOpenTheSettingsOrReachTheGame) {
  // The pause screen's Settings row at 20, the options screen's hint at 40 (each closed
  // again), the pause screen's Resume row at 55.
  Start("20:CLICK=256/261/1;30:OPEN=0;40:CLICK=400/294/1;45:OPEN=0;55:CLICK=256/239/1", kRebuilt);
  ASSERT_TRUE(menus::SendArt(game_));
  pause::PauseGame game(false);
  uint32_t opened_at[2] = {0, 0};
  for (uint32_t v = 1; v <= 60; ++v) {
    Handled();
    game.Step(Pointer(), Pad());
    if (MenuOpen() && !opened_at[0]) opened_at[0] = v;
    if (MenuOpen() && v > 31 && !opened_at[1]) opened_at[1] = v;
    if (v <= 30 || v > 45) {
      EXPECT_TRUE(game.Paused() || v > 55) << "the settings click never reaches the game (vsync " << v << ")";
      mrvgame::WriteMenu(game_, pause::List(false), v);
      std::vector<mrvgame::demo::PathPacket> packets = mrvgame::demo::FramePackets(v, false);
      packets.push_back({2, pause::GsPacket(false)});
      SendFrame(packets, v, v);
    } else {
      SendMenu(kOptionsFrame, v);
    }
  }
  Handled();
  game.Step(Pointer(), Pad());
  EXPECT_EQ(opened_at[0], 21u) << "the pause screen's Settings row";
  EXPECT_EQ(opened_at[1], 41u) << "the options screen's hint";
  EXPECT_FALSE(game.Paused()) << "Resume pressed START";
  ASSERT_TRUE(game_.Send(kGpuMsgQuit, 0, 0));
  EXPECT_EQ(game_.WaitExit(), 0) << Log();
}

TEST_F(MenusWindow, HoldingTheSkipPromptFillsItAndSkips) {
  float cx, cy;
  mrvgame::demo::ObjectCentre(20, &cx, &cy);
  char script[96];
  // The pointer on the planet, then pressed on the prompt (game x 380 .. 500, y 414 .. 436).
  snprintf(script, sizeof script, "20:MOVE=%.0f/%.0f/1;30:PRESS=440/425/1", cx, cy);
  Start(script, kRebuilt);
  pause::CutsceneGame game;
  mrvtest::ScreenImage caption, half;
  for (uint32_t v = 1; v <= 110; ++v) {
    Handled();
    game.Step(v, Pointer(), Pad());
    mrvgame::WritePointerAnswer(game_, game.SkipWord(), game.Caption());
    SendFrame(mrvgame::demo::FramePackets(v), v, v);
    if (v == 26) caption = Grab();
    if (v == 62) half = Grab();
  }
  EXPECT_TRUE(game.Skipped()) << Log();

  Keep(caption, "menus_caption");
  Keep(half, "menus_skip_half");
  ASSERT_FALSE(caption.pixels.empty());
  LayoutOn(uitest::Lit(caption));
  EXPECT_GT(Count(caption, Mapped(180, 12, 332, 30), Bright), 40) << "the caption's first line";
  EXPECT_GT(Count(caption, Mapped(160, 34, 352, 52), Bright), 40) << "its second line, 1.3 lines below";

  // The fill's bottom strip reaches as far across as the hold has come: the game counted it
  // from vsync 31 on, 4 a vsync, and the frame at 62 draws the answer read at the end of 61.
  ASSERT_FALSE(half.pixels.empty());
  const float end = 380 + 120.0f * (4 * 31) / 255;
  EXPECT_GT(Count(half, Mapped(384, 434.6f, end - 4, 435.4f), Accent) * 2,
            static_cast<int>(Mapped(384, 0, end - 4, 0).x1 - Mapped(384, 0, end - 4, 0).x0))
      << "filled";
  EXPECT_EQ(Count(half, Mapped(end + 6, 434.6f, 496, 435.4f), Accent), 0) << "not yet filled";
  ASSERT_TRUE(game_.Send(kGpuMsgQuit, 0, 0));
  EXPECT_EQ(game_.WaitExit(), 0) << Log();
}

TEST_F(MenusWindow, PageShotHoldsTheTitleWhereTheShotsPictureIs) {
  // A 1024 x 896 window (its picture 1024 x 768 at y 64); the page shots are 960 x 720, their
  // picture the whole shot. The overlay page (menu closed) at vsync 5 + 7 x 3.
  Start("", std::string(kRebuilt) + "[debug]\nmenu_test = 5:3:960x720\nmenu_test_dir = " + dir_.Path() + "\n");
  ASSERT_TRUE(title::SendImage(game_));
  for (uint32_t v = 1; v <= 30; ++v) {
    mrvgame::WriteMenu(game_, title::List(0, title::kInstall, 0), v);
    std::vector<mrvgame::demo::PathPacket> packets;
    packets.push_back({2, mrvgame::demo::SetupAndSky(v)});
    packets.push_back({2, title::GsPacket(0, title::kInstall, 0)});
    SendFrame(packets, v, v);
    Handled();  // a page shot at a time, however loaded the machine
  }
  mrvtest::Png shot;
  ASSERT_TRUE(mrvtest::ReadPng(dir_.File("menu_6_overlay.png"), &shot)) << Log();
  ASSERT_EQ(shot.width, 960);
  // The shot as a screen image (0xRRGGBB), laid out on its own picture.
  mrvtest::ScreenImage s{shot.width, shot.height, {}};
  for (uint32_t p : shot.pixels) s.pixels.push_back((p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF));
  mrvui::LayoutBegin(0, 0, 960, 720);
  const auto light = [](uint32_t c) { return R(c) > 170 && G(c) > 170 && B(c) > 170; };
  EXPECT_GT(Count(s, Mapped(200, 288, 312, 304), light), 40) << "New Game, selected, in the shot's layout";
  EXPECT_GT(Count(s, Mapped(200, 282, 312, 364), DarkNavy), 1000) << "the menu's panel";
  // The panel's top edge (its frame line) lies where the shot's layout puts game y 282, not
  // where the window's would.
  const auto frame_line = [](uint32_t c) { return B(c) > 140 && B(c) > R(c) + 40 && G(c) > R(c) + 5; };
  const float top = mrvui::Map(256, 282).y;
  EXPECT_GT(Count(s, Box{400, top - 1, 560, top + 2}, frame_line), 60);
  mrvui::LayoutBegin(0, 64, 1024, 768);
  const float window_top = mrvui::Map(256, 282).y;
  EXPECT_LT(Count(s, Box{400, window_top - 1, 560, window_top + 2}, frame_line), 5);
  ASSERT_TRUE(game_.Send(kGpuMsgQuit, 0, 0));
  EXPECT_EQ(game_.WaitExit(), 0) << Log();
}

}  // namespace
