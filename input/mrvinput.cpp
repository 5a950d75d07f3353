#include "input/mrvinput.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <map>

#include "config/mrvcfg.h"
#include "input/bindings.h"
#include "input/input_log.h"
#include "input/pad_compose.h"
#include "input/pair_hold.h"
#include "input/test_events.h"

namespace mrvinput {

void Log(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  mrvos::LogV("[mrv-gpu] input: ", fmt, args);
  va_end(args);
}

namespace {

constexpr int kKeys = 512;

// Keys and buttons are read once per vsync; a press released before the read still counts
// as down for that one read, for the game and for the menu each.
struct PadState {
  SDL_GameController* device = nullptr;  // null for the scripted pad
  bool button[kPadButtons] = {};
  bool pressed[kPadButtons] = {};       // went down since the game's last read
  bool menu_pressed[kPadButtons] = {};  // went down since the menu's last read
  bool held_back[kPadButtons] = {};  // down when the menu closed: no press until released
  int axis[kAxes] = {};

  // Down for the game at this read.
  bool Down(int b) const { return (button[b] || pressed[b]) && !held_back[b]; }
};

GpuPad* g_pad = nullptr;
bool g_sdl = false;  // SDL delivers events
bool g_menu_open = false;
bool g_keys[kKeys] = {};
bool g_key_pressed[kKeys] = {};  // went down since the last publish
int g_deadzone = 8000;
int g_trigger = 8000;
std::map<uint32_t, PadState> g_pads;  // by joystick id, ascending
std::vector<TestEv> g_test;
PairHold g_pair;

void ReleaseKeys() {
  std::memset(g_keys, 0, sizeof g_keys);
  std::memset(g_key_pressed, 0, sizeof g_key_pressed);
}

// Opens the gamepad at SDL's device index, once per joystick id.
void Open(int index) {
  uint32_t id = static_cast<uint32_t>(SDL_JoystickGetDeviceInstanceID(index));
  auto known = g_pads.find(id);
  if (known != g_pads.end() && known->second.device) return;
  SDL_GameController* device = SDL_GameControllerOpen(index);
  if (!device) {
    Log("cannot open gamepad %u: %s", id, SDL_GetError());
    return;
  }
  // The index may have moved on to another pad since the event was queued: file the
  // device under the id it really has, and drop a second reference to a known one.
  id = static_cast<uint32_t>(SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(device)));
  PadState& pad = g_pads[id];
  if (pad.device) {
    SDL_GameControllerClose(device);
    return;
  }
  pad = PadState{};
  pad.device = device;
  const char* name = SDL_GameControllerName(device);
  Log("gamepad %u connected: %s", id, name ? name : "");
}

void Remove(uint32_t id) {
  auto it = g_pads.find(id);
  if (it == g_pads.end()) return;
  Log("gamepad %u disconnected", id);
  if (it->second.device) SDL_GameControllerClose(it->second.device);
  g_pads.erase(it);
  g_pair = PairHold{};  // what waited of its Back or Start went with it
}

PadState* Known(SDL_JoystickID which) {
  auto it = g_pads.find(static_cast<uint32_t>(which));
  return it == g_pads.end() ? nullptr : &it->second;
}

void Push(const TestEv& ev, bool start) {
  SDL_Event e{};
  switch (ev.kind) {
    case kTestKey:
      e.type = start ? SDL_KEYDOWN : SDL_KEYUP;
      e.key.state = start ? SDL_PRESSED : SDL_RELEASED;
      e.key.keysym.scancode = static_cast<SDL_Scancode>(ev.code);
      e.key.keysym.sym = SDL_GetKeyFromScancode(e.key.keysym.scancode);
      break;
    case kTestButton:
      e.type = start ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
      e.cbutton.which = static_cast<SDL_JoystickID>(kTestPad);
      e.cbutton.button = static_cast<Uint8>(ev.code);
      e.cbutton.state = start ? SDL_PRESSED : SDL_RELEASED;
      break;
    default:
      e.type = SDL_CONTROLLERAXISMOTION;
      e.caxis.which = static_cast<SDL_JoystickID>(kTestPad);
      e.caxis.axis = static_cast<Uint8>(ev.code);
      e.caxis.value = static_cast<Sint16>(start ? ev.value : 0);
      break;
  }
  if (SDL_PushEvent(&e) < 0) Log("SDL_PushEvent: %s", SDL_GetError());
}

void ReadTestEvents() {
  const char* script = mrvcfg::CStr("debug.input_test");
  if (!script) return;
  g_test = ParseTest(script, [](const std::string& entry) {
    Log("MRV_GPU_INPUT_TEST: bad entry \"%s\"", entry.c_str());
  });
  if (g_test.empty()) return;
  Log("MRV_GPU_INPUT_TEST: %zu synthetic events", g_test.size());
  g_pads[kTestPad] = PadState{};
}

uint32_t OpenPads() {
  uint32_t pads = 0;
  for (const auto& [id, pad] : g_pads)
    if (pad.device) ++pads;
  return pads;
}

}  // namespace

