// mrv-gpu driven by the art scene: the snapshot marker in the game's GIF stream reaches the
// art through the mirror, and the snapshot's textures are dumped into the user's data
// folder as the game uploaded them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/game/art_scene.h"
#include "platform/game/game_session.h"
#include "temp_dir.h"

namespace {

using namespace mrvgame;

std::string Hex(uint64_t v) {
  char s[24];
  std::snprintf(s, sizeof s, "%llx", static_cast<unsigned long long>(v));
  return s;
}

TEST(ArtProcess, SnapshotOfTheArtAreaIsTakenAtTheMarker) {
  mrvtest::TempDir dir;
  std::ofstream(dir.File("settings.ini")) << "[display]\nui = rebuilt\n[debug]\nart_dump = "
                                          << Hex(art::IconTex0()) << "," << Hex(art::TitleTex0()) << "\n";
  LaunchOptions o;
  o.gpu_path = MRV_GPU_PATH;
  o.headless = true;
  o.env = {"MRV_CONFIG=" + dir.File("settings.ini"), "APPDATA=" + dir.File("data")};
  o.stderr_path = dir.File("gpu.log");
  GameSession game;
  std::string error;
  ASSERT_TRUE(game.Create(&error)) << error;
  ASSERT_TRUE(game.Start(o, &error)) << error;
  ASSERT_EQ(game.WaitReady(), kGpuStatusReady) << mrvtest::ReadFile(o.stderr_path);
  ASSERT_TRUE(art::Play(game, 2, false));
  ASSERT_TRUE(game.Send(kGpuMsgQuit, 0, 0));
  EXPECT_EQ(game.WaitExit(), 0) << mrvtest::ReadFile(o.stderr_path);

  // Raw RGBA8 with the GS's alpha, as decoded from the snapshot's memory.
  const std::string icons =
      mrvtest::ReadFile(dir.File("data/mrv/art_dump/art_00_" + Hex(art::IconTex0()) + "_64x32.rgba"));
  const std::vector<uint32_t> sheet = art::IconSheet();
  ASSERT_EQ(icons.size(), sheet.size() * 4) << mrvtest::ReadFile(o.stderr_path);
  EXPECT_EQ(std::memcmp(icons.data(), sheet.data(), icons.size()), 0);

  const std::string title =
      mrvtest::ReadFile(dir.File("data/mrv/art_dump/art_01_" + Hex(art::TitleTex0()) + "_128x64.rgba"));
  ASSERT_EQ(title.size(), 128u * 64 * 4);
  const std::vector<uint32_t> picture = art::TitlePicture();
  for (uint32_t y = 0; y < art::kTitleHeight; ++y) {
    for (uint32_t x = 0; x < art::kTitleWidth; ++x) {
      uint32_t got;
      std::memcpy(&got, title.data() + (y * 128 + x) * 4, 4);
      ASSERT_EQ(got, (picture[y * art::kTitleWidth + x] & 0xFFFFFF) | 0x80000000u) << x << "," << y;
    }
  }
}

}  // namespace
