// The menu's core: the one ImGui context of the process, which of the window's events the
// menu, the game UI's pointer or the game's input get, opening and closing the settings
// menu, the per-vsync ImGui frame in a fixed order, and the GpuSettings record.
#include "menu/menu_core.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <utility>
#include <vector>

#include "config/mrvcfg.h"
#include "input/mrvinput.h"
#include "menu/layout_scale.h"
#include "menu/menu_input.h"
#include "menu/menu_log.h"
#include "menu/menu_look.h"
#include "menu/menu_render.h"
#include "menu/open_request.h"
#include "menu/option_rows.h"
#include "menu/overlay.h"
#include "menu/pad_nav.h"
#include "menu/presets.h"
#include "menu/sdl_glue.h"
#include "menu/settings_record.h"
#include "menu/setup.h"
#include "menu/setup_screen.h"
#include "menu/test_hooks.h"
#include "platform/os/folders.h"
#include "ui/art.h"
#include "ui/mrvui.h"
#include "ui/pointer.h"

namespace mrvmenu {

bool g_open = false;
bool g_reset = false;
double g_open_t = 0.0;
float g_fade = 0.0f;
int g_tab = 0;
int g_tab_req = -1;
int g_overlay = 0;
int g_cap = 0;
uint32_t g_cap_mask = 0;
double g_cap_t = 0.0;
bool g_game_menu_up = false;
Host g_host{};
Vulkan::Device* g_dev = nullptr;
SDL_Window* g_win = nullptr;
GpuSettings* g_shared = nullptr;
Stats g_st{};
std::string g_mc_dir;

namespace {

constexpr SDL_Scancode kEsc = SDL_SCANCODE_ESCAPE;
constexpr const char* kOverlayModes[] = {"off", "fps", "full"};

bool g_ok = false;
bool g_visible = false;
bool g_restart = false;  // a restart was requested: every publish keeps the word at 1
uint32_t g_seen_ver = 0;
float g_style_scale = 0.0f;
std::vector<std::pair<std::string, std::string>> g_boot_values;

// The game's open request last seen (none before the first frame that reads it).
bool g_request_seen = false;
uint32_t g_request = 0;
// The player's close wins over the game's requests for a quiet time counted in frames.
OpenRequestRule g_request_rule;
uint64_t g_frames = 0;  // menu frames run (one a vsync)

void ForwardToImGui(const SDL_Event& e) {
  if (g_win) GlueEvent(e);
}

// Esc opens the menu unless the player bound it to a game key (even to no target).
bool EscBoundToGame() {
  for (const auto& [scancode, mask] : mrvinput::KeyBinds()) {
    if (scancode == kEsc) return true;
  }
  return false;
}

bool SetupEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
      ForwardToImGui(e);
      return true;
    case SDL_DROPFILE:
      if (e.drop.file) {
        SetupCandidate(e.drop.file, false);
        SDL_free(e.drop.file);
      }
      return true;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_LEAVE || e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
          e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        ForwardToImGui(e);
      }
      return false;
    default:
      return false;
  }
}

bool KeyDownEvent(const SDL_Event& e) {
  const SDL_Scancode sc = e.key.keysym.scancode;
  if (e.key.repeat) {
    if (g_cap == 2 && sc == kEsc) {
      g_cap = 0;
      return true;
    }
    if (sc == SDL_SCANCODE_F10) return true;
    if (!g_open) return false;
    ForwardToImGui(e);
    return true;
  }
  if (!g_open) mrvui::PointerHide();  // a key press hides the mouse pointer
  if (g_cap == 1) {
    if (sc == kEsc) {
      g_cap = 0;
    } else if (sc != SDL_SCANCODE_F1 && sc != SDL_SCANCODE_F10 && sc != SDL_SCANCODE_F11) {
      FinishCapture(sc);
    }
    return true;
  }
  if (g_cap == 2 && sc == kEsc) {
    g_cap = 0;
    return true;
  }
  if (sc == SDL_SCANCODE_F1) {
    SetOpen(!g_open);
    return true;
  }
  if (sc == kEsc) {
    if (g_open) {
      ForwardToImGui(e);  // the menu closes itself on Esc
      return true;
    }
    if (EscBoundToGame()) return false;
    SetOpen(true);
    return true;
  }
  if (sc == SDL_SCANCODE_F10) {
    mrvcfg::Set("overlay.mode", kOverlayModes[(OverlayMode() + 1) % 3]);
    return true;
  }
  if (!g_open) return false;
  ForwardToImGui(e);
  return true;
}

