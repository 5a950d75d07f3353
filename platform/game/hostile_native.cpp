// Hostile inputs aimed at the native renderer (GS traffic, native batches, register
// writes), rows of the hostile scene's table.
#include "platform/game/hostile_scene.h"

namespace mrvgame::hostile {

std::span<const Case> NativeCases() { return {}; }

}  // namespace mrvgame::hostile
