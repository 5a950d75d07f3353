// The six tabs held against the settings key table: every key has its row (overlay.mode one on
// the info and one on the debug tab), each row's kind fits the key's domain, sliders stay
// within it, choices carry one label per value, every row explains itself; and the rows that
// depend on other settings are disabled when the Part says.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "config/key_table.h"
#include "config/mrvcfg.h"
#include "config/mrvcfg_test.h"
#include "menu/option_rows_test.h"
#include "menu/row_rules.h"
#include "menu/tabs.h"

namespace {

using mrvmenu::test::RowRecord;

std::vector<RowRecord> g_rows;

class SettingsTabs : public ::testing::Test {
protected:
  void SetUp() override {
    mrvcfg::test::Reset();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1280, 960);
    io.Fonts->AddFontDefault();
    unsigned char* pixels;
    int w, h;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    mrvmenu::test::SetRowObserver([](const RowRecord& r) { g_rows.push_back(r); });
  }
  void TearDown() override {
    mrvmenu::test::SetRowObserver(nullptr);
    ImGui::DestroyContext();
    mrvcfg::test::Reset();
  }

  // The rows tab i draws in one frame.
  static std::vector<RowRecord> Rows(int tab) {
    static void (*const kTabs[])(float) = {mrvmenu::TabDisplay, mrvmenu::TabRenderer, mrvmenu::TabGame,
                                           mrvmenu::TabControls, mrvmenu::TabInfo, mrvmenu::TabDebug};
    g_rows.clear();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(1280, 960));
    ImGui::Begin("##tabs");
    kTabs[tab](1.0f);
    ImGui::End();
    ImGui::Render();
    return g_rows;
  }
  static void SetAll(const std::string& pairs) {
    size_t start = 0;
    while (start < pairs.size()) {
      size_t end = pairs.find(',', start);
      if (end == std::string::npos) end = pairs.size();
      const std::string pair = pairs.substr(start, end - start);
      const size_t eq = pair.find('=');
      mrvcfg::Set(pair.substr(0, eq), pair.substr(eq + 1));
      start = end + 1;
    }
  }
  static const RowRecord* Find(const std::vector<RowRecord>& rows, const std::string& key) {
    for (const RowRecord& r : rows)
      if (r.key == key) return &r;
    return nullptr;
  }
};

TEST_F(SettingsTabs, EveryKeyHasItsRowFittingTheTable) {
  std::map<std::string, std::vector<int>> tabs_of;
  for (int tab = 0; tab < mrvmenu::kTabCount; ++tab) {
    for (const RowRecord& r : Rows(tab)) {
      EXPECT_FALSE(r.help.empty()) << r.key << " explains nothing";
      const mrvcfg::KeyInfo* info = mrvcfg::Find(r.key);
      if (!info) {
        // Action and information rows have ids of their own; "section.name" is a settings key.
        EXPECT_EQ(r.key.find('.'), std::string::npos) << r.key << " is no key of the table";
        continue;
      }
      tabs_of[r.key].push_back(tab);
      const char* domain = info->domain ? info->domain : "";
      const std::vector<std::string> options = mrvmenu::DomainOptions(info->domain);
      switch (r.kind) {
        case 't':
          EXPECT_STREQ(domain, "0|1") << r.key;
          break;
        case 'c':
          EXPECT_GE(options.size(), 2u) << r.key;
          // Named rows show labels (one per value, else the row falls back to raw values);
          // the debug tab's generated rows show the values themselves.
          EXPECT_EQ(r.labels, tab != 5 || r.key == "overlay.mode") << r.key;
          break;
        case 's': {
          const char* dots = strstr(domain, "..");
          ASSERT_NE(dots, nullptr) << r.key << " is a slider without a range";
          EXPECT_GE(r.lo, atoi(domain)) << r.key;
          EXPECT_LE(r.hi, atoi(dots + 2)) << r.key;
          EXPECT_LT(r.lo, r.hi) << r.key;
          break;
        }
        case 'e':
          EXPECT_EQ(info->domain, nullptr) << r.key << " is free text";
          break;
        default:
          ADD_FAILURE() << r.key << " is a row of kind " << r.kind;
      }
    }
  }
  for (int i = 0; const mrvcfg::KeyInfo* row = mrvcfg::At(i); ++i) {
    const std::vector<int>& tabs = tabs_of[row->key];
    if (std::string(row->key) == "overlay.mode") {
      EXPECT_EQ(tabs, (std::vector<int>{4, 5})) << row->key;
    } else {
      EXPECT_EQ(tabs.size(), 1u) << row->key << " has " << tabs.size() << " rows";
    }
  }
  EXPECT_EQ(tabs_of.size(), static_cast<size_t>(mrvcfg::kKeyCount));
}

TEST_F(SettingsTabs, DependentRowsAreDisabled) {
  struct Case {
    const char* settings;  // key=value,... set before the frame
    int tab;
    const char* key;
    bool disabled;
  };
  const Case cases[] = {
      {"", 0, "display.crt_strength", true},
      {"display.crt=pvm", 0, "display.crt_strength", false},
      {"display.fullscreen=1", 0, "display.window_scale", true},
      {"renderer.ssaa=2", 1, "renderer.ssaa_textures", false},
      {"renderer.ssaa=2", 1, "renderer.hires_scanout", true},
      {"renderer.ssaa=4", 1, "renderer.hires_scanout", false},
      {"renderer.native=1", 1, "renderer.shadow_angle", true},
      {"renderer.native=1,renderer.shadows=30", 1, "renderer.shadow_angle", false},
      {"game.movies=0,game.uncensored=1", 2, "game.uncensored_subs", true},
      {"audio.enabled=0", 2, "audio.voice", true},
      {"mouse.field=off", 3, "mouse.run_radius", true},
      {"mouse.field=off", 3, "mouse.hover", false},
      {"mouse.enabled=0", 3, "mouse.hide_after", true},
  };
  for (const Case& c : cases) {
    mrvcfg::test::Reset();
    SetAll(c.settings);
    const std::vector<RowRecord> rows = Rows(c.tab);
    const RowRecord* r = Find(rows, c.key);
    ASSERT_NE(r, nullptr) << c.key;
    EXPECT_EQ(r->disabled, c.disabled) << c.key << " with " << c.settings;
  }
}

TEST_F(SettingsTabs, NewCrtStyleResetsItsTuning) {
  mrvcfg::Set("display.crt", "scanlines");
  mrvcfg::Set("display.crt_bloom", "40");
  const auto click = [](const RowRecord* row) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2((row->x0 + row->x1) / 2, (row->y0 + row->y1) / 2);
    io.MouseDown[0] = true;
    Rows(0);
    io.MouseDown[0] = false;
    Rows(0);  // the release activates the row
  };
  std::vector<RowRecord> rows = Rows(0);
  // A tuning row changed by the player keeps the rest.
  click(Find(rows, "display.crt_mask"));
  EXPECT_EQ(mrvcfg::Get("display.crt_mask"), "0");  // -1 activated: one step up
  EXPECT_EQ(mrvcfg::Get("display.crt_bloom"), "40");
  // Another style starts with its own tuning.
  rows = Rows(0);
  click(Find(rows, "display.crt"));
  EXPECT_EQ(mrvcfg::Get("display.crt"), "consumer");
  for (const char* key : {"display.crt_scanlines", "display.crt_mask", "display.crt_halation",
                          "display.crt_bloom", "display.crt_curvature"}) {
    EXPECT_EQ(mrvcfg::Get(key), "-1") << key;
  }
}

}  // namespace
