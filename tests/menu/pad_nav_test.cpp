// Gamepads in the menu, on SDL's game-controller subsystem with a virtual gamepad and the
// menu's input layer on a clock the test sets: the stick as the d-pad, the combinations
// that open and close the menu, the keys each button is sent as, and what pad use tells the
// rebuilt UI (prompts and the mouse pointer).
#include <imgui.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "../input/input_fixture.h"
#include "menu/menu_core.h"
#include "menu/menu_input.h"
#include "menu/pad_keys.h"
#include "menu/pad_nav.h"
#include "menu/presets.h"
#include "menu/setup.h"
#include "ui/pointer.h"
#include "ui/prompts.h"

namespace mrvtest {
namespace {

using mrvmenu::MenuKey;

constexpr int kNone = -1;
constexpr int kUp = mrvmenu::kPadDpadUp, kDown = mrvmenu::kPadDpadDown;
constexpr int kLeft = mrvmenu::kPadDpadLeft, kRight = mrvmenu::kPadDpadRight;

// Stick travel as SDL reads it.
constexpr int Travel(double f) { return static_cast<int>(f * 32767 + (f < 0 ? -0.5 : 0.5)); }

TEST(StickDirection, ThresholdsAndDiagonals) {
  struct Case {
    int held, x, y, want;
    const char* why;
  };
  const Case cases[] = {
      {kNone, Travel(0.45), 0, kNone, "below half travel"},
      {kNone, 16383, 0, kNone, "just below half travel"},
      {kNone, 16384, 0, kRight, "half travel engages"},
      {kNone, Travel(0.6), 0, kRight, "pushed right"},
      {kNone, -32768, 0, kLeft, "fully left"},
      {kNone, 0, Travel(-0.7), kUp, "SDL's y grows downwards"},
      {kNone, 0, 32767, kDown, "fully down"},
      {kRight, Travel(0.4), 0, kRight, "a held direction stays above 0.35"},
      {kRight, 11469, 0, kRight, "just above 0.35"},
      {kRight, 11468, 0, kNone, "just below 0.35 it lets go"},
      {kLeft, Travel(0.4), 0, kNone, "held left, now right of centre but short of half"},
      {kRight, Travel(0.36), Travel(-0.9), kRight, "held wins over a larger vertical push"},
      {kRight, Travel(0.3), Travel(-0.9), kUp, "once let go the larger axis decides"},
      {kNone, Travel(0.6), Travel(-0.6), kUp, "45 degrees counts as vertical"},
      {kNone, Travel(-0.6), Travel(0.6), kDown, "45 degrees down-left"},
      {kNone, Travel(-0.7), Travel(0.6), kLeft, "the larger axis"},
      {kDown, 0, Travel(0.36), kDown, "held down"},
      {kUp, 0, 0, kNone, "back at the centre"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mrvmenu::StickDirection(c.held, c.x, c.y), c.want) << c.why;
  }
}

// The pad steps of one menu frame as the core runs them, on a clock of dt seconds a frame.
class PadNav : public InputTest {
protected:
  void SetUp() override {
    InputTest::SetUp();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no imgui.ini left in the working folder
    io.KeyRepeatDelay = 0.25f;
    io.KeyRepeatRate = 0.0625f;
    Start();
    mrvmenu::test::PadReset();
    mrvmenu::InputClear();
    mrvui::test::PromptsReset();
    mrvui::test::PointerReset(1000);
  }
  void TearDown() override {
    if (mrvmenu::g_open) mrvmenu::SetOpen(false);
    mrvmenu::g_cap = 0;
    mrvmenu::g_reset = false;
    mrvmenu::g_game_menu_up = false;
    mrvui::test::PointerReset(-1);
    ImGui::DestroyContext();
    InputTest::TearDown();
  }

  // A virtual pad plugged in, as SDL reports it to the input layer.
  void Attach() {
    index_ = AttachPad();
    Pump();
    Pad(0);
  }
  // Sets every button of the virtual pad to `bits` (SDL button numbers) and the left stick;
  // the triggers rest.
  void Pad(uint32_t bits, int x = 0, int y = 0) {
    SDL_Joystick* stick = Stick(index_);
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) SDL_JoystickSetVirtualButton(stick, b, (bits >> b) & 1);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(x));
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTY, static_cast<Sint16>(y));
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    Pump();
    // SDL holds a release of the guide button back for 250 ms.
    if ((guide_ & ~bits) & kGuideBit) {
      SDL_Delay(300);
      Pump();
    }
    guide_ = bits & kGuideBit;
  }
  // Input reset, pads, then the input layer's frame (BeginImGuiFrame's order).
  static void Frame(float dt = 1.0f / 64) {
    if (mrvmenu::g_reset) mrvmenu::InputClear();
    mrvmenu::PadFrame();
    mrvmenu::g_reset = false;
    mrvmenu::InputBeginFrame(dt, true);
  }

  static constexpr uint32_t kGuideBit = 1u << SDL_CONTROLLER_BUTTON_GUIDE;
  int index_ = -1;
  uint32_t guide_ = 0;
};

