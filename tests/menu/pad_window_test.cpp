// The menu and the setup screen driven by a gamepad alone: the menu, the input layer and an
// SDL virtual gamepad in this process, with a real window under a private X server and the
// menu renderer on lavapipe. Each vsync runs as the host runs it (scripted events, the event
// poll through the menu to the input layer, the pad record, the menu frame).
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

#include "../input/input_fixture.h"
#include "config/mrvcfg.h"
#include "input/mrvinput.h"
#include "input/pair_hold.h"
#include "input/targets.h"
#include "iso_image.h"
#include "kit_fixture.h"
#include "menu/gpu_settings.h"
#include "menu/menu_core.h"
#include "menu/mrvmenu.h"
#include "menu/setup.h"
#include "menu_draw_fixture.h"
#include "png_file.h"
#include "temp_dir.h"
#include "ui/pointer.h"
#include "ui/prompts.h"
#include "xvfb_display.h"

namespace mrvtest {
namespace {

constexpr int kW = 1280, kH = 720;
// Pad buttons as bits of SDL's button numbers.
constexpr uint32_t kSouth = 1u << 0, kEast = 1u << 1, kWest = 1u << 2, kNorth = 1u << 3;
constexpr uint32_t kBack = 1u << 4, kGuide = 1u << 5, kStart = 1u << 6, kR1 = 1u << 10;
constexpr uint32_t kDpadDown = 1u << 12, kDpadLeft = 1u << 13, kDpadRight = 1u << 14;

// One window, settings store, input layer and menu for the whole process (the menu keeps
// its context and renderer for good); every test plugs in a pad of its own and leaves the
// menu closed and the bindings at their defaults.
class PadWindowTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    xvfb_ = new XvfbDisplay;
    dir_ = new TempDir;
    if (!xvfb_->Start(kW, kH)) return;
    setenv("MRV_CONFIG", dir_->File("settings.ini").c_str(), 1);
    mrvcfg::Load();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) return;
    window_ = SDL_CreateWindow("mrv", 0, 0, kW, kH, SDL_WINDOW_VULKAN);
    if (!window_) return;
    mrvinput::Init(&pad_, true);
    mrvmenu::Init(&kittest::ProcessDevice(), window_, &settings_, mrvmenu::Host{});
  }
  static void TearDownTestSuite() {
    mrvinput::Init(nullptr, false);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
    delete xvfb_;
    delete dir_;
  }

  void SetUp() override {
    ASSERT_NE(window_, nullptr) << "no window under Xvfb: " << SDL_GetError();
    Vsyncs(3);
  }
  void TearDown() override {
    if (pad_index_ >= 0) SDL_JoystickDetachVirtual(pad_index_);
    if (mrvmenu::SetupActive()) mrvmenu::SetupQuit();
    std::string path;
    mrvmenu::SetupResult(&path);
    mrvmenu::g_cap = 0;
    if (mrvmenu::IsOpen()) mrvmenu::SetOpen(false);
    mrvmenu::g_tab = 0;
    mrvinput::ResetBinds();
    shown_ = true;
    Vsyncs(2);
  }

  // Plugs a virtual gamepad in (SDL reports it like any other), at rest.
  void Attach() {
    pad_index_ = AttachVirtualPad();
    ASSERT_GE(pad_index_, 0) << SDL_GetError();
    Vsync();
    stick_ = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(pad_index_));
    ASSERT_NE(stick_, nullptr);
    Pad(0);
  }

  // The pad's buttons (SDL numbers as bits) and left stick, for the next vsyncs.
  void Pad(uint32_t bits, int x = 0, int y = 0) {
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) SDL_JoystickSetVirtualButton(stick_, b, (bits >> b) & 1);
    SDL_JoystickSetVirtualAxis(stick_, SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(x));
    SDL_JoystickSetVirtualAxis(stick_, SDL_CONTROLLER_AXIS_LEFTY, static_cast<Sint16>(y));
    SDL_JoystickSetVirtualAxis(stick_, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    SDL_JoystickSetVirtualAxis(stick_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
  }

  // A button pressed for two vsyncs and released for two.
  void Press(uint32_t bits) {
    Pad(bits);
    Vsyncs(2);
    Pad(0);
    Vsyncs(2);
  }

  static void Vsync() {
    ++vsync_;
    mrvinput::BeginFrame(vsync_);
    SDL_GameControllerUpdate();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (!mrvmenu::Event(e)) mrvinput::Event(e);
    }
    mrvinput::Publish();
    mrvmenu::Stats stats{};
    stats.present = "fifo";
    if (shown_) {
      stats.out_w = kW;
      stats.out_h = kH;
      stats.live_window = true;
      stats.picture[2] = kW;
      stats.picture[3] = kH;
    }
    mrvmenu::Frame(vsync_, stats);
  }
  static void Vsyncs(int n) {
    for (int i = 0; i < n; ++i) Vsync();
  }

  // The settings key of the menu row with the navigation focus ("" when it is none of these).
  static std::string FocusedRow(const std::vector<const char*>& keys) {
    const ImGuiContext& g = *GImGui;
    if (!g.NavWindow || g.NavDisableHighlight) return "";
    for (const char* key : keys) {
      if (g.NavId == ImHashStr("##row", 0, ImHashStr(key, 0, g.NavWindow->ID))) return key;
    }
    return "";
  }
  // The name of the setup screen's button with the navigation focus.
  static std::string FocusedButton() {
    const ImGuiContext& g = *GImGui;
    if (!g.NavWindow || g.NavDisableHighlight) return "";
    for (const char* name : {"##choose", "##continue", "##quit"}) {
      if (g.NavId == ImHashStr(name, 0, g.NavWindow->ID)) return name;
    }
    return "";
  }

  // With MRV_TEST_GRABS set, what the menu drew this vsync goes to <folder>/<name>.png.
  void Shot(const char* name) {
    const char* out = getenv("MRV_TEST_GRABS");
    if (!out || !mrvmenu::Visible()) return;
    Vulkan::Device& dev = kittest::ProcessDevice();
    const std::vector<uint32_t> px =
        menutest::DrawData(dev, ImGui::GetDrawData(), kW, kH, kittest::Rgba(0, 0, 0, 255));
    dev.next_frame_context();
    WritePng(std::string(out) + "/" + name + ".png", kW, kH, px);
  }

  static inline XvfbDisplay* xvfb_ = nullptr;
  static inline TempDir* dir_ = nullptr;
  static inline SDL_Window* window_ = nullptr;
  static inline GpuPad pad_{};
  static inline GpuSettings settings_{};
  static inline uint32_t vsync_ = 0;
  static inline bool shown_ = true;  // false: the vsyncs have nothing to show (a minimised window)
  int pad_index_ = -1;
  SDL_Joystick* stick_ = nullptr;
};

