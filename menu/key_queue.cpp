/*
 * Holds the rules that split the queued keyboard events into frames: which key-downs act, where a
 * frame's share ends, and whether a key's repeat is queued.
 */
#include "menu/key_queue.h"

#include <SDL_keycode.h>
#include <SDL_scancode.h>

namespace mrvmenu {

namespace {

bool ActsAlone(int scancode) {
  switch (scancode) {
    case SDL_SCANCODE_TAB:
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_UP:
    case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_PAGEUP:
    case SDL_SCANCODE_PAGEDOWN:
    case SDL_SCANCODE_HOME:
    case SDL_SCANCODE_END:
    case SDL_SCANCODE_INSERT:
    case SDL_SCANCODE_DELETE:
    case SDL_SCANCODE_BACKSPACE:
    case SDL_SCANCODE_SPACE:
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
    case SDL_SCANCODE_ESCAPE:
    case SDL_SCANCODE_Q:
    case SDL_SCANCODE_E:
      return true;
    default:
      return false;
  }
}

bool NeverRepeats(int scancode) {
  return scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER || scancode == SDL_SCANCODE_SPACE ||
         scancode == SDL_SCANCODE_ESCAPE;
}

}  // namespace

// SDL numbers the eight modifier scancodes contiguously, from left Ctrl to right GUI.
bool IsModifierKey(int scancode) { return scancode >= SDL_SCANCODE_LCTRL && scancode <= SDL_SCANCODE_RGUI; }

bool KeyActs(const KeyEvent& e) {
  if (e.kind != KeyEvent::kDown || IsModifierKey(e.scancode)) return false;
  return ActsAlone(e.scancode) || (e.mods & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0;
}

size_t FrameShare(const std::deque<KeyEvent>& queue, bool acts) {
  bool acted = false;
  for (size_t i = 0; i < queue.size(); ++i) {
    const KeyEvent& e = queue[i];
    // Example with acts true: [A down, text "a", Left down, Right down] gives three events and
    // Right waits. With acts false, the frame stops before Left and takes two. Key-ups never end a
    // share.
    if (!acts && KeyActs(e)) return i;
    // After the frame's acting key, its text and modifiers would be read before it, or with
    // other modifiers than it was pressed with.
    const bool after_press = e.kind == KeyEvent::kText || IsModifierKey(e.scancode) || KeyActs(e);
    if (acted && after_press) return i;
    if (KeyActs(e)) acted = true;
  }
  return queue.size();
}

bool KeepRepeat(const std::deque<KeyEvent>& queue, int scancode) {
  if (NeverRepeats(scancode)) return false;
  for (const KeyEvent& e : queue) {
    // Only a waiting key-down of the same key blocks a repeat; its key-up does not.
    if (e.kind == KeyEvent::kDown && e.scancode == scancode) return false;
  }
  return true;
}

}  // namespace mrvmenu