constexpr uint32_t kSouth = 1u << 0, kEast = 1u << 1, kNorth = 1u << 3;
constexpr uint32_t kBack = 1u << 4, kGuide = 1u << 5, kStart = 1u << 6, kDpadRight = 1u << 14;

// The stick held right presses d-pad right once, then repeats at the input layer's delay
// and rate; wobbling between 0.4 and 0.6 of travel is one long hold.
TEST_F(PadNav, StickRepeatsAsAHeldDpad) {
  Attach();
  mrvmenu::SetOpen(true);
  Frame();  // the frame after opening sends nothing
  std::vector<int> presses;
  for (int frame = 0; frame < 32; ++frame) {
    Pad(0, Travel(frame % 8 < 4 ? 0.6 : 0.4));
    Frame();  // 1/64 s
    if (mrvmenu::KeyPressed(mrvmenu::kPadDpadRight, true)) presses.push_back(frame);
  }
  // Down at 0, then after 0.25 s (16 frames) every 0.0625 s (4 frames).
  EXPECT_EQ(presses, (std::vector<int>{0, 16, 20, 24, 28}));
  Pad(0, Travel(0.3));
  Frame();
  EXPECT_FALSE(mrvmenu::KeyDown(mrvmenu::kPadDpadRight)) << "let go below 0.35";
  // The d-pad and the stick together are one key: releasing one of them keeps it down.
  Pad(kDpadRight, Travel(0.6));
  Frame();
  Pad(kDpadRight);
  Frame();
  EXPECT_TRUE(mrvmenu::KeyDown(mrvmenu::kPadDpadRight));
  EXPECT_FALSE(mrvmenu::KeyPressed(mrvmenu::kPadDpadRight, false));
}

// Sequences of pad states and whether the menu is open after each.
TEST_F(PadNav, CombinationsOpenAndClose) {
  struct Step {
    uint32_t bits;
    bool open;
    int cap = 0;         // g_cap set before the step
    bool setup = false;  // the setup screen is up during the step
  };
  struct Scenario {
    const char* name;
    bool game_menu_up;
    std::vector<Step> steps;
  };
  const Scenario scenarios[] = {
      {"Back then Start toggles once; holding does nothing more",
       false,
       {{kBack, false}, {kBack | kStart, true}, {kBack | kStart, true}, {kStart, true}, {0, true},
        {kBack | kStart, false}, {0, false}}},
      {"both at once", false, {{kBack | kStart, true}, {0, true}, {kStart | kBack, false}}},
      {"Guide alone toggles", false, {{kGuide, true}, {kGuide, true}, {0, true}, {kGuide, false}}},
      {"Back alone without the game menu's settings entry", false, {{kBack, false}, {0, false}}},
      {"Back alone opens from the game menu and never closes",
       true,
       {{kBack, true}, {0, true}, {kBack, true}, {0, true}}},
      {"Back alone opened the menu: Start joining it keeps it open",
       true,
       {{kBack, true}, {kBack | kStart, true}, {0, true}, {kBack | kStart, false}}},
      {"a capture takes the combination, also while it stays held after",
       false,
       {{kBack | kStart, false, 1}, {kBack | kStart, false}, {0, false}, {kBack | kStart, true}}},
      {"the setup screen takes it too",
       true,
       {{kGuide, false, 0, true}, {0, false, 0, true}, {kBack, false, 0, true}, {kGuide, true}}},
  };
  Attach();
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    mrvmenu::g_game_menu_up = s.game_menu_up;
    for (size_t i = 0; i < s.steps.size(); ++i) {
      const Step& step = s.steps[i];
      if (step.cap) {
        mrvmenu::g_cap = step.cap;
        mrvmenu::g_cap_t = mrvmenu::Now();
      }
      if (step.setup) mrvmenu::SetupBegin(1, "", "");
      Pad(step.bits);
      Frame();
      mrvmenu::g_cap = 0;
      std::string path;
      if (step.setup) mrvmenu::SetupResult(&path);  // without a renderer: over at once
      EXPECT_EQ(mrvmenu::IsOpen(), step.open) << "step " << i;
    }
    if (mrvmenu::IsOpen()) mrvmenu::SetOpen(false);
    Pad(0);
    Frame();
  }
}

