#include "input_fixture.h"
#include "input/pair_hold.h"
#include "input/targets.h"

namespace mrvtest {
namespace {

using namespace mrvinput::target;

// Nothing held: a neutral pad once a publish. Without events (headless) too, whatever the
// input layer is handed: the game still sees a pad, counted, once a vsync.
TEST_F(InputTest, IdleRecordWithAndWithoutEvents) {
  for (const bool events : {true, false}) {
    SCOPED_TRACE(events ? "events" : "no events");
    pad_.seq = 77;
    Start(events);
    EXPECT_EQ(pad_.seq, 0u);  // Init zeroes the record
    EXPECT_EQ(pad_.valid, 0u);
    if (!events) {
      Key(SDL_SCANCODE_K, true);
      SDL_Event e{};
      e.type = SDL_KEYDOWN;
      EXPECT_FALSE(mrvinput::Event(e));
    }
    for (uint32_t n = 1; n <= 3; ++n) {
      const GpuPad p = Publish();
      EXPECT_EQ(p.valid, 1u);
      EXPECT_EQ(p.seq, 2 * n);
      EXPECT_EQ(p.count, n);
      EXPECT_EQ(p.buttons, 0u);
      EXPECT_EQ(p.lx, 128u);
      EXPECT_EQ(p.ly, 128u);
      EXPECT_EQ(p.rx, 128u);
      EXPECT_EQ(p.ry, 128u);
      for (uint32_t v : p.pressure) EXPECT_EQ(v, 0u);
      EXPECT_EQ(p.pads, 0u);
    }
  }
}

TEST_F(InputTest, KeysAndBindingsDriveTheRecord) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> bindings;
    std::vector<SDL_Scancode> held;
    uint32_t buttons, lx;
  } cases[] = {
      {{}, {SDL_SCANCODE_D}, kRight, 128},
      {{{"D", "LS_RIGHT"}}, {SDL_SCANCODE_D}, 0, 255},
      {{{"A", "LS_LEFT"}, {"D", "LS_RIGHT"}}, {SDL_SCANCODE_A, SDL_SCANCODE_D}, 0, 255},
      {{{"Return", "CIRCLE+START"}}, {SDL_SCANCODE_RETURN}, kCircle | kStart, 128},
      {{{"k", "NONE"}}, {SDL_SCANCODE_K, SDL_SCANCODE_L}, kCircle, 128},
      {{}, {SDL_SCANCODE_K, SDL_SCANCODE_1, SDL_SCANCODE_UP, SDL_SCANCODE_W}, kCross | kL2 | kUp, 128},
      {{{"F5", "SELECT"}}, {SDL_SCANCODE_F5}, kSelect, 128},
  };
  for (const Case& c : cases) {
    mrvcfg::test::Reset();
    for (const auto& [key, targets] : c.bindings) Setting("keyboard", key, targets);
    Start();
    for (SDL_Scancode code : c.held) Key(code, true);
    GpuPad p = Publish();
    SCOPED_TRACE(testing::Message() << "first key " << SDL_GetScancodeName(c.held[0]));
    EXPECT_EQ(p.buttons, c.buttons);
    EXPECT_EQ(p.lx, c.lx);
    for (SDL_Scancode code : c.held) Key(code, false);
    EXPECT_EQ(Publish().buttons, 0u);
  }
}

TEST_F(InputTest, FocusLossReleasesKeys) {
  Start();
  Key(SDL_SCANCODE_K, true);
  EXPECT_EQ(Publish().buttons, kCross);
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  EXPECT_FALSE(mrvinput::Event(e));
  EXPECT_EQ(Publish().buttons, 0u);
}

