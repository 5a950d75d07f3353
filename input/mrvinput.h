// Keyboard and gamepad input: follows keys and any number of gamepads through the window's
// events, maps them to PS2 buttons and stick directions through the bindings kept in the
// settings file, and publishes the pad record the game reads once per vsync. Main thread.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "input/binding_names.h"
#include "input/gpu_pad.h"
#include "input/targets.h"

namespace mrvinput {

// Zeroes and binds the record, builds the bindings from the defaults and the settings.
// With `events` (a window, or SDL's event subsystem for scripted input) it also reads the
// scripted events and opens the gamepads already connected.
void Init(GpuPad* pad, bool events);
// Takes one event the menu did not consume; true for the kinds it handles (keys, gamepad
// axis, button, added, removed). Always false while input is off.
bool Event(const SDL_Event& e);
// Queues the scripted events due at this vsync, to be delivered by this vsync's poll.
void BeginFrame(uint32_t vsync);
// Writes the pad record (a neutral pad while the menu is open, and without events: headless).
// A key or button pressed and released since the last publish counts as down for this one.
// The pad's Back and Start reach the game a few vsyncs late, and not at all when they come as
// the pair that opens the menu (pair_hold.h).
void Publish();
// Without a window: hands every pending SDL event to Event.
void PumpHeadless();

// Marks every key up. Keys and pad buttons held while the menu closes reach the game only
// once they have been released and pressed again.
void SetMenuOpen(bool open);
bool MenuOpen();
// Dead zone and trigger threshold, each clamped to 0..32000.
void SetDeadzone(int deadzone, int trigger);
// Raw pad state for menu navigation: pressed SDL buttons of all pads as bits (with those
// pressed and released since the last call), the left stick values of largest magnitude;
// false when no pad is present.
bool MenuPad(uint32_t* bits, int* lx, int* ly);

std::vector<std::pair<int, uint32_t>> KeyBinds();
std::vector<std::pair<int, uint32_t>> PadBinds();
// Mask 0 removes the binding. A key whose name the settings file cannot hold, or a button
// without a name, is not bound.
void SetKeyBind(int scancode, uint32_t mask);
// 26 and 27 are the left and right analog triggers (mask 0: the trigger presses nothing).
void SetPadBind(int button, uint32_t mask);
// Rewrites [keyboard] and [gamepad] with the bindings that differ from the defaults.
void SaveBinds();
void ResetBinds();

// TargetNames, TargetMask (targets.h) and PadButtonName (binding_names.h) complete the
// interface.

// The display setting "display." + name; env and def are not consulted.
std::string Option(const char* name, const char* env, const char* def);

}  // namespace mrvinput
