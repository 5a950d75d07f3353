// The look presets and the bindings editor of the settings menu.
#pragma once

namespace mrvmenu {

// The preset row under the display tab's "LOOK" heading.
void PresetRow();
// The binding grid under the controls tab's "BINDINGS" heading.
void BindingGrid();
// A binding capture got its answer: a keyboard scancode or a pad code.
void FinishCapture(int code);

}  // namespace mrvmenu
