/*
 * Forwards each placed control to the test observer when one is set, turning a null text into an
 * empty string.
 */
#include "menu/layout_report.h"

#include "menu/layout_test.h"

namespace mrvmenu {

namespace {
test::PlacedObserver g_observer = nullptr;
}  // namespace

void ReportPlaced(const char* what, const char* text, ImVec2 min, ImVec2 max) {
  if (g_observer) g_observer(test::Placed{what, text ? text : "", min.x, min.y, max.x, max.y});
}

namespace test {

void SetPlacedObserver(PlacedObserver observer) { g_observer = observer; }

}  // namespace test
}  // namespace mrvmenu