// Prompts follow the pad and a pad button hides the mouse pointer; Back + Start opens the
// menu on the first row; the d-pad and the stick move between rows, confirm changes a
// toggle, the d-pad steps a slider, the shoulders switch tabs, and the cancel button closes
// the menu, which saves what changed.
TEST_F(PadWindowTest, MenuDrivenByThePad) {
  const std::vector<const char*> rows = {"preset", "display.fullscreen", "display.window_scale",
                                         "display.present", "renderer.gs", "renderer.native"};
  EXPECT_EQ(mrvui::PromptFamily(), mrvui::kPromptKeyboard) << "no pad yet";
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.windowID = SDL_GetWindowID(window_);
  move.motion.x = 400;
  move.motion.y = 300;
  SDL_PushEvent(&move);
  Vsyncs(2);
  EXPECT_TRUE(mrvui::PointerVisible());
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);

  Attach();
  Vsync();
  EXPECT_EQ(mrvui::PromptFamily(), mrvui::kPromptXbox) << "pad glyphs while a pad is in use";
  Press(kSouth);
  EXPECT_FALSE(mrvui::PointerVisible()) << "a pad button hides the pointer";
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE) << "and the system cursor with it";
  EXPECT_FALSE(mrvmenu::IsOpen());

  Pad(kBack);
  Vsync();
  Pad(kBack | kStart);
  Vsync();
  EXPECT_TRUE(mrvmenu::IsOpen());
  Pad(0);
  Vsyncs(12);  // the menu fades in
  EXPECT_EQ(FocusedRow(rows), "preset");
  Shot("pad_menu_open");

  Press(kDpadDown);
  EXPECT_EQ(FocusedRow(rows), "display.fullscreen");
  Press(kSouth);
  EXPECT_EQ(mrvcfg::Get("display.fullscreen"), "1");
  Press(kSouth);
  EXPECT_EQ(mrvcfg::Get("display.fullscreen"), "0");

  Pad(0, 0, 26000);  // the stick down, past half travel
  Vsyncs(2);
  Pad(0, 0, 9000);  // back below 0.35
  Vsyncs(2);
  EXPECT_EQ(FocusedRow(rows), "display.window_scale");
  Shot("pad_menu_row3");
  const int scale = mrvcfg::GetInt("display.window_scale");
  Press(kDpadRight);
  EXPECT_EQ(mrvcfg::GetInt("display.window_scale"), scale + 1);
  Press(kDpadLeft);
  EXPECT_EQ(mrvcfg::GetInt("display.window_scale"), scale);
  EXPECT_EQ(FocusedRow(rows), "display.window_scale") << "left and right step the row, not the focus";

  Press(kR1);
  Vsync();
  EXPECT_EQ(mrvmenu::g_tab, 1);
  EXPECT_EQ(FocusedRow(rows), "renderer.gs");
  Press(kDpadDown);
  EXPECT_EQ(FocusedRow(rows), "renderer.native");

  Press(kEast);
  EXPECT_FALSE(mrvmenu::IsOpen());
  EXPECT_NE(ReadBytes(dir_->File("settings.ini")).find("window_scale"), std::string::npos)
      << "closing saved the settings";
}