bool MouseEvent(const SDL_Event& e) {
  if (g_open) {
    // The pointer must not keep a button held that was released over the menu.
    if (e.type == SDL_MOUSEBUTTONUP) mrvui::PointerButton(e.button.button, false);
    ForwardToImGui(e);
    return true;
  }
  switch (e.type) {
    case SDL_MOUSEMOTION:
      mrvui::PointerMove(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      ForwardToImGui(e);  // ImGui keeps the mouse position
      break;
    case SDL_MOUSEWHEEL:
      mrvui::PointerWheel(e.wheel.preciseY);
      break;
    default:
      mrvui::PointerMove(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      mrvui::PointerButton(e.button.button, e.type == SDL_MOUSEBUTTONDOWN);
      break;
  }
  return true;
}

}  // namespace

// The system cursor: shown on the setup screen, while the menu is open or while the pointer
// is awake; an arrow there, a hand over something clickable in the game.
void UpdateCursor() {
  static int shown = -1, cur = -1;
  static SDL_Cursor* arrow = nullptr;
  static SDL_Cursor* hand = nullptr;
  if (!g_win) return;
  const bool setup = SetupActive();
  const int want = setup || g_open || mrvui::PointerVisible() ? 1 : 0;
  if (want != shown) {
    SDL_ShowCursor(want ? SDL_ENABLE : SDL_DISABLE);
    shown = want;
  }
  if (!arrow) {
    arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    hand = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
  }
  const int shape = !setup && !g_open && mrvui::PointerHot() ? 1 : 0;
  if (shape != cur) {
    SDL_Cursor* c = shape ? hand : arrow;
    if (c) SDL_SetCursor(c);
    cur = shape;
  }
}

namespace {

// The game's request to open the menu: every change of its count after the first read.
void CheckOpenRequest() {
  if (!g_shared) return;
  const uint32_t r = ReadOpenRequest(*g_shared);
  if (!g_request_seen) {
    g_request_seen = true;
    g_request = r;
    return;
  }
  if (r != g_request) {
    g_request = r;
    if (!g_open && g_request_rule.Asked(g_frames)) SetOpen(true);
  }
  if (!g_open && g_request_rule.Due(g_frames)) SetOpen(true);
}

// Vertices added since `first` take on the game's screen fade.
void FadeVertices(ImDrawList* list, int first, uint32_t fade) {
  if ((fade >> 24) == 0) return;
  for (int i = first; i < list->VtxBuffer.Size; ++i) list->VtxBuffer[i].col = FadeColour(list->VtxBuffer[i].col, fade);
}

struct GameUi {
  bool rebuilt = false;
  bool dialog = false, battle = false, menu = false, skip = false;
};

GameUi GameUiState(uint32_t vsync) {
  GameUi ui;
  ui.rebuilt = mrvcfg::Get("display.ui") == "rebuilt" && g_st.picture[2] > 0.0f;
  if (ui.rebuilt) {
    ui.dialog = mrvui::DialogActive(vsync);
    ui.battle = mrvui::BattleActive(vsync);
    ui.menu = mrvui::MenuActive(vsync);
    ui.skip = mrvui::SkipActive();
    g_game_menu_up = ui.menu && mrvui::MenuWantsSettings();
  } else {
    ui.skip = mrvui::SkipActive();  // the skip prompt is drawn with either game UI
    g_game_menu_up = false;
  }
  return ui;
}

// The display size of this frame and its framebuffer scale: the window's, or the size the
// host forces (the menu test, headless frames).
float SetDisplay(double now) {
  static double last = 0.0;
  ImGuiIO& io = ImGui::GetIO();
  if (!TestPageRunning() && g_st.live_window) {
    if (!g_win) return 1.0f;
    GlueNewFrame();
    const float fb = io.DisplayFramebufferScale.y > 0.0f ? io.DisplayFramebufferScale.y : 1.0f;
    // The display is the picture's: the host's output (its swapchain) at the window's pixel
    // density, whatever size SDL believes the window has.
    if (io.DisplaySize.x > 0.0f && io.DisplaySize.y > 0.0f && g_st.out_w > 0 && g_st.out_h > 0) {
      io.DisplaySize = ImVec2(static_cast<float>(g_st.out_w) / fb, static_cast<float>(g_st.out_h) / fb);
      io.DisplayFramebufferScale = ImVec2(fb, fb);
    }
    return fb;
  }
  io.DisplaySize = ImVec2(static_cast<float>(g_st.out_w), static_cast<float>(g_st.out_h));
  io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
  io.DeltaTime = last > 0.0 ? static_cast<float>(std::clamp(now - last, 0.0001, 0.1)) : 1.0f / 60.0f;
  last = now;
  GlueApplyInput();
  // A page shot shows the menu as it opens, not what the pointer happens to lie over.
  if (TestPageRunning()) io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
  return 1.0f;
}

// Fonts and style for this frame's scale; false when nothing can be drawn.
bool ScaleLook(float scale, float fb) {
  if (g_font_scale != scale * fb && !FontsUp(scale, fb)) {
    Log("no font atlas for scale %.2f x %.2f: nothing of the menu can be drawn", scale, fb);
  }
  if (g_style_scale != scale) {
    ImGui::GetStyle() = g_base;
    ImGui::GetStyle().ScaleAllSizes(scale);
    g_style_scale = scale;
  }
  return RenderHasFonts();
}

}  // namespace

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int OverlayMode() {
  const std::string mode = mrvcfg::Get("overlay.mode");
  if (mode == "full") return 2;
  if (mode == "fps") return 1;
  return 0;
}

void Publish(bool restart) {
  if (!g_shared) return;
  g_restart = g_restart || restart;
  WriteSettings(*g_shared, SettingsFromStore(g_open, g_restart));
}

bool RestartPending() {
  for (const auto& [key, value] : g_boot_values) {
    if (mrvcfg::Get(key) != value) return true;
  }
  return false;
}

void SetOpen(bool open) {
  if (open == g_open) return;
  g_open = open;
  g_reset = true;
  if (!open) {
    g_cap = 0;
    // What the game asked while the menu was open is answered: it opens nothing afterwards.
    if (g_shared && g_request_seen) g_request = ReadOpenRequest(*g_shared);
    g_request_rule.Closed(g_frames);
    mrvcfg::SaveTick(true);
    mrvinput::SetMenuOpen(false);
    Publish(false);
    Log("closed");
    TestMenuClosed();
    return;
  }
  g_open_t = Now();
  if (g_tab_req < 0) g_tab_req = g_tab;  // the next frame focuses the tab's first row
  opt_focus_first();
  mrvinput::SetMenuOpen(true);
  Publish(false);
  Log("open (game input neutral)");
}

void Init(Vulkan::Device* device, SDL_Window* window, GpuSettings* settings, const Host& host) {
  g_host = host;
  g_dev = device;
  g_shared = settings;
  g_win = window;

  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad |
                    ImGuiConfigFlags_NoMouseCursorChange;
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  BuildStyle();
  ImGui::GetStyle() = g_base;
  GlueInit(window);
  io.BackendRendererName = "mrv_menu_granite";
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;

  g_ok = RenderInit(device);
  if (!g_ok) Log("renderer set-up failed; the menu stays closed");
  TestInit();
  const std::string local = mrvos::LocalAppDataDir();
  g_mc_dir = local.empty() ? std::string() : local + "/mrv/mc0";
  for (int i = 0; const mrvcfg::KeyInfo* row = mrvcfg::At(i); ++i) {
    if (!row->live) g_boot_values.emplace_back(row->key, mrvcfg::Get(row->key));
  }
  g_overlay = OverlayMode();
  g_seen_ver = mrvcfg::Version();
  mrvinput::SetDeadzone(mrvcfg::GetInt("gamepad.deadzone"), mrvcfg::GetInt("gamepad.trigger_threshold"));
  Publish(false);
  Log("ready: F1 / Esc or Back+Start opens, F10 overlay (%s); settings %s",
      mrvcfg::Get("overlay.mode").c_str(), mrvcfg::Path().c_str());
}

bool Event(const SDL_Event& event) {
  if (!g_ok) return false;
  SDL_Event e = event;
  // Scripted key events carry no window; ImGui's glue takes only this window's events.
  if ((e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) && e.key.windowID == 0 && g_win) {
    e.key.windowID = SDL_GetWindowID(g_win);
  }
  if (SetupActive()) return SetupEvent(e);
  switch (e.type) {
    case SDL_KEYDOWN:
      return KeyDownEvent(e);
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
      if (!g_open) return false;
      ForwardToImGui(e);
      return true;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
      return MouseEvent(e);
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_LEAVE) mrvui::PointerLeave();
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) mrvui::PointerFocusLost();
      if (e.window.event == SDL_WINDOWEVENT_LEAVE || e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
          e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        ForwardToImGui(e);
      }
      return false;
    default:
      return false;
  }
}