TEST_F(InputTest, MenuPublishesANeutralPad) {
  int index = AttachPad();
  Start();
  Key(SDL_SCANCODE_K, true);
  GpuPad before = Publish();
  EXPECT_EQ(before.buttons, kCross);
  EXPECT_EQ(before.pads, 1u);

  mrvinput::SetMenuOpen(true);
  EXPECT_TRUE(mrvinput::MenuOpen());
  SDL_JoystickDetachVirtual(index);
  virtual_pads_.clear();
  Pump();  // the pad goes away while the menu is open
  for (int i = 1; i <= 3; ++i) {
    GpuPad p = Publish();
    EXPECT_EQ(p.count, before.count + i);
    EXPECT_EQ(p.seq, before.seq + 2 * i);
    EXPECT_EQ(p.buttons, 0u);
    EXPECT_EQ(p.lx, 128u);
    EXPECT_EQ(p.pads, 1u);  // keeps its last value
  }
  // Keys held across the menu count again only after their next key-down.
  mrvinput::SetMenuOpen(false);
  GpuPad after = Publish();
  EXPECT_EQ(after.buttons, 0u);
  EXPECT_EQ(after.pads, 0u);
  Key(SDL_SCANCODE_K, true);
  EXPECT_EQ(Publish().buttons, kCross);
}

// Enter held on the menu's CONTINUE, or the pad's cancel button that closed the menu: what was
// down when the menu closed reaches the game only after its release, not with the key's
// repeats nor while the button stays down; a key or button pressed after the closing counts
// at once.
TEST_F(InputTest, KeysAndButtonsHeldAcrossTheClosingCountAfterTheirRelease) {
  const int index = AttachPad();
  Start();
  Pump();
  SDL_Joystick* stick = Stick(index);
  const auto repeat = [](SDL_Scancode code) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = code;
    e.key.state = SDL_PRESSED;
    e.key.repeat = 1;
    mrvinput::Event(e);
  };

  mrvinput::SetMenuOpen(true);
  SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_B, 1);  // east: CIRCLE
  Pump();
  mrvinput::SetMenuOpen(false);  // Enter and east are down (the menu took Enter's press)
  for (int i = 0; i < 3; ++i) {
    repeat(SDL_SCANCODE_RETURN);
    Pump();
    EXPECT_EQ(Publish().buttons, 0u) << "a repeat or a button held from the menu is no press";
  }
  Key(SDL_SCANCODE_K, true);  // pressed after the closing
  repeat(SDL_SCANCODE_K);
  EXPECT_EQ(Publish().buttons, kCross);
  Key(SDL_SCANCODE_K, false);

  Key(SDL_SCANCODE_RETURN, false);
  SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_B, 0);
  Pump();
  EXPECT_EQ(Publish().buttons, 0u);
  Key(SDL_SCANCODE_RETURN, true);
  repeat(SDL_SCANCODE_RETURN);
  SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_B, 1);
  Pump();
  EXPECT_EQ(Publish().buttons, kStart | kCircle) << "pressed again, both count";
  uint32_t bits = 0;
  EXPECT_TRUE(mrvinput::MenuPad(&bits, nullptr, nullptr));
  EXPECT_EQ(bits, 1u << SDL_CONTROLLER_BUTTON_B) << "the menu reads the pad as it is";
}

// Keys and buttons are read once per vsync: one pressed and released between two reads
// counts as held for one read, for the game and for the menu's navigation each.
TEST_F(InputTest, PressReleasedBeforeTheReadCountsOnce) {
  const int index = AttachPad();
  Start();
  Pump();
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
  const auto button = [id](SDL_GameControllerButton b, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = id;
    e.cbutton.button = static_cast<Uint8>(b);
    e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
  };

  Key(SDL_SCANCODE_K, true);
  Key(SDL_SCANCODE_K, false);
  Key(SDL_SCANCODE_Q, true);  // and one still held
  EXPECT_EQ(Publish().buttons, kCross | kL1);
  EXPECT_EQ(Publish().buttons, kL1);
  Key(SDL_SCANCODE_Q, false);

  button(SDL_CONTROLLER_BUTTON_B, true);
  button(SDL_CONTROLLER_BUTTON_B, false);
  Pump();
  EXPECT_EQ(Publish().buttons, kCircle);
  EXPECT_EQ(Publish().buttons, 0u);
  uint32_t bits = 0;
  EXPECT_TRUE(mrvinput::MenuPad(&bits, nullptr, nullptr));
  EXPECT_EQ(bits, 1u << SDL_CONTROLLER_BUTTON_B) << "the menu's read sees the tap too";
  EXPECT_TRUE(mrvinput::MenuPad(&bits, nullptr, nullptr));
  EXPECT_EQ(bits, 0u);

  // A tap while the menu is open, or in the vsync it closes, is the menu's.
  mrvinput::SetMenuOpen(true);
  Key(SDL_SCANCODE_K, true);
  Key(SDL_SCANCODE_K, false);
  button(SDL_CONTROLLER_BUTTON_B, true);
  button(SDL_CONTROLLER_BUTTON_B, false);
  Pump();
  mrvinput::SetMenuOpen(false);
  EXPECT_EQ(Publish().buttons, 0u);
}

