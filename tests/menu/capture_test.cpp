// Binding captures as the menu runs them, on SDL's game-controller subsystem with a virtual
// gamepad: the answer becomes the binding, and the pad record the game reads follows it.
#include "../input/input_fixture.h"
#include "input/targets.h"
#include "menu/menu_core.h"
#include "menu/presets.h"

namespace mrvtest {
namespace {

using namespace mrvinput::target;

class CaptureTest : public InputTest {
protected:
  void SetUp() override {
    InputTest::SetUp();
    index_ = AttachPad();
    Start();
    Pump();
  }
  void TearDown() override {
    mrvmenu::g_cap = 0;
    InputTest::TearDown();
  }

  void Button(int button, bool down) {
    SDL_JoystickSetVirtualButton(Stick(index_), button, down);
    Pump();
  }
  // A trigger at `value` as SDL's gamepad reads it (0 to 32767 from the full raw range).
  void Trigger(int axis, int value) {
    SDL_JoystickSetVirtualAxis(Stick(index_), axis, static_cast<Sint16>(2 * value - 32768));
    Pump();
    SDL_GameController* pad = SDL_GameControllerFromInstanceID(SDL_JoystickGetDeviceInstanceID(index_));
    ASSERT_NEAR(SDL_GameControllerGetAxis(pad, static_cast<SDL_GameControllerAxis>(axis)), value, 1);
  }
  // One menu frame's pad step.
  static void PadFrame() {
    uint32_t buttons = 0;
    mrvinput::MenuPad(&buttons, nullptr, nullptr);
    mrvmenu::CapturePadStep(buttons);
  }

  int index_ = -1;
};

TEST_F(CaptureTest, GamepadButtonAndTrigger) {
  // South (Cross by default) starts the capture of Triangle's gamepad cell and stays held.
  Button(SDL_CONTROLLER_BUTTON_A, true);
  mrvmenu::StartCapture(2, kTriangle);
  ASSERT_EQ(mrvmenu::g_cap, 2);
  PadFrame();
  EXPECT_EQ(mrvmenu::g_cap, 2) << "the button that opened the capture does not answer it";
  Button(SDL_CONTROLLER_BUTTON_A, false);
  PadFrame();
  Button(SDL_CONTROLLER_BUTTON_A, true);
  PadFrame();
  EXPECT_EQ(mrvmenu::g_cap, 0);
  EXPECT_EQ(Publish().buttons, kTriangle) << "south now presses Triangle (and no longer Cross)";
  Button(SDL_CONTROLLER_BUTTON_A, false);
  Button(SDL_CONTROLLER_BUTTON_Y, true);
  EXPECT_EQ(Publish().buttons, 0u) << "north lost Triangle";
  Button(SDL_CONTROLLER_BUTTON_Y, false);

  // The left trigger past 16000 answers a capture as pad code 26.
  mrvmenu::StartCapture(2, kR2);
  Trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 15999);
  PadFrame();
  EXPECT_EQ(mrvmenu::g_cap, 2) << "not yet past 16000";
  Trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 16500);
  PadFrame();
  EXPECT_EQ(mrvmenu::g_cap, 0);
  EXPECT_EQ(Publish().buttons, kR2);
  EXPECT_EQ(mrvcfg::Raw("gamepad").at("lefttrigger"), "R2");
}

TEST_F(CaptureTest, KeyboardAndTimeOut) {
  mrvmenu::StartCapture(0, kCircle);  // KEY 1 of Circle shows L
  ASSERT_EQ(mrvmenu::g_cap, 1);
  mrvmenu::FinishCapture(SDL_SCANCODE_F5);
  EXPECT_EQ(mrvmenu::g_cap, 0);
  Key(SDL_SCANCODE_F5, true);
  EXPECT_EQ(Publish().buttons, kCircle);
  Key(SDL_SCANCODE_F5, false);
  Key(SDL_SCANCODE_L, true);
  EXPECT_EQ(Publish().buttons, 0u) << "F5 replaced L";
  Key(SDL_SCANCODE_L, false);

  // Left alone for more than 8 s, either kind of capture ends without a change.
  for (int cell : {0, 2}) {
    mrvmenu::StartCapture(cell, kSquare);
    mrvmenu::g_cap_t -= 8.5;
    Button(SDL_CONTROLLER_BUTTON_B, true);
    PadFrame();
    Button(SDL_CONTROLLER_BUTTON_B, false);
    EXPECT_EQ(mrvmenu::g_cap, 0) << cell;
  }
  Button(SDL_CONTROLLER_BUTTON_B, true);
  EXPECT_EQ(Publish().buttons, kCircle) << "east still presses Circle";
}

}  // namespace
}  // namespace mrvtest
