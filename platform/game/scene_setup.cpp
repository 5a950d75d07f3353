// The first-run setup request as the game sends it when it has no usable disc image, and
// the answer it gets: the image the player chose, a quit, or no window to ask in.
#include <cstring>

#include "platform/game/game_log.h"
#include "platform/game/scenes.h"
#include "platform/game/window_input.h"

namespace mrvgame {

namespace {

// Why the game asks (only "not configured" means something to mrv-gpu).
constexpr uint32_t kReasonNotConfigured = 1;
constexpr uint32_t kReasonUnusable = 2;  // the configured image is missing or broken
constexpr uint32_t kReasonNotFound = 3;  // no image in the folder the game searched

const char* ResultName(uint32_t result) {
  switch (result) {
    case kGpuSetupQuit: return "quit";
    case kGpuSetupChosen: return "chosen";
    case kGpuSetupHeadless: return "headless";
    default: return "unknown";
  }
}

}  // namespace

MRV_GAMESIM_SCENE(SceneSetup, "setup",
                  "asks for a disc image (--setup-path: the configured one is unusable, "
                  "--setup-folder: none found there, neither: none configured) and prints the "
                  "answer (in a window, the player's)") {
  GpuSetupRequest request{};
  request.reason = !options.setup_path.empty()     ? kReasonUnusable
                   : !options.setup_folder.empty() ? kReasonNotFound
                                                   : kReasonNotConfigured;
  if (options.setup_path.size() >= sizeof request.path ||
      options.setup_folder.size() >= sizeof request.folder) {
    Log("setup: the path or folder is too long for the request");
    return false;
  }
  memcpy(request.path, options.setup_path.data(), options.setup_path.size());
  memcpy(request.folder, options.setup_folder.data(), options.setup_folder.size());
  Log("setup: asking (reason %u, path '%s', folder '%s')", request.reason, request.path,
      request.folder);
  int x, y, width, height;
  if (!options.headless && FindGpuWindow(&x, &y, &width, &height)) {
    Log("setup: the setup screen waits for the player's answer (an image, or QUIT)");
  }

  uint32_t token = game.NewToken();
  if (!game.Send(kGpuMsgSetup, token, 0, &request, sizeof request) || !game.WaitReply(token)) {
    Log("setup: no answer (mrv-gpu ended)");
    return false;
  }
  GpuSetupReply reply;
  memcpy(&reply, game.Reply(), sizeof reply);
  if (!memchr(reply.path, 0, sizeof reply.path)) {
    Log("setup: the answer's path is not terminated");
    return false;
  }
  Log("setup: answer %u (%s), path '%s'", reply.result, ResultName(reply.result), reply.path);
  return game.Send(kGpuMsgVsync, 1, 0);
}

}  // namespace mrvgame
