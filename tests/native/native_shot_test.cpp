// Diagnostic shots on lavapipe: a shot vsync of the effects scene writes its set of PNG
// images and statistics lines, the effect replayed at 1x matches the GS exactly, and the
// composite the shot rebuilds on the CPU is the live composite of the same input.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/mrvcfg.h"
#include "native/gif_tracker.h"
#include "native/fx_internal.h"
#include "native/mrvnative.h"
#include "native/native_gpu.h"
#include "native/native_shot.h"
#include "platform/game/demo_scene.h"
#include "platform/game/effects_scene.h"
#include "platform/game/native_scene.h"
#include "platform/gs/gs_interface.h"
#include "png_file.h"
#include "temp_dir.h"
#include "tests/native/native_gpu_fixture.h"

namespace {

using namespace nativetest;
using namespace mrvgame;

mrvtest::TempDir* g_dir = nullptr;  // the shots' folder, for the process

class Shots : public NativeGpuTest {
 protected:
  static void SetUpTestSuite() {
    g_dir = new mrvtest::TempDir();
    InitWith({{"debug.native_shot", "3,5,9"},
              {"debug.native_dir", g_dir->Path() + "/shots"},
              {"renderer.native_scale", "2"},
              {"debug.dump_tex", "1ac000000"}});  // 2048 x 64 CT32 at block 0
  }
  void SetUp() override {
    NativeGpuTest::SetUp();
    ASSERT_TRUE(gs.init(&Dev(), ParallelGS::GSOptions{}));
    for (const auto& [offset, value] : demo::DisplaySetup()) gs.get_priv_register_state().Write(offset, value);
    const std::vector<uint8_t> textures = demo::TextureUploads().Bytes();
    mrvnative::Gif(3, textures.data(), static_cast<uint32_t>(textures.size()), gs);
  }
  // Frame n as mrv-gpu takes it: its messages, the flip, the native vsync.
  void Play(const std::vector<demo::SceneMessage>& frame, uint32_t n) {
    for (const demo::SceneMessage& m : frame) {
      const uint32_t bytes = static_cast<uint32_t>(m.payload.size());
      if (m.type == kGpuMsgGif) mrvnative::Gif(m.a, m.payload.data(), bytes, gs);
      if (m.type == kGpuMsgNativeBatch) mrvnative::Batch(m.a, m.b, m.payload.data(), bytes);
    }
    gs.get_priv_register_state().Write(ParallelGS::priv::kDispfb1, demo::ShownBuffer(n));
    mrvnative::Vsync(n + 1, gs, true);
  }
  static std::string Image(uint32_t vsync, const char* view) {
    char name[64];
    std::snprintf(name, sizeof name, "/shots/native_%06u_%s.png", vsync, view);
    return g_dir->Path() + name;
  }
  ParallelGS::GSInterface gs;
};

TEST_F(Shots, AShotVsyncWritesItsImagesAndStatistics) {
  testing::internal::CaptureStderr();
  for (uint32_t n = 0; n < 3; ++n) Play(effects::EffectsFrame(n), n);
  const std::string log = testing::internal::GetCapturedStderr();
  for (const char* view : {"gs_1x", "owner_1x", "replay_1x", "native_only_1x", "comp_1x", "diff_1x", "comp_2x",
                           "native_only_2x", "live_2x", "live_down_1x", "mv"}) {
    mrvtest::Png png;
    EXPECT_TRUE(mrvtest::ReadPng(Image(3, view), &png)) << view;
    const std::string name = view;
    const int w = name.find("2x") != std::string::npos || name == "mv" ? 1024 : 512;
    EXPECT_EQ(png.width, w) << view;
  }
  mrvtest::Png none;
  EXPECT_FALSE(mrvtest::ReadPng(Image(3, "live_wide_1x"), &none));  // no margins
  // The texture dump comes first, into the folder the shot made; wider than 1024, it is
  // decoded at 1024.
  mrvtest::Png dump;
  EXPECT_TRUE(mrvtest::ReadPng(g_dir->Path() + "/shots/tex_000003_1ac000000.png", &dump));
  EXPECT_EQ(dump.width, 1024);
  EXPECT_EQ(dump.height, 64);
  EXPECT_NE(log.find("[native]   texture 1ac000000 -> "), std::string::npos) << log;
  for (const char* line : {"[native] vsync 3: 27 batches to the displayed FBP 0x0, 512x448, FBW 8 PSM 0x0",
                           "[native]   post phase: 2 draws, replayed at native scale; started by path 2",  // the glow
                           "[native]   replay at 1x on the pre-effect GS frame vs paraLLEl-GS: exact 229376, <=2 0, "
                           "<=8 0, >8 0",
                           "[native]   ownership: native owns ", "[native]   2x: native covers ",
                           "[native]   live 2x composite, box-downsampled to 1x vs paraLLEl-GS: exact ",
                           "[native]   images: "}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }
  // A displayed buffer without native batches: the line, nothing else.
  gs.get_priv_register_state().Write(ParallelGS::priv::kDispfb1, 0x100 | uint64_t{8} << 9);
  testing::internal::CaptureStderr();
  mrvnative::Shot(7, gs);
  const std::string empty = testing::internal::GetCapturedStderr();
  EXPECT_NE(empty.find("[native] vsync 7: no native batches for the displayed FBP 0x100"), std::string::npos) << empty;
  EXPECT_FALSE(mrvtest::ReadPng(Image(7, "gs_1x"), &none));
}

// Without a post effect or a merge, the composite the shot rebuilds on the CPU at 2x is the
// live image itself, but where the deferred effect draws (the demo's banner, orbs and text
// box, with deferral on as mrv-gpu runs) are replayed over the live one.
TEST_F(Shots, TheCpuCompositeIsTheLiveComposite) {
  for (uint32_t n = 0; n < 5; ++n) Play(demo::NativeFrame(n), n);
  mrvtest::Png cpu, live;
  ASSERT_TRUE(mrvtest::ReadPng(Image(5, "comp_2x"), &cpu));
  ASSERT_TRUE(mrvtest::ReadPng(Image(5, "live_2x"), &live));
  ASSERT_EQ(cpu.pixels.size(), live.pixels.size());
  const mrvfx::PostFrame* overlay = mrvfx::OverlayOf(demo::ShownBuffer(4) & 0x1FF);
  ASSERT_NE(overlay, nullptr);
  std::vector<bool> replayed(live.pixels.size(), false);
  for (const mrvfx::GpuPrim& p : overlay->prims) {
    const int corners = p.kind == 6 ? 2 : 3;
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (int k = 0; k < corners; ++k) {
      x0 = std::min(x0, p.vertex[k][0]);
      y0 = std::min(y0, p.vertex[k][1]);
      x1 = std::max(x1, p.vertex[k][0]);
      y1 = std::max(y1, p.vertex[k][1]);
    }
    // At 2x, with a pixel to spare for the replay's rounding.
    for (int y = std::max(0, int(2 * y0) - 2); y < std::min(live.height, int(2 * y1) + 4); ++y) {
      for (int x = std::max(0, int(2 * x0) - 2); x < std::min(live.width, int(2 * x1) + 4); ++x) {
        replayed[size_t(y) * live.width + x] = true;
      }
    }
  }
  uint64_t compared = 0, differ = 0;
  for (size_t i = 0; i < cpu.pixels.size(); ++i) {
    if (replayed[i]) continue;
    ++compared;
    differ += (cpu.pixels[i] & 0xFFFFFF) != (live.pixels[i] & 0xFFFFFF);
  }
  EXPECT_GT(compared, live.pixels.size() / 2);
  EXPECT_EQ(differ, 0u);
}

// A game whose vsync number stands (a long load, a stalled counter) keeps sending the
// number of a shot: the shot is written once, not at every vsync that carries it.
TEST_F(Shots, AShotIsWrittenOnceWhileItsNumberStands) {
  testing::internal::CaptureStderr();
  // Frames 8, 10 and 12 go to the same buffer; each Vsync message carries 9.
  for (uint32_t k = 0; k < 3; ++k) {
    for (const demo::SceneMessage& m : demo::NativeFrame(8 + 2 * k)) {
      const uint32_t bytes = static_cast<uint32_t>(m.payload.size());
      if (m.type == kGpuMsgGif) mrvnative::Gif(m.a, m.payload.data(), bytes, gs);
      if (m.type == kGpuMsgNativeBatch) mrvnative::Batch(m.a, m.b, m.payload.data(), bytes);
    }
    gs.get_priv_register_state().Write(ParallelGS::priv::kDispfb1, demo::ShownBuffer(8));
    mrvnative::Vsync(9, gs, true);
  }
  const std::string log = testing::internal::GetCapturedStderr();
  size_t shots = 0;
  for (size_t at = log.find("[native] vsync 9: 27 batches to the displayed FBP"); at != std::string::npos;
       at = log.find("[native] vsync 9: 27 batches to the displayed FBP", at + 1)) {
    ++shots;
  }
  EXPECT_EQ(shots, 1u) << log;
  mrvtest::Png png;
  EXPECT_TRUE(mrvtest::ReadPng(Image(9, "gs_1x"), &png));
}

}  // namespace

