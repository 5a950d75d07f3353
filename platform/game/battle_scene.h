// The battle scene: the demo's 3D scene with native batches (its planet is the foe, object
// id kFoe) under a battle interface, as a game runs a battle. Each vsync the game reads
// the pointer record (a left click on a command row chooses that command, on a key guide
// button presses it), writes its battle blocks stamped with the vsync it is about to send
// (three party panels, five commands, damage numbers over the foe, the battle key guide
// with its change/boost bar) and its answer in the pointer record (the foe hoverable and
// outlined, a caption while the pointer is over it), then draws the same interface with
// the GS. Every frame depends only on its number and the clicks so far.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/game/game_session.h"
#include "platform/game/native_scene.h"
#include "ui/gpu_ui_blocks.h"
#include "ui/gpu_ui_pointer.h"

namespace mrvgame::battle {

constexpr uint32_t kVsyncs = 600;
constexpr int32_t kFoe = 2;  // the planet's object id in the native batches

// Command rows and party panels where the game places them (game units).
constexpr int32_t kCommandX = 16, kCommandY = 232, kCommandStep = 26;
constexpr int32_t kPartyX = 340, kPartyY = 234, kPartyStep = 70;
constexpr int kPartyMembers = 3;
// A damage number rises over the foe every kDamageEvery vsyncs and lives kDamageLife.
constexpr uint32_t kDamageEvery = 90, kDamageLife = 60;

class Battle {
 public:
  // Reads the pointer's half of the record, then writes the blocks and the game's answer
  // for frame n into the mapping at base.
  void Update(uint8_t* base, uint32_t n);
  // Frame n's messages: the 3D scene with its batches, then the interface drawn by the GS.
  std::vector<demo::SceneMessage> Frame(uint32_t n) const;

  // The blocks of frame n as Update writes them.
  GpuUiBattle Party(uint32_t n) const;
  GpuUiCommands Commands(uint32_t n) const;
  GpuUiDamage Damage(uint32_t n) const;
  GpuUiKeyGuide KeyGuide(uint32_t n) const;

  int Selected() const { return selected_; }
  // The object the pointer picked, as the game last read it (-1 none, 0 over the UI or no object).
  int32_t Picked() const { return pick_; }
  // Pad buttons pressed with the pointer (PS2 pad bits), in order.
  const std::vector<int32_t>& Pressed() const { return pressed_; }

 private:
  void ReadPointer(const uint8_t* base);

  int selected_ = 0;
  uint32_t left_seen_ = 0;
  bool pointer_seen_ = false;
  int32_t pick_ = -1;
  std::vector<int32_t> pressed_;
};

// Plays the scene: vsyncs frames, paced at 60 a second when asked.
bool Play(GameSession& game, uint32_t vsyncs, bool paced);

}  // namespace mrvgame::battle
