// The live and default bindings of keys and gamepad buttons, read from and written to the
// [keyboard] and [gamepad] sections.
#pragma once
#include <cstdint>
#include <map>

namespace mrvinput {

using BindMap = std::map<int, uint32_t>;

// The default bindings of keys, and of gamepad buttons with the two triggers (kLT, kRT).
const BindMap& DefaultKeys();
const BindMap& DefaultButtons();

// Defaults, then the two sections of the settings (logging what does not parse).
void LoadBinds();
const BindMap& KeyMap();
const BindMap& PadMap();
// Targets of the analog triggers.
uint32_t LeftTriggerTargets();
uint32_t RightTriggerTargets();

}  // namespace mrvinput
