// The menu's own SDL2-to-ImGui glue: window events into ImGui's io (keys by scancode, text,
// mouse position, buttons and wheel, focus), the key map, the clipboard and the display size.
// It never reads the real mouse, never opens a gamepad and never changes the cursor: the
// menu decides which events ImGui sees, feeds gamepads itself and sets the cursor itself.
#pragma once
#include <SDL.h>

namespace mrvmenu {

// Binds the window (null: no window, nothing is forwarded) and sets up ImGui's io.
void GlueInit(SDL_Window* window);
// One event for ImGui; events of another window are ignored. Key and text events queue up
// and reach ImGui in order, each frame taking its share (key_queue.h), so that none is lost.
void GlueEvent(const SDL_Event& event);
// Before ImGui::NewFrame with a live window: display size, framebuffer scale, frame time,
// and the key and button states of this frame.
void GlueNewFrame();
// Writes the key and button states into ImGui's io without touching the display size
// (frames whose size is forced).
void GlueApplyInput();
// Every key and button counts as released until its next press event; queued keys and text
// are dropped.
void GlueClearKeys();
void GlueClearMouse();
// A keyboard key (by scancode) is down in this frame: held, or pressed in it.
bool GlueKeyDown(int scancode);
// The key was pressed in this frame (with repeats: or repeated by the system's key repeat).
bool GlueKeyPressed(int scancode, bool repeats);
// The next frame hands ImGui no queued key or text event: they wait, in order, for a text
// field that has yet to take the keyboard. Asked again for every frame that is to wait.
void GlueHoldKeys();
// The pointer moved in the window since the frame before this one (a pointer resting there,
// whatever moves under it, did not).
bool GluePointerMoved();
// While hidden, ImGui sees the key as up (the menu's input layer owns it).
void GlueHideKey(int scancode, bool hidden);

}  // namespace mrvmenu
