// The pointer record at kGpuUiPointerOffset of the shared mapping (416 bytes): the
// renderer's half (mouse position per anchor, buttons, wheel, settings, what lies under the
// pointer), then the game's answer. Each half has its own sequence word, odd while its
// writer changes it; the renderer writes only the first half.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int kGpuPointerButtons = 5;  // left, right, middle, first and second side button
constexpr uint32_t kGpuPointerCaptionBytes = 256;

// Kinds of the UI element under the pointer (hit rectangles of the rebuilt UI).
enum GpuPointerHitKind : int32_t {
  kHitNone = 0,
  kHitTitleEntry = 1,    // value: entry number
  kHitBattleCommand = 2, // value: command row
  kHitPadButton = 3,     // value: the PS2 pad button bit it presses
  kHitSettings = 4,      // value 0
  kHitSkip = 5,          // value 0
};

struct GpuUiPointerRenderer {
  uint32_t seq;
  uint32_t game_use;    // 1: the pointer drives the game this frame
  int32_t x[3];         // anchors left, centre, right; 1/16 game units
  int32_t y;            // 1/16 game units
  uint32_t held;        // bit per button, in the order above
  uint32_t down[kGpuPointerButtons];  // press counters
  uint32_t up[kGpuPointerButtons];    // release counters
  int32_t wheel;        // steps, signed running total
  uint32_t moves;       // pointer move events, running total
  uint32_t field;       // mouse.field: 1 hold, 2 click, 0 off
  uint32_t over_ui;     // 1: over the rebuilt UI
  uint32_t flags;       // bit 0 mouse.hover, bit 1 mouse.click_advances
  int32_t pick;         // object under the pointer: 0 over the UI, -1 none
  int32_t run_radius;   // mouse.run_radius
  int32_t hit_kind;     // GpuPointerHitKind of the element under the pointer
  int32_t hit_value;
};
static_assert(sizeof(GpuUiPointerRenderer) == 104);

struct GpuUiPointerGame {
  uint32_t seq;
  uint32_t hover;             // non-zero: over something interactive of the game
  int32_t outline_selected;   // object ids to outline
  int32_t outline_hovered;
  uint32_t hoverable[8];      // 256 bits of object ids that may be hovered
  uint32_t skip;              // the skip prompt word
  uint32_t caption_length;    // 257 or more counts as 0
  char caption[kGpuPointerCaptionBytes];  // UTF-8
};
static_assert(sizeof(GpuUiPointerGame) == 312);

struct GpuUiPointer {
  GpuUiPointerRenderer renderer;
  GpuUiPointerGame game;
};
static_assert(sizeof(GpuUiPointer) == 416);
static_assert(offsetof(GpuUiPointer, game) == 104);
static_assert(offsetof(GpuUiPointer, game.caption) == 160);
