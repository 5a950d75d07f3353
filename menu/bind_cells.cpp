#include "menu/bind_cells.h"

#include <SDL.h>

#include "config/mrvcfg.h"
#include "input/mrvinput.h"
#include "menu/menu_log.h"

namespace mrvmenu {

const BindAction kActions[kActionCount] = {
    {"CIRCLE", "Circle (confirm)"}, {"CROSS", "Cross (cancel)"},
    {"TRIANGLE", "Triangle"},       {"SQUARE", "Square"},
    {"START", "Start"},             {"SELECT", "Select"},
    {"UP", "D-pad up"},             {"DOWN", "D-pad down"},
    {"LEFT", "D-pad left"},         {"RIGHT", "D-pad right"},
    {"L1", "L1"},                   {"R1", "R1"},
    {"L2", "L2"},                   {"R2", "R2"},
    {"L3", "L3"},                   {"R3", "R3"},
    {"LS_UP", "Left stick up"},     {"LS_DOWN", "Left stick down"},
    {"LS_LEFT", "Left stick left"}, {"LS_RIGHT", "Left stick right"},
    {"RS_UP", "Right stick up"},    {"RS_DOWN", "Right stick down"},
    {"RS_LEFT", "Right stick left"}, {"RS_RIGHT", "Right stick right"},
};

BindCells CellsFor(uint32_t mask) {
  BindCells cells;
  int found = 0;
  for (const auto& [scancode, bound] : mrvinput::KeyBinds()) {
    if (bound == mask && found < 2) cells.keys[found++] = scancode;
  }
  for (const auto& [code, bound] : mrvinput::PadBinds()) {
    if (bound == mask) {
      cells.pad = code;
      break;
    }
  }
  return cells;
}

std::string PadLabel(int code) {
  struct Names {
    const char* xbox;
    const char* playstation;
    const char* nintendo;
  };
  static const Names kFace[] = {
      {"A", "Cross", "B"},   {"B", "Circle", "A"},    {"X", "Square", "Y"},
      {"Y", "Triangle", "X"}, {"Back", "Share", "Minus"}, {"Guide", "Guide", "Guide"},
      {"Start", "Options", "Plus"},
  };
  static const char* const kShared[] = {"L-stick press", "R-stick press"};
  static const Names kShoulder[] = {{"LB", "L1", "L"}, {"RB", "R1", "R"}};
  static const char* const kDpad[] = {"D-pad up", "D-pad down", "D-pad left", "D-pad right"};
  static const Names kTrigger[] = {{"LT", "L2", "ZL"}, {"RT", "R2", "ZR"}};

  const std::string layout = mrvcfg::Get("gamepad.layout");
  auto pick = [&](const Names& n) {
    return layout == "playstation" ? n.playstation : layout == "nintendo" ? n.nintendo : n.xbox;
  };
  if (code >= 0 && code <= 6) return pick(kFace[code]);
  if (code == 7 || code == 8) return kShared[code - 7];
  if (code == 9 || code == 10) return pick(kShoulder[code - 9]);
  if (code >= 11 && code <= 14) return kDpad[code - 11];
  if (code == kPadLeftTrigger || code == kPadRightTrigger) return pick(kTrigger[code - kPadLeftTrigger]);
  return mrvinput::PadButtonName(code);
}

namespace {

// The inputs `code` is bound to now (0 when it is not bound).
uint32_t BoundTo(CaptureKind kind, int code) {
  for (const auto& [bound_code, bound] : kind == CaptureKind::kKey ? mrvinput::KeyBinds() : mrvinput::PadBinds()) {
    if (bound_code == code) return bound;
  }
  return 0;
}

std::string CodeName(CaptureKind kind, int code) {
  return kind == CaptureKind::kKey ? SDL_GetScancodeName(static_cast<SDL_Scancode>(code)) : PadLabel(code);
}

}  // namespace

std::string ActionName(uint32_t mask) {
  for (const BindAction& action : kActions) {
    if (mrvinput::TargetMask(action.target) == mask) return action.label;
  }
  return mrvinput::TargetNames(mask);
}

std::string TakenNote(CaptureKind kind, int code, uint32_t from) {
  const BindCells left = CellsFor(from);
  const bool key = kind == CaptureKind::kKey;
  const int keeps = key ? left.keys[0] : left.pad;
  std::string note = CodeName(kind, code) + " moved here from " + ActionName(from) + ", which ";
  note += keeps >= 0 ? "keeps " + CodeName(kind, keeps) : key ? "now has no key" : "now has no gamepad button";
  return note + ".";
}

bool BindCaptured(CaptureKind kind, uint32_t mask, int old, int code, uint32_t* taken_from) {
  const std::string targets = mrvinput::TargetNames(mask);
  const uint32_t from = BoundTo(kind, code);
  *taken_from = from != mask ? from : 0;
  if (kind == CaptureKind::kKey) {
    const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(code));
    // Checked first, so that the key the cell showed is not lost for nothing.
    if (mrvinput::KeyFileName(code).empty()) {
      Log("bind: key %s cannot be bound (the settings file cannot name it)", name);
      return false;
    }
    if (old >= 0) mrvinput::SetKeyBind(old, 0);
    mrvinput::SetKeyBind(code, mask);
    Log("bind: key %s -> %s", name, targets.c_str());
  } else {
    if (mrvinput::PadFileName(code).empty()) {
      Log("bind: gamepad button %d cannot be bound (it has no name)", code);
      return false;
    }
    for (const auto& [button, bound] : mrvinput::PadBinds()) {
      if (bound == mask) mrvinput::SetPadBind(button, 0);
    }
    mrvinput::SetPadBind(code, mask);
    Log("bind: gamepad %s -> %s", mrvinput::PadButtonName(code), targets.c_str());
  }
  mrvinput::SaveBinds();
  return true;
}

}  // namespace mrvmenu
