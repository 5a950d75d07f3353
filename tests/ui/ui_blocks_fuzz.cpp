// libFuzzer target: the readers of what the game writes into the UI state blocks, and the
// dialog box and key guides drawn from them. The input's first 4 bytes are the vsync, the
// next two 16-bit words the picture's width and height (up to 4095), the rest is both a text field of exactly its size and the content of the blocks' area (which
// is exactly as large as the blocks), so AddressSanitizer sees any read past a field or
// past the blocks. The art, prompts, pointer and blend markers the drawing calls are
// stand-ins here that only look at their arguments.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <imgui.h>

#include "config/mrvcfg.h"
#include "fuzz_imgui.h"
#include "host/gpu_shm.h"
#include "menu/menu_render.h"
#include "ui/art.h"
#include "ui/game_text.h"
#include "ui/mrvui.h"
#include "ui/pointer.h"
#include "ui/prompts.h"
#include "ui/ui_state.h"

namespace mrvui {
uint64_t ArtTexture(uint64_t tex0, uint64_t, uint32_t* width, uint32_t* height, uint32_t) {
  *width = *height = tex0 & 1 ? 64 : 0;
  return tex0 & 2 ? 7 : 0;
}
void ArtSprite(ImDrawList*, uint64_t, uint64_t, float, float, float, float, ImVec2, ImVec2, uint32_t, float, bool,
               uint32_t) {}
// The prompt family and whether the keyboard's tags are long: high bits of the picture's size.
int g_family = 0;
bool g_long_tags = false;
int PromptFamily() { return g_family; }
std::string PromptTag(int kind) {
  return g_long_tags ? "LSHIFT" : std::string(1, static_cast<char>('A' + (kind & 15)));
}
uint64_t PromptIcon(int) { return 0; }
bool PromptDraw(ImDrawList*, int, ImVec2, float, float) { return false; }
void PointerBlock(ImVec2, ImVec2) {}
void PointerHit(ImVec2, ImVec2, int, int) {}
bool PointerHovered(int, int, bool* pressed) {
  if (pressed) *pressed = false;
  return false;
}
}  // namespace mrvui

namespace mrvmenu {
void BlendAdd(const ImDrawList*, const ImDrawCmd*) {}
void BlendAlpha(const ImDrawList*, const ImDrawCmd*) {}
}  // namespace mrvmenu

namespace {

constexpr size_t kBlocksEnd = kGpuUiKeyGuideOffset + kGpuUiKeyGuideTables * kGpuUiKeyGuideStride;

size_t g_sum = 0;

void Use(const std::string& s) { g_sum += s.size(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  uint32_t vsync;
  uint16_t picture[2];
  memcpy(&vsync, data, 4);
  memcpy(picture, data + 4, 4);
  data += 8;
  size -= 8;
  mrvui::g_family = picture[0] >> 12 & 3;
  mrvui::g_long_tags = picture[1] >> 12 & 1;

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

  // The draws.
  const float w = static_cast<float>(picture[0] & 0xFFF), h = static_cast<float>(picture[1] & 0xFFF);
  ImDrawList* list = FuzzFrameBegin();
  if (mrvui::DialogActive(vsync)) mrvui::DialogDraw(list, ImGui::GetFont(), 0, 0, w, h, vsync * 0.01);
  if (mrvui::BattleActive(vsync)) mrvui::BattleDraw(list, ImGui::GetFont(), 0, 0, w, h, vsync);
  FuzzFrameEnd();
  return 0;
}