void Init(GpuPad* pad, bool events) {
  if (pad) std::memset(static_cast<void*>(pad), 0, sizeof *pad);
  g_pad = pad;
  g_sdl = events;
  g_menu_open = false;
  ReleaseKeys();
  for (auto& [id, state] : g_pads)
    if (state.device) SDL_GameControllerClose(state.device);
  g_pads.clear();
  g_test.clear();
  g_pair = PairHold{};
  LoadBinds();
  SetDeadzone(mrvcfg::GetInt("gamepad.deadzone"), mrvcfg::GetInt("gamepad.trigger_threshold"));
  if (!events) return;
  ReadTestEvents();
  // Bindings are by position: a pad labelled the Nintendo way must not swap its face
  // buttons.
  SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
  int listed = 0;
  for (int i = 0, n = SDL_NumJoysticks(); i < n; ++i) {
    if (!SDL_IsGameController(i)) continue;
    ++listed;
    Open(i);
  }
  Log("ready: keyboard (%zu keys), %d gamepad(s), hotplug on", KeyMap().size(), listed);
}

bool Event(const SDL_Event& e) {
  if (!g_sdl) return false;
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const int sc = e.key.keysym.scancode;
      if (sc < 0 || sc >= kKeys) return true;
      // A repeat is no press: a key held while the menu closed (or that lost its state with
      // the focus) counts again only after it was released and pressed anew.
      if (e.type == SDL_KEYDOWN && e.key.repeat && !g_keys[sc]) return true;
      g_keys[sc] = e.type == SDL_KEYDOWN;
      if (g_keys[sc]) g_key_pressed[sc] = true;
      return true;
    }
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) ReleaseKeys();
      return false;
    case SDL_CONTROLLERAXISMOTION:
      if (PadState* pad = Known(e.caxis.which); pad && e.caxis.axis < kAxes)
        pad->axis[e.caxis.axis] = e.caxis.value;
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (PadState* pad = Known(e.cbutton.which); pad && e.cbutton.button < kPadButtons) {
        const int b = e.cbutton.button;
        pad->button[b] = e.type == SDL_CONTROLLERBUTTONDOWN;
        if (pad->button[b]) {
          pad->pressed[b] = pad->menu_pressed[b] = true;
        } else {
          pad->held_back[b] = false;
        }
      }
      return true;
    case SDL_CONTROLLERDEVICEADDED:
      Open(e.cdevice.which);  // a device index here, an instance id everywhere else
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      Remove(static_cast<uint32_t>(e.cdevice.which));
      return true;
    default:
      return false;
  }
}

void BeginFrame(uint32_t vsync) {
  if (!g_sdl) return;
  for (TestEv& ev : g_test) {
    TestStep step = Advance(ev, vsync);
    if (step.start) Push(ev, true);
    if (step.end) Push(ev, false);
  }
}

