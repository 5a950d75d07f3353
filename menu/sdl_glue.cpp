#include "menu/sdl_glue.h"

#include <SDL_vulkan.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <bitset>
#include <cfloat>
#include <deque>
#include <utility>

#include "menu/key_queue.h"

namespace mrvmenu {

namespace {

constexpr int kButtons = 5;

SDL_Window* g_window = nullptr;
Uint32 g_window_id = 0;
Uint64 g_last_counter = 0;
std::deque<KeyEvent> g_queue;             // key and text events not yet handed to ImGui
std::bitset<SDL_NUM_SCANCODES> g_keys;    // down as the handed events left them
std::bitset<SDL_NUM_SCANCODES> g_latest;  // down as the last queued event leaves it
std::bitset<SDL_NUM_SCANCODES> g_pressed;  // pressed in this frame
std::bitset<SDL_NUM_SCANCODES> g_repeated; // repeated in this frame
std::bitset<SDL_NUM_SCANCODES> g_frame;   // down in this frame: held, or pressed in it
std::bitset<SDL_NUM_SCANCODES> g_hidden;  // kept from ImGui while the menu owns them
Uint16 g_mods = 0;
bool g_hold_next = false;  // the next frame hands over no key or text event
bool g_held[kButtons] = {};
bool g_clicked[kButtons] = {};  // a press since the last frame, so a click inside one frame counts
ImVec2 g_mouse(-FLT_MAX, -FLT_MAX);
bool g_moved = false;        // the pointer moved since the last frame
bool g_moved_frame = false;  // ... before this frame
char* g_clipboard = nullptr;

// ImGui's button slots: left 0, right 1, middle 2, then the two side buttons.
int Slot(Uint8 sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    default: return -1;
  }
}

Uint32 WindowOf(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: return e.key.windowID;
    case SDL_TEXTINPUT: return e.text.windowID;
    case SDL_MOUSEMOTION: return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return e.button.windowID;
    case SDL_MOUSEWHEEL: return e.wheel.windowID;
    case SDL_WINDOWEVENT: return e.window.windowID;
    default: return 0;
  }
}

const char* GetClipboard(void*) {
  if (g_clipboard) SDL_free(g_clipboard);
  g_clipboard = SDL_GetClipboardText();
  return g_clipboard;
}

void SetClipboard(void*, const char* text) { SDL_SetClipboardText(text); }

// The navigation input ImGui derives from a key of its key map.
struct NavKey {
  ImGuiKey key;
  ImGuiNavInput nav;
};
constexpr NavKey kNavKeys[] = {
    {ImGuiKey_Space, ImGuiNavInput_Activate},       {ImGuiKey_Enter, ImGuiNavInput_Input},
    {ImGuiKey_Escape, ImGuiNavInput_Cancel},        {ImGuiKey_LeftArrow, ImGuiNavInput_KeyLeft_},
    {ImGuiKey_RightArrow, ImGuiNavInput_KeyRight_}, {ImGuiKey_UpArrow, ImGuiNavInput_KeyUp_},
    {ImGuiKey_DownArrow, ImGuiNavInput_KeyDown_},
};

void QueueKey(const SDL_Event& e) {
  const int sc = e.key.keysym.scancode;
  if (sc < 0 || sc >= SDL_NUM_SCANCODES) return;
  const bool down = e.type == SDL_KEYDOWN;
  // A key held across a reset (the menu opening or closing) acts only once it has been
  // released: its repeats are not fresh presses.
  if (down && e.key.repeat && (!g_latest[sc] || !KeepRepeat(g_queue, sc))) return;
  g_latest[sc] = down;
  KeyEvent k;
  k.kind = down ? KeyEvent::kDown : KeyEvent::kUp;
  k.scancode = sc;
  k.repeat = down && e.key.repeat;
  k.mods = e.key.keysym.mod;
  g_queue.push_back(std::move(k));
}

