// The menu's shared state and internal operations, for the menu's own files (the core,
// the tabs, the rows, the test hooks, presets, the overlay, the setup screen, pads).
#pragma once
#include <cstdint>
#include <string>

#include "menu/gpu_settings.h"
#include "menu/mrvmenu.h"

namespace mrvmenu {

extern bool g_open;             // the settings menu is open
extern bool g_reset;            // the next frame clears ImGui's input (set on open, close, setup)
extern double g_open_t;         // clock at the last opening
extern float g_fade;            // fade-in 0..1
extern int g_tab;               // current tab 0..5
extern int g_tab_req;           // tab for the next frame, -1 none
extern int g_overlay;           // overlay mode 0 off, 1 fps, 2 full
extern int g_cap;               // binding capture: 0 none, 1 keyboard, 2 gamepad
extern uint32_t g_cap_mask;     // targets of the action being bound
extern double g_cap_t;          // clock at the start of the capture
extern bool g_game_menu_up;     // the rebuilt game menu offers the settings
extern Host g_host;             // the host's callbacks (each may be null)
extern Vulkan::Device* g_dev;   // null without a device
extern SDL_Window* g_win;       // null when headless
extern GpuSettings* g_shared;   // null without a mapping
extern Stats g_st;              // this frame's statistics
extern std::string g_mc_dir;    // default memory-card folder, for the game tab's help

// Steady-clock seconds.
double Now();
// Opens or closes the menu (nothing when it already is): the pad goes neutral while open,
// pending settings are saved on close, GpuSettings follows.
void SetOpen(bool open);
// Writes GpuSettings from the settings store; restart sets its restart word for good.
void Publish(bool restart);
// A start-only setting differs from its value at start.
bool RestartPending();
// overlay.mode: "full" 2, "fps" 1, anything else 0.
int OverlayMode();

// The start of an ImGui frame, shared by the menu and the setup screen: the display size
// and framebuffer scale, the layout scale with its fonts and style, the input reset, the
// pads, ImGui::NewFrame. Only kDrawn begins a frame, which EndImGuiFrame then renders (the
// menu counts as visible when it produced vertices).
enum class FrameStart { kDrawn, kNoDisplay, kNoFonts };
FrameStart BeginImGuiFrame(double now, float* scale, float* fb);
void EndImGuiFrame();

// The system cursor's visibility and shape for this frame (with a window).
void UpdateCursor();

// The open menu's window, tabs, rows and footer (inside the ImGui frame).
void LayoutMenu(float scale);

}  // namespace mrvmenu
