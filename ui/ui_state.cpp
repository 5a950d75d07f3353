/*
 * Init points at the state blocks inside the shared mapping and clears the snapshots. DialogActive
 * and BattleActive copy the blocks through SnapshotBlock and SnapshotKeyGuide, then judge from the
 * copies' vsync stamps whether the dialog or battle UI should show. The accessors return those
 * copies, so they hold what the last Active call took. A failed copy leaves the previous snapshot
 * in place.
 */
#include "ui/ui_state.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/gpu_shm.h"
#include "platform/os/shared_word.h"
#include "ui/game_text.h"
#include "ui/mrvui.h"
#include "ui/odd_seq_watch.h"

namespace mrvui {
namespace {

// The blocks in the mapping (null until Init).
const GpuUiDialog* g_dialog = nullptr;
const GpuUiBattle* g_battle = nullptr;
const GpuUiCommands* g_commands = nullptr;
const GpuUiDamage* g_damage = nullptr;
const GpuUiKeyGuide* g_keyguide[kGpuUiKeyGuideTables] = {};

// Last good copies. A failed read keeps the previous one, so a draw may see a stale block but
// never one taken mid-write.
GpuUiDialog g_snap;
GpuUiBattle g_bsnap;
GpuUiCommands g_csnap;
GpuUiDamage g_dmsnap;
GpuUiKeyGuide g_ksnap[kGpuUiKeyGuideTables];

// A block whose write never ends is told once.
OddSeqWatch g_dialog_odd{"dialog block"}, g_battle_odd{"battle block"}, g_commands_odd{"commands block"},
    g_damage_odd{"damage block"};
OddSeqWatch g_keyguide_odd[kGpuUiKeyGuideTables] = {OddSeqWatch("key guide table 0"), OddSeqWatch("key guide table 1"),
                                                    OddSeqWatch("key guide table 2"), OddSeqWatch("key guide table 3")};

const uint32_t* Words(const void* block) { return static_cast<const uint32_t*>(block); }

// An absent block (before Init, or with no mapping) is skipped. The watch is given the live
// block's first word, so it sees it whether or not the copy succeeded.
template <class Block>
void Take(const Block* block, Block* snapshot, OddSeqWatch& odd) {
  if (!block) return;
  SnapshotBlock(block, sizeof(Block), snapshot);
  odd.SawWord(Words(block));
}

}  // namespace

bool Fresh(uint32_t stamp, uint32_t vsync, int32_t ahead) {
  if (stamp == 0) return false;
  // The unsigned difference read as signed survives wraparound. With vsync 2 and stamp 0xFFFFFFFF,
  // d is 3, which is fresh. With vsync 100 and stamp 96, d is 4, which is stale. With stamp 103, d
  // is -3, fresh when ahead is at least 3.
  const int32_t d = static_cast<int32_t>(vsync - stamp);
  return d >= -ahead && d <= kStampBehind;
}

bool SnapshotBlock(const void* block, size_t bytes, void* snapshot, int attempts) {
  // The copy goes word by word and word 0 holds the sequence, so only whole words of at least one
  // are accepted.
  if (bytes < 4 || bytes % 4 != 0) return false;
  // The buffer is shared across calls and blocks, which is why this is main-thread only.
  static std::vector<uint32_t> copy;  // main thread only
  copy.resize(bytes / 4);
  const uint32_t* words = Words(block);
  uint32_t seq = 0;
  if (!mrvos::SeqRead(words, attempts, &seq, [&] { mrvos::CopySharedWords(words, copy.data(), copy.size()); })) {
    return false;
  }
  // The snapshot's first word becomes the sequence value SeqRead accepted, not whatever was copied
  // there.
  copy[0] = seq;
  // The snapshot is written only after a good read, so a failure leaves it untouched.
  memcpy(snapshot, copy.data(), bytes);
  return true;
}

bool SnapshotKeyGuide(const GpuUiKeyGuide* table, GpuUiKeyGuide* snapshot) {
  // The header is every word before rows.
  constexpr size_t kHeaderWords = offsetof(GpuUiKeyGuide, rows) / 4;
  constexpr size_t kRowWords = sizeof(GpuUiKeyGuideRow) / 4;
  alignas(8) static GpuUiKeyGuide copy;
  const uint32_t* words = Words(table);
  auto* out = reinterpret_cast<uint32_t*>(&copy);
  uint32_t seq = 0;
  const bool ok = mrvos::SeqRead(words, kSnapshotAttempts, &seq, [&] {
    mrvos::CopySharedWords(words, out, kHeaderWords);
    // Clamping inside the read, before the count sizes the row copy, keeps the copy within rows; a
    // count changed mid-write is caught by the sequence check.
    copy.count = std::min<uint32_t>(copy.count, kGpuUiKeyGuideRows);
    mrvos::CopySharedWords(words + kHeaderWords, out + kHeaderWords, copy.count * kRowWords);
  });
  if (!ok) return false;
  // Only these fields and the first count rows are written; rows past count keep what the snapshot
  // held before.
  snapshot->seq = seq;
  snapshot->stamp = copy.stamp;
  snapshot->count = copy.count;
  memcpy(snapshot->rows, copy.rows, copy.count * sizeof(GpuUiKeyGuideRow));
  return true;
}

// With a null shm every pointer stays null, so nothing is copied, all stamps stay 0 and both
// Active calls return false.
void Init(void* shm) {
  g_snap = {};
  g_bsnap = {};
  g_csnap = {};
  g_dmsnap = {};
  for (GpuUiKeyGuide& k : g_ksnap) k = {};
  auto* base = static_cast<const uint8_t*>(shm);
  g_dialog = base ? reinterpret_cast<const GpuUiDialog*>(base + kGpuUiDialogOffset) : nullptr;
  g_battle = base ? reinterpret_cast<const GpuUiBattle*>(base + kGpuUiBattleOffset) : nullptr;
  g_commands = base ? reinterpret_cast<const GpuUiCommands*>(base + kGpuUiCommandsOffset) : nullptr;
  g_damage = base ? reinterpret_cast<const GpuUiDamage*>(base + kGpuUiDamageOffset) : nullptr;
  for (int t = 0; t < kGpuUiKeyGuideTables; ++t) {
    g_keyguide[t] = base ? reinterpret_cast<const GpuUiKeyGuide*>(base + kGpuUiKeyGuideOffset +
                                                                 t * kGpuUiKeyGuideStride)
                         : nullptr;
  }
}

bool DialogActive(uint32_t vsync) {
  Take(g_dialog, &g_snap, g_dialog_odd);
  if (!DialogFresh(g_snap.stamp, vsync) || g_snap.w <= 0 || g_snap.line_count == 0) return false;
  // A line count larger than the array is clamped to it.
  const uint32_t lines = std::min<uint32_t>(g_snap.line_count, kGpuUiDialogLines);
  for (uint32_t i = 0; i < lines; ++i) {
    if (!Decode(g_snap.lines[i]).empty()) return true;
  }
  return false;
}

bool BattleActive(uint32_t vsync) {
  Take(g_battle, &g_bsnap, g_battle_odd);
  Take(g_commands, &g_csnap, g_commands_odd);
  for (int t = 0; t < kGpuUiKeyGuideTables; ++t) {
    if (!g_keyguide[t]) continue;
    // Its result is ignored; a failed read keeps the previous table copy.
    SnapshotKeyGuide(g_keyguide[t], &g_ksnap[t]);
    g_keyguide_odd[t].SawWord(Words(g_keyguide[t]));
  }
  Take(g_damage, &g_dmsnap, g_damage_odd);
  // Every block is copied before any test, so the draws of this frame see the same copies. Any one
  // fresh stamp among key guides, damage entries, commands or party members shows the battle UI.
  for (const GpuUiKeyGuide& k : g_ksnap) {
    if (BattleFresh(k.stamp, vsync)) return true;
  }
  for (const GpuUiDamageEntry& e : g_dmsnap.entries) {
    if (BattleFresh(e.stamp, vsync)) return true;
  }
  if (BattleFresh(g_csnap.stamp, vsync)) return true;
  for (const GpuUiPartyMember& m : g_bsnap.party) {
    if (BattleFresh(m.stamp, vsync)) return true;
  }
  return false;
}

const GpuUiDialog& DialogSnapshot() { return g_snap; }
const GpuUiBattle& BattleSnapshot() { return g_bsnap; }
const GpuUiCommands& CommandsSnapshot() { return g_csnap; }
const GpuUiDamage& DamageSnapshot() { return g_dmsnap; }
// The index is masked, not checked: with tables 0..3, table 5 reads table 1.
const GpuUiKeyGuide& KeyGuideSnapshot(int table) { return g_ksnap[table & (kGpuUiKeyGuideTables - 1)]; }

}  // namespace mrvui
