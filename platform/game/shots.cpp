#include "platform/game/shots.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "native/gs_memory.h"
#include "platform/game/game_log.h"
#include "platform/gs/priv_registers.h"
#include "platform/gs/scanout.h"
#include "platform/os/png_write.h"


namespace mrvgame {
namespace {

struct ShotState {
  std::string dir;
  ParallelGS::PrivRegisterState priv;  // as the game wrote it
  ps2host::gs::Memory memory;
  ParallelGS::ScanoutFrame frame;
  bool failed = false;
};

// frame_<vsync>.png, six digits at least, so that a folder lists the frames in order.
std::string FramePath(const std::string& dir, uint32_t vsync) {
  char name[32];
  std::snprintf(name, sizeof name, "/frame_%06u.png", vsync);
  return dir + name;
}

void TakeShot(GameSession& game, ShotState& s, uint32_t vsync, uint32_t phase) {
  const uint32_t token = game.NewToken();
  if (!game.Send(kGpuMsgReadVram, token, 0) || !game.WaitReply(token)) {
    Log("--shots: no GS memory read-back (mrv-gpu ended); no more frames");
    s.failed = true;
    return;
  }
  std::memcpy(s.memory.Data(), game.Reply(), ps2host::gs::kMemoryBytes);
  const std::string path = FramePath(s.dir, vsync);
  if (!ParallelGS::ScanoutCircuit1(s.memory, s.priv, phase, &s.frame)) return;
  if (!mrvos::WritePng(path, s.frame.width, s.frame.height, 4, s.frame.pixels.data(),
                       uint64_t{s.frame.width} * 4)) {
    Log("--shots: cannot write %s", path.c_str());
  }
}

}  // namespace

void AddShots(GameSession& game, const std::string& dir) {
  auto state = std::make_shared<ShotState>();
  state->dir = dir;
  game.AddObserver([state](GameSession& g, const GpuMsg& msg, const uint8_t* payload) {
    if (msg.type == kGpuMsgPrivReg && payload && msg.size >= 8) {
      uint64_t value;
      std::memcpy(&value, payload, 8);
      state->priv.Write(msg.a & 0x1FF0, value);
    } else if (msg.type == kGpuMsgVsync && !state->failed) {
      TakeShot(g, *state, msg.a, msg.b);
    }
  });
}

}  // namespace mrvgame
