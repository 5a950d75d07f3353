// The settings menu and the setup screen laid out with their own fonts over a sweep of
// display sizes, from below the window's minimum to a large monitor, wide, square and
// tall: every tab, footer button and line of the key hint, the title and the setup
// screen's buttons lie inside the panel, on the display, apart from each other; the rows
// keep room above the footer and the description panel room for its longest word; and a
// long file name gives way in the setup headline so that its verdict stays.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/mrvcfg.h"
#include "config/mrvcfg_test.h"
#include "menu/layout_scale.h"
#include "menu/layout_test.h"
#include "menu/menu_core.h"
#include "menu/menu_fonts.h"
#include "menu/menu_look.h"
#include "menu/option_rows_test.h"
#include "menu/row_rules.h"
#include "menu/setup.h"
#include "menu/setup_screen.h"
#include "menu/tabs.h"
#include "temp_dir.h"

namespace {

using mrvmenu::test::Placed;
using mrvmenu::test::RowRecord;

std::vector<Placed> g_placed;
std::vector<RowRecord> g_rows;

constexpr int kSetupScreen = mrvmenu::kTabCount;
constexpr const char* kMenuHint = "LB / RB  Q / E  tabs      A / Enter  change      B / Esc  close";
constexpr const char* kSetupHint = "A / Enter  select      Ctrl+O  choose";
constexpr const char* kEllipsis = "\xE2\x80\xA6";

// Widths from below the window's minimum (a window manager may not hold a window to it) to
// 2560, each with heights from 240 to 2000: short, 4:3, square and tall windows.
const std::vector<float> kWidths = {320, 360, 400, 450, 480, 512, 560, 600, 640, 720, 800, 900, 1024, 1280, 1600, 1920, 2560};
const std::vector<float> kHeights = {240, 300, 360, 400, 448, 480, 540, 600, 720, 800, 1000, 1080, 1440, 2000};

std::string Words(const std::string& text) {
  std::istringstream in(text);
  std::string word, out;
  while (in >> word) out += (out.empty() ? "" : " ") + word;
  return out;
}

bool Inside(const Placed& p, const Placed& box) {
  constexpr float e = 0.5f;  // rounding of the pixel grid
  return p.x0 >= box.x0 - e && p.y0 >= box.y0 - e && p.x1 <= box.x1 + e && p.y1 <= box.y1 + e;
}

bool Overlap(const Placed& a, const Placed& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

std::string Where(const Placed& p) {
  std::ostringstream o;
  o << p.what << " \"" << p.text << "\" at " << p.x0 << "," << p.y0 << " - " << p.x1 << "," << p.y1;
  return o.str();
}

class LayoutFit : public ::testing::Test {
protected:
  void SetUp() override {
    mrvcfg::test::Reset();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DeltaTime = 1.0f / 60.0f;
    mrvmenu::BuildStyle();
    mrvmenu::test::SetPlacedObserver([](const Placed& p) { g_placed.push_back(p); });
    mrvmenu::test::SetRowObserver([](const RowRecord& r) { g_rows.push_back(r); });
    mrvmenu::g_fade = 1.0f;
  }
  void TearDown() override {
    mrvmenu::test::SetPlacedObserver(nullptr);
    mrvmenu::test::SetRowObserver(nullptr);
    ImGui::DestroyContext();
    mrvcfg::test::Reset();
  }

  // Lays `screen` (a tab of the menu, or the setup screen) out on a w x h display with the
  // scale, fonts and style the menu's frame would take; the second of two frames is kept.
  void Frame(int screen, float w, float h) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(w, h);
    scale_ = mrvmenu::LayoutScale(w, h);
    const mrvmenu::FontSizes f = mrvmenu::FontSizesFor(scale_, 1.0f, h);
    if (f.body != fonts_.body || f.head != fonts_.head || f.small != fonts_.small) {
      ASSERT_TRUE(mrvmenu::BuildFontAtlas(io.Fonts, f));
      fonts_ = f;
    }
    io.FontGlobalScale = 1.0f;
    ImGui::GetStyle() = mrvmenu::g_base;
    ImGui::GetStyle().ScaleAllSizes(scale_);
    for (int i = 0; i < 2; ++i) {
      g_placed.clear();
      g_rows.clear();
      ImGui::NewFrame();
      if (screen == kSetupScreen) {
        mrvmenu::LayoutSetup(scale_);
      } else {
        mrvmenu::g_tab = screen;
        mrvmenu::LayoutMenu(scale_);
      }
      ImGui::Render();
    }
  }

  static std::vector<Placed> All(const std::string& what) {
    std::vector<Placed> out;
    for (const Placed& p : g_placed)
      if (p.what == what) out.push_back(p);
    return out;
  }
  static Placed One(const std::string& what) {
    const std::vector<Placed> all = All(what);
    EXPECT_EQ(all.size(), 1u) << what;
    return all.empty() ? Placed{} : all[0];
  }

  // The hint's lines, in reading order, make the whole hint; each lies in the panel, clear
  // of the buttons.
  static void CheckHint(const char* hint, const Placed& panel, const std::vector<Placed>& buttons) {
    std::vector<Placed> lines = All("hint");
    ASSERT_FALSE(lines.empty());
    std::sort(lines.begin(), lines.end(), [](const Placed& a, const Placed& b) { return a.y0 < b.y0; });
    std::string text;
    for (const Placed& line : lines) {
      text += " " + line.text;
      EXPECT_TRUE(Inside(line, panel)) << Where(line);
      for (const Placed& b : buttons) EXPECT_FALSE(Overlap(line, b)) << Where(line) << " over " << Where(b);
    }
    EXPECT_EQ(Words(text), Words(hint));
  }

  // The buttons drawn, in this order with these labels, each inside the panel.
  static std::vector<Placed> Buttons(const std::vector<std::string>& labels, const Placed& panel) {
    const std::vector<Placed> buttons = All("button");
    EXPECT_EQ(buttons.size(), labels.size());
    for (size_t i = 0; i < buttons.size(); ++i) {
      if (i < labels.size()) {
        EXPECT_EQ(buttons[i].text, labels[i]);
      }
      EXPECT_TRUE(Inside(buttons[i], panel)) << Where(buttons[i]);
    }
    return buttons;
  }

  // The title and its subtitle in the panel, side by side.
  static void CheckTitle(const Placed& panel) {
    const Placed title = One("title"), sub = One("subtitle");
    EXPECT_TRUE(Inside(title, panel)) << Where(title);
    EXPECT_TRUE(Inside(sub, panel)) << Where(sub);
    EXPECT_FALSE(Overlap(title, sub)) << Where(title) << " and " << Where(sub);
  }

  float scale_ = 0.0f;
  mrvmenu::FontSizes fonts_{};
};

TEST_F(LayoutFit, MenuAtEverySize) {
  for (float w : kWidths) {
    for (float h : kHeights) {
      for (int tab = 0; tab < mrvmenu::kTabCount; ++tab) {
        SCOPED_TRACE(testing::Message() << w << "x" << h << " tab " << mrvmenu::kTabNames[tab] << " scale " << mrvmenu::LayoutScale(w, h));
        Frame(tab, w, h);
        const Placed panel = One("panel");
        EXPECT_TRUE(Inside(panel, Placed{"", "", 0, 0, w, h})) << Where(panel);
        CheckTitle(panel);

        const std::vector<Placed> tabs = All("tab");
        ASSERT_EQ(tabs.size(), static_cast<size_t>(mrvmenu::kTabCount));
        for (int i = 0; i < mrvmenu::kTabCount; ++i) {
          EXPECT_EQ(tabs[i].text, mrvmenu::kTabNames[i]);
          EXPECT_TRUE(Inside(tabs[i], panel)) << Where(tabs[i]);
        }
        const std::vector<Placed> buttons = Buttons({"CONTINUE", "RESTART NOW", "QUIT GAME"}, panel);
        ASSERT_EQ(buttons.size(), 3u);
        CheckHint(kMenuHint, panel, buttons);

        // The rows and the description sit between the tab bar and the footer, with room
        // for at least the first row, and the footer's hint clear of them.
        const Placed desc = One("description");
        ASSERT_FALSE(g_rows.empty());
        const RowRecord& first = g_rows.front();
        EXPECT_GE(first.y0, tabs[0].y1);
        float footer_top = buttons[0].y0;
        for (const Placed& line : All("hint")) footer_top = std::min(footer_top, line.y0);
        EXPECT_LE(first.y1, desc.y1) << "no row shows";
        EXPECT_LE(desc.y1, footer_top + 0.5f);
        EXPECT_GE(first.x0, panel.x0);
        EXPECT_LE(desc.x1, panel.x1 + 0.5f);
        // Short values are shown whole (a path may give way in its middle).
        for (const RowRecord& r : g_rows) {
          if (r.key == "##ini") continue;
          EXPECT_EQ(r.value.find(kEllipsis), std::string::npos) << r.key << " shows " << r.value;
        }
        // The description wraps between words: its widest word fits its width.
        float widest = 0.0f;
        std::string word_of;
        for (const RowRecord& r : g_rows) {
          std::istringstream in(mrvmenu::DescText(r.help.c_str(), mrvcfg::Find(r.key) ? r.key.c_str() : nullptr, nullptr));
          std::string word;
          while (in >> word) {
            const float ww = ImGui::GetFont()->CalcTextSizeA(ImGui::GetFontSize(), FLT_MAX, 0.0f, word.c_str()).x;
            if (ww > widest) {
              widest = ww;
              word_of = word;
            }
          }
        }
        EXPECT_LE(widest, desc.x1 - desc.x0 - 2 * 14 * scale_) << "\"" << word_of << "\" is cut";
        if (HasFailure()) return;
      }
    }
  }
}

// From the window's smallest size (the game's picture at 1x, 512 x 448) up, every row's
// description fits its panel, at a size no smaller than the floor: the one each tab shows
// first is drawn inside the panel, and every other fits at the panel's size.
TEST_F(LayoutFit, DescriptionsFitFromTheSmallestWindowUp) {
  for (float w : kWidths) {
    for (float h : kHeights) {
      if (w < 512 || h < 448) continue;
      for (int tab = 0; tab < mrvmenu::kTabCount; ++tab) {
        SCOPED_TRACE(testing::Message() << w << "x" << h << " tab " << mrvmenu::kTabNames[tab]);
        Frame(tab, w, h);
        const Placed panel = One("description"), text = One("description text");
        EXPECT_TRUE(Inside(text, panel)) << Where(text) << " in " << Where(panel);
        // The text's box inside the panel: below the heading, within the paddings.
        const float width = panel.x1 - panel.x0 - 2 * 14 * scale_;
        const float height = panel.y1 - panel.y0 - 32 * scale_ - 2 * 6 * scale_;
        for (const RowRecord& r : g_rows) {
          const std::string desc = mrvmenu::DescText(r.help.c_str(), mrvcfg::Find(r.key) ? r.key.c_str() : nullptr, nullptr);
          const mrvmenu::DescriptionFit fit = mrvmenu::FitDescription(desc, width, height);
          EXPECT_TRUE(fit.fits) << r.key;
          EXPECT_GE(fit.scale, mrvmenu::kDescriptionMinScale) << r.key;
        }
        if (HasFailure()) return;
      }
    }
  }
}

// Below the window's smallest size (where a window manager allows it) the preset's
// description does not fit even at the floor: the wheel over the panel scrolls it.
TEST_F(LayoutFit, DescriptionScrollsWhereItCannotFit) {
  Frame(0, 480, 240);
  const Placed panel = One("description"), before = One("description text");
  ASSERT_GT(before.y1, panel.y1) << Where(before);
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = ImVec2((panel.x0 + panel.x1) / 2, (panel.y0 + panel.y1) / 2);
  io.MouseWheel = -5.0f;
  Frame(0, 480, 240);
  io.MouseWheel = 0.0f;
  Frame(0, 480, 240);
  const Placed after = One("description text");
  EXPECT_LT(after.y0, before.y0) << Where(after);
}

class SetupFit : public LayoutFit {
protected:
  void SetUp() override {
    LayoutFit::SetUp();
    mrvmenu::SetupBegin(1, "", "");
  }
  void TearDown() override {
    mrvmenu::SetupQuit();
    std::string path;
    mrvmenu::SetupResult(&path);
    LayoutFit::TearDown();
  }

