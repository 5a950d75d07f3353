// Test hook of the option rows: every row drawn is described to an observer, so that a test
// can hold the tabs against the settings key table.
#pragma once
#include <string>

namespace mrvmenu::test {

struct RowRecord {
  std::string key;     // settings key, or the row's id
  std::string label;
  char kind = '?';     // t toggle, c choice, s slider, e edit, l list, b button, i info
  int lo = 0, hi = 0;  // a slider's range
  bool labels = false;  // a choice with shown labels (else its raw values)
  std::string help;
  bool disabled = false;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // where the row was drawn (window pixels)
};

using RowObserver = void (*)(const RowRecord& row);
// Null stops the reports.
void SetRowObserver(RowObserver observer);

}  // namespace mrvmenu::test