void Frame(uint32_t vsync, const Stats& stats) {
  if (!g_ok) return;
  g_st = stats;
  ++g_frames;
  OverlaySample();
  TestApplySets(vsync);
  if (SetupActive()) {
    SetupFrame(stats);
    return;
  }
  TestFrameStart(vsync);
  if (mrvcfg::Version() != g_seen_ver) {
    g_seen_ver = mrvcfg::Version();
    g_overlay = OverlayMode();
    mrvinput::SetDeadzone(mrvcfg::GetInt("gamepad.deadzone"), mrvcfg::GetInt("gamepad.trigger_threshold"));
    Publish(false);
    if (g_host.apply) g_host.apply();
  }
  if (TestOverlayPage()) g_overlay = 2;
  mrvcfg::SaveTick(false);
  const double now = Now();
  if (g_open) g_fade = static_cast<float>(std::min((now - g_open_t) / 0.16, 1.0));

  g_visible = false;
  const GameUi ui = GameUiState(vsync);
  CheckOpenRequest();
  UpdateCursor();
  mrvui::PointerBegin();

  ImGuiIO& io = ImGui::GetIO();
  const float* pic = g_st.picture;
  if (!g_open && g_overlay == 0 && !ui.dialog && !ui.battle && !ui.menu && !ui.skip) {
    const float fb = io.DisplayFramebufferScale.y > 0.0f ? io.DisplayFramebufferScale.y : 1.0f;
    if (mrvui::PointerEnd(nullptr, pic[0] / fb, pic[1] / fb, pic[2] / fb, pic[3] / fb, ui.rebuilt, false)) {
      SetOpen(true);
    }
    PadFrame();
    return;
  }

  if (g_tab_req >= 0) {
    g_tab = g_tab_req;
    g_tab_req = -1;
    opt_focus_first();
  }
  float scale = 1.0f, fb = 1.0f;
  const FrameStart start = BeginImGuiFrame(now, &scale, &fb);
  if (start == FrameStart::kNoFonts) {
    // Without fonts nothing shows: the menu must not stay open over a neutral pad.
    SetOpen(false);
  }
  if (start != FrameStart::kDrawn) return;

  mrvui::AnimFrame(now);
  mrvui::ArtFrame();
  mrvui::AnimGc(2.0);
  ImDrawList* bg = ImGui::GetBackgroundDrawList();
  const int first = bg->VtxBuffer.Size;
  const float x = pic[0] / fb, y = pic[1] / fb, w = pic[2] / fb, h = pic[3] / fb;
  ImFont* font = ImGui::GetFont();
  if (ui.menu) mrvui::MenuDraw(bg, font, x, y, w, h);
  if (ui.battle) mrvui::BattleDraw(bg, font, x, y, w, h, vsync);
  if (ui.dialog) mrvui::DialogDraw(bg, font, x, y, w, h, now);
  FadeVertices(bg, first, mrvui::ScreenFade());
  if (!g_open) {
    mrvui::CaptionDraw(bg, font, x, y, w, h);
    if (ui.skip) mrvui::SkipDraw(bg, font, x, y, w, h);
  }
  if (mrvui::PointerEnd(ImGui::GetForegroundDrawList(), x, y, w, h, ui.rebuilt, g_open)) SetOpen(true);
  if (g_open) LayoutMenu(scale);
  if (g_overlay != 0) OverlayDraw(scale);
  EndImGuiFrame();
  TestAfterRender();
}

