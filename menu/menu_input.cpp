#include "menu/menu_input.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <initializer_list>

#include "menu/sdl_glue.h"

namespace mrvmenu {

namespace {

struct KeyState {
  bool pad_down = false;  // gamepad keys: as the last key event left it
  float duration = -1.0f;
  float prev_duration = -1.0f;
  bool owned = false;
};

KeyState g_key[kMenuKeyCount];
bool g_pointer_focus = true;  // a pointer moving onto an item may give it the focus this frame

// The scancode of a keyboard key, -1 for gamepad keys.
int Scancode(MenuKey key) {
  switch (key) {
    case kKeyLeft: return SDL_SCANCODE_LEFT;
    case kKeyRight: return SDL_SCANCODE_RIGHT;
    case kKeyUp: return SDL_SCANCODE_UP;
    case kKeyDown: return SDL_SCANCODE_DOWN;
    case kKeyEnter: return SDL_SCANCODE_RETURN;
    case kKeyEscape: return SDL_SCANCODE_ESCAPE;
    case kKeyQ: return SDL_SCANCODE_Q;
    case kKeyE: return SDL_SCANCODE_E;
    case kKeyDelete: return SDL_SCANCODE_DELETE;
    case kKeyBackspace: return SDL_SCANCODE_BACKSPACE;
    default: return -1;
  }
}

// ImGui 1.86's navigation input each gamepad key stands for.
int NavInput(MenuKey key) {
  switch (key) {
    case kPadFaceDown: return ImGuiNavInput_Activate;
    case kPadFaceRight: return ImGuiNavInput_Cancel;
    case kPadFaceUp: return ImGuiNavInput_Input;
    // Not ImGui's menu input: held, that starts ImGui's window switching (a list drawn over
    // the menu). The rows read face-left themselves.
    case kPadL1: return ImGuiNavInput_FocusPrev;
    case kPadR1: return ImGuiNavInput_FocusNext;
    case kPadDpadUp: return ImGuiNavInput_DpadUp;
    case kPadDpadDown: return ImGuiNavInput_DpadDown;
    case kPadDpadLeft: return ImGuiNavInput_DpadLeft;
    case kPadDpadRight: return ImGuiNavInput_DpadRight;
    default: return -1;
  }
}

// A second key that stands for the same menu key: the keypad's Enter is Enter too.
int SecondScancode(MenuKey key) { return key == kKeyEnter ? SDL_SCANCODE_KP_ENTER : -1; }

bool RawDown(MenuKey key) {
  const int sc = Scancode(key);
  if (sc < 0) return g_key[key].pad_down;
  const int second = SecondScancode(key);
  return GlueKeyDown(sc) || (second >= 0 && GlueKeyDown(second));
}

// A keyboard key pressed in this frame (with repeats: or repeated by the system).
bool RawPressed(MenuKey key, bool repeats) {
  const int sc = Scancode(key), second = SecondScancode(key);
  return GlueKeyPressed(sc, repeats) || (second >= 0 && GlueKeyPressed(second, repeats));
}

// An owned key is kept from ImGui by both of its scancodes.
void HideKey(MenuKey key, bool hidden) {
  for (const int sc : {Scancode(key), SecondScancode(key)})
    if (sc >= 0) GlueHideKey(sc, hidden);
}

}  // namespace

void AddKeyEvent(MenuKey key, bool down) {
  if (key >= 0 && key < kMenuKeyCount && Scancode(key) < 0) g_key[key].pad_down = down;
}

void InputBeginFrame(float dt, bool pointer_focus) {
  ImGuiIO& io = ImGui::GetIO();
  g_pointer_focus = pointer_focus;
  for (int k = 0; k < kMenuKeyCount; ++k) {
    KeyState& s = g_key[k];
    const MenuKey key = static_cast<MenuKey>(k);
    const bool down = RawDown(key);
    const int sc = Scancode(key);
    // A fresh press starts the held time again (the key may have been down in the frame
    // before, pressed and released there).
    const bool fresh = sc >= 0 && RawPressed(key, false);
    s.prev_duration = fresh ? -1.0f : s.duration;
    s.duration = down ? (s.duration < 0.0f || fresh ? 0.0f : s.duration + dt) : -1.0f;
    if (!down) s.owned = false;
    if (sc >= 0) {
      HideKey(key, s.owned);
      if (s.owned) {
        io.KeysDown[sc] = false;
        const int second = SecondScancode(key);
        if (second >= 0) io.KeysDown[second] = false;
      }
    }
    const int nav = NavInput(key);
    if (nav >= 0 && down && !s.owned) io.NavInputs[nav] = 1.0f;
  }
  // Enter confirms a row as the pad's activate button does; each press anew.
  const KeyState& enter = g_key[kKeyEnter];
  if (enter.duration >= 0.0f && !enter.owned) {
    io.NavInputs[ImGuiNavInput_Activate] = 1.0f;
    if (enter.duration == 0.0f) io.NavInputsDownDuration[ImGuiNavInput_Activate] = -1.0f;
  }
}

void InputClear() {
  for (KeyState& s : g_key) s = KeyState{};
  for (int k = 0; k < kMenuKeyCount; ++k) HideKey(static_cast<MenuKey>(k), false);
}

bool InputEndFrame() {
  ImGuiContext& g = *GImGui;
  // As ImGui's end of frame decides that a click fell on nothing.
  const bool keep = g.IO.MouseClicked[0] && g.ActiveId == 0 && g.HoveredId == 0 && g.NavWindow &&
                    g.NavId != 0 && !g.NavDisableHighlight;
  // A left press or release on the item that the press gave the focus: ImGui hides the
  // navigation cursor there, so the focus would be invisible and deaf to Enter and the pad.
  const bool clicked_item = (g.IO.MouseClicked[0] || g.IO.MouseReleased[0]) && g.NavId != 0 &&
                            (g.NavId == g.ActiveId || g.NavId == g.ActiveIdPreviousFrame);
  ImGuiWindow* const window = g.NavWindow;
  const ImGuiID id = g.NavId, scope = g.NavFocusScopeId;
  const ImGuiNavLayer layer = g.NavLayer;
  ImGui::EndFrame();
  if (clicked_item) g.NavDisableHighlight = false;
  if (!keep) return false;
  ImGui::FocusWindow(window);
  g.NavId = id;
  g.NavLayer = layer;
  g.NavFocusScopeId = scope;
  window->NavLastIds[layer] = id;
  g.NavDisableHighlight = false;
  return true;
}

bool KeyDown(MenuKey key) { return g_key[key].duration >= 0.0f; }

bool KeyPressed(MenuKey key, bool repeat) {
  // The keyboard's own presses and repeats, each counted; the pads repeat at ImGui's rate.
  if (Scancode(key) >= 0) return RawPressed(key, repeat);
  const KeyState& s = g_key[key];
  if (s.duration == 0.0f) return true;
  if (!repeat || s.duration <= 0.0f) return false;
  const ImGuiIO& io = ImGui::GetIO();
  return ImGui::CalcTypematicRepeatAmount(s.prev_duration, s.duration, io.KeyRepeatDelay,
                                          io.KeyRepeatRate) > 0;
}

float KeyDownDuration(MenuKey key) { return g_key[key].duration; }

void SetKeyOwner(MenuKey key) {
  g_key[key].owned = true;
  HideKey(key, true);
}

bool NavFocused(ImGuiID id) {
  const ImGuiContext& g = *GImGui;
  return id != 0 && g.NavId == id && !g.NavDisableHighlight;
}

void PointerTakesFocus(ImGuiID id) {
  if (g_pointer_focus && GluePointerMoved() && ImGui::IsItemHovered() && !NavFocused(id)) NavFocus(id);
}

void NavFocus(ImGuiID id) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  ImGui::FocusWindow(window);
  ImGui::SetFocusID(id, window);
  ImGuiContext& g = *GImGui;
  g.NavDisableHighlight = false;
  g.NavInitRequest = false;
  g.NavInitResultId = 0;
}

}  // namespace mrvmenu
