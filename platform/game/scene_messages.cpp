// Every message type once, each request answered: a quick check of the whole stream. (In a
// window, the setup request is left out.)
#include <cstdint>
#include <cstring>

#include "platform/game/game_log.h"
#include "platform/game/gif_packet.h"
#include "platform/game/scenes.h"
#include "platform/game/window_input.h"

namespace mrvgame {

MRV_GAMESIM_SCENE(SceneMessages, "messages",
                  "every message type once, each request answered (in a window, all but the "
                  "setup request, which waits for the player there)") {
  uint32_t pixels[16 * 16];
  for (uint32_t i = 0; i < 256; ++i) pixels[i] = 0x80000000u | i * 0x010101u;
  GifPacket upload = UploadPacket(0, 1, 0, 0, 0, 16, 16, pixels, sizeof pixels);
  uint64_t pmode = 0xFF27;  // both circuits on
  if (!game.Send(kGpuMsgGif, 2, 0, upload.Bytes().data(), upload.Size())) return false;
  if (!game.Send(kGpuMsgPrivReg, ParallelGS::priv::kPmode, 0, &pmode, sizeof pmode)) return false;
  if (!game.Send(kGpuMsgVsync, 1, 0)) return false;

  uint32_t vram = game.NewToken();
  if (!game.Send(kGpuMsgReadVram, vram, 0) || !game.WaitReply(vram)) return false;
  // The first two pixels of a 32-bit frame buffer lead GS memory.
  if (memcmp(game.Reply(), pixels, 8) != 0) Log("messages: GS memory does not hold the upload");

  uint32_t fifo = game.NewToken();
  if (!game.Send(kGpuMsgReadFifo, fifo, 4) || !game.WaitReply(fifo)) return false;

  if (!game.Send(kGpuMsgNativeBatch, kGpuNativeNone, 0)) return false;
  if (!game.Send(kGpuMsgArtTexset, 0, 0)) return false;
  if (!game.Send(kGpuMsgArtImageSet, 0, 0)) return false;

  // In a window the setup request shows the setup screen, which waits for the player's
  // answer (the setup scene is for that); without one it is answered at once.
  int x, y, width, height;
  if (!options.headless && FindGpuWindow(&x, &y, &width, &height)) {
    Log("messages: no setup request in a window (it waits for the player there: --scene setup)");
    return game.Send(kGpuMsgVsync, 2, 1);
  }
  GpuSetupRequest request{};
  request.reason = 1;
  uint32_t setup = game.NewToken();
  if (!game.Send(kGpuMsgSetup, setup, 0, &request, sizeof request) || !game.WaitReply(setup)) {
    return false;
  }
  GpuSetupReply reply;
  memcpy(&reply, game.Reply(), sizeof reply);
  Log("messages: setup answered with result %u", reply.result);
  return game.Send(kGpuMsgVsync, 2, 1);
}

}  // namespace mrvgame
