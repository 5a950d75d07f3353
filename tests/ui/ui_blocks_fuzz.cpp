// libFuzzer target: the readers of what the game writes into the UI state blocks. The
// input's first 4 bytes are the vsync, the rest is both a text field of exactly its size
// and the content of the blocks' area (which is exactly as large as the blocks), so
// AddressSanitizer sees any read past a field or past the blocks.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/gpu_shm.h"
#include "ui/game_text.h"
#include "ui/mrvui.h"
#include "ui/ui_state.h"

namespace {

constexpr size_t kBlocksEnd = kGpuUiKeyGuideOffset + kGpuUiKeyGuideTables * kGpuUiKeyGuideStride;

size_t g_sum = 0;

void Use(const std::string& s) { g_sum += s.size(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  uint32_t vsync;
  memcpy(&vsync, data, 4);
  data += 4;
  size -= 4;

  std::vector<char> field(data, data + size);
  Use(mrvui::Decode(field.data(), field.size()));

  static std::vector<uint8_t> shm(kBlocksEnd);
  std::fill(shm.begin(), shm.end(), 0);
  // The input laid out from the dialog block on; its first words again over the key guides.
  memcpy(shm.data() + kGpuUiDialogOffset, data, std::min(size, kBlocksEnd - kGpuUiDialogOffset));
  memcpy(shm.data() + kGpuUiKeyGuideOffset, data, std::min(size, kBlocksEnd - kGpuUiKeyGuideOffset));
  mrvui::Init(shm.data());
  mrvui::DialogActive(vsync);
  mrvui::BattleActive(vsync);

  const GpuUiDialog& d = mrvui::DialogSnapshot();
  Use(mrvui::Decode(d.speaker));
  for (const auto& line : d.lines) Use(mrvui::Decode(line));
  for (int t = 0; t < kGpuUiKeyGuideTables; ++t) {
    const GpuUiKeyGuide& k = mrvui::KeyGuideSnapshot(t);
    if (k.count > kGpuUiKeyGuideRows) __builtin_trap();
    for (uint32_t i = 0; i < k.count; ++i) {
      const auto* text = reinterpret_cast<const char*>(&k.rows[i]) + kGpuUiKeyGuideTextOffset;
      Use(mrvui::Decode(text, kGpuUiKeyGuideTextBytes));
    }
  }
  return 0;
}
