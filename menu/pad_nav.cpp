#include "menu/pad_nav.h"

#include <imgui.h>

#include <array>

#include "config/mrvcfg.h"
#include "input/mrvinput.h"
#include "menu/menu_core.h"
#include "menu/menu_input.h"
#include "menu/pad_keys.h"
#include "menu/presets.h"
#include "menu/setup.h"
#include "ui/pointer.h"
#include "ui/prompts.h"

namespace mrvmenu {

namespace {

constexpr int kBits = 15;  // the navigation bits lie below this

uint32_t g_prev = 0;         // buttons at the previous call (the pointer-hide rule)
bool g_back_prev = false;    // Back was held at the previous call
bool g_back_opened = false;  // the Back press still held opened the menu
bool g_combo_prev = false;   // the open/close combination was held at the previous call
int g_stick_dir = -1;        // the d-pad key the stick holds down, -1 none
uint32_t g_pad_prev = 0;     // the bits (with the stick's) last sent
constexpr std::array<int, kBits> NoneSent() {
  std::array<int, kBits> keys{};
  for (int& key : keys) key = -1;
  return keys;
}
std::array<int, kBits> g_down_as = NoneSent();  // the menu key each bit went down as, -1: not sent

void ForgetSent() { g_down_as = NoneSent(); }

// Sends the navigation bits that changed since the last call: releases always, each to the
// key its press went to (the button labels may have changed since), presses only when
// `presses`. A button held through a capture or a reset is not pressed until pressed again.
void SendChanges(uint32_t bits, bool presses) {
  const bool nintendo = presses && mrvcfg::Get("gamepad.layout") == "nintendo";
  for (int bit : kNavBits) {
    const uint32_t m = 1u << bit;
    if (((bits ^ g_pad_prev) & m) == 0) continue;
    if (bits & m) {
      if (!presses) continue;
      g_down_as[bit] = PadKey(bit, nintendo);
      AddKeyEvent(static_cast<MenuKey>(g_down_as[bit]), true);
    } else if (g_down_as[bit] >= 0) {
      AddKeyEvent(static_cast<MenuKey>(g_down_as[bit]), false);
      g_down_as[bit] = -1;
    }
  }
  g_pad_prev = bits;
}

// Back + Start or Guide toggles the menu; Back alone opens it while the game's menu shows
// its settings entry. Neither acts during a capture or on the setup screen.
void OpenClose(uint32_t bits) {
  const bool busy = g_cap != 0 || SetupActive();
  const bool combo = ComboHeld(bits);
  // Back alone just opened the menu: Start joining it completes the combination, which
  // must not close the menu again.
  if (combo && !g_combo_prev && !busy && !g_back_opened) SetOpen(!g_open);
  g_combo_prev = combo;

  const bool back = (bits & kPadBack) != 0;
  if (back && !g_back_prev && !(bits & kPadStart) && g_game_menu_up && !g_open && !busy) {
    SetOpen(true);
    g_back_opened = true;
  }
  if (!back) g_back_opened = false;
  g_back_prev = back;
}

}  // namespace

void PadFrame() {
  uint32_t bits = 0;
  int x = 0, y = 0;
  const bool present = mrvinput::MenuPad(&bits, &x, &y);
  mrvui::PromptsFrame(present);
  ImGuiIO& io = ImGui::GetIO();
  if (present)
    io.BackendFlags |= ImGuiBackendFlags_HasGamepad;
  else
    io.BackendFlags &= ~ImGuiBackendFlags_HasGamepad;

  if ((bits & ~g_prev) != 0 && !g_open) mrvui::PointerHide();  // pad use hides the pointer
  g_prev = bits;

  OpenClose(bits);

  if (g_cap == 2) {
    // The pads answer the capture; the menu gets no presses meanwhile.
    CapturePadStep(bits);
    SendChanges(bits, false);
    return;
  }
  if (g_cap == 1) CapturePadStep(bits);  // a keyboard capture's time-out

  if (!g_open && !SetupActive()) {
    g_pad_prev = bits;
    g_stick_dir = -1;
    ForgetSent();
    return;
  }
  g_stick_dir = StickDirection(g_stick_dir, x, y);
  bits |= DpadBit(g_stick_dir);
  if (g_reset) {
    // The frame after opening or closing: buttons held across the change do not act.
    g_pad_prev = bits;
    ForgetSent();
    return;
  }
  SendChanges(bits, true);
}

namespace test {

void PadReset() {
  g_prev = 0;
  g_back_prev = g_back_opened = g_combo_prev = false;
  g_stick_dir = -1;
  g_pad_prev = 0;
  ForgetSent();
}

}  // namespace test
}  // namespace mrvmenu
