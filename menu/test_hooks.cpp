/*
 * Runs the menu unattended for tests. TestInit reads the plan and the script once. Each frame,
 * TestApplySets applies the script entries that are due, and TestFrameStart opens the menu at the
 * planned vsync and decides whether a page shot is due. The host takes that shot, and
 * TestAfterRender then moves to the next tab, or closes the menu for the overlay page and
 * finishes. All of this state is kept in g_test.
 */
#include "menu/test_hooks.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "config/mrvcfg.h"
#include "menu/menu_core.h"
#include "menu/menu_log.h"
#include "menu/setup.h"
#include "platform/os/split_text.h"
#include "ui/pointer.h"

namespace mrvmenu {

namespace {

// Indexed by page number: pages 0 to 5 are the tabs, and page 6 is the overlay with the menu
// closed.
constexpr const char* kNames[] = {"display", "renderer", "game", "controls",
                                  "info",    "debug",    "overlay"};
constexpr int kOverlayPage = 6;

struct TestState {
  TestPlan plan;
  // The value -1 means no page test is running.
  int page = -1;  // 0..6 while the test runs
  uint32_t page_start = 0;
  std::string dir = ".";
  // Set by TestFrameStart and cleared at the start of every frame, so a shot is due for one frame
  // only.
  std::string shot;  // the page shot due after this frame
  // Restored when the test ends, whether it finishes or the menu is closed.
  int saved_overlay = 0;
  std::vector<TestSet> sets;
  // The first entry of the sorted sets not yet applied.
  size_t next = 0;
};

TestState g_test;

// x, y in the 512 x 448 PS2 picture and an SDL button; what the value leaves out stays at
// 0, 0 and the left button.
void MouseAction(const std::string& key, const std::string& value, uint32_t vsync) {
  Log("test: mouse %s %s at vsync %u", key.c_str(), value.c_str(), vsync);
  float x = 0.0f, y = 0.0f;
  int button = 1;
  // sscanf stops at the first part that does not match, so "100/50" gives x 100 and y 50 with the
  // left button.
  sscanf(value.c_str(), "%f/%f/%d", &x, &y, &button);
  const float* pic = g_st.picture;
  // Maps the picture point into the framebuffer rectangle in pic. With pic 160, 0, 1024, 896 and x
  // 256, wx is 160 + 256 * 1024 / 512 = 672. A framebuffer scale of 2 then turns that into 336
  // window units.
  float wx = pic[0] + x * pic[2] / 512.0f;
  float wy = pic[1] + y * pic[3] / 448.0f;
  const float fb = ImGui::GetIO().DisplayFramebufferScale.y;
  if (fb > 0.0f) {
    wx /= fb;
    wy /= fb;
  }
  mrvui::PointerMove(wx, wy);
  if (key == "CLICK" || key == "PRESS") mrvui::PointerButton(button, true);
  if (key == "CLICK" || key == "RELEASE") mrvui::PointerButton(button, false);
}

void Apply(const std::string& key, const std::string& value, uint32_t vsync) {
  if (key == "TAB") {
    g_tab_req = atoi(value.c_str());
  } else if (key == "SAVE") {
    mrvcfg::SaveNow();
  } else if (key == "OPEN") {
    // Any value other than "0" opens the menu.
    SetOpen(value != "0");
  } else if (key == "SHOT" && g_host.shot) {
    g_host.shot(value);
  } else if (key == "RESTART") {
    // The settings are saved first, so the restart reads the current values.
    mrvcfg::SaveNow();
    Publish(true);
  } else if (key == "MOVE" || key == "CLICK" || key == "PRESS" || key == "RELEASE") {
    MouseAction(key, value, vsync);
  } else if (key == "WHEEL") {
    float dy = 0.0f;
    sscanf(value.c_str(), "%f", &dy);
    mrvui::PointerWheel(dy);
  } else if (key == "SETUP") {
    Log("test: setup %s at vsync %u", value.c_str(), vsync);
    if (SetupActive()) SetupAction(value);
  } else if (key == "SETUP_DROP") {
    Log("test: setup drop %s at vsync %u", value.c_str(), vsync);
    if (SetupActive()) SetupCandidate(value, false);
  } else {
    // Any key not matched above is a setting name.
    mrvcfg::Set(key, value);
    Log("test: %s = %s at vsync %u", key.c_str(), value.c_str(), vsync);
  }
}

}  // namespace

std::vector<TestSet> TestParse(const std::string& script) {
  std::vector<TestSet> sets;
  for (const std::string& group : mrvos::SplitText(script, ';')) {
    const size_t colon = group.find(':');
    if (colon == std::string::npos) continue;
    TestSet set;
    // strtoul uses base 0 and stops at the colon: "0x3C:" reads as 60, and text that is not a
    // number reads as 0.
    set.vsync = static_cast<uint32_t>(strtoul(group.c_str(), nullptr, 0));
    const std::string rest = group.substr(colon + 1);
    if (!rest.empty()) {
      for (const std::string& pair : mrvos::SplitText(rest, ',')) {
        const size_t eq = pair.find('=');
        if (eq != std::string::npos) set.pairs.emplace_back(pair.substr(0, eq), pair.substr(eq + 1));
      }
    }
    sets.push_back(std::move(set));
  }
  // The sort is stable, so sets with equal vsyncs keep their script order. "60:a=1;30:b=2" runs b
  // first.
  std::stable_sort(sets.begin(), sets.end(),
                   [](const TestSet& a, const TestSet& b) { return a.vsync < b.vsync; });
  return sets;
}

TestPlan TestPlanFor(const std::string& text) {
  TestPlan plan;
  unsigned v[4] = {};
  // With "120:45:640x480", the test opens at vsync 120, shows each page for 45 vsyncs and uses a
  // 640 x 480 frame. A size applies only when both numbers are present and non-zero.
  const int n = sscanf(text.c_str(), "%u:%u:%ux%u", &v[0], &v[1], &v[2], &v[3]);
  // An open value of 0 would mean "no test", so "0" becomes vsync 1 instead.
  if (n >= 1) plan.open = v[0] == 0 ? 1 : v[0];
  if (n >= 2 && v[1] != 0) plan.per_page = v[1];
  if (n >= 4 && v[2] != 0 && v[3] != 0) {
    plan.width = v[2];
    plan.height = v[3];
  }
  return plan;
}

void TestInit() {
  const std::string test = mrvcfg::Get("debug.menu_test");
  if (!test.empty()) g_test.plan = TestPlanFor(test);
  const std::string dir = mrvcfg::Get("debug.menu_test_dir");
  if (!dir.empty()) g_test.dir = dir;
  if (!test.empty()) {
    const TestPlan& p = g_test.plan;
    Log("test hook: open at vsync %u, %u vsyncs per page, %ux%u -> %s", p.open, p.per_page,
        p.width, p.height, g_test.dir.c_str());
  }
  const std::string script = mrvcfg::Get("debug.menu_test_set");
  if (!script.empty()) {
    g_test.sets = TestParse(script);
    Log("test hook: %zu timed settings changes", g_test.sets.size());
  }
}

void TestApplySets(uint32_t vsync) {
  // A loop rather than a single step: when vsyncs are skipped, every set that has come due is
  // applied in the same frame.
  while (g_test.next < g_test.sets.size() && vsync >= g_test.sets[g_test.next].vsync) {
    const TestSet& set = g_test.sets[g_test.next++];
    for (const auto& [key, value] : set.pairs) Apply(key, value, vsync);
  }
}

void TestFrameStart(uint32_t vsync) {
  TestState& t = g_test;
  t.shot.clear();
  // Starts only once, because plan.open is cleared here.
  if (t.plan.open != 0 && vsync >= t.plan.open && t.page < 0) {
    t.page_start = vsync;
    t.plan.open = 0;
    t.saved_overlay = g_overlay;
    t.page = 0;
    g_tab_req = 0;
    SetOpen(true);
  }
  if (t.page >= 0 && vsync >= t.page_start + t.plan.per_page) {
    // After each per_page vsyncs, one shot is made per page; page 0 gives
    // "<dir>/menu_0_display.png".
    t.shot = t.dir + "/menu_" + std::to_string(t.page) + "_" + kNames[t.page] + ".png";
    t.page_start = vsync;
  }
}

bool TestPageRunning() { return g_test.page >= 0; }

bool TestOverlayPage() { return g_test.page == kOverlayPage; }

void TestMenuClosed() {
  TestState& t = g_test;
  // The test closes the menu itself for the overlay page, so that closing must not end it.
  if (t.page < 0 || t.page >= kOverlayPage) return;
  // Without the menu the remaining tab pages would show the game: they are not written.
  Log("test hook: the menu was closed on page %d (%s); the test ends", t.page, kNames[t.page]);
  t.shot.clear();
  g_overlay = t.saved_overlay;
  t.page = -1;
}

void TestAfterRender() {
  TestState& t = g_test;
  if (t.shot.empty()) return;
  t.page += 1;
  // Pages 1 to 5 are reached by requesting the matching tab.
  if (t.page <= 5) {
    g_tab_req = t.page;
  } else if (t.page == kOverlayPage) {
    SetOpen(false);
  } else {
    g_overlay = t.saved_overlay;
    Log("test hook: done");
    t.page = -1;
  }
}

std::string TestShot(uint32_t* width, uint32_t* height) {
  *width = g_test.plan.width;
  *height = g_test.plan.height;
  return g_test.shot;
}

bool TestRunning(uint32_t* width, uint32_t* height) {
  *width = g_test.plan.width;
  *height = g_test.plan.height;
  // Also true before the start vsync, while an opening is still planned.
  return g_test.page >= 0 || g_test.plan.open != 0;
}

}  // namespace mrvmenu
