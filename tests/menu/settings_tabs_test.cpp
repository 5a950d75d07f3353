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
#include "menu/menu_core.h"
#include "menu/option_rows.h"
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

  // The rows tab i draws in one frame, in a window of that width.
  static std::vector<RowRecord> Rows(int tab, float width = 1280) {
    static void (*const kTabs[])(float) = {mrvmenu::TabDisplay, mrvmenu::TabRenderer, mrvmenu::TabGame,
                                           mrvmenu::TabControls, mrvmenu::TabInfo, mrvmenu::TabDebug};
    g_rows.clear();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(width, 960));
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
          EXPECT_EQ(!r.labels.empty(), tab != 5 || r.key == "overlay.mode") << r.key;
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

// Every slider's range, step and format and every choice's labels, as the tables give them.
TEST_F(SettingsTabs, SlidersAndChoicesAsTheTablesGiveThem) {
  struct Slider {
    const char* key;
    int lo, hi, step;
    const char* format;
    const char* zero_text;
  };
  const Slider sliders[] = {
      {"display.window_scale", 1, 4, 1, "%dx", ""},
      {"display.crt_strength", 0, 100, 5, "%d%%", ""},
      {"display.crt_scanlines", -1, 100, 1, "%d", ""},
      {"display.crt_mask", -1, 100, 1, "%d", ""},
      {"display.crt_halation", -1, 100, 1, "%d", ""},
      {"display.crt_bloom", -1, 100, 1, "%d", ""},
      {"display.crt_curvature", -1, 100, 1, "%d", ""},
      {"renderer.native_scale", 1, 8, 1, "%dx", ""},
      {"renderer.shadows", 0, 100, 5, "%d%%", ""},
      {"renderer.shadow_angle", 0, 85, 5, "%d\xC2\xB0", ""},
      {"renderer.shadow_azimuth", 0, 355, 5, "%d\xC2\xB0", ""},
      {"audio.master", 0, 100, 5, "%d %%", ""},
      {"audio.music", 0, 100, 5, "%d %%", ""},
      {"audio.effects", 0, 100, 5, "%d %%", ""},
      {"audio.voice", 0, 100, 5, "%d %%", ""},
      {"gamepad.deadzone", 0, 32000, 500, "%d", ""},
      {"gamepad.trigger_threshold", 0, 32000, 500, "%d", ""},
      {"mouse.run_radius", 16, 400, 8, "%d px", ""},
      {"mouse.hide_after", 0, 30, 1, "%d s", "Never"},
  };
  const std::map<std::string, std::vector<std::string>> choices = {
      {"display.present", {"Mailbox", "FIFO (vsync)", "Immediate", "Auto"}},
      {"display.aspect", {"4:3", "16:9", "Stretch"}},
      {"display.scale_mode", {"Fit", "Integer"}},
      {"display.filter", {"Linear", "Nearest"}},
      {"display.ui", {"Original", "Rebuilt"}},
      {"display.prompts", {"Auto", "Xbox", "PlayStation", "Nintendo", "Keyboard"}},
      {"display.prompt_style", {"Default", "Light", "Retro", "Alt", "Alt 2", "Drawn"}},
      {"display.ui_layout", {"Game", "Wide"}},
      {"display.crt", {"Off", "Scanlines", "Consumer TV", "Trinitron", "PVM", "Shadow mask"}},
      {"renderer.gs", {"GPU (paraLLEl-GS)", "Software", "Both (compare)"}},
      {"renderer.native", {"paraLLEl-GS", "Native"}},
      {"renderer.lighting", {"PS2 (per vertex)", "Per pixel"}},
      {"renderer.ssaa", {"Off", "2x", "4x", "8x", "16x"}},
      {"game.fps_limit", {"60 (normal)", "30 (half speed)", "120 (double speed)", "Uncapped"}},
      {"gamepad.layout", {"Xbox", "PlayStation", "Nintendo"}},
      {"mouse.click_advances", {"Does nothing", "Confirms"}},
      {"mouse.field", {"Off", "Hold the button", "Click a spot"}},
      {"overlay.mode", {"Off", "FPS", "Full"}},
  };
  std::map<std::string, const Slider*> slider_of;
  for (const Slider& s : sliders) slider_of[s.key] = &s;
  std::map<std::string, int> seen;
  for (int tab = 0; tab < mrvmenu::kTabCount; ++tab) {
    for (const RowRecord& r : Rows(tab)) {
      SCOPED_TRACE(r.key);
      if (r.kind == 's') {
        ++seen[r.key];
        if (tab == 5) {
          // Generated from the key's domain: whole steps of one, the number alone.
          EXPECT_EQ(r.step, 1);
          EXPECT_EQ(r.format, "%d");
          EXPECT_EQ(r.zero_text, "");
          continue;
        }
        const auto it = slider_of.find(r.key);
        ASSERT_NE(it, slider_of.end()) << "a slider the tables do not list";
        EXPECT_EQ(r.lo, it->second->lo);
        EXPECT_EQ(r.hi, it->second->hi);
        EXPECT_EQ(r.step, it->second->step);
        EXPECT_EQ(r.format, it->second->format);
        EXPECT_EQ(r.zero_text, it->second->zero_text);
      } else if (r.kind == 'c' && !r.labels.empty()) {
        ++seen[r.key];
        const auto it = choices.find(r.key);
        ASSERT_NE(it, choices.end()) << "a choice the tables do not list";
        EXPECT_EQ(r.labels, it->second);
      }
    }
  }
  for (const Slider& s : sliders) EXPECT_EQ(seen[s.key], 1) << s.key;
  for (const auto& [key, labels] : choices) EXPECT_EQ(seen[key], key == "overlay.mode" ? 2 : 1) << key;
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

// A window size the display cannot hold is not taken: the row shows the size the window
// took beside the chosen one, and says why in its description.
TEST_F(SettingsTabs, WindowSizeRowSaysWhatTheWindowTook) {
  struct Case {
    uint32_t fit;  // the largest scale the display holds, 0 unknown (no window)
    const char* scale;
    const char* value;
    const char* note;  // in the description ("" none)
  } cases[] = {
      {2, "3", "3x (2x fits)", "This display holds 2x at most (1024 x 896): the window is 2x."},
      {2, "4", "4x (2x fits)", "This display holds 2x at most (1024 x 896): the window is 2x."},
      {1, "2", "2x (1x fits)", "This display holds 1x at most (512 x 448): the window is 1x."},
      {2, "2", "2x", ""},
      {4, "1", "1x", ""},
      {0, "4", "4x", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scale << "x, " << c.fit << "x fits");
    mrvcfg::Set("display.window_scale", c.scale);
    mrvmenu::g_st.window_fit = c.fit;
    const std::vector<RowRecord> rows = Rows(0);
    const RowRecord* r = Find(rows, "display.window_scale");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->value, c.value);
    EXPECT_EQ(r->help.find("The window's size as a multiple of the PS2 frame"), 0u) << r->help;
    if (*c.note) {
      EXPECT_NE(r->help.find(c.note), std::string::npos) << r->help;
    } else {
      EXPECT_EQ(r->help.find("This display"), std::string::npos) << r->help;
    }
  }
  mrvmenu::g_st.window_fit = 0;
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

// A value too wide for its row gives way in its middle: the label stays whole and left of
// the value, and the value keeps its start and its end (the file name of a path).
TEST_F(SettingsTabs, LongValuesKeepTheLabelAndTheirEnds) {
  const std::string dir = "/home/player/" + std::string(60, 'd') + "/mrv";
  ASSERT_EQ(setenv("MRV_CONFIG", (dir + "/settings.ini").c_str(), 1), 0);
  mrvcfg::Load();
  unsetenv("MRV_CONFIG");
  const std::string path = mrvcfg::Path();
  ASSERT_GE(path.size(), 90u);
  for (float width : {1280.0f, 600.0f, 450.0f}) {
    SCOPED_TRACE(width);
    const std::vector<RowRecord> rows = Rows(4, width);
    const RowRecord* ini = Find(rows, "##ini");
    ASSERT_NE(ini, nullptr);
    EXPECT_LT(ini->label_x1, ini->value_x0) << ini->value;
    if (width < 1280) {
      EXPECT_NE(ini->value.find("\xE2\x80\xA6"), std::string::npos) << "too wide to show whole: " << ini->value;
    }
    ASSERT_GE(ini->value.size(), 8u) << ini->value;
    EXPECT_EQ(ini->value.substr(0, 3), "/ho") << ini->value;
    EXPECT_EQ(ini->value.substr(ini->value.size() - 4), ".ini") << ini->value;
  }
  // A value that fits is shown as it is.
  mrvcfg::Set("game.game_dir", "/games/ma");
  const std::vector<RowRecord> rows = Rows(2, 600);
  const RowRecord* row = Find(rows, "game.game_dir");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->value, "/games/ma");
}

