// The menu's input layer: the keys the menu reads itself (arrows, Enter, Esc, Q, E, Delete,
// Backspace and the gamepad's buttons), with presses, key repeat, how long each is held,
// and ownership, so that a row that steps its value with Left and Right keeps those keys
// from ImGui's navigation. Gamepad keys arrive as key events (from the menu's pad reader)
// and reach ImGui's navigation as its gamepad inputs. Main thread only.
#pragma once
#include <imgui.h>

namespace mrvmenu {

enum MenuKey {
  kKeyLeft, kKeyRight, kKeyUp, kKeyDown, kKeyEnter, kKeyEscape, kKeyQ, kKeyE, kKeyDelete,
  kKeyBackspace,
  kPadFaceDown,   // activate
  kPadFaceRight,  // cancel
  kPadFaceLeft, kPadFaceUp, kPadL1, kPadR1, kPadDpadUp, kPadDpadDown, kPadDpadLeft,
  kPadDpadRight,
  kMenuKeyCount
};

// A gamepad key went down or up (keyboard keys come from the window's events).
void AddKeyEvent(MenuKey key, bool down);
// Once per ImGui frame, before ImGui::NewFrame and after the glue: advances the held times
// by dt seconds, hands ImGui the keys nobody owns (gamepad keys as navigation inputs, Enter
// also as activation) and keeps owned keys from it. pointer_focus: a pointer that moves onto
// an item may give it the focus in this frame (not while a text field or a capture has the
// keys).
void InputBeginFrame(float dt, bool pointer_focus);
// Every key counts as released until it is pressed again; ownership ends.
void InputClear();
// Ends ImGui's frame (before ImGui::Render). A left click on an item gives it the focus with
// the navigation cursor shown, so that Enter and the pad's confirm button act on it. A left
// click on nothing (no item under the mouse) makes ImGui focus the window there and hide the
// navigation cursor: the item that had the keyboard focus keeps it instead, with the cursor
// shown. True when that happened.
bool InputEndFrame();

bool KeyDown(MenuKey key);
// Went down this frame, or (with repeat) repeats this frame: a keyboard key by the system's
// key repeat, a gamepad key at ImGui's repeat delay and rate.
bool KeyPressed(MenuKey key, bool repeat);
// Seconds the key has been held, -1 when it is up.
float KeyDownDuration(MenuKey key);
// The key stops reaching ImGui until it is released.
void SetKeyOwner(MenuKey key);

// The item has navigation focus and the navigation cursor shows (keyboard or pad in use).
bool NavFocused(ImGuiID id);
// Right after an item: when the pointer moved in this frame and lies on it, the item takes
// the focus with the navigation cursor shown, so that the one item that looks selected is
// the one Enter and the pad's confirm button act on.
void PointerTakesFocus(ImGuiID id);
// The item of the current window takes navigation focus, with the navigation cursor shown;
// it wins over the first item a window that has just appeared asks ImGui for.
void NavFocus(ImGuiID id);

}  // namespace mrvmenu