// Guide opens the menu; on the controls tab the gamepad cell of Circle's row takes a new
// button; the pad record then presses Circle with it.
TEST_F(PadWindowTest, GamepadBindingCapturedWithThePad) {
  Attach();
  Press(kGuide);
  SDL_Delay(300);  // SDL holds a release of the guide button back for 250 ms
  Vsyncs(2);
  ASSERT_TRUE(mrvmenu::IsOpen());
  for (int i = 0; i < 3; ++i) Press(kR1);
  Vsync();
  ASSERT_EQ(mrvmenu::g_tab, 3);
  for (int i = 0; i < 9; ++i) Press(kDpadDown);  // past the nine rows above the grid
  Press(kDpadRight);
  Press(kDpadRight);
  Pad(kSouth);
  Vsyncs(2);
  ASSERT_EQ(mrvmenu::g_cap, 2) << "the GAMEPAD cell started a gamepad capture";
  EXPECT_EQ(mrvmenu::g_cap_mask, mrvinput::target::kCircle);
  Shot("pad_capture");
  Vsyncs(3);
  EXPECT_EQ(mrvmenu::g_cap, 2) << "the button that started it is no answer";
  Pad(0);
  Vsyncs(2);
  Press(kNorth);
  EXPECT_EQ(mrvmenu::g_cap, 0);
  EXPECT_EQ(mrvcfg::Raw("gamepad")["north"], "CIRCLE");
  EXPECT_EQ(mrvcfg::Raw("gamepad")["east"], "NONE");

  // Confirm still works after the capture: it starts another one, which wears off.
  Press(kSouth);
  EXPECT_EQ(mrvmenu::g_cap, 2);
  mrvmenu::g_cap_t -= 9;
  Vsync();
  EXPECT_EQ(mrvmenu::g_cap, 0);

  // The left face button clears the cell, also held for a while, without bringing up
  // ImGui's window switching.
  Pad(kWest);
  for (int i = 0; i < 15; ++i) {
    SDL_Delay(20);
    Vsync();
  }
  EXPECT_EQ(GImGui->NavWindowingTarget, nullptr);
  Pad(0);
  Vsyncs(2);
  EXPECT_EQ(mrvcfg::Raw("gamepad")["north"], "NONE") << "Circle has no gamepad button left";
  Press(kSouth);
  ASSERT_EQ(mrvmenu::g_cap, 2);
  Press(kNorth);

  Press(kEast);
  ASSERT_FALSE(mrvmenu::IsOpen());
  Pad(kNorth);
  Vsync();
  EXPECT_EQ(pad_.buttons, mrvinput::target::kCircle) << "north presses Circle in the game";
}

// The buttons that close the menu, cancel or the Back + Start combination, kept down do not
// reach the game; pressed again after their release they do (cancel presses Circle).
TEST_F(PadWindowTest, ButtonsHeldAcrossTheClosingReachTheGameOnlyAfterTheirRelease) {
  Attach();
  for (uint32_t closer : {kEast, kBack | kStart}) {
    SCOPED_TRACE(closer);
    Press(kBack | kStart);
    Vsyncs(12);
    ASSERT_TRUE(mrvmenu::IsOpen());
    Pad(closer);
    for (int i = 0; i < 20; ++i) {
      Vsync();
      EXPECT_EQ(pad_.buttons, 0u) << "vsync " << i << " with the closing buttons down";
    }
    EXPECT_FALSE(mrvmenu::IsOpen());
    Pad(kEast);
    Vsyncs(2);
    EXPECT_EQ(pad_.buttons, closer == kEast ? 0u : mrvinput::target::kCircle) << "not released yet, or a new press";
    Pad(0);
    Vsyncs(2);
    Pad(kEast);
    Vsync();
    EXPECT_EQ(pad_.buttons, mrvinput::target::kCircle) << "pressed anew, the game sees it";
    Pad(0);
    Vsyncs(2);
  }
}

