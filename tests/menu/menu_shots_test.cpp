// mrv-gpu without a window, driven by the game stand-in: the menu test's page shots at
// ordinary sizes, the smallest window and narrow ones (one per tab, then the overlay page
// with the menu closed), checked at the pixels the menu's layout puts its backdrop, panel,
// accent bar and current tab; and the menu's script
// switching the profiler on halfway through a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "platform/game/demo_play.h"
#include "platform/game/game_session.h"
#include "tests/game/process_watch.h"
#include "png_file.h"
#include "temp_dir.h"

namespace {

// mrv-gpu headless with these settings, fed the demo (paced, so the menu's fade-in is over
// when a page is shot). Returns its log.
std::string RunHeadless(const mrvtest::TempDir& dir, const std::string& settings, uint32_t vsyncs,
                        bool paced) {
  std::ofstream(dir.File("settings.ini")) << "[debug]\nheadless = 1\n" << settings;
  mrvgame::GameSession game;
  std::string error;
  EXPECT_TRUE(game.Create(&error)) << error;
  mrvgame::LaunchOptions launch;
  launch.gpu_path = MRV_GPU_PATH;
  launch.headless = true;
  launch.env = {"MRV_CONFIG=" + dir.File("settings.ini"), "LOCALAPPDATA=" + dir.Path(),
                "SDL_AUDIODRIVER=dummy"};
  launch.stderr_path = dir.File("gpu.log");
  EXPECT_TRUE(game.Start(launch, &error)) << error;
  EXPECT_EQ(game.WaitReady(), kGpuStatusReady) << mrvtest::ReadFile(dir.File("gpu.log"));
  EXPECT_TRUE(mrvgame::demo::Play(game, {.vsyncs = vsyncs, .paced = paced, .tone = false}));
  EXPECT_TRUE(game.Send(kGpuMsgQuit, 0, 0));
  EXPECT_EQ(mrvtest::WaitExitWhileGoing(game, mrvtest::kStallMs), 0);
  return mrvtest::ReadFile(dir.File("gpu.log"));
}

int Ch(uint32_t rgba, int i) { return static_cast<int>((rgba >> (8 * i)) & 0xFF); }
bool Near(uint32_t rgba, int r, int g, int b, int tolerance) {
  return std::abs(Ch(rgba, 0) - r) <= tolerance && std::abs(Ch(rgba, 1) - g) <= tolerance &&
         std::abs(Ch(rgba, 2) - b) <= tolerance;
}

// Where the menu's layout puts things on a W x H page (a fully faded-in menu): its scale is
// the height's, lowered where the page is too narrow or too short for the whole layout; the
// window's paddings are whole pixels.
struct Layout {
  explicit Layout(int w, int h) {
    s = std::min({std::max(h, 600) / 1080.0f, w / 1070.0f, h / 500.0f});
    const float ww = std::min(std::round(1500 * s), w - 40 * s), wh = std::min(std::round(900 * s), h - 40 * s);
    x = std::round((w - ww) / 2);
    y = std::round((h - wh) / 2);
    width = ww;
    height = wh;
    title_x = x + std::floor(28 * s);
    title_y = y + std::floor(20 * s);
    head = std::round(44 * s);
    tab_bottom = title_y + head + 18 * s + std::round(40 * s);
  }
  float s, x, y, width, height, title_x, title_y, head, tab_bottom;
};

struct PageSize {
  int width, height;
};

void PrintTo(const PageSize& s, std::ostream* os) { *os << s.width << "x" << s.height; }

class MenuPages : public ::testing::TestWithParam<PageSize> {};

TEST_P(MenuPages, EachTabOverTheDimmedGame) {
  const PageSize size = GetParam();
  mrvtest::TempDir dir;
  std::ostringstream settings;
  settings << "menu_test = 10:30:" << size.width << "x" << size.height << "\nmenu_test_dir = " << dir.Path() << "\n";
  const std::string log = RunHeadless(dir, settings.str(), 240, true);
  const char* names[] = {"display", "renderer", "game", "controls", "info", "debug", "overlay"};
  mrvtest::Png pages[7];
  for (int i = 0; i < 7; ++i) {
    const std::string path = dir.File("menu_" + std::to_string(i) + "_" + names[i] + ".png");
    ASSERT_TRUE(mrvtest::ReadPng(path, &pages[i])) << path << "\n" << log;
    ASSERT_EQ(pages[i].width, size.width);
    ASSERT_EQ(pages[i].height, size.height);
  }
  EXPECT_NE(log.find("[mrv-gpu] menu: test hook: done"), std::string::npos) << log;

  const Layout l(size.width, size.height);
  const mrvtest::Png& game = pages[6];  // the overlay page: the menu is closed
  // Beside the window: the game dimmed by the backdrop, whose fill (4, 5, 22) at 120 and a
  // gradient at 60 (top) to 90 (bottom) of 255 leave about 40 % of the picture's light.
  // The pixel lies in the lower part of the 4:3 picture, between the backdrop's grid lines
  // and off its scan lines (every 4th row).
  const float picture_h = std::min(static_cast<float>(size.height), size.width * 0.75f);
  const int bx = static_cast<int>(l.x / 2), by = static_cast<int>(size.height / 2 + 0.4f * picture_h) / 4 * 4 + 2;
  const uint32_t dim = pages[0].At(bx, by), lit = game.At(bx, by);
  for (int c = 0; c < 3; ++c) {
    EXPECT_LE(Ch(dim, c), Ch(lit, c) * 0.45 + 12) << "channel " << c << " at " << bx << "," << by;
  }
  for (int page = 0; page < 6; ++page) {
    const mrvtest::Png& p = pages[page];
    // The accent bar under the title.
    const int ax = static_cast<int>(l.title_x + 60 * l.s), ay = static_cast<int>(l.title_y + l.head + 6.5f * l.s);
    EXPECT_TRUE(Near(p.At(ax, ay), 118, 214, 255, 2)) << "page " << page << std::hex << " 0x" << p.At(ax, ay);
    // The panel inside the window's left margin: its dark blue gradient over the backdrop.
    const int g = static_cast<int>(std::round(24 * l.s));
    const int px = static_cast<int>(l.x) + g / 2;
    const int py = static_cast<int>(l.y) + (static_cast<int>(l.height / 2) / g) * g + g / 2;
    const uint32_t panel = p.At(px, py);
    EXPECT_TRUE(Ch(panel, 0) < 45 && Ch(panel, 2) > Ch(panel, 0) + 15 && Ch(panel, 2) > Ch(panel, 1) + 15)
        << "page " << page << std::hex << " 0x" << panel;
  }
  // The current tab is underlined in the accent colour, one tab further right on each page,
  // and inside the panel (within its padding) on every page, the last tab's included. The
  // line, 2.5 s thick, shares its edges with two or three pixel rows on small pages, so the
  // rows above the bar's bottom are searched for its hue.
  const auto accent = [](uint32_t p) { return Ch(p, 0) < 135 && Ch(p, 1) > 160 && Ch(p, 2) > 200; };
  int last = -1;
  for (int page = 0; page < 6; ++page) {
    int first = -1, end = -1;
    for (int y = static_cast<int>(l.tab_bottom) - 3; y <= static_cast<int>(l.tab_bottom); ++y) {
      for (int x = static_cast<int>(l.title_x); x < size.width; ++x) {
        if (!accent(pages[page].At(x, y))) continue;
        if (first < 0 || x < first) first = x;
        end = std::max(end, x);
      }
    }
    EXPECT_GT(first, last) << "page " << page;
    EXPECT_LT(end, l.x + l.width - 28 * l.s) << "page " << page;
    last = first;
  }
  const int ax = static_cast<int>(l.title_x + 60 * l.s), ay = static_cast<int>(l.title_y + l.head + 6.5f * l.s);
  EXPECT_FALSE(Near(game.At(ax, ay), 118, 214, 255, 2)) << "the overlay page shows no menu";
}

// Ordinary windows, the smallest (the game's picture at 1x) and narrow ones between.
INSTANTIATE_TEST_SUITE_P(Sizes, MenuPages,
                         ::testing::Values(PageSize{1280, 960}, PageSize{800, 600}, PageSize{512, 448},
                                           PageSize{600, 1000}, PageSize{560, 700}),
                         [](const auto& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// The menu closed by the player (here the script) in the middle of the page test ends the
// test: the page shown is not written again every page's time, and no later page is.
TEST(MenuScript, ClosingTheMenuEndsThePageTest) {
  mrvtest::TempDir dir;
  const std::string log = RunHeadless(
      dir, "menu_test = 10:30:640x480\nmenu_test_dir = " + dir.Path() + "\nmenu_test_set = 55:OPEN=0\n", 200, false);
  const auto count = [&log](const std::string& text) {
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("wrote " + dir.File("menu_0_display.png") + " (640x480)"), 1u) << log;
  EXPECT_EQ(count("wrote "), 1u) << log;
  EXPECT_NE(log.find("[mrv-gpu] menu: test hook: the menu was closed on page 1 (renderer); the test ends"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("test hook: done"), std::string::npos) << log;
}

// The native renderer switched on by the menu's script starts the stage profiler within a
// vsync: the times of that vsync and message were never read, so no line may report them.
TEST(MenuScript, ProfilerSwitchedOnLiveReportsOnlyRealTimes) {
  mrvtest::TempDir dir;
  const std::string log =
      RunHeadless(dir, "menu_test_set = 20:debug.gpu_prof=1,renderer.native=1\n", 60, false);
  EXPECT_NE(log.find("[mrv-gpu] menu: test: renderer.native = 1 at vsync 20"), std::string::npos) << log;
  const std::regex slow(R"(slow (vsync \d+|message [^\n]*vsync \d+): ([0-9.]+) ms)");
  for (auto it = std::sregex_iterator(log.begin(), log.end(), slow); it != std::sregex_iterator(); ++it) {
    EXPECT_LT(std::stod((*it)[2]), 60000.0) << it->str();
  }
}

}  // namespace