FrameStart BeginImGuiFrame(double now, float* scale, float* fb) {
  g_visible = false;
  ImGuiIO& io = ImGui::GetIO();
  *fb = SetDisplay(now);
  // Without a frame the pads are still read once a vsync: their combinations close the menu
  // of a minimised window, and their edges stay in step.
  if (io.DisplaySize.x <= 0.0f || io.DisplaySize.y <= 0.0f) {
    PadFrame();
    return FrameStart::kNoDisplay;
  }
  *scale = LayoutScale(io.DisplaySize.x, io.DisplaySize.y);
  if (!ScaleLook(*scale, *fb)) {
    PadFrame();
    return FrameStart::kNoFonts;
  }
  if (g_reset) {
    GlueClearKeys();
    GlueClearMouse();
    InputClear();
  }
  PadFrame();
  g_reset = false;
  // A text field or a capture keeps the focus wherever the pointer goes.
  InputBeginFrame(io.DeltaTime, g_cap == 0 && !opt_editing());
  ImGui::NewFrame();
  return FrameStart::kDrawn;
}

void EndImGuiFrame() {
  if (InputEndFrame()) opt_click_on_nothing();
  ImGui::Render();
  g_visible = ImGui::GetDrawData()->TotalVtxCount > 0;
}

bool IsOpen() { return g_open; }

bool MenuReady() { return g_ok; }

void RequestInputReset() { g_reset = true; }

bool Visible() {
  if (!g_ok) return false;
  const ImDrawData* data = ImGui::GetDrawData();
  return data && g_visible && data->Valid;
}

void Draw(Vulkan::CommandBuffer& cmd, uint32_t width, uint32_t height) {
  if (Visible()) RenderDraw(cmd, ImGui::GetDrawData(), width, height);
}

}  // namespace mrvmenu
