// The rebuilt UI's copies of the game's UI state blocks: one snapshot per block, taken
// under the block's sequence word by DialogActive and BattleActive, read by the draw
// functions of the same frame. All zero until the first good copy. Main thread only.
#pragma once
#include <cstdint>

#include "ui/gpu_ui_blocks.h"

namespace mrvui {

constexpr int kSnapshotAttempts = 4;
// How far a stamp may lie ahead of the current vsync and still count (a game vsync that
// runs ahead of the renderer's), and how far behind.
constexpr int32_t kDialogAhead = 120;
constexpr int32_t kBattleAhead = 2000;
constexpr int32_t kStampBehind = 3;

// A stamp is fresh when it is not 0 and vsync - stamp (signed 32-bit) lies in [-ahead, 3].
bool Fresh(uint32_t stamp, uint32_t vsync, int32_t ahead);
inline bool DialogFresh(uint32_t stamp, uint32_t vsync) { return Fresh(stamp, vsync, kDialogAhead); }
inline bool BattleFresh(uint32_t stamp, uint32_t vsync) { return Fresh(stamp, vsync, kBattleAhead); }

const GpuUiDialog& DialogSnapshot();
const GpuUiBattle& BattleSnapshot();
const GpuUiCommands& CommandsSnapshot();
const GpuUiDamage& DamageSnapshot();
// Table 0..3: its stamp, its count (at most kGpuUiKeyGuideRows) and that many rows.
const GpuUiKeyGuide& KeyGuideSnapshot(int table);

// Snapshot rule for any block: up to `attempts` reads of `seq`, copy, re-read; the copy
// replaces *snapshot only when `seq` was even and unchanged. False when all attempts
// failed (*snapshot is left as it was).
bool SnapshotBlock(const void* block, size_t bytes, void* snapshot, int attempts = kSnapshotAttempts);
// The same for a key-guide table: only its stamp, count (clamped) and that many rows.
bool SnapshotKeyGuide(const GpuUiKeyGuide* table, GpuUiKeyGuide* snapshot);

}  // namespace mrvui
