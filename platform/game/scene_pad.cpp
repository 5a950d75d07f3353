// The pad as the game sees it: reads the record back after every vsync and checks what
// the scripted input of mrv-gpu pressed.
#include "platform/game/game_log.h"
#include "platform/game/game_pad.h"
#include "platform/game/scenes.h"
#include "platform/game/settings_watch.h"

namespace mrvgame {

namespace {

constexpr uint32_t kVsyncs = 30;
constexpr uint32_t kCross = 0x40;

struct Expected {
  uint32_t buttons, lx;
};

// K (CROSS) held for vsyncs 10 to 14, the left stick fully left for 20 to 22.
Expected ExpectedAt(uint32_t vsync) {
  return {vsync >= 10 && vsync < 15 ? kCross : 0u, vsync >= 20 && vsync < 23 ? 0u : 128u};
}

// Nothing else presses these keys at these vsyncs: without the script every check fails.
bool CheckPad(const GameOptions&, std::string* error) {
  std::string path;
  if (SettingsFileValue("debug.input_test", &path) == kPadSceneScript) return true;
  *error = std::string("scene pad needs mrv-gpu's scripted input: input_test = ") + kPadSceneScript +
           " under [debug] in " + path;
  return false;
}

}  // namespace

MRV_GAMESIM_SCENE_CHECKED(ScenePad, CheckPad, "pad",
                          "reads the pad record back each vsync; checks the presses of mrv-gpu's "
                          "debug.input_test = 10:KEY:K:5,20:AXIS:leftx:-32768:3") {
  bool ok = true;
  GpuPad last{};
  for (uint32_t v = 1; v <= kVsyncs; ++v) {
    GpuPad pad;
    if (!game.Send(kGpuMsgVsync, v, v & 1)) return false;
    if (!WaitPad(game, v, &pad)) {
      Log("pad: no pad record for vsync %u (is mrv-gpu's input on? script: %s)", v, kPadSceneScript);
      return false;
    }
    if (pad.buttons != last.buttons || pad.lx != last.lx || v == 1) {
      Log("pad: vsync %u: buttons 0x%04x, left stick %u,%u", v, pad.buttons, pad.lx, pad.ly);
    }
    Expected want = ExpectedAt(v);
    if (pad.valid != 1 || pad.buttons != want.buttons || pad.lx != want.lx) {
      Log("pad: vsync %u: expected buttons 0x%04x and left stick x %u", v, want.buttons, want.lx);
      ok = false;
    }
    last = pad;
  }
  Log("pad: %s", ok ? "every vsync as scripted" : "FAILED");
  return ok;
}

}  // namespace mrvgame