// This frame's share of the queue into the key states and ImGui's typed characters.
void TakeKeys(ImGuiIO& io) {
  g_pressed.reset();
  g_repeated.reset();
  const bool hold = g_hold_next;
  g_hold_next = false;
  // A move ImGui has yet to finish (it scrolls the list to the row moved to in the next
  // frame) makes the next acting key wait a frame: a move that starts from the row before
  // the list has scrolled to it lands rows too far.
  const size_t n = hold ? 0 : FrameShare(g_queue, !GImGui->NavMoveSubmitted);
  for (size_t i = 0; i < n; ++i) {
    const KeyEvent& e = g_queue.front();
    if (e.kind == KeyEvent::kText) {
      io.AddInputCharactersUTF8(e.text.c_str());
    } else {
      g_keys[e.scancode] = e.kind == KeyEvent::kDown;
      if (e.kind == KeyEvent::kDown) (e.repeat ? g_repeated : g_pressed)[e.scancode] = true;
      g_mods = e.mods;
    }
    g_queue.pop_front();
  }
  g_frame = g_keys | g_pressed | g_repeated;
}

}  // namespace

void GlueInit(SDL_Window* window) {
  g_window = window;
  g_window_id = window ? SDL_GetWindowID(window) : 0;
  ImGuiIO& io = ImGui::GetIO();
  io.BackendPlatformName = "mrv_menu";
  int* map = io.KeyMap;
  map[ImGuiKey_Tab] = SDL_SCANCODE_TAB;
  map[ImGuiKey_LeftArrow] = SDL_SCANCODE_LEFT;
  map[ImGuiKey_RightArrow] = SDL_SCANCODE_RIGHT;
  map[ImGuiKey_UpArrow] = SDL_SCANCODE_UP;
  map[ImGuiKey_DownArrow] = SDL_SCANCODE_DOWN;
  map[ImGuiKey_PageUp] = SDL_SCANCODE_PAGEUP;
  map[ImGuiKey_PageDown] = SDL_SCANCODE_PAGEDOWN;
  map[ImGuiKey_Home] = SDL_SCANCODE_HOME;
  map[ImGuiKey_End] = SDL_SCANCODE_END;
  map[ImGuiKey_Insert] = SDL_SCANCODE_INSERT;
  map[ImGuiKey_Delete] = SDL_SCANCODE_DELETE;
  map[ImGuiKey_Backspace] = SDL_SCANCODE_BACKSPACE;
  map[ImGuiKey_Space] = SDL_SCANCODE_SPACE;
  map[ImGuiKey_Enter] = SDL_SCANCODE_RETURN;
  map[ImGuiKey_Escape] = SDL_SCANCODE_ESCAPE;
  map[ImGuiKey_KeyPadEnter] = SDL_SCANCODE_KP_ENTER;
  map[ImGuiKey_A] = SDL_SCANCODE_A;
  map[ImGuiKey_C] = SDL_SCANCODE_C;
  map[ImGuiKey_V] = SDL_SCANCODE_V;
  map[ImGuiKey_X] = SDL_SCANCODE_X;
  map[ImGuiKey_Y] = SDL_SCANCODE_Y;
  map[ImGuiKey_Z] = SDL_SCANCODE_Z;
  if (window) {
    io.GetClipboardTextFn = GetClipboard;
    io.SetClipboardTextFn = SetClipboard;
  }
}

void GlueEvent(const SDL_Event& e) {
  if (!g_window || WindowOf(e) != g_window_id) return;
  ImGuiIO& io = ImGui::GetIO();
  switch (e.type) {
    case SDL_MOUSEWHEEL: {
      const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      io.MouseWheel += e.wheel.preciseY * flip;
      io.MouseWheelH += e.wheel.preciseX * flip;
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const int slot = Slot(e.button.button);
      if (slot < 0) break;
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      g_held[slot] = down;
      if (down) g_clicked[slot] = true;
      g_mouse = ImVec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      break;
    }
    case SDL_MOUSEMOTION: {
      const ImVec2 at(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      if (at.x != g_mouse.x || at.y != g_mouse.y) g_moved = true;
      g_mouse = at;
      break;
    }
    case SDL_TEXTINPUT: {
      KeyEvent k;
      k.kind = KeyEvent::kText;
      k.text = e.text.text;
      g_queue.push_back(std::move(k));
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      QueueKey(e);
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_LEAVE) g_mouse = ImVec2(-FLT_MAX, -FLT_MAX);
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) io.AddFocusEvent(true);
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) io.AddFocusEvent(false);
      break;
    default:
      break;
  }
}