// Back and Start pressed as hands press a pair, two vsyncs (33 ms) apart in either order, or
// both at once: the menu opens, and the game sees neither button at any vsync, the one the
// menu opens at included. Start or Back alone reaches the game a few vsyncs late, for as many
// vsyncs as it was held, and opens nothing.
TEST_F(PadWindowTest, PairOpensTheMenuWithoutReachingTheGame) {
  Attach();
  const uint32_t seen = mrvinput::target::kStart | mrvinput::target::kSelect;
  for (auto [first, second] :
       {std::pair{kStart, kBack}, std::pair{kBack, kStart}, std::pair{kBack | kStart, 0u}}) {
    SCOPED_TRACE(testing::Message() << "first " << first);
    Pad(first);
    for (int i = 0; i < 2; ++i) {
      Vsync();
      EXPECT_EQ(pad_.buttons & seen, 0u) << "vsync " << i;
    }
    Pad(first | second);
    Vsync();
    EXPECT_TRUE(mrvmenu::IsOpen());
    EXPECT_EQ(pad_.buttons, 0u) << "the vsync the menu opens";
    Vsyncs(3);
    Pad(0);
    Vsyncs(3);
    mrvmenu::SetOpen(false);
    for (int i = 0; i < 8; ++i) {
      Vsync();
      EXPECT_EQ(pad_.buttons, 0u) << "after the closing " << i;
    }
  }
  for (auto [button, target] :
       {std::pair{kStart, mrvinput::target::kStart}, std::pair{kBack, mrvinput::target::kSelect}}) {
    SCOPED_TRACE(testing::Message() << "alone " << button);
    std::string got;
    Pad(button);
    for (int i = 0; i < 3; ++i) {
      Vsync();
      got += pad_.buttons == target ? 'X' : pad_.buttons == 0 ? '.' : '?';
    }
    Pad(0);
    for (int i = 0; i < 6; ++i) {
      Vsync();
      got += pad_.buttons == target ? 'X' : pad_.buttons == 0 ? '.' : '?';
    }
    EXPECT_EQ(got, std::string(mrvinput::kPairWindow, '.') + "XXX" + std::string(6 - mrvinput::kPairWindow, '.'));
    EXPECT_FALSE(mrvmenu::IsOpen());
  }
}

// With nothing to show (no output size, as with a minimised window) the menu builds no
// frame, yet the combination still closes it, and Guide opens it again.
TEST_F(PadWindowTest, CombinationWithoutAFrame) {
  Attach();
  Press(kBack | kStart);
  ASSERT_TRUE(mrvmenu::IsOpen());
  shown_ = false;
  Vsyncs(2);
  Press(kBack | kStart);
  EXPECT_FALSE(mrvmenu::IsOpen());
  Press(kGuide);
  EXPECT_TRUE(mrvmenu::IsOpen());
}

// The setup screen: the d-pad moves between its buttons, which skip a disabled CONTINUE,
// and the confirm button on CONTINUE accepts the image.
TEST_F(PadWindowTest, SetupScreenByThePad) {
  const std::string good = BuildIso(*dir_, "good.iso", GameFiles());
  Attach();
  mrvmenu::SetupBegin(1, "", dir_->Path());
  Vsyncs(3);
  EXPECT_EQ(FocusedButton(), "##choose");
  Press(kDpadRight);
  EXPECT_EQ(FocusedButton(), "##quit") << "CONTINUE is disabled without an image";
  Press(kBack | kStart);
  EXPECT_FALSE(mrvmenu::IsOpen()) << "the combination does nothing here";

  mrvmenu::SetupCandidate(good, false);  // as if dropped on the window
  Vsyncs(2);
  EXPECT_EQ(FocusedButton(), "##continue");
  Shot("pad_setup");
  Press(kDpadLeft);
  EXPECT_EQ(FocusedButton(), "##choose");
  Press(kDpadRight);
  Press(kDpadRight);
  EXPECT_EQ(FocusedButton(), "##quit");
  Press(kDpadLeft);
  EXPECT_EQ(FocusedButton(), "##continue");
  std::string path;
  EXPECT_EQ(mrvmenu::SetupResult(&path), 0);
  Press(kSouth);
  EXPECT_EQ(mrvmenu::SetupResult(&path), 1);
  EXPECT_EQ(path, good);
  EXPECT_EQ(mrvcfg::Get("game.iso"), good);
}

}  // namespace
}  // namespace mrvtest
