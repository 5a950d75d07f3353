// Test hook of the option rows: every row drawn is described to an observer, so that a test
// can hold the tabs against the settings key table and see how a row laid its texts out.
#pragma once
#include <string>
#include <vector>

namespace mrvmenu::test {

struct RowRecord {
  std::string key;     // settings key, or the row's id
  std::string label;
  char kind = '?';     // t toggle, c choice, s slider, e edit, l list, b button, i info
  int lo = 0, hi = 0, step = 0;  // a slider's range and step
  std::string format;            // a slider's value format
  std::string zero_text;         // a slider's text for 0 (empty: none)
  std::vector<std::string> labels;  // a choice's shown label per option (empty: the raw values)
  std::string help;
  bool disabled = false;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // where the row was drawn (window pixels)
  // As drawn: the value text shown (empty for none or an open text field), where the value
  // block starts (its left arrow, else its text) and where the label's text ends.
  std::string value;
  float value_x0 = 0, label_x1 = 0;
};

using RowObserver = void (*)(const RowRecord& row);
// Null stops the reports.
void SetRowObserver(RowObserver observer);

}  // namespace mrvmenu::test