void GlueNewFrame() {
  ImGuiIO& io = ImGui::GetIO();
  if (g_window) {
    int w = 0, h = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(g_window, &w, &h);
    if (SDL_GetWindowFlags(g_window) & SDL_WINDOW_MINIMIZED) w = h = 0;
    SDL_Vulkan_GetDrawableSize(g_window, &dw, &dh);
    io.DisplaySize = ImVec2(static_cast<float>(w), static_cast<float>(h));
    if (w > 0 && h > 0) {
      io.DisplayFramebufferScale = ImVec2(static_cast<float>(dw) / static_cast<float>(w),
                                          static_cast<float>(dh) / static_cast<float>(h));
    }
  }
  const Uint64 now = SDL_GetPerformanceCounter();
  const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
  io.DeltaTime = g_last_counter > 0 && now > g_last_counter
                     ? static_cast<float>(static_cast<double>(now - g_last_counter) / freq)
                     : 1.0f / 60.0f;
  g_last_counter = now;
  GlueApplyInput();
}

void GlueApplyInput() {
  ImGuiIO& io = ImGui::GetIO();
  for (int i = 0; i < kButtons; ++i) {
    io.MouseDown[i] = g_clicked[i] || g_held[i];
    g_clicked[i] = false;
  }
  io.MousePos = g_mouse;
  g_moved_frame = g_moved;
  g_moved = false;
  TakeKeys(io);
  // ImGui sees a key down in the frames of its presses and repeats only, each a fresh press
  // (its held time starts again): a key pressed in two frames in a row counts twice, and the
  // system's key repeat is the only one. The modifiers read as held.
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
    const bool modifier = IsModifierKey(sc);
    const bool down = modifier ? g_frame[sc] : g_pressed[sc] || g_repeated[sc];
    io.KeysDown[sc] = down && !g_hidden[sc];
    if (io.KeysDown[sc] && !modifier) io.KeysDownDuration[sc] = -1.0f;
  }
  for (const NavKey& k : kNavKeys) {
    const int sc = io.KeyMap[k.key];
    if (sc >= 0 && sc < SDL_NUM_SCANCODES && io.KeysDown[sc]) io.NavInputsDownDuration[k.nav] = -1.0f;
  }
  io.KeyShift = (g_mods & KMOD_SHIFT) != 0;
  io.KeyCtrl = (g_mods & KMOD_CTRL) != 0;
  io.KeyAlt = (g_mods & KMOD_ALT) != 0;
  io.KeySuper = (g_mods & KMOD_GUI) != 0;
}

void GlueClearKeys() {
  g_queue.clear();
  g_keys.reset();
  g_latest.reset();
  g_pressed.reset();
  g_repeated.reset();
  g_frame.reset();
  g_mods = 0;
  g_hold_next = false;
  ImGui::GetIO().ClearInputKeys();
}

void GlueClearMouse() {
  ImGuiIO& io = ImGui::GetIO();
  for (int i = 0; i < kButtons; ++i) {
    g_held[i] = g_clicked[i] = false;
    io.MouseDown[i] = false;
    io.MouseDownDuration[i] = io.MouseDownDurationPrev[i] = -1.0f;
  }
  io.MouseWheel = io.MouseWheelH = 0.0f;
  g_moved = g_moved_frame = false;
}

bool GlueKeyDown(int scancode) {
  return scancode >= 0 && scancode < SDL_NUM_SCANCODES && g_frame[scancode];
}

bool GlueKeyPressed(int scancode, bool repeats) {
  if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return false;
  return g_pressed[scancode] || (repeats && g_repeated[scancode]);
}

void GlueHoldKeys() { g_hold_next = true; }

bool GluePointerMoved() { return g_moved_frame; }

void GlueHideKey(int scancode, bool hidden) {
  if (scancode >= 0 && scancode < SDL_NUM_SCANCODES) g_hidden[scancode] = hidden;
}

}  // namespace mrvmenu
