// The look preset row of the display tab and the binding grid of the controls tab, with the
// capture of a new key or gamepad button for a cell.
#include "menu/presets.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "input/mrvinput.h"
#include "menu/bind_cells.h"
#include "menu/look_presets.h"
#include "menu/menu_core.h"
#include "menu/option_rows.h"

namespace mrvmenu {

namespace {

constexpr double kCaptureSeconds = 8.0;
constexpr int kTriggerPress = 16000;

int g_cap_old = -1;           // the key or pad code the chosen cell showed, -1 when empty
uint32_t g_cap_pad_prev = 0;  // pad buttons held at the start, then at the previous frame

// A captured key or button that another action lost, told under the row that took it (and
// in its description) until the bindings change again or the grid is left.
struct Taken {
  uint32_t mask = 0;  // the action that took it; 0: no note
  std::string text;
  int frame = -1;     // the ImGui frame that last showed it, -1 before the first
  bool shown = false;  // the list has scrolled it into view
};
Taken g_taken;

const char* KeyName(int scancode) {
  return scancode >= 0 ? SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode)) : "";
}

}  // namespace

void StartCapture(int cell, uint32_t mask) {
  g_taken = Taken{};
  const BindCells cells = CellsFor(mask);
  g_cap = cell < 2 ? 1 : 2;
  g_cap_mask = mask;
  g_cap_old = cell < 2 ? cells.keys[cell] : cells.pad;
  g_cap_t = Now();
  // The button that started the capture is not its answer.
  mrvinput::MenuPad(&g_cap_pad_prev, nullptr, nullptr);
}

namespace {

void ClearCell(int cell, const BindCells& cells) {
  g_taken = Taken{};
  if (cell < 2 && cells.keys[cell] >= 0) {
    mrvinput::SetKeyBind(cells.keys[cell], 0);
  } else if (cell == 2 && cells.pad >= 0) {
    mrvinput::SetPadBind(cells.pad, 0);
  } else {
    return;  // an empty cell clears nothing
  }
  mrvinput::SaveBinds();
}

// The first connected gamepad's trigger pulled past the press point: 26 left, 27 right.
int PulledTrigger() {
  for (int i = 0, n = SDL_NumJoysticks(); i < n; ++i) {
    SDL_GameController* pad = SDL_GameControllerFromInstanceID(SDL_JoystickGetDeviceInstanceID(i));
    if (!pad) continue;
    if (SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > kTriggerPress) return kPadLeftTrigger;
    if (SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > kTriggerPress) return kPadRightTrigger;
  }
  return -1;
}

}  // namespace

void PresetRow() {
  static const char* names[kPresetCount];
  for (int i = 0; i < kPresetCount; ++i) names[i] = kPresets[i].name;
  int index = CurrentPreset();
  if (opt_list("preset", "Preset", names, kPresetCount, &index, "Custom", PresetDescription()))
    ApplyPreset(index);
}

void BindingGrid() {
  // A note from a grid left (another tab, the menu closed) is not shown again.
  const int frame = ImGui::GetFrameCount();
  if (g_taken.mask != 0 && g_taken.frame >= 0 && frame - g_taken.frame > 1) g_taken = Taken{};
  g_taken.frame = frame;
  opt_bind_header("KEY 1", "KEY 2", "GAMEPAD");
  for (const BindAction& action : kActions) {
    const uint32_t mask = mrvinput::TargetMask(action.target);
    const BindCells cells = CellsFor(mask);
    const std::string pad = cells.pad >= 0 ? PadLabel(cells.pad) : "";
    const char* values[3] = {KeyName(cells.keys[0]), KeyName(cells.keys[1]), pad.c_str()};
    const bool enabled[3] = {true, true, true};
    const bool taken = g_taken.mask != 0 && g_taken.mask == mask;
    const std::string help = (taken ? g_taken.text + "\n\n" : std::string()) + "DualShock 2 " + action.label +
                             ".\n\nSelect a cell and press Enter / A, then the new key or button (Esc "
                             "cancels). Delete, Backspace or the gamepad's left face button clears a cell.";
    const ImVec2 top = ImGui::GetCursorScreenPos();
    const int r = opt_bind_row(action.target, action.label, help.c_str(), values, enabled);
    if (taken) {
      opt_text(g_taken.text.c_str(), true);
      if (!g_taken.shown) {
        // The note under the row may fall below the list's edge: the list scrolls to it.
        const ImVec2 end(top.x + ImGui::GetContentRegionAvail().x, ImGui::GetCursorScreenPos().y);
        ImGui::ScrollToBringRectIntoView(ImGui::GetCurrentWindow(), ImRect(top, end));
        g_taken.shown = true;
      }
    }
    if (r < 0) continue;
    if (r >= 10)
      ClearCell(r % 10, cells);
    else
      StartCapture(r % 10, mask);
  }
}

void FinishCapture(int code) {
  const CaptureKind kind = g_cap == 1 ? CaptureKind::kKey : CaptureKind::kPad;
  uint32_t from = 0;
  if (g_cap != 0 && BindCaptured(kind, g_cap_mask, g_cap_old, code, &from) && from != 0) {
    g_taken = Taken{g_cap_mask, TakenNote(kind, code, from)};
  }
  g_cap = 0;
}

void ResetBindings() {
  g_taken = Taken{};
  mrvinput::ResetBinds();
}

bool CapturePadStep(uint32_t buttons) {
  if (g_cap == 0) return false;
  if (Now() - g_cap_t > kCaptureSeconds) {
    g_cap = 0;  // left alone: nothing changes
    return false;
  }
  if (g_cap != 2) return false;
  const uint32_t pressed = buttons & ~g_cap_pad_prev;
  g_cap_pad_prev = buttons;
  for (int b = 0; b < 26; ++b) {
    if (pressed & (1u << b)) {
      FinishCapture(b);
      return true;
    }
  }
  if (int trigger = PulledTrigger(); trigger >= 0) FinishCapture(trigger);
  return true;
}

}  // namespace mrvmenu