void Publish() {
  if (!g_pad) return;
  if (!g_sdl) {
    // No events reach this run (headless): the game still sees a pad, neutral, counted
    // once a vsync like any other.
    WritePad(*g_pad, PadFields{}, 0u);
    return;
  }
  if (g_menu_open) {
    WritePad(*g_pad, PadFields{}, std::nullopt);
    return;
  }
  uint32_t mask = 0;
  const BindMap& keymap = KeyMap();
  for (const auto& [scancode, targets] : keymap)
    if (scancode >= 0 && scancode < kKeys && (g_keys[scancode] || g_key_pressed[scancode])) mask |= targets;
  std::memset(g_key_pressed, 0, sizeof g_key_pressed);
  const BindMap& padmap = PadMap();
  uint32_t pair = 0;
  Axes axes{};
  for (auto& [id, pad] : g_pads) {
    for (int b = 0; b < kPadButtons; ++b) {
      if (!pad.Down(b)) continue;
      if (kPairBits & (1u << b)) {
        pair |= 1u << b;  // whatever it is bound to: the menu reads the buttons themselves
      } else if (auto bound = padmap.find(b); bound != padmap.end()) {
        mask |= bound->second;
      }
    }
    std::fill(std::begin(pad.pressed), std::end(pad.pressed), false);
    // Per axis the largest deflection wins; among equals the lowest joystick id.
    for (int a = 0; a < kAxes; ++a)
      if (std::abs(pad.axis[a]) > std::abs(axes[a])) axes[a] = pad.axis[a];
  }
  const uint32_t pair_seen = PairStep(g_pair, pair);
  for (const auto& [button, targets] : padmap)
    if (button >= 0 && button < kPadButtons && (pair_seen & (1u << button))) mask |= targets;
  PadTuning tuning{g_deadzone, g_trigger, LeftTriggerTargets(), RightTriggerTargets()};
  WritePad(*g_pad, ComposePad(mask, axes, tuning), OpenPads());
}

void PumpHeadless() {
  if (!g_sdl) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) Event(e);
}

void SetMenuOpen(bool open) {
  g_menu_open = open;
  ReleaseKeys();
  g_pair = PairHold{};
  for (auto& [id, pad] : g_pads) {
    std::fill(std::begin(pad.pressed), std::end(pad.pressed), false);
    // The button that closed the menu (or any other still held) must not also act in the game.
    if (!open) std::copy(std::begin(pad.button), std::end(pad.button), pad.held_back);
  }
}

bool MenuOpen() { return g_menu_open; }

void SetDeadzone(int deadzone, int trigger) {
  // A negative threshold would hold both triggers down for good.
  g_deadzone = ClampTuning(deadzone);
  g_trigger = ClampTuning(trigger);
}

bool MenuPad(uint32_t* bits, int* lx, int* ly) {
  uint32_t held = 0;
  int x = 0, y = 0;
  bool present = false;
  for (auto& [id, pad] : g_pads) {
    for (int b = 0; b < kPadButtons; ++b)
      if (pad.button[b] || pad.menu_pressed[b]) held |= 1u << b;
    std::fill(std::begin(pad.menu_pressed), std::end(pad.menu_pressed), false);
    if (std::abs(pad.axis[kAxisLeftX]) > std::abs(x)) x = pad.axis[kAxisLeftX];
    if (std::abs(pad.axis[kAxisLeftY]) > std::abs(y)) y = pad.axis[kAxisLeftY];
    if (pad.device || id == kTestPad) present = true;
  }
  if (bits) *bits = held;
  if (lx) *lx = x;
  if (ly) *ly = y;
  return present;
}

std::string Option(const char* name, const char* env, const char* def) {
  return std::string(mrvcfg::Get((std::string("display.") + name).c_str()));
}

}  // namespace mrvinput