  // The screen's controls at every size of the sweep; `check` looks at the headline.
  template <typename Check>
  void Sweep(Check check) {
    for (float w : kWidths) {
      for (float h : kHeights) {
        SCOPED_TRACE(testing::Message() << w << "x" << h << " scale " << mrvmenu::LayoutScale(w, h));
        Frame(kSetupScreen, w, h);
        const Placed panel = One("panel");
        EXPECT_TRUE(Inside(panel, Placed{"", "", 0, 0, w, h})) << Where(panel);
        CheckTitle(panel);
        const std::vector<Placed> buttons = Buttons({"CHOOSE DISC IMAGE\xE2\x80\xA6", "CONTINUE", "QUIT"}, panel);
        ASSERT_EQ(buttons.size(), 3u);
        CheckHint(kSetupHint, panel, buttons);
        const Placed headline = One("headline");
        EXPECT_TRUE(Inside(headline, panel)) << Where(headline);
        EXPECT_LE(headline.y1, buttons[0].y0) << Where(headline);
        check(headline);
        if (HasFailure()) return;
      }
    }
  }
};

TEST_F(SetupFit, ButtonsAtEverySize) {
  Sweep([](const Placed& headline) { EXPECT_EQ(headline.text, "No disc image found"); });
}

// Files with names of 250 wide characters that are no disc image, or one with raw CD
// sectors (the longest verdict): where the headline has too few lines for them, the name
// gives way in its middle and the verdict stays whole.
TEST_F(SetupFit, LongNameKeepsTheVerdict) {
  std::string raw(0x9300 + 32, 'x');
  raw[0x9300 + 16] = 1;
  raw.replace(0x9300 + 17, 5, "CD001");
  const struct {
    std::string content, verdict;
  } cases[] = {
      {std::string(40000, 'x'), " is not a disc image (no ISO9660 volume)"},
      {raw, " has raw 2352-byte sectors (.bin/.cue): convert it to an .iso with 2048-byte sectors"},
  };
  mrvtest::TempDir dir;
  const std::string name = "morvane-" + std::string(236, 'M') + "-x.iso";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.verdict);
    std::ofstream(dir.File(name), std::ios::trunc | std::ios::binary) << c.content;
    mrvmenu::SetupCandidate(dir.File(name), false);
    ASSERT_EQ(mrvmenu::SetupNow().headline, name + c.verdict);
    bool cut = false;
    Sweep([&](const Placed& headline) {
      const std::string& text = headline.text;
      ASSERT_GE(text.size(), c.verdict.size()) << text;
      EXPECT_EQ(text.substr(text.size() - c.verdict.size()), c.verdict) << text;
      EXPECT_EQ(text.substr(0, 8), "morvane-") << text;
      if (text != name + c.verdict) {
        cut = true;
        EXPECT_NE(text.find(std::string("MMM") + kEllipsis + "MMM"), std::string::npos) << text;
      }
    });
    EXPECT_TRUE(cut) << "no size of the sweep had to cut the name";
  }
}

}  // namespace
