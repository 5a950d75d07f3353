// The four fonts of the rebuilt game UI (body, bold, label, number). The menu's font builder
// fills them whenever it rebuilds the shared atlas (for a new window size or pixel density);
// null until the first build.
#pragma once

struct ImFont;

namespace mrvui {

constexpr int kUiBody = 0, kUiBold = 1, kUiLabel = 2, kUiNumber = 3;
extern ImFont* g_ui_font[4];

}  // namespace mrvui
