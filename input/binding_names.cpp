#include "input/binding_names.h"

#include <SDL.h>

#include <cctype>
#include <cstring>

#include "config/ini.h"
#include "input/text_util.h"

namespace mrvinput {

const char* const kPos[4] = {"south", "east", "west", "north"};

namespace {

// SDL's names of the face buttons by position.
constexpr const char* kSdlFaceNames[4] = {"a", "b", "x", "y"};

// The name as the settings file reads it back from a "name = value" line of its section.
std::string ReadBack(const std::string& name) {
  namespace ini = mrvcfg::ini;
  ini::Store written, read;
  ini::Put(ini::Open(written, "keyboard"), name, "NONE");
  ini::Parse(ini::Format(written, {}, ""), read);
  const mrvcfg::Section* section = ini::FindSection(read, "keyboard");
  return section && section->size() == 1 ? section->begin()->first : "";
}

}  // namespace

const char* PadButtonName(int button) {
  if (button == kLT) return "lefttrigger";
  if (button == kRT) return "righttrigger";
  if (button >= 0 && button < 4) return kPos[button];
  const char* name = nullptr;
  if (button > SDL_CONTROLLER_BUTTON_INVALID && button < SDL_CONTROLLER_BUTTON_MAX)
    name = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(button));
  return name ? name : "?";
}

int PadButtonByName(const std::string& name) {
  std::string lower = Lower(name);
  for (int i = 0; i < 4; ++i)
    if (lower == kPos[i]) lower = kSdlFaceNames[i];
  return SDL_GameControllerGetButtonFromString(lower.c_str());
}

std::string KeyFileName(int scancode) {
  if (scancode <= SDL_SCANCODE_UNKNOWN || scancode >= SDL_NUM_SCANCODES) return "";
  std::string name = SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode));
  if (name.empty() || ReadBack(name) != name) return "";
  return SDL_GetScancodeFromName(name.c_str()) == scancode ? name : "";
}

std::string PadFileName(int button) {
  std::string name = PadButtonName(button);
  if (button == kLT || button == kRT) return name;
  return PadButtonByName(name) == button ? name : "";
}

}  // namespace mrvinput
