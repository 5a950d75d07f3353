// The renderer without a window: screenshots, the composed picture with the CRT pass, the
// pipeline-cache file on real devices, and whole vsyncs through the GS.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "config/mrvcfg.h"
#include "config/mrvcfg_test.h"
#include "gpu_fixture.h"
#include "kit_fixture.h"
#include "host/crt_pass.h"
#include "host/pipeline_cache.h"
#include "host/renderer.h"
#include "host/scaled_blit.h"
#include "png_file.h"
#include "temp_dir.h"

namespace mrvhost {
namespace {

using mrvtest::Channel;
using mrvtest::Rgba;

mrvtest::Png ReadPng(const std::string& path) {
  mrvtest::Png png;
  EXPECT_TRUE(mrvtest::ReadPng(path, &png)) << path;
  return png;
}

class RendererTest : public ::testing::Test {
protected:
  void SetUp() override {
    kittest::EnableValidation();
    messages_ = Vulkan::ValidationMessageCount();
    mrvcfg::test::Reset();
    ASSERT_TRUE(Vulkan::Context::init_loader(nullptr));
    r_ = std::make_unique<Renderer>();
    ASSERT_TRUE(r_->InitHeadless());
    r_->InitCrt();
    header_ = std::make_unique<GpuHeader>();
    memset(header_.get(), 0, sizeof(GpuHeader));
    r_->header = header_.get();
  }
  void TearDown() override {
    if (r_ && r_->device) r_->device->wait_idle();
    scanout_ = {};
    r_.reset();
    mrvcfg::test::Reset();
    EXPECT_EQ(Vulkan::ValidationMessageCount(), messages_) << "validation messages";
  }

