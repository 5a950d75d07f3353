// The six tabs of the settings menu, each a list of option rows (inside LayoutMenu).
#pragma once
#include <cstddef>

#include "config/mrvcfg.h"
#include "menu/option_rows.h"
#include "menu/row_rules.h"

namespace mrvmenu {

constexpr int kTabCount = 6;
extern const char* const kTabNames[kTabCount];

void TabDisplay(float scale);
void TabRenderer(float scale);
void TabGame(float scale);
void TabControls(float scale);
void TabInfo(float scale);
void TabDebug(float scale);

// A choice row whose shown labels must match the key's domain one for one; with a table
// that disagrees the row shows the raw values instead of reading past the labels.
template <size_t N>
bool Choice(const char* key, const char* label, const char* const (&labels)[N], const char* help) {
  const mrvcfg::KeyInfo* info = mrvcfg::Find(key);
  const bool fits = info && DomainOptions(info->domain).size() == N;
  return opt_choice(key, label, fits ? labels : nullptr, help);
}

}  // namespace mrvmenu
