// Unattended runs of the menu: debug.menu_test shows every tab in turn and has the host
// write one page shot each (and one of the full overlay with the menu closed) at a fixed
// size; debug.menu_test_set is a script of settings changes, menu, mouse and setup-screen
// actions applied at given vsyncs.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mrvmenu {

struct TestSet {
  uint32_t vsync = 0;
  std::vector<std::pair<std::string, std::string>> pairs;  // (key, value) in script order
};

// "vsync:key=value,key=value;vsync:..." sorted by vsync. Groups without ":" and pairs
// without "=" are skipped; the vsync reads with automatic base; nothing is trimmed.
std::vector<TestSet> TestParse(const std::string& script);

struct TestPlan {
  uint32_t open = 0;       // vsync at which the page test starts, 0 none
  uint32_t per_page = 30;  // vsyncs per page
  uint32_t width = 1280, height = 960;
};
// debug.menu_test's "open:per_page:WIDTHxHEIGHT" (each part optional from the right).
TestPlan TestPlanFor(const std::string& text);

// Reads the three settings (once, at start).
void TestInit();
// Frame step 4: the script's sets due at this vsync.
void TestApplySets(uint32_t vsync);
// Frame step 6: start of the page test and the page shot due this frame.
void TestFrameStart(uint32_t vsync);
// A page of the test is showing (the frame size is forced).
bool TestPageRunning();
// The overlay page is showing.
bool TestOverlayPage();
// The menu closed: a test still on a tab page ends there (its frame size is no longer
// forced and no more pages are written).
void TestMenuClosed();
// Frame step 32: after a page shot, the next page.
void TestAfterRender();

}  // namespace mrvmenu
