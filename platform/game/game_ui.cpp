#include "platform/game/game_ui.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "host/gpu_shm.h"
#include "platform/game/game_session.h"

namespace mrvgame {

void WriteUiBlock(uint8_t* base, uint64_t offset, const void* block, size_t bytes) {
  uint8_t* at = base + offset;
  std::atomic_ref<uint32_t> seq(*reinterpret_cast<uint32_t*>(at));
  const uint32_t old = seq.load(std::memory_order_relaxed);
  seq.store(old + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  memcpy(at + 4, static_cast<const uint8_t*>(block) + 4, bytes - 4);
  seq.store(old + 2, std::memory_order_release);
}

void WriteUiBlock(GameSession& game, uint64_t offset, const void* block, size_t bytes) {
  WriteUiBlock(game.Base(), offset, block, bytes);
}

void WriteKeyGuide(uint8_t* base, int table, const GpuUiKeyGuide& guide) {
  const size_t rows = std::min<uint32_t>(guide.count, kGpuUiKeyGuideRows);
  WriteUiBlock(base, kGpuUiKeyGuideOffset + table * kGpuUiKeyGuideStride, &guide,
               offsetof(GpuUiKeyGuide, rows) + rows * sizeof(GpuUiKeyGuideRow));
}

void WriteKeyGuide(GameSession& game, int table, const GpuUiKeyGuide& guide) { WriteKeyGuide(game.Base(), table, guide); }

}  // namespace mrvgame
