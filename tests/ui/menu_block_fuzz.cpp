// libFuzzer target: the reader of the game menu block and the redraw of what it reads (the
// preparation passes, every element rule, the title and pause screens, the settings hint),
// with the skip prompt and caption. The input's first 4 bytes are the vsync, the next two
// 16-bit words the picture's width and height (up to 4095), the next word the skip word.
// Then, by the low two bits of the next byte, the rest either lies over the block from its
// start (0: any header and op words), or is read 12 bytes an op into a list stamped with the
// vsync (1, 3: so short inputs make many ops of every kind); either way it is also the text
// pool. Or (2) it is a block as the game wrote it, packed: the block's header, the ops it
// counts, its text pool (the seeds, blocks of the scenes, are in this form). The rest's
// first bytes are the caption. The mapping ends where the block ends, so
// AddressSanitizer sees any read past it. The art, prompts, pointer and menu look the
// drawing calls are stand-ins here that only look at their arguments.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <imgui.h>

#include "fuzz_imgui.h"
#include "host/gpu_shm.h"
#include "menu/menu_look.h"
#include "ui/art.h"
#include "ui/game_menu.h"
#include "ui/mrvui.h"
#include "ui/pointer.h"
#include "ui/prompts.h"

namespace {

uint32_t g_skip = 0;
std::string g_caption;

}  // namespace

namespace mrvui {
uint64_t ArtTexture(uint64_t tex0, uint64_t, uint32_t* width, uint32_t* height, uint32_t) {
  *width = *height = tex0 & 1 ? 64 : 0;
  return tex0 & 2 ? 7 : 0;
}
void ArtSprite(ImDrawList*, uint64_t, uint64_t, float, float, float, float, ImVec2, ImVec2, uint32_t, float, bool,
               uint32_t) {}
uint64_t ArtImage(uint32_t id) { return id == 1 ? 9 : 0; }
uint64_t ArtOverride(const char*, uint32_t* width, uint32_t* height) {
  *width = 300;
  *height = 100;
  return 10;
}
int PromptFamily() { return g_skip & 0x1000 ? kPromptKeyboard : kPromptXbox; }
std::string PromptTag(int kind) {
  return g_skip & 0x8000 ? "LSHIFT" : std::string(1, static_cast<char>('A' + (kind & 15)));
}
uint64_t PromptIcon(int kind) { return g_skip & 0x2000 ? kind + 20 : 0; }
bool PromptDraw(ImDrawList*, int, ImVec2, float, float) { return g_skip & 0x2000; }
void PointerBlock(ImVec2, ImVec2) {}
void PointerHit(ImVec2, ImVec2, int, int) {}
void PointerSettings(ImVec2, ImVec2) {}
float PointerFreeAbove(ImVec2 a, ImVec2, float gap) { return a.y - gap; }
bool PointerHovered(int kind, int, bool* pressed) {
  if (pressed) *pressed = g_skip & 0x4000;
  return kind == static_cast<int>(g_skip >> 16 & 7);
}
uint32_t PointerSkip() { return g_skip; }
const std::string& PointerCaption() { return g_caption; }
}  // namespace mrvui

namespace mrvmenu {
void DrawBrackets(ImDrawList*, ImVec2, ImVec2, uint32_t, float, float) {}
}  // namespace mrvmenu

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 12) return 0;
  uint32_t vsync;
  uint16_t picture[2];
  memcpy(&vsync, data, 4);
  memcpy(picture, data + 4, 4);
  memcpy(&g_skip, data + 8, 4);
  data += 12;
  size -= 12;
  g_caption.assign(reinterpret_cast<const char*>(data), std::min<size_t>(size, 300));

  static std::vector<uint8_t> shm(kGpuUiMenuOffset + sizeof(GpuUiMenu));
  std::fill(shm.begin() + kGpuUiMenuOffset, shm.end(), 0);
  auto* block = reinterpret_cast<GpuUiMenu*>(shm.data() + kGpuUiMenuOffset);
  const uint32_t mode = size > 0 ? data[0] & 3 : 0;
  if (mode == 2) {
    const size_t head = std::min(size, offsetof(GpuUiMenu, ops));
    memcpy(block, data, head);
    const size_t ops = std::min<size_t>({block->count, kGpuUiMenuOps, (size - head) / sizeof(GpuUiMenuOp)});
    memcpy(block->ops, data + head, ops * sizeof(GpuUiMenuOp));
    const size_t text = head + ops * sizeof(GpuUiMenuOp);
    memcpy(block->text, data + text, std::min<size_t>(size - text, kGpuUiMenuTextBytes));
  } else if (mode == 0) {
    memcpy(block, data, std::min(size, sizeof(GpuUiMenu)));
  } else {
    block->stamp = vsync;
    block->text_bytes = static_cast<uint32_t>(size);
    for (size_t i = 1; i + 12 <= size && block->count < kGpuUiMenuOps; i += 12) {
      const uint8_t* b = data + i;
      static constexpr uint32_t kKinds[16] = {3, 4, 6, 7, 8, 10, 11, 12, 13, 14, 15, 17, 18, 3, 6, 99};
      GpuUiMenuOp& op = block->ops[block->count++];
      op.kind = kKinds[b[0] & 15];
      op.x = static_cast<int8_t>(b[1]) * 4 + 256;
      op.y = static_cast<int8_t>(b[2]) * 4 + 224;
      op.layer = b[0] >> 6;
      op.a = b[3] & 0x80 ? b[3] * 0x01010101u : b[3];
      op.length = static_cast<int8_t>(b[4]);
      op.style = b[5];
      op.tw = b[6] >> 2;
      op.th = b[7] >> 2;
      op.w = static_cast<int8_t>(b[6]) * 2;
      op.h = static_cast<int8_t>(b[7]) * 2;
      op.colour = b[8] * 0x01010101u;
      op.inline_icon = b[9] & 1;
      op.icon = b[9] >> 1 & 3;
      op.art_class = b[10] & 15;
      op.art_entry = b[10] >> 4;
      SetTex0(op, b[11] & 1 ? 0x3800 : b[11]);
    }
  }
  if (mode != 2) memcpy(block->text, data, std::min<size_t>(size, kGpuUiMenuTextBytes));
  block->seq &= ~1u;
  mrvui::MenuInit(shm.data());
  mrvui::test::MenuReset();
  const bool up = mrvui::MenuActive(vsync);
  const GpuUiMenu& snap = mrvui::MenuSnapshot();
  if (snap.count > kGpuUiMenuOps || snap.text_bytes > kGpuUiMenuTextBytes) __builtin_trap();
  (void)mrvui::ScreenFade();
  (void)mrvui::MenuWantsSettings();

  const float w = static_cast<float>(picture[0] & 0xFFF), h = static_cast<float>(picture[1] & 0xFFF);
  ImDrawList* list = FuzzFrameBegin();
  if (up) mrvui::MenuDraw(list, ImGui::GetFont(), 0, 0, w, h);
  mrvui::CaptionDraw(list, ImGui::GetFont(), 0, 0, w, h);
  if (mrvui::SkipActive()) mrvui::SkipDraw(list, ImGui::GetFont(), 0, 0, w, h);
  FuzzFrameEnd();
  return 0;
}
