// The binding grid's model: the 24 PS2 inputs it lists, what each row's three cells show
// (two keyboard keys and a gamepad button bound to exactly that input), the pad codes' names
// under the chosen button labels, and a captured key or button written as a binding.
#pragma once
#include <cstdint>
#include <string>

namespace mrvmenu {

struct BindAction {
  const char* target;  // the input layer's target name
  const char* label;
};
constexpr int kActionCount = 24;
extern const BindAction kActions[kActionCount];

// Pad codes: SDL gamepad buttons 0 to 25, then the left and right analog triggers.
constexpr int kPadLeftTrigger = 26;
constexpr int kPadRightTrigger = 27;

struct BindCells {
  int keys[2] = {-1, -1};  // the first two keys bound to exactly the mask, ascending
  int pad = -1;            // the first gamepad button (then trigger) bound to it
};
BindCells CellsFor(uint32_t mask);

// The pad code's name under gamepad.layout ("playstation", "nintendo", else Xbox names).
std::string PadLabel(int code);

enum class CaptureKind { kKey = 1, kPad = 2 };
// Writes the captured key or pad code as the binding of `mask` and saves the bindings:
// a key replaces `old` (the key the cell showed, -1 for an empty cell) and leaves any
// other action it had; a pad code replaces every pad binding of exactly `mask`. A key or
// button the settings file cannot name changes nothing. True when the binding changed;
// *taken_from is then the inputs the key or button was bound to before (0: none, or `mask`).
bool BindCaptured(CaptureKind kind, uint32_t mask, int old, int code, uint32_t* taken_from);

// The name of the action bound to exactly `mask` (its row's label), else the inputs' names.
std::string ActionName(uint32_t mask);
// What the player is told when a captured key or button was taken from the inputs `from`:
// "K moved here from Cross (cancel), which now has no key." (or "..., which keeps J.").
std::string TakenNote(CaptureKind kind, int code, uint32_t from);

}  // namespace mrvmenu