  void Quadrants(uint32_t w = 64, uint32_t h = 56) {
    scanout_.image = mrvtest::UploadImage(*r_->device, w, h, mrvtest::QuadrantTexels(w, h),
                                          VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    scanout_.width = w;
    scanout_.height = h;
  }

  // Writes a screenshot and returns the log it wrote.
  std::string Shot(const std::string& path, uint32_t w, uint32_t h, bool with_menu = false) {
    ::testing::internal::CaptureStderr();
    r_->WritePngOf(scanout_, path, w, h, with_menu);
    return ::testing::internal::GetCapturedStderr();
  }

  // The GS with a 640 x 448 picture of one grey on circuit 1.
  void DisplayGrey() {
    ParallelGS::GSOptions options;
    options.dynamic_super_sampling = true;
    options.ordered_super_sampling = true;
    ASSERT_TRUE(r_->gs.init(r_->device, options));
    ParallelGS::PrivRegisterState& priv = r_->gs.get_priv_register_state();
    priv.Write(0x00, 0x1 | 1u << 2 | 1u << 5 | 0xFFu << 8);
    priv.Write(0x80, uint64_t{636} | uint64_t{50} << 12 | uint64_t{3} << 23 |
                         uint64_t{640 * 4 - 1} << 32 | uint64_t{447} << 44);
    priv.Write(0x70, uint64_t{10} << 9);
    void* vram = r_->gs.map_vram_write(0, 0x400000);
    memset(vram, 0x40, 0x400000);
    r_->gs.end_vram_write(0, 0x400000);
  }

  mrvtest::TempDir dir_;
  std::unique_ptr<Renderer> r_;
  std::unique_ptr<GpuHeader> header_;
  ParallelGS::ScanoutResult scanout_;
  uint64_t messages_ = 0;
};

TEST_F(RendererTest, ScreenshotOfTheGamePictureAtTheAspect) {
  Quadrants();
  const std::string path = dir_.File("folder/sub/shot.png");
  EXPECT_NE(Shot(path, 0, 0).find("[mrv-gpu] wrote " + path + " (74x56)"), std::string::npos);
  mrvtest::Png png = ReadPng(path);
  ASSERT_EQ(png.width, 74);
  ASSERT_EQ(png.height, 56);
  EXPECT_EQ(png.At(18, 14), Rgba(255, 0, 0));
  EXPECT_EQ(png.At(55, 14), Rgba(0, 255, 0));
  EXPECT_EQ(png.At(18, 42), Rgba(0, 0, 255));
  EXPECT_EQ(png.At(55, 42), Rgba(255, 255, 255));

  struct Case {
    const char* aspect;
    int width;
  } cases[] = {{"16:9", 99}, {"stretch", 64}, {"5:4", 74}};
  for (const Case& c : cases) {
    r_->display.aspect = c.aspect;
    Shot(path, 0, 0);
    EXPECT_EQ(ReadPng(path).width, c.width) << c.aspect;
  }
}

TEST_F(RendererTest, ScreenshotAtAForcedSizeKeepsThePlacement) {
  Quadrants();
  const std::string path = dir_.File("forced.png");
  Shot(path, 200, 100, true);
  mrvtest::Png png = ReadPng(path);
  ASSERT_EQ(png.width, 200);
  ASSERT_EQ(png.height, 100);
  // 4:3 in 200 x 100: 133 x 100 at x 33, black beside it.
  EXPECT_EQ(png.At(32, 50), Rgba(0, 0, 0));
  EXPECT_EQ(png.At(166, 50), Rgba(0, 0, 0));
  EXPECT_EQ(png.At(60, 20), Rgba(255, 0, 0));
}

TEST_F(RendererTest, ScreenshotLeavesTheWindowsPictureAlone) {
  Quadrants();
  r_->image_size = Size{640, 448};
  const float window_picture[4] = {240, 0, 1440, 1080};
  memcpy(r_->picture, window_picture, sizeof window_picture);
  Shot(dir_.File("s.png"), 0, 0);
  EXPECT_EQ(r_->image_size, (Size{640, 448}));
  EXPECT_EQ(memcmp(r_->picture, window_picture, sizeof window_picture), 0);
}

TEST_F(RendererTest, ScreenshotFailures) {
  EXPECT_NE(Shot(dir_.File("none.png"), 0, 0).find("screenshot: no image yet"), std::string::npos);
  EXPECT_FALSE(std::ifstream(dir_.File("none.png")).good());
  Quadrants();
  EXPECT_NE(Shot(dir_.File("huge.png"), 70000, 10).find("FAILED to write"), std::string::npos);
  mkdir(dir_.File("taken.png").c_str(), 0777);
  EXPECT_NE(Shot(dir_.File("taken.png"), 0, 0).find("FAILED to write " + dir_.File("taken.png") + " (74x56)"),
            std::string::npos);
}

TEST_F(RendererTest, CrtPictureStaysInItsRectangle) {
  Quadrants();
  mrvcfg::Set("display.crt", "consumer");
  Vulkan::ImageHandle target = CreatePictureImage(*r_->device, 320, 192, VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT);
  Vulkan::CommandBufferHandle cmd = r_->device->request_command_buffer();
  // A frame before left white everywhere: the bars beside the picture are cleared anew.
  // (Lavapipe keeps an image's memory through a transition from an undefined layout.)
  cmd->image_barrier(*target, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                     VK_PIPELINE_STAGE_2_NONE, 0, VK_PIPELINE_STAGE_2_CLEAR_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT);
  VkClearValue white{};
  white.color = {{1.0f, 1.0f, 1.0f, 1.0f}};
  cmd->clear_image(*target, white);
  r_->device->submit(cmd);
  r_->device->wait_idle();
  cmd = r_->device->request_command_buffer();
  bool native_used = true;
  r_->ComposeFrame(*cmd, *target, scanout_, true, false, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                   &native_used);
  r_->device->submit(cmd);
  EXPECT_FALSE(native_used);
  EXPECT_EQ(r_->crt_viewport, (Rect{32, 0, 256, 192}));
  EXPECT_EQ(r_->crt_source[0], 56.0f);
  EXPECT_EQ(r_->crt_source[1], 64.0f);
  std::vector<uint32_t> out = kittest::ReadImageOn(*r_->device, *target, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                                                 VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, VK_ACCESS_2_MEMORY_WRITE_BIT);
  for (int y = 0; y < 192; ++y) {
    for (int x : {0, 31, 288, 319}) ASSERT_EQ(out[y * 320 + x], 0u) << x << "," << y;
  }
  // Inside: the red quadrant shows (darker between beams, never another hue).
  const uint32_t p = out[48 * 320 + 96];
  EXPECT_GT(Channel(p, 0), 100u);
  EXPECT_LT(Channel(p, 1), Channel(p, 0));
}

TEST_F(RendererTest, PipelineCacheFileRoundTripAndRejections) {
  setenv("LOCALAPPDATA", dir_.Path().c_str(), 1);
  const std::string path = dir_.File("mrv/cache/pipeline_cache.bin");
  auto load = [&](Vulkan::Device& device) {
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(LoadPipelineCache(device));
    return ::testing::internal::GetCapturedStderr();
  };
  // No file yet, and (below) lavapipe's cache taken back, which holds no pipelines: nothing
  // to tell.
  std::string log = load(*r_->device);
  EXPECT_EQ(log, "");

  // A pipeline in the cache, then the autosave.
  Quadrants();
  Vulkan::ImageHandle target = CreatePictureImage(*r_->device, 64, 48, VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT);
  Vulkan::CommandBufferHandle cmd = r_->device->request_command_buffer();
  bool native_used = false;
  mrvcfg::Set("display.crt", "pvm");
  r_->ComposeFrame(*cmd, *target, scanout_, true, false, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, &native_used);
  r_->device->submit(cmd);
  r_->device->wait_idle();
  const size_t size = r_->device->get_pipeline_cache_size();
  ASSERT_GT(size, 24u);
  AutosavePipelineCache(*r_->device);
  for (int i = 0; i < 5000 && PipelineCacheSaving(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(bytes.size(), size);

  // A second device takes the file back.
  Renderer second;
  ASSERT_TRUE(second.InitHeadless());
  log = load(*second.device);
  EXPECT_EQ(log, "");
  EXPECT_EQ(second.device->get_pipeline_cache_size(), size) << "the file's cache was taken";

  auto write = [&](const std::string& content) { std::ofstream(path, std::ios::binary) << content; };
  write(bytes.substr(0, 10));
  log = load(*second.device);
  EXPECT_NE(log.find("Creating a fresh pipeline cache."), std::string::npos) << log;
  EXPECT_EQ(log.find("pipeline cache:"), std::string::npos) << log;
  std::string foreign = bytes;
  foreign[0] = static_cast<char>(foreign[0] ^ 0x55);
  write(foreign);
  EXPECT_NE(load(*second.device).find("Pipeline cache UUID changed."), std::string::npos);
  std::string corrupt = bytes;
  corrupt.back() = static_cast<char>(corrupt.back() ^ 0x55);
  write(corrupt);
  EXPECT_NE(load(*second.device).find("Pipeline cache is corrupt, creating a fresh cache."), std::string::npos);
  second.device->wait_idle();
  unsetenv("LOCALAPPDATA");
}

TEST_F(RendererTest, VsyncCountsWritesShotsAndReportsEverySixHundred) {
  DisplayGrey();
  const std::string path = dir_.File("menu/shot.png");
  r_->MenuHost().shot(path);
  ::testing::internal::CaptureStderr();
  for (uint32_t a = 1; a <= 600; ++a) r_->Vsync(a, a & 1);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(header_->renderer_vsync, 600u);
  EXPECT_TRUE(r_->shot_path.empty());
  mrvtest::Png png = ReadPng(path);
  ASSERT_GT(png.height, 0) << log;
  EXPECT_EQ(png.At(png.width / 2, png.height / 2), Rgba(0x40, 0x40, 0x40));
  // Nothing but vsyncs arrived: the first is presented (headless: nothing to show), the
  // rest repeat.
  EXPECT_NE(log.find("[mrv-gpu] vsync 600: "), std::string::npos) << log;
  EXPECT_NE(log.find(" 0 presents (0 native); worst "), std::string::npos) << log;
  EXPECT_NE(log.find(", 599 repeats not presented, 0 skipped behind the game, 0 audio underruns"),
            std::string::npos)
      << log;
}

TEST_F(RendererTest, SuperSamplingChangesApplyLive) {
  DisplayGrey();
  auto vsync_log = [&](uint32_t a) {
    ::testing::internal::CaptureStderr();
    r_->Vsync(a, 0);
    return ::testing::internal::GetCapturedStderr();
  };
  EXPECT_EQ(vsync_log(1).find("SSAA"), std::string::npos);  // the start rate is recorded
  mrvcfg::Set("renderer.ssaa", "4");
  EXPECT_NE(vsync_log(2).find("[mrv-gpu] SSAA 4x (live)"), std::string::npos);
  mrvcfg::Set("renderer.hires_scanout", "1");
  EXPECT_EQ(vsync_log(3).find("SSAA"), std::string::npos);
  EXPECT_EQ(r_->hires, 1);
  mrvcfg::Set("renderer.ssaa_textures", "1");
  EXPECT_NE(vsync_log(4).find("[mrv-gpu] SSAA 4x +textures (live)"), std::string::npos);
  mrvcfg::Set("renderer.ssaa", "3");
  EXPECT_NE(vsync_log(5).find("[mrv-gpu] SSAA 1x (live)"), std::string::npos);
  EXPECT_EQ(r_->hires, 0);
  mrvcfg::Set("renderer.ssaa", "5");
  EXPECT_EQ(vsync_log(6).find("SSAA"), std::string::npos);
}

}  // namespace
}  // namespace mrvhost