// The pad's Back and Start together open the menu: pressed as hands press a pair (two
// vsyncs apart, in either order), neither reaches the game. Alone, each reaches it a few
// vsyncs late, bound as the player bound it; the keyboard's START is not held back.
TEST_F(InputTest, BackAndStartOfThePadWaitForEachOther) {
  Setting("gamepad", "back", "SELECT+L1");
  const int index = AttachPad();
  Start();
  Pump();
  SDL_Joystick* stick = Stick(index);
  const auto set = [stick](SDL_GameControllerButton b, bool down) {
    SDL_JoystickSetVirtualButton(stick, b, down ? 1 : 0);
    Pump();
  };
  for (auto [first, second] : {std::pair{SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_BUTTON_BACK},
                               std::pair{SDL_CONTROLLER_BUTTON_BACK, SDL_CONTROLLER_BUTTON_START}}) {
    SCOPED_TRACE(first);
    set(first, true);
    EXPECT_EQ(Publish().buttons, 0u);
    EXPECT_EQ(Publish().buttons, 0u);
    set(second, true);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Publish().buttons, 0u) << i;
    set(first, false);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Publish().buttons, 0u) << "still the pair's " << i;
    set(second, false);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Publish().buttons, 0u) << i;
  }

  Key(SDL_SCANCODE_RETURN, true);
  set(SDL_CONTROLLER_BUTTON_BACK, true);
  EXPECT_EQ(Publish().buttons, kStart) << "the keyboard's START at once";
  Key(SDL_SCANCODE_RETURN, false);
  for (int i = 1; i < mrvinput::kPairWindow; ++i) EXPECT_EQ(Publish().buttons, 0u) << i;
  set(SDL_CONTROLLER_BUTTON_BACK, false);
  for (int i = 0; i < mrvinput::kPairWindow; ++i) {
    EXPECT_EQ(Publish().buttons, kSelect | kL1) << "Back alone, as long as it was held " << i;
  }
  EXPECT_EQ(Publish().buttons, 0u);
}

TEST_F(InputTest, TuningFromTheSettingsIsClamped) {
  // A negative threshold must not hold both triggers down.
  Setting("gamepad", "trigger_threshold", "-5");
  Setting("gamepad", "deadzone", "-100");
  int index = AttachPad();
  Start();
  Pump();
  GpuPad p = Publish();
  EXPECT_EQ(p.buttons, 0u);
  EXPECT_EQ(p.pressure[10], 0u);
  EXPECT_EQ(p.pressure[11], 0u);

  // The dead zone is 0 now: a small deflection shows.
  SDL_JoystickSetVirtualAxis(Stick(index), SDL_CONTROLLER_AXIS_LEFTX, 2000);
  Pump();
  EXPECT_EQ(Publish().lx, 135u);

  mrvinput::SetDeadzone(40000, 99999);
  SDL_JoystickSetVirtualAxis(Stick(index), SDL_CONTROLLER_AXIS_LEFTX, 32001);
  SDL_JoystickSetVirtualAxis(Stick(index), SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
  Pump();
  p = Publish();
  EXPECT_EQ(p.lx, 253u);  // beyond the clamped dead zone of 32000
  EXPECT_EQ(p.buttons, kL2);  // above the clamped threshold of 32000
  EXPECT_EQ(p.pressure[10], 255u);
}

TEST_F(InputTest, GamepadButtonsTriggersAndSticks) {
  Setting("gamepad", "lefttrigger", "L2+CROSS");
  Setting("gamepad", "North", "START");
  int index = AttachPad();
  Start();
  SDL_Joystick* stick = Stick(index);
  ASSERT_NE(stick, nullptr);
  SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_Y, 1);
  SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 1);
  SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
  SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_RIGHTY, -32768);
  Pump();
  GpuPad p = Publish();
  EXPECT_EQ(p.buttons, kStart | kL1 | kL2 | kCross);
  EXPECT_EQ(p.pressure[10], 255u);  // L2 merged with another target presses fully
  EXPECT_EQ(p.pressure[6], 255u);
  EXPECT_EQ(p.ry, 0u);
  EXPECT_EQ(p.pads, 1u);
}

