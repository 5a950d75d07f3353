// The arena and the palette ring on the CPU side: positions, staging and what may be
// overwritten; the buffers themselves are made by skin_gpu.cpp. Nothing here is reallocated while the game runs: both
// are rings addressed by growing 64-bit counters. Per-draw data is written once into the
// arena's (possibly write-combined) memory through a staging copy whose nearby spans are
// merged, at the start of each replay pass.
#include "native/skin_arena.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "host/gpu_shm.h"
#include "native/mrvnative.h"
#include "native/skin_layout.h"
#include "platform/os/log_gate.h"

namespace mrvskin {
namespace {

constexpr uint64_t kStageFlushBytes = uint64_t{1} << 25;  // 32 MiB staged: flush early
constexpr uint64_t kMergeGap = 512;  // spans closer than this are copied as one
// A pass's reads are done on the GPU once its frame context came round: the host keeps at
// most 4, advanced once per vsync.
constexpr uint32_t kVsyncsInFlight = 4;

uint8_t* g_palmap = nullptr;
uint8_t* g_arenamap = nullptr;

uint64_t g_pal = 0;
// The palette id each slot holds, 0 for none: a draw binds its palette only while its slot
// still holds it.
std::array<uint64_t, kPaletteSlots> g_slot_id{};

uint64_t g_arena_head = 0;
struct Span {
  uint64_t offset;  // in the arena buffer
  uint64_t stage;   // in g_stage
  uint64_t length;
};
std::vector<uint8_t> g_stage;
std::vector<Span> g_spans;

// Replay passes the GPU may still be executing: the renderer's vsync tick each began at,
// the oldest palette id and the oldest arena position it binds.
struct Pass {
  uint32_t tick;
  uint64_t oldest_palette;
  uint64_t oldest_arena;
};
std::vector<Pass> g_passes;
uint32_t g_vsync = 0;  // the number the game's vsync carries, for the log
uint32_t g_tick = 0;   // the renderer's own vsyncs: passes age by these

uint64_t AlignUp(uint64_t v, uint64_t a) { return (v + a - 1) / a * a; }

// A pass in flight may read palette id.
bool InFlight(uint64_t id) {
  for (const Pass& p : g_passes) {
    if (p.oldest_palette <= id) return true;
  }
  return false;
}

}  // namespace

void MapRings(uint8_t* palettes, uint8_t* arena) {
  g_palmap = palettes;
  g_arenamap = arena;
}

uint64_t PaletteCounter() { return g_pal; }

void Palette(const uint8_t* data) {
  g_pal += 1;
  const uint32_t slot = g_pal & (kPaletteSlots - 1);
  if (g_slot_id[slot] && InFlight(g_slot_id[slot])) {
    // The game sent a whole ring of palettes since a pass the GPU may still be running;
    // writing would change what it draws. The palette is dropped, and so are its draws.
    static bool logged = false;
    if (!logged) {
      mrvnative::Log("palette %llu arrived while the GPU may still read the palette in its slot: not written, its "
                     "draws are skipped",
                     static_cast<unsigned long long>(g_pal));
      logged = true;
    }
    return;
  }
  g_slot_id[slot] = g_pal;
  if (g_palmap) std::memcpy(g_palmap + uint64_t{slot} * kGpuSkinPaletteBytes, data, kGpuSkinPaletteBytes);
}

bool PaletteLive(uint64_t id) {
  return id != 0 && g_pal - id < kPaletteLive && g_slot_id[id & (kPaletteSlots - 1)] == id;
}

uint64_t Place(uint64_t head, uint64_t bytes, uint64_t align) {
  const uint64_t p = AlignUp(head, align);
  const uint64_t window_end = (p / kArenaBytes + 1) * kArenaBytes;
  return p + bytes > window_end ? window_end : p;
}

bool Reserve(uint64_t vertex_bytes, uint64_t index_bytes, Placement* out) {
  Placement at;
  at.vertices = Place(g_arena_head, vertex_bytes, 16);
  at.indices = Place(at.vertices + vertex_bytes, index_bytes, 16);
  const uint64_t reservation = Place(at.indices + index_bytes, kUboReserve, 16);
  at.uniform = AlignUp(reservation, kUboAlign);
  const uint64_t end = reservation + kUboReserve;
  // Bytes at position p land where position p - 2^28 was: a pass in flight may read it.
  for (const Pass& p : g_passes) {
    if (p.oldest_arena != UINT64_MAX && end > p.oldest_arena + kArenaBytes) {
      static mrvos::LogGate gate{mrvnative::kLogPrefix};
      gate.Log(1,
               "vsync %u: skinned draws of more than the arena's 256 MiB staged while the GPU may still read the "
               "oldest: the draw at arena position %llu is dropped",
               g_vsync, static_cast<unsigned long long>(g_arena_head));
      return false;
    }
  }
  g_arena_head = end;
  *out = at;
  return true;
}

uint64_t ArenaHead() { return g_arena_head; }

bool ArenaLive(uint64_t position) { return g_arena_head - position < kArenaLive; }

uint8_t* Stage(uint64_t position, uint64_t bytes) {
  if (g_stage.size() > kStageFlushBytes) FlushStage();
  const uint64_t c = position % kArenaBytes;
  if (!g_spans.empty()) {
    Span& last = g_spans.back();
    const uint64_t d = last.offset + last.length;
    if (c >= d && c < d + kMergeGap && last.stage + last.length == g_stage.size()) {
      const uint64_t grow = c - d + bytes;
      g_stage.resize(g_stage.size() + grow);
      last.length += grow;
      return g_stage.data() + last.stage + (c - last.offset);
    }
  }
  g_spans.push_back({c, g_stage.size(), bytes});
  g_stage.resize(g_stage.size() + bytes);
  return g_stage.data() + g_spans.back().stage;
}

void FlushStage() {
  if (g_arenamap) {
    for (const Span& s : g_spans) std::memcpy(g_arenamap + s.offset, g_stage.data() + s.stage, s.length);
  }
  g_stage.clear();
  g_spans.clear();
}

uint64_t StagedBytes() { return g_stage.size(); }

size_t StagedSpans() { return g_spans.size(); }

void PassBegin() { g_passes.push_back({g_tick, UINT64_MAX, UINT64_MAX}); }

void PassReads(uint64_t id) {
  if (!g_passes.empty()) g_passes.back().oldest_palette = std::min(g_passes.back().oldest_palette, id);
}

void PassReadsArena(uint64_t position) {
  if (!g_passes.empty()) g_passes.back().oldest_arena = std::min(g_passes.back().oldest_arena, position);
}

void PassVsync(uint32_t vsync) {
  g_vsync = vsync;
  g_tick += 1;
  std::erase_if(g_passes, [](const Pass& p) { return g_tick - p.tick >= kVsyncsInFlight; });
}

}  // namespace mrvskin
