// The [keyboard] section and the button entries of [gamepad] described for the settings page
// (mrv-gpu --list-settings), from the names and defaults the bindings use.
#pragma once
#include <string>

namespace mrvinput {

// Markdown: what the section's entries are, what an unknown name does, and the defaults.
std::string KeyboardPage();
std::string GamepadPage();

}  // namespace mrvinput
