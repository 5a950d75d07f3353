// Names of keys and gamepad buttons as the settings file and the scripted events spell them.
#pragma once
#include <string>

namespace mrvinput {

constexpr int kLT = 26;  // the left analog trigger in binding lists and in the settings
constexpr int kRT = 27;  // the right analog trigger
constexpr int kPadButtons = 26;
extern const char* const kPos[4];  // names of gamepad buttons 0 to 3

// "lefttrigger", "righttrigger", the position names, SDL's name, or "?" when SDL has none.
const char* PadButtonName(int button);

// The gamepad button of a name (any case): "south", "east", "west", "north" or an SDL
// gamepad button name; -1 when there is none. The trigger names are not buttons.
int PadButtonByName(const std::string& name);

// The scancode's name when its settings line reads back as the same key, else "" (no
// name, a name the file reads otherwise such as "[" or "=", or one SDL reads back as
// another key). Such keys cannot be bound.
std::string KeyFileName(int scancode);

// The button's name when it reads back as the same binding, else "".
std::string PadFileName(int button);

}  // namespace mrvinput
