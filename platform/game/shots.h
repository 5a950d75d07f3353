// --shots DIR: after each vsync, fetches GS memory with ReadVram and writes the frame
// circuit 1 displays as DIR/frame_<vsync>.png, the number the Vsync message carries in six
// digits (frame_000001.png for the first vsync of a scene). The display registers are those
// the game sent with PrivReg messages.
#pragma once
#include <string>

#include "platform/game/game_session.h"

namespace mrvgame {

void AddShots(GameSession& game, const std::string& dir);

}  // namespace mrvgame
