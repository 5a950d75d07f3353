// Skinned characters as a port's game sends them: three figures with walking legs, swinging
// arms and a turning torso on the demo's floor under its camera. Per frame: the camera, the
// floor as lit scenery draws (Set0Lit) beside its GS strips, and for each figure its object
// id, its bone palette, its skinned draw (header, vertices, ADC words) and the same mesh
// skinned, lit and projected by the game for the GS (PATH 1). The sky and the display are
// the demo's.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/game/figure.h"
#include "platform/game/game_session.h"
#include "platform/game/native_scene.h"

namespace mrvgame::demo {

constexpr uint32_t kFigures = 3;
constexpr uint32_t kFloorObject = 10;  // object id of the floor; figures are 1 .. kFigures

struct FigureFrame {
  FigureStyle style;
  FigurePose pose;
  uint64_t key;     // motion-history key
  uint32_t object;  // object id
};
// The figures at frame n.
std::vector<FigureFrame> FiguresAt(uint32_t n);

// Everything frame n sends, in order; SendCharactersFrame sends it (false when mrv-gpu
// went away).
std::vector<SceneMessage> CharactersFrame(uint32_t n);
bool SendCharactersFrame(GameSession& game, uint32_t n);

// The frame number a frame's draws carry: the game's vsync count.
constexpr uint32_t CharactersFrameNumber(uint32_t n) { return n + 1; }

}  // namespace mrvgame::demo
