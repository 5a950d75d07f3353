// The UI state blocks the game writes into the shared mapping (offsets in host/gpu_shm.h)
// and the rebuilt UI reads: dialog box, party panels, battle commands, damage numbers and
// four key-guide tables. All integers little-endian; coordinates in the game's 512 x 448
// screen space; texts in the game's encoding (see game_text.h), not always NUL-terminated.
// Every block starts with `seq`, odd while the game writes it. The renderer never writes them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr int kGpuUiDialogLines = 3;

struct GpuUiDialog {
  uint32_t seq;
  uint32_t stamp;  // game vsync of the last update; 0 = never shown
  int32_t x, y;    // box left and top
  int32_t w, h;    // box size; w not positive = no box
  int32_t state;   // 8, 11 and 17: the game waits for the player to page on
  uint32_t line_count;  // lines in use; at most kGpuUiDialogLines are read
  char speaker[64];     // empty = no name plate
  char lines[kGpuUiDialogLines][192];
};
static_assert(sizeof(GpuUiDialog) == 672);
static_assert(offsetof(GpuUiDialog, speaker) == 32);
static_assert(offsetof(GpuUiDialog, lines) == 96);

constexpr int kGpuUiPartySlots = 4;

// One party member's panel. A slot with stamp 0 is empty.
struct GpuUiPartyMember {
  uint32_t stamp;
  uint32_t id;        // character identity (animation key)
  int32_t x, y;       // panel anchor
  int32_t active;     // non-zero: this character is acting
  int32_t hp, hp_max;
  int32_t ep, ep_max;
  int32_t ap;         // shown as up to six pips
  int32_t boost;      // boost counter
  int32_t boost_gauge;  // 60 = full
  int32_t status;     // non-zero: hit points in the warning colour
};
static_assert(sizeof(GpuUiPartyMember) == 52);

struct GpuUiBattle {
  uint32_t seq;
  GpuUiPartyMember party[kGpuUiPartySlots];
};
static_assert(sizeof(GpuUiBattle) == 212);
static_assert(offsetof(GpuUiBattle, party) == 4);

constexpr int kGpuUiCommandRows = 5;

struct GpuUiCommandRow {
  int32_t label;  // index into the command labels; 7 or more shows "?"
  uint32_t reserved;
  int32_t enabled;  // 0 = greyed
  int32_t x, y;
};
static_assert(sizeof(GpuUiCommandRow) == 20);

struct GpuUiCommands {
  uint32_t seq;
  uint32_t stamp;
  uint32_t reserved0[2];
  int32_t selected;  // the row under the game's cursor
  uint32_t reserved1[2];
  GpuUiCommandRow rows[kGpuUiCommandRows];
};
static_assert(sizeof(GpuUiCommands) == 128);
static_assert(offsetof(GpuUiCommands, selected) == 16);
static_assert(offsetof(GpuUiCommands, rows) == 28);

constexpr int kGpuUiDamageEntries = 12;

// One floating damage number. An entry with stamp 0 is empty.
struct GpuUiDamageEntry {
  uint32_t stamp;
  uint32_t id;     // identity of this number (animation key)
  int32_t x, y;    // centre; the text is centred 4 units lower
  int32_t value;
  int32_t kind;    // colour family: 2, 4 green; 3, 9, 10 blue; others orange
  int32_t life;    // frames left; the number fades over the last 6
};
static_assert(sizeof(GpuUiDamageEntry) == 28);

struct GpuUiDamage {
  uint32_t seq;
  GpuUiDamageEntry entries[kGpuUiDamageEntries];
};
static_assert(sizeof(GpuUiDamage) == 340);

// One primitive of the game's key-guide window, 68 bytes. The fields after x and y depend
// on the kind; `KeyGuideField` reads them at their byte offsets from the row start.
enum GpuUiKeyGuideKind : uint32_t {
  kKgButton = 1,  // +12 i32 button: 1 square, 2 triangle, 3 cross, 4 circle; 5-8 not available
  kKgPanel = 2,   // +12 i32 half width, +16 i32 accent index
  kKgText = 3,    // +44 char[24] text
  kKgNumber = 4,  // +12 i32 value, +16 i32 digits, +44 first byte: style ('2' = large)
  kKgLabel = 5,   // +12 i32 label id, +16 i32 second word, +30 s16 174 = attached
  kKgSprite = 6,  // +12 flags, +16 opacity, +20 TEX0, +28.. s16 u, v, tw, th, sw, sh, +40 colour, +48 set
  kKgLine = 10,   // +36, +38 s16 far end relative to (x, y), +40 colour
  kKgQuad = 16,   // textured quad, see the key guides' drawing
};

constexpr size_t kGpuUiKeyGuideRowBytes = 68;
constexpr size_t kGpuUiKeyGuideTextOffset = 44;
constexpr size_t kGpuUiKeyGuideTextBytes = 24;

struct GpuUiKeyGuideRow {
  uint32_t kind;
  int32_t x, y;
  uint8_t data[kGpuUiKeyGuideRowBytes - 12];  // the kind's fields, from row offset 12
};
static_assert(sizeof(GpuUiKeyGuideRow) == kGpuUiKeyGuideRowBytes);

// A field of a row at its byte offset from the row start (checked at compile time).
template <class T, size_t kOffset>
T KgRead(const GpuUiKeyGuideRow& row) {
  static_assert(kOffset + sizeof(T) <= sizeof(GpuUiKeyGuideRow));
  T v;
  memcpy(&v, reinterpret_cast<const uint8_t*>(&row) + kOffset, sizeof v);
  return v;
}
template <class T, size_t kOffset>
void KgWrite(GpuUiKeyGuideRow& row, T v) {
  static_assert(kOffset + sizeof(T) <= sizeof(GpuUiKeyGuideRow));
  memcpy(reinterpret_cast<uint8_t*>(&row) + kOffset, &v, sizeof v);
}
// The text field of kinds 3 and 4: kGpuUiKeyGuideTextBytes bytes, not always NUL-terminated.
inline const char* KgText(const GpuUiKeyGuideRow& row) {
  return reinterpret_cast<const char*>(&row) + kGpuUiKeyGuideTextOffset;
}
inline char* KgText(GpuUiKeyGuideRow& row) { return reinterpret_cast<char*>(&row) + kGpuUiKeyGuideTextOffset; }

constexpr int kGpuUiKeyGuideRows = 64;
constexpr int kGpuUiKeyGuideTables = 4;

struct GpuUiKeyGuide {
  uint32_t seq;
  uint32_t stamp;
  uint32_t count;  // rows in use; only the first kGpuUiKeyGuideRows are read
  uint32_t reserved;
  GpuUiKeyGuideRow rows[kGpuUiKeyGuideRows];
};
static_assert(sizeof(GpuUiKeyGuide) == 4368);
static_assert(offsetof(GpuUiKeyGuide, rows) == 16);