namespace {

// 2 x 2 blocks of a 5 x 3 image: the last column and row of blocks hold what is left of
// them inside the image, a block wholly outside stays opaque black.
TEST(ShotDownsample, BlocksStayInsideTheImage) {
  std::vector<uint32_t> img(5 * 3);
  for (uint32_t i = 0; i < img.size(); ++i) img[i] = 0xFF000000 | (10 * i) | (5 * i) << 8;
  const std::vector<uint32_t> down = mrvnative::BoxDown(img, 5, 3, 2, 1, 3, 2);
  ASSERT_EQ(down.size(), 6u);
  auto at = [&](uint32_t x, uint32_t y) { return img[y * 5 + x] & 0xFF; };
  EXPECT_EQ(down[0] & 0xFF, (at(2, 0) + at(3, 0) + at(2, 1) + at(3, 1) + 2) / 4);
  EXPECT_EQ(down[1] & 0xFF, (at(4, 0) + at(4, 1) + 1) / 2);
  EXPECT_EQ(down[2], 0xFF000000u);
  EXPECT_EQ(down[3] & 0xFF, (at(2, 2) + at(3, 2) + 1) / 2);
  EXPECT_EQ(down[4], (img[2 * 5 + 4] & 0xFFFFFF) | 0xFF000000);
}

// A picture that cannot be written is a failure, and says so.
TEST(ShotPng, AFileThatCannotBeWrittenIsAFailure) {
  testing::internal::CaptureStderr();
  EXPECT_FALSE(mrvnative::WritePng("/proc/mrv-no-such-folder/x.png", 2, 2, std::vector<uint32_t>(4)));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("/proc/mrv-no-such-folder/x.png: could not be written"),
            std::string::npos);
}

}  // namespace
