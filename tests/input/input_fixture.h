// The input layer on SDL's game-controller subsystem (no window), over a settings store
// reset to its start state, with helpers that feed events and read the published record.
#pragma once
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/mrvcfg.h"
#include "config/mrvcfg_test.h"
#include "input/mrvinput.h"

namespace mrvtest {

// Plugs in an SDL virtual gamepad, which SDL reports like a real one; its device index, -1
// when SDL refuses (SDL_GetError says why).
inline int AttachVirtualPad() {
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = "virtual test pad";
  return SDL_JoystickAttachVirtualEx(&desc);
}

class InputTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    mrvcfg::test::Reset();
  }

  void TearDown() override {
    for (auto it = virtual_pads_.rbegin(); it != virtual_pads_.rend(); ++it)
      SDL_JoystickDetachVirtual(*it);
    virtual_pads_.clear();
    mrvinput::Init(nullptr, false);  // closes the pads it opened
    SDL_Quit();
    mrvcfg::test::Reset();
  }

  // Settings lines as the file would hold them, e.g. {"keyboard", "D", "LS_RIGHT"}.
  static void Setting(const std::string& section, const std::string& name, const std::string& value) {
    mrvcfg::Raw(section)[name] = value;
  }

  void Start(bool events = true) { mrvinput::Init(&pad_, events); }

  static void Key(SDL_Scancode code, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = code;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    mrvinput::Event(e);
  }

  // Delivers every queued SDL event to the input layer.
  static void Pump() {
    SDL_GameControllerUpdate();
    mrvinput::PumpHeadless();
  }

  // One vsync as the host runs it: scripted events, the event poll, the publish.
  GpuPad Frame(uint32_t vsync) {
    mrvinput::BeginFrame(vsync);
    Pump();
    mrvinput::Publish();
    return Read();
  }

  GpuPad Publish() {
    mrvinput::Publish();
    return Read();
  }

  GpuPad Read() {
    GpuPad copy{};
    EXPECT_TRUE(SnapshotGpuPad(pad_, &copy));
    return copy;
  }

  // Attaches an SDL virtual gamepad; returns its device index.
  int AttachPad() {
    const int index = AttachVirtualPad();
    EXPECT_GE(index, 0) << SDL_GetError();
    virtual_pads_.push_back(index);
    return index;
  }

  // The opened joystick of a virtual pad, to move its axes and buttons.
  static SDL_Joystick* Stick(int index) {
    return SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
  }

  GpuPad pad_{};
  std::vector<int> virtual_pads_;
};

}  // namespace mrvtest
