// The look presets and the bindings editor of the settings menu.
#pragma once
#include <cstdint>

namespace mrvmenu {

// The preset row under the display tab's "LOOK" heading.
void PresetRow();
// The binding grid under the controls tab's "BINDINGS" heading.
void BindingGrid();
// Starts capturing a new key (cells 0 and 1) or gamepad button (cell 2) for the inputs of
// `mask`; a key replaces the one its cell shows. Buttons held now do not answer it.
void StartCapture(int cell, uint32_t mask);
// A binding capture got its answer: a keyboard scancode or a pad code. A key or button that
// another action loses is told under the row that took it.
void FinishCapture(int code);
// "Reset all bindings": the default keyboard and gamepad layout.
void ResetBindings();
// Once per menu frame with the pad buttons held now (bits of SDL's button numbers): ends a
// capture left alone for 8 s, and answers a gamepad capture with a newly pressed button or
// a trigger pulled past its press point. True while a gamepad capture takes the pads.
bool CapturePadStep(uint32_t buttons);

}  // namespace mrvmenu
