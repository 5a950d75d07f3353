/*
 * Runs the pause menu and the skippable cutscene shown over the demo. List publishes one Pause op,
 * with word a set to 1 in a cutscene, and GsPacket draws the game's own box with row labels that
 * swap to match. PauseGame::Step resumes or skips on a newly pressed pad button or a pointer press
 * on the matching row. CutsceneGame::Step runs once per frame: it fills the skip while it is held,
 * clears it on release, and sets the planet caption from the pointer's distance to the planet;
 * SkipWord packs that state for the pointer answer.
 */
#include "platform/game/pause_scene.h"

#include <algorithm>
#include <cmath>

#include "platform/game/demo_font.h"
#include "platform/game/demo_scene.h"
#include "platform/game/game_log.h"

namespace mrvgame::pause {

namespace {

constexpr float kPlanetReach = 70;  // game units around the planet's centre that name it

}  // namespace

MenuList List(bool cutscene) {
  MenuList list;
  list.Add(kMenuPause, 0, 0, 0, 0, 10).a = cutscene ? 1 : 0;
  return list;
}

GifPacket GsPacket(bool cutscene) {
  GifPacket p;
  demo::FramedBox(p, {168, 168, 344, 280});
  demo::TextSetup(p);
  demo::TextSprites(p, 256 - 3 * demo::kGlyphWidth, 184, "PAUSED", 0x80FFFFFFu);
  demo::TextSprites(p, 200, 228, cutscene ? "O Skip scene" : "> Resume", 0x80E0E0E0u);
  demo::TextSprites(p, 200, 250, cutscene ? "> Resume" : "# Settings", 0x80E0E0E0u);
  p.AdTag(0, true);
  return p;
}

void PauseGame::Step(const GpuUiPointerRenderer& pointer, const GpuPad& pad) {
  const uint32_t presses = presses_.Step(pointer);
  // Only buttons newly held since the previous call count, and last_buttons_ is updated even while
  // not paused, so a START held since before Pause() does not resume at once.
  const uint32_t pressed = pad.buttons & ~last_buttons_;
  last_buttons_ = pad.buttons;
  if (!paused_) return;
  const bool on_row = presses > 0 && pointer.hit_kind == kHitPadButton;
  const bool start = (pressed & kPadStart) || (on_row && pointer.hit_value == static_cast<int32_t>(kPadStart));
  const bool skip = cutscene_ && ((pressed & kPadTriangle) ||
                                  (on_row && pointer.hit_value == static_cast<int32_t>(kPadTriangle)));
  if (skip) {
    skipped_ = true;
    paused_ = false;
    Log("pause: scene skipped");
  } else if (start) {
    paused_ = false;
    Log("pause: resumed");
  }
}

void CutsceneGame::Step(uint32_t n, const GpuUiPointerRenderer& pointer, const GpuPad& pad) {
  if (skipped_) return;
  held_ = (pad.buttons & kPadTriangle) || (pointer.hit_kind == kHitSkip && (pointer.held & 1));
  // From 0, progress needs 64 held vsyncs to fill (64 * 4 = 256, clamped to 255), and any release
  // drops it back to 0.
  progress_ = held_ ? std::min<uint32_t>(progress_ + kSkipStep, 255) : 0;
  if (progress_ >= 255) {
    skipped_ = true;
    caption_.clear();
    Log("cutscene: skipped at frame %u", n);
    return;
  }
  // The pointer's game position (centre anchor, 1/16 units) on the planet names it.
  float cx, cy;
  demo::ObjectCentre(n, &cx, &cy);
  const float dx = pointer.x[1] / 16.0f - cx, dy = pointer.y / 16.0f - cy;
  caption_ = pointer.game_use && pointer.hit_kind == kHitNone && dx * dx + dy * dy < kPlanetReach * kPlanetReach
                 ? kPlanetCaption
                 : "";
}

uint32_t CutsceneGame::SkipWord() const {
  if (skipped_) return 0;
  return kSkipOffered | (held_ ? kSkipEmphasised : 0) | progress_;
}

}  // namespace mrvgame::pause