// A text field holds the value whole, however long: opened and left with Enter, it stores
// nothing; an added character keeps every byte before it.
TEST_F(SettingsTabs, TextFieldKeepsALongValueWhole) {
  ImGuiIO& io = ImGui::GetIO();
  io.KeyMap[ImGuiKey_Enter] = 40;
  io.KeyMap[ImGuiKey_End] = 77;
  std::string value;
  for (int i = 0; value.size() < 599; ++i) value += std::to_string(i) + ":k=v;";
  value.resize(599);
  mrvcfg::Set("game.game_dir", value);
  const auto frames = [](int n) {
    for (int i = 0; i < n; ++i) Rows(2);
  };
  const auto open = [&] {
    const std::vector<RowRecord> rows = Rows(2);
    const RowRecord* row = Find(rows, "game.game_dir");
    ASSERT_NE(row, nullptr);
    io.MousePos = ImVec2((row->x0 + row->x1) / 2, (row->y0 + row->y1) / 2);
    io.MouseDown[0] = true;
    Rows(2);
    io.MouseDown[0] = false;
    frames(3);  // the release opens the field, which then takes the keyboard
  };
  const auto key = [&](int scancode) {
    io.KeysDown[scancode] = true;
    frames(1);
    io.KeysDown[scancode] = false;
    frames(1);
  };
  open();
  const uint32_t version = mrvcfg::Version();
  key(40);
  EXPECT_EQ(mrvcfg::Get("game.game_dir"), value);
  EXPECT_EQ(mrvcfg::Version(), version) << "nothing stored";

  open();
  key(77);
  io.AddInputCharacter('x');
  frames(1);
  key(40);
  EXPECT_EQ(mrvcfg::Get("game.game_dir"), value + "x");

  // Another tab (a click on it) closes a field left open, storing nothing: the menu's keys
  // work again there.
  open();
  EXPECT_TRUE(mrvmenu::opt_editing());
  io.AddInputCharacter('y');
  frames(1);
  mrvmenu::opt_focus_first();
  Rows(4);
  Rows(4);
  EXPECT_FALSE(mrvmenu::opt_editing());
  EXPECT_EQ(mrvcfg::Get("game.game_dir"), value + "x");
}

}  // namespace