TEST_F(InputTest, LowerJoystickIdWinsEqualDeflection) {
  int first = AttachPad();
  int second = AttachPad();
  Start();
  Pump();
  ASSERT_LT(SDL_JoystickGetDeviceInstanceID(first), SDL_JoystickGetDeviceInstanceID(second));
  SDL_JoystickSetVirtualAxis(Stick(first), SDL_CONTROLLER_AXIS_LEFTX, -20000);
  SDL_JoystickSetVirtualAxis(Stick(second), SDL_CONTROLLER_AXIS_LEFTX, 20000);
  SDL_JoystickSetVirtualAxis(Stick(second), SDL_CONTROLLER_AXIS_LEFTY, 30000);
  Pump();
  GpuPad p = Publish();
  EXPECT_EQ(p.lx, static_cast<uint32_t>((-20000 + 32768) >> 8));
  EXPECT_EQ(p.ly, static_cast<uint32_t>((30000 + 32768) >> 8));  // each axis by itself
  EXPECT_EQ(p.pads, 2u);

  uint32_t bits = 0;
  int lx = 0, ly = 0;
  SDL_JoystickSetVirtualButton(Stick(second), SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
  SDL_JoystickSetVirtualButton(Stick(first), SDL_CONTROLLER_BUTTON_A, 1);
  Pump();
  EXPECT_TRUE(mrvinput::MenuPad(&bits, &lx, &ly));
  EXPECT_EQ(bits, (1u << SDL_CONTROLLER_BUTTON_A) | (1u << SDL_CONTROLLER_BUTTON_DPAD_LEFT));
  EXPECT_EQ(lx, -20000);
  EXPECT_EQ(ly, 30000);
}

TEST_F(InputTest, HotplugUsesTheInstanceIdOfTheAddedDevice) {
  Start();
  EXPECT_FALSE(mrvinput::MenuPad(nullptr, nullptr, nullptr));
  int index = AttachPad();
  Pump();  // the added event carries the device index
  EXPECT_TRUE(mrvinput::MenuPad(nullptr, nullptr, nullptr));
  EXPECT_EQ(Publish().pads, 1u);
  SDL_JoystickSetVirtualButton(Stick(index), SDL_CONTROLLER_BUTTON_START, 1);
  Pump();
  for (int i = 0; i < mrvinput::kPairWindow; ++i) EXPECT_EQ(Publish().buttons, 0u) << "Back may still come";
  EXPECT_EQ(Publish().buttons, kStart);
  SDL_JoystickDetachVirtual(index);
  virtual_pads_.clear();
  Pump();
  GpuPad p = Publish();
  EXPECT_EQ(p.pads, 0u);
  EXPECT_EQ(p.buttons, 0u);
  EXPECT_FALSE(mrvinput::MenuPad(nullptr, nullptr, nullptr));
}

// SDL counts the opens of a gamepad and keeps it open until each one is closed, so after
// the input layer closes its pads once, a pad opened twice would still be open.
TEST_F(InputTest, PadsConnectedAtStartOpenOnce) {
  int index = AttachPad();
  SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
  Start();  // opens the pad SDL lists now
  Pump();   // and the queued added event for it opens nothing more
  EXPECT_EQ(Publish().pads, 1u);
  EXPECT_STREQ(SDL_GetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS), "0");
  ASSERT_NE(SDL_GameControllerFromInstanceID(id), nullptr);
  mrvinput::Init(nullptr, false);  // closes every pad it holds, once
  EXPECT_EQ(SDL_GameControllerFromInstanceID(id), nullptr) << "the pad was opened more than once";
}

TEST_F(InputTest, OptionReadsDisplaySettings) {
  mrvcfg::Set("display.aspect", "stretch");
  EXPECT_EQ(mrvinput::Option("aspect", "MRV_ASPECT", "4:3"), "stretch");
  EXPECT_EQ(mrvinput::Option("no_such_key", nullptr, "x"), "");
}

}  // namespace
}  // namespace mrvtest
