#include "input/bindings.h"

#include <SDL.h>

#include "config/mrvcfg.h"
#include "input/binding_names.h"
#include "input/input_log.h"
#include "input/mrvinput.h"
#include "input/text_util.h"

namespace mrvinput {

namespace {

using namespace target;

const BindMap kDefaultKeys = {
    {SDL_SCANCODE_A, kLeft},      {SDL_SCANCODE_C, kR3},        {SDL_SCANCODE_D, kRight},
    {SDL_SCANCODE_E, kR1},        {SDL_SCANCODE_I, kTriangle},  {SDL_SCANCODE_J, kSquare},
    {SDL_SCANCODE_K, kCross},     {SDL_SCANCODE_L, kCircle},    {SDL_SCANCODE_Q, kL1},
    {SDL_SCANCODE_S, kDown},      {SDL_SCANCODE_W, kUp},        {SDL_SCANCODE_Z, kL3},
    {SDL_SCANCODE_1, kL2},        {SDL_SCANCODE_3, kR2},        {SDL_SCANCODE_RETURN, kStart},
    {SDL_SCANCODE_BACKSPACE, kSelect}, {SDL_SCANCODE_SPACE, kCircle},
    {SDL_SCANCODE_RIGHT, kRight}, {SDL_SCANCODE_LEFT, kLeft},   {SDL_SCANCODE_DOWN, kDown},
    {SDL_SCANCODE_UP, kUp},       {SDL_SCANCODE_KP_ENTER, kStart},
    {SDL_SCANCODE_KP_4, kRsLeft}, {SDL_SCANCODE_KP_5, kRsDown}, {SDL_SCANCODE_KP_6, kRsRight},
    {SDL_SCANCODE_KP_8, kRsUp},
};

const BindMap kDefaultButtons = {
    {SDL_CONTROLLER_BUTTON_A, kCross},          {SDL_CONTROLLER_BUTTON_B, kCircle},
    {SDL_CONTROLLER_BUTTON_X, kSquare},         {SDL_CONTROLLER_BUTTON_Y, kTriangle},
    {SDL_CONTROLLER_BUTTON_BACK, kSelect},      {SDL_CONTROLLER_BUTTON_START, kStart},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, kL3},     {SDL_CONTROLLER_BUTTON_RIGHTSTICK, kR3},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kL1},  {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kR1},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, kUp},       {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kLeft},   {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kRight},
};

BindMap g_keymap;
BindMap g_def_keymap;
BindMap g_padmap;
BindMap g_def_padmap;  // with the two triggers
uint32_t g_lt = kL2;
uint32_t g_rt = kR2;

bool IsTuningEntry(const std::string& lower_name) {
  return lower_name == "deadzone" || lower_name == "trigger_threshold" || lower_name == "layout";
}

void ReadKeyboardSection() {
  for (const auto& [name, value] : mrvcfg::Raw("keyboard")) {
    int scancode = SDL_GetScancodeFromName(name.c_str());
    if (scancode == SDL_SCANCODE_UNKNOWN) {
      Log("[keyboard] unknown key \"%s\"", name.c_str());
      continue;
    }
    uint32_t mask = 0;
    if (!ParseTargets(value.c_str(), &mask)) {
      Log("[keyboard] %s: unknown button \"%s\"", name.c_str(), value.c_str());
      continue;
    }
    if (KeyFileName(scancode).empty()) {
      Log("[keyboard] key \"%s\" cannot be bound", name.c_str());
      continue;
    }
    g_keymap[scancode] = mask;
  }
}

void ReadGamepadSection() {
  for (const auto& [name, value] : mrvcfg::Raw("gamepad")) {
    std::string lower = Lower(name);
    if (IsTuningEntry(lower)) continue;
    uint32_t mask = 0;
    if (!ParseTargets(value.c_str(), &mask)) {
      Log("[gamepad] %s: unknown button \"%s\"", name.c_str(), value.c_str());
      continue;
    }
    if (lower == "lefttrigger") {
      g_lt = mask;
    } else if (lower == "righttrigger") {
      g_rt = mask;
    } else {
      int button = PadButtonByName(lower);
      if (button < 0)
        Log("[gamepad] unknown button \"%s\"", name.c_str());
      else
        g_padmap[button] = mask;
    }
  }
}

