// The keyboard's events as the menu takes them, a frame at a time. ImGui sees one state per
// key in a frame, acts on one move or edit key a frame, and reads a frame's typed characters
// before its keys; so that every press and every repeat reaches the menu and its text fields,
// in order, however slowly the frames come, a frame takes the queued events from the front
// up to (not including) a second key press that acts, or text or a modifier change after
// one. The rest waits for the next frame. Rules only: no SDL calls and no ImGui.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace mrvmenu {

struct KeyEvent {
  enum Kind { kDown, kUp, kText } kind = kDown;
  int scancode = 0;     // SDL scancode (keys)
  bool repeat = false;  // a key-down of the key's own repeat
  uint16_t mods = 0;    // SDL's modifier state with the key
  std::string text;     // kText: UTF-8
};

// Ctrl, Shift, Alt or the system key, left or right.
bool IsModifierKey(int scancode);
// A key-down the menu or ImGui acts on: Tab, the arrows, Page Up and Down, Home, End, Insert,
// Delete, Backspace, Space, Enter (either), Esc, the menu's Q and E, and any key pressed with
// Ctrl, Alt or the system key held (a shortcut such as Ctrl+V). A letter typed alone only
// brings its text.
bool KeyActs(const KeyEvent& e);
// How many events from the front of the queue one frame takes; with `acts` false (the menu
// has yet to settle the last press), none from the first key press that acts on.
size_t FrameShare(const std::deque<KeyEvent>& queue, bool acts);
// Whether a repeat of the key joins the queue: not for Enter, the keypad's Enter, Space and
// Esc, which the menu reads as presses alone; not while an earlier press or repeat of the key
// still waits (frames slower than the repeat rate must not leave the key acting on after its
// release).
bool KeepRepeat(const std::deque<KeyEvent>& queue, int scancode);

}  // namespace mrvmenu
