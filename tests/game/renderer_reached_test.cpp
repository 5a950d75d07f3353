// The game's wait for the renderer before it reads input: renderer_vsync against the count
// of Vsync messages sent, both free-running 32-bit counts.
#include <gtest/gtest.h>

#include "platform/game/game_pointer.h"

namespace {

TEST(RendererReached, ComparesCountsAcrossTheWrap) {
  const struct {
    uint32_t renderer, sent;
    bool reached;
  } cases[] = {
      {0, 0, true},
      {4, 5, false},
      {5, 5, true},
      {6, 5, true},                    // a count the game reads late
      {0xFFFFFFFFu, 0xFFFFFFFFu, true},
      {0xFFFFFFFEu, 0xFFFFFFFFu, false},
      {0xFFFFFFFFu, 0, false},         // the game's count has wrapped, the renderer's not yet
      {0, 0xFFFFFFFFu, true},          // the renderer's count has wrapped past it
      {2, 0xFFFFFFF0u, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mrvgame::RendererReached(c.renderer, c.sent), c.reached) << c.renderer << " " << c.sent;
  }
}

}  // namespace