// Appends name = targets for every binding of `live` that differs from `defaults`, after
// "NONE" for every default that `live` lost. `keep_zero` says whether a live entry of mask 0
// is written (keys) or counts as lost (gamepad buttons).
template <typename Section, typename NameOf>
void WriteDifferences(Section& section, const BindMap& live,
                      const BindMap& defaults, bool keep_zero, NameOf name_of) {
  auto put = [&](int code, const std::string& value) {
    std::string name = name_of(code);
    if (!name.empty()) section[name] = value;
  };
  for (const auto& [code, mask] : defaults) {
    auto it = live.find(code);
    bool lost = it == live.end() || (!keep_zero && mask != 0 && it->second == 0);
    if (lost && (keep_zero || mask != 0)) put(code, "NONE");
  }
  for (const auto& [code, mask] : live) {
    if (mask == 0 && !keep_zero) continue;
    auto it = defaults.find(code);
    if (it == defaults.end() || it->second != mask) put(code, TargetNames(mask));
  }
}

}  // namespace

const BindMap& DefaultKeys() { return kDefaultKeys; }

const BindMap& DefaultButtons() {
  static const BindMap with_triggers = [] {
    BindMap m = kDefaultButtons;
    m[kLT] = kL2;
    m[kRT] = kR2;
    return m;
  }();
  return with_triggers;
}

void LoadBinds() {
  g_keymap = g_def_keymap = kDefaultKeys;
  g_padmap = kDefaultButtons;
  g_def_padmap = DefaultButtons();
  g_lt = kL2;
  g_rt = kR2;
  ReadKeyboardSection();
  ReadGamepadSection();
}

const BindMap& KeyMap() { return g_keymap; }
const BindMap& PadMap() { return g_padmap; }
uint32_t LeftTriggerTargets() { return g_lt; }
uint32_t RightTriggerTargets() { return g_rt; }

std::vector<std::pair<int, uint32_t>> KeyBinds() { return {g_keymap.begin(), g_keymap.end()}; }

std::vector<std::pair<int, uint32_t>> PadBinds() {
  std::vector<std::pair<int, uint32_t>> binds(g_padmap.begin(), g_padmap.end());
  binds.emplace_back(kLT, g_lt);
  binds.emplace_back(kRT, g_rt);
  return binds;
}

void SetKeyBind(int scancode, uint32_t mask) {
  if (mask == 0) {
    g_keymap.erase(scancode);
    return;
  }
  if (KeyFileName(scancode).empty()) {
    // Its line in the settings file would not read back as this key.
    Log("key %d cannot be bound: the settings file cannot hold its name", scancode);
    return;
  }
  g_keymap[scancode] = mask;
}

void SetPadBind(int button, uint32_t mask) {
  if (button == kLT) {
    g_lt = mask;
  } else if (button == kRT) {
    g_rt = mask;
  } else if (mask == 0) {
    g_padmap.erase(button);
  } else if (PadFileName(button).empty()) {
    Log("gamepad button %d cannot be bound: it has no name", button);
  } else {
    g_padmap[button] = mask;
  }
}

void SaveBinds() {
  auto& keyboard = mrvcfg::Raw("keyboard");
  keyboard.clear();
  WriteDifferences(keyboard, g_keymap, g_def_keymap, true, KeyFileName);

  auto& gamepad = mrvcfg::Raw("gamepad");
  for (auto it = gamepad.begin(); it != gamepad.end();)
    it = IsTuningEntry(Lower(it->first)) ? std::next(it) : gamepad.erase(it);
  BindMap current = g_padmap;
  current[kLT] = g_lt;
  current[kRT] = g_rt;
  WriteDifferences(gamepad, current, g_def_padmap, false, PadFileName);

  mrvcfg::RawChanged();
}

void ResetBinds() {
  g_keymap = g_def_keymap;
  g_padmap = kDefaultButtons;
  g_lt = kL2;
  g_rt = kR2;
  SaveBinds();
}

}  // namespace mrvinput
