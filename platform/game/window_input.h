// --input LIST: what a player does in mrv-gpu's window, as real input through the X server
// (XTest), at given vsyncs of the scene. Entries are joined by ",":
//
//   vsync:KEY:name[:vsyncs]   a key (X keysym name: F1, Escape, Return, Down, e) held for
//                             that many vsyncs; by default pressed and released at once, a
//                             tap that counts once however slowly mrv-gpu runs (the same
//                             key again at the same vsync is pressed 3 ms after its
//                             release: sooner, it would read as the key's own repeat)
//   vsync:TYPE:text           the text typed, one tap per character and vsync
//   vsync:MOVE:x:y            the pointer to window pixel x, y
//   vsync:CLICK:x:y[:button]  a click there (button 1 left, 2 middle, 3 right; default 1)
//   vsync:WHEEL:steps         wheel steps (negative: towards the player)
//
// and what a window manager does to it:
//
//   vsync:CLOSE               the close button or Alt+F4 (WM_DELETE_WINDOW)
//   vsync:RESIZE:w:h          the window resized to w x h
//   vsync:EXPOSE              another window put over it and taken away again (the window
//                             system asks it to draw itself again)
//
// Before the events of vsync n the game waits until mrv-gpu has handled vsync n - 1, so they
// arrive between the two. Without a display or without the window nothing is sent (logged).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/game/game_session.h"

namespace mrvgame {

struct InputAction {
  enum Kind { kKeyDown, kKeyUp, kMove, kButtonDown, kButtonUp, kClose, kResize, kExpose } kind = kKeyDown;
  uint32_t vsync = 0;
  std::string key;  // keysym name (keys)
  int x = 0, y = 0;  // window pixels (pointer); the new size (resize)
  int button = 1;    // X button (buttons)
};

// The actions of a list in vsync order (a key's release, a click's press and release and
// each typed character are actions of their own). False with *error on a bad entry.
bool ParseInput(const std::string& list, std::vector<InputAction>* actions, std::string* error);

void AddWindowInput(GameSession& game, std::vector<InputAction> actions);

// Sends actions at once, in order, whatever the game does meanwhile (a game that has gone
// silent). False when there is no X display with XTest or no window of mrv-gpu's.
bool SendWindowInput(const std::vector<InputAction>& actions);

// mrv-gpu's window on the screen: its place and size; false when it is not there.
bool FindGpuWindow(int* x, int* y, int* width, int* height);

}  // namespace mrvgame
