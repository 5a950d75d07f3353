// Writes the starting inputs of menu_block_fuzz into the folder given: the game menu blocks
// of the scenes (each screen of the menus scene, the title and pause screens) as the fuzz
// target reads them packed, so its runs start from blocks the game writes.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/game/menu_list.h"
#include "platform/game/menus_scene.h"
#include "platform/game/pause_scene.h"
#include "platform/game/title_scene.h"

namespace {

using namespace mrvgame;

constexpr uint32_t kVsync = 100;
constexpr uint16_t kPicture[2] = {640, 448};
constexpr uint32_t kPackedSeq = 2;  // the first byte's low bits pick the packed form

bool WriteSeed(const std::string& path, const MenuList& list, uint32_t fade) {
  auto block = std::make_unique<GpuUiMenu>();
  list.Fill(*block, kVsync);
  block->seq = kPackedSeq;
  block->fade = fade;
  block->fade_stamp = fade ? kVsync : 0;
  const uint32_t skip = 0;
  std::vector<uint8_t> out(12);
  std::memcpy(out.data(), &kVsync, 4);
  std::memcpy(out.data() + 4, kPicture, 4);
  std::memcpy(out.data() + 8, &skip, 4);
  const auto* bytes = reinterpret_cast<const uint8_t*>(block.get());
  out.insert(out.end(), bytes, bytes + offsetof(GpuUiMenu, ops) + block->count * sizeof(GpuUiMenuOp));
  out.insert(out.end(), block->text, block->text + block->text_bytes);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: menu_block_seeds FOLDER\n");
    return 2;
  }
  const std::string dir = argv[1];
  bool ok = true;
  for (uint32_t s = 0; s < menus::kScreens; ++s) {
    const menus::Frame f = menus::MenuAt(s * menus::kScreenVsyncs + menus::kScreenVsyncs / 2);
    ok = WriteSeed(dir + "/menus_" + std::to_string(s), f.list, f.fade) && ok;
  }
  ok = WriteSeed(dir + "/title", title::List(0, title::kInstall, 0), 0) && ok;
  ok = WriteSeed(dir + "/title_settings", title::List(title::kSettingsEntry, title::kNoInstall, 0), 0) && ok;
  ok = WriteSeed(dir + "/pause", pause::List(false), 0) && ok;
  ok = WriteSeed(dir + "/pause_cutscene", pause::List(true), 0) && ok;
  if (!ok) std::fprintf(stderr, "menu_block_seeds: could not write into %s\n", dir.c_str());
  return ok ? 0 : 1;
}