// South confirms and east cancels, swapped with the Nintendo labels; a release goes to the
// key its press went to. Buttons held as the menu opens do not act, nor does Start.
TEST_F(PadNav, KeysFollowTheButtonLabels) {
  struct Case {
    const char* layout;
    uint32_t button;
    MenuKey key;
  };
  const Case cases[] = {
      {"xbox", kSouth, mrvmenu::kPadFaceDown},       {"xbox", kEast, mrvmenu::kPadFaceRight},
      {"playstation", kSouth, mrvmenu::kPadFaceDown}, {"nintendo", kSouth, mrvmenu::kPadFaceRight},
      {"nintendo", kEast, mrvmenu::kPadFaceDown},    {"xbox", kNorth, mrvmenu::kPadFaceUp},
      {"nintendo", 1u << 9, mrvmenu::kPadL1},        {"xbox", 1u << 12, mrvmenu::kPadDpadDown},
  };
  Attach();
  mrvmenu::SetOpen(true);
  Frame();
  for (const Case& c : cases) {
    mrvcfg::Set("gamepad.layout", c.layout);
    Pad(c.button);
    Frame();
    EXPECT_TRUE(mrvmenu::KeyPressed(c.key, false)) << c.layout << " " << c.button;
    Pad(0);
    Frame();
    EXPECT_FALSE(mrvmenu::KeyDown(c.key));
  }

  // South goes down as confirm, the labels change to Nintendo while it is held (the
  // player stepped the "Button labels" row with it): its release still lets confirm go.
  mrvcfg::Set("gamepad.layout", "xbox");
  Pad(kSouth);
  Frame();
  mrvcfg::Set("gamepad.layout", "nintendo");
  Pad(0);
  Frame();
  EXPECT_FALSE(mrvmenu::KeyDown(mrvmenu::kPadFaceDown));
  Pad(kEast);
  Frame();
  EXPECT_TRUE(mrvmenu::KeyPressed(mrvmenu::kPadFaceDown, false)) << "east confirms now";
  Pad(0);
  Frame();

  // Opening with Back + Start while south is held: nothing is sent for south, and Start
  // has no menu key.
  mrvmenu::SetOpen(false);
  Frame();
  Pad(kSouth | kBack | kStart);
  Frame();
  ASSERT_TRUE(mrvmenu::IsOpen());
  Frame();
  for (int k = mrvmenu::kPadFaceDown; k <= mrvmenu::kPadDpadRight; ++k)
    EXPECT_FALSE(mrvmenu::KeyDown(static_cast<MenuKey>(k))) << k;
  Pad(kSouth);
  Frame();
  EXPECT_FALSE(mrvmenu::KeyDown(mrvmenu::kPadFaceRight)) << "releasing Start sends nothing";
  EXPECT_FALSE(mrvmenu::KeyDown(mrvmenu::kPadFaceDown)) << "south was held across the opening";
}

// A capture takes the pads: no presses reach the menu, but a button let go meanwhile is
// released, so the one that started the capture is not left held down (the menu could
// then never be confirmed again).
TEST_F(PadNav, CaptureReleasesButNeverPresses) {
  Attach();
  mrvmenu::SetOpen(true);
  Frame();
  Pad(kSouth);  // confirms the grid cell, which starts the capture
  Frame();
  ASSERT_TRUE(mrvmenu::KeyDown(mrvmenu::kPadFaceDown));
  mrvmenu::StartCapture(2, mrvinput::target::kCircle);
  Pad(0);
  Frame();
  EXPECT_FALSE(mrvmenu::KeyDown(mrvmenu::kPadFaceDown));
  Pad(kNorth);
  Frame();
  EXPECT_EQ(mrvmenu::g_cap, 0) << "north answered";
  EXPECT_EQ(mrvcfg::Raw("gamepad")["north"], "CIRCLE");
  Frame();
  EXPECT_FALSE(mrvmenu::KeyDown(mrvmenu::kPadFaceUp)) << "the answer does not act on the menu";
  Pad(kSouth);
  Frame();
  EXPECT_TRUE(mrvmenu::KeyPressed(mrvmenu::kPadFaceDown, false)) << "confirm works again";
}

// A pad present switches the prompts from the keyboard to the pad's labels; a button
// pressed with the menu closed hides the mouse pointer, one pressed in the menu does not.
TEST_F(PadNav, PadInUseAndThePointer) {
  mrvmenu::PadFrame();
  EXPECT_EQ(mrvui::PromptFamily(), mrvui::kPromptKeyboard);
  EXPECT_FALSE(ImGui::GetIO().BackendFlags & ImGuiBackendFlags_HasGamepad);
  Attach();
  mrvmenu::PadFrame();
  EXPECT_EQ(mrvui::PromptFamily(), mrvui::kPromptXbox);
  EXPECT_TRUE(ImGui::GetIO().BackendFlags & ImGuiBackendFlags_HasGamepad);
  mrvcfg::Set("gamepad.layout", "playstation");
  EXPECT_EQ(mrvui::PromptFamily(), mrvui::kPromptPlaystation);

  mrvui::PointerMove(100, 100);
  mrvmenu::PadFrame();
  EXPECT_TRUE(mrvui::PointerVisible()) << "no button pressed";
  mrvmenu::SetOpen(true);
  Pad(kSouth);
  Frame();
  EXPECT_TRUE(mrvui::PointerVisible()) << "pressed in the menu";
  mrvmenu::SetOpen(false);
  Pad(0);
  Frame();
  Pad(kEast);
  Frame();
  EXPECT_FALSE(mrvui::PointerVisible()) << "pressed with the menu closed";

  SDL_JoystickDetachVirtual(index_);
  virtual_pads_.clear();
  Pump();
  mrvmenu::PadFrame();
  EXPECT_EQ(mrvui::PromptFamily(), mrvui::kPromptKeyboard) << "the pad went away";
}

}  // namespace
}  // namespace mrvtest
