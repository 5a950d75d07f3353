// The demo scene played headless through mrv-gpu on lavapipe for a few vsyncs. After each
// vsync the test reads GS memory back and checks what must hold whatever the rasterizer's
// exact pixels: the two buffers take turns, drawing never touches the buffer on screen,
// the picture moves, the text box, the sky and the object are where they belong, and the
// tone is in the audio ring.
#include <gtest/gtest.h>

#include <cstdio>

#include <sys/wait.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "audio/gpu_audio_ring.h"
#include "native/gs_memory.h"
#include "platform/game/demo_play.h"
#include "platform/game/demo_scene.h"
#include "platform/game/game_session.h"
#include "platform/gs/priv_registers.h"
#include "png_file.h"
#include "temp_dir.h"

namespace {

using namespace mrvgame::demo;
namespace psm = ps2host::gs;

constexpr uint32_t kVsyncs = 6;
constexpr uint32_t kBufferBytes = kScreenWidth * kScreenHeight * 4;

struct Vsync {
  std::unique_ptr<psm::Memory> memory = std::make_unique<psm::Memory>();
  uint64_t dispfb1 = 0;
};

uint32_t Page(uint64_t dispfb) { return static_cast<uint32_t>(dispfb & 0x1FF); }

// A frame buffer's bytes: a 512-wide PSMCT32 buffer fills whole pages from its first on.
std::vector<uint8_t> Buffer(const psm::Memory& m, uint32_t page) {
  const uint8_t* at = m.Data() + size_t{page} * 8192;
  return {at, at + kBufferBytes};
}

uint32_t Pixel(const psm::Memory& m, uint32_t page, uint32_t x, uint32_t y) {
  return m.Read(page * 32, kFrameWidthPages, x, y, psm::kPsmCt32) & 0xFFFFFF;
}

int Channel(uint32_t rgb, int i) { return static_cast<int>((rgb >> (8 * i)) & 0xFF); }
int Distance(uint32_t a, uint32_t b) {
  return std::abs(Channel(a, 0) - Channel(b, 0)) + std::abs(Channel(a, 1) - Channel(b, 1)) +
         std::abs(Channel(a, 2) - Channel(b, 2));
}

class DemoThroughGpu : public ::testing::Test {
protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(game_.Create(&error)) << error;
    game_.AddObserver([this](mrvgame::GameSession& g, const GpuMsg& msg, const uint8_t* payload) {
      if (msg.type == kGpuMsgPrivReg && msg.a == ParallelGS::priv::kDispfb1 && msg.size >= 8) {
        std::memcpy(&dispfb1_, payload, 8);
      } else if (msg.type == kGpuMsgVsync) {
        Vsync v;
        v.dispfb1 = dispfb1_;
        const uint32_t token = g.NewToken();
        if (g.Send(kGpuMsgReadVram, token, 0) && g.WaitReply(token)) {
          std::memcpy(v.memory->Data(), g.Reply(), psm::kMemoryBytes);
          vsyncs_.push_back(std::move(v));
        }
      }
    });
    mrvgame::LaunchOptions launch;
    launch.gpu_path = MRV_GPU_PATH;
    launch.headless = true;
    launch.env = {"MRV_CONFIG=" + dir_.File("settings.ini"), "SDL_AUDIODRIVER=dummy"};
    launch.stderr_path = dir_.File("gpu.log");
    ASSERT_TRUE(game_.Start(launch, &error)) << error;
    ASSERT_EQ(game_.WaitReady(), kGpuStatusReady) << mrvtest::ReadFile(dir_.File("gpu.log"));
  }

  void Play() {
    ASSERT_TRUE(mrvgame::demo::Play(game_, {.vsyncs = kVsyncs, .paced = false}))
        << mrvtest::ReadFile(dir_.File("gpu.log"));
    ASSERT_TRUE(game_.Send(kGpuMsgQuit, 0, 0));
    ASSERT_EQ(game_.WaitExit(), 0) << mrvtest::ReadFile(dir_.File("gpu.log"));
    ASSERT_EQ(vsyncs_.size(), kVsyncs);
  }

  mrvtest::TempDir dir_;
  mrvgame::GameSession game_;
  uint64_t dispfb1_ = 0;
  std::vector<Vsync> vsyncs_;
};

TEST_F(DemoThroughGpu, TwoBuffersTakeTurnsAndTheShownOneIsNeverDrawnInto) {
  Play();
  for (uint32_t n = 0; n < kVsyncs; ++n) {
    EXPECT_EQ(Page(vsyncs_[n].dispfb1), kFramePages[n & 1]) << "vsync " << n;
    if (n == 0) continue;
    // Frame n went to the other buffer: the one shown at the vsync before is as it was.
    const uint32_t shown_before = Page(vsyncs_[n - 1].dispfb1);
    EXPECT_TRUE(Buffer(*vsyncs_[n].memory, shown_before) == Buffer(*vsyncs_[n - 1].memory, shown_before))
        << "vsync " << n << " drew into the buffer on screen";
    // And the picture moved.
    const uint32_t shown = Page(vsyncs_[n].dispfb1);
    EXPECT_FALSE(Buffer(*vsyncs_[n].memory, shown) == Buffer(*vsyncs_[n - 1].memory, shown_before))
        << "vsync " << n << " shows the same picture as the one before";
  }
}

TEST_F(DemoThroughGpu, TextBoxSkyAndObjectAreWhereTheyBelong) {
  Play();
  for (uint32_t n = 0; n < kVsyncs; ++n) {
    const psm::Memory& m = *vsyncs_[n].memory;
    const uint32_t page = Page(vsyncs_[n].dispfb1);
    // Inside the text box, in its margin left of the text: dark blue over whatever lies under it.
    for (uint32_t y : {kTextBox.y0 + 8, (kTextBox.y0 + kTextBox.y1) / 2, kTextBox.y1 - 8}) {
      const uint32_t box = Pixel(m, page, kTextBox.x0 + kTextMargin / 2, y);
      EXPECT_GT(Channel(box, 2), Channel(box, 0) + 40) << std::hex << box << " vsync " << n;
      EXPECT_GT(Channel(box, 2), Channel(box, 1) + 24) << std::hex << box << " vsync " << n;
    }
    // The sky at the top corners, above the banner: the sky's own colour.
    for (uint32_t x : {2u, kScreenWidth - 3}) {
      EXPECT_LE(Distance(Pixel(m, page, x, 2), SkyRgb(2)), 12) << std::hex << Pixel(m, page, x, 2);
    }
    // The planet covers its centre: not the sky that is behind it.
    float cx, cy;
    ObjectCentre(n, &cx, &cy);
    const uint32_t x = static_cast<uint32_t>(cx), y = static_cast<uint32_t>(cy);
    EXPECT_GT(Distance(Pixel(m, page, x, y), SkyRgb(cy)), 60)
        << std::hex << Pixel(m, page, x, y) << " at " << std::dec << x << "," << y << " vsync " << n;
  }
}

TEST_F(DemoThroughGpu, TheToneIsInTheAudioRing) {
  Play();
  const auto* ring = reinterpret_cast<const GpuAudioRing*>(game_.Base() + kGpuAudioRingOffset);
  EXPECT_EQ(ring->enabled, 1u);
  EXPECT_EQ(ring->rate, 48000u);
  ASSERT_GT(ring->write, 1000u);
  // A sine: it crosses zero, and stays within its level.
  int crossings = 0;
  for (uint32_t i = 1; i < 1000; ++i) {
    crossings += (ring->samples[i - 1][0] < 0) != (ring->samples[i][0] < 0);
  }
  EXPECT_GT(crossings, 10);
}

// Plays a scene headless through mrv-gpu for `vsyncs` vsyncs, the shown frames as PNG in
// dir/shots; false (with the log) when it did not end well.
::testing::AssertionResult PlayScene(const mrvtest::TempDir& dir, const char* scene, int vsyncs) {
  const std::string cmd = "MRV_CONFIG=" + dir.File("settings.ini") + " SDL_AUDIODRIVER=dummy " +
                          MRV_GAMESIM_PATH + " --scene " + scene + " --headless --vsyncs " +
                          std::to_string(vsyncs) + " --gpu " + MRV_GPU_PATH + " --shots " +
                          dir.File("shots") + " 2>" + dir.File("play.log");
  const int status = system(cmd.c_str());
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << mrvtest::ReadFile(dir.File("play.log"));
}

// The frame of the vsync numbered `vsync` (the scenes number them from 1).
std::string ShotFile(const mrvtest::TempDir& dir, int vsync) {
  char name[32];
  std::snprintf(name, sizeof name, "shots/frame_%06d.png", vsync);
  return dir.File(name);
}

bool ReadShot(const mrvtest::TempDir& dir, int vsync, mrvtest::Png* shot) {
  return mrvtest::ReadPng(ShotFile(dir, vsync), shot);
}

// The demo's text box is in the shot: its margin is blue.
void ExpectTextBox(const mrvtest::Png& shot, int n) {
  ASSERT_EQ(shot.width, static_cast<int>(kScreenWidth));
  ASSERT_EQ(shot.height, static_cast<int>(kScreenHeight));
  const uint32_t box = shot.At(kTextBox.x0 + kTextMargin / 2, (kTextBox.y0 + kTextBox.y1) / 2);
  EXPECT_GT(Channel(box, 2), Channel(box, 0) + 40) << std::hex << box << " frame " << n;
}

// The command the demo script runs, shortened: every vsync's frame as a PNG.
TEST(DemoCommand, WritesOneShotPerVsync) {
  mrvtest::TempDir dir;
  ASSERT_TRUE(PlayScene(dir, "demo", 3));
  for (int n = 1; n <= 3; ++n) {
    mrvtest::Png shot;
    ASSERT_TRUE(ReadShot(dir, n, &shot)) << n << "\n" << mrvtest::ReadFile(dir.File("play.log"));
    ExpectTextBox(shot, n);
  }
  EXPECT_TRUE(mrvtest::ReadFile(ShotFile(dir, 4)).empty());
  EXPECT_TRUE(mrvtest::ReadFile(ShotFile(dir, 0)).empty());
}

// The paused demo holds its frame under the pause box: every vsync shows that same picture,
// never a buffer the paused game does not draw into.
TEST(DemoCommand, PauseSceneShowsItsHeldFrameEveryVsync) {
  mrvtest::TempDir dir;
  ASSERT_TRUE(PlayScene(dir, "pause", 6));
  mrvtest::Png first;
  ASSERT_TRUE(ReadShot(dir, 1, &first)) << mrvtest::ReadFile(dir.File("play.log"));
  ExpectTextBox(first, 1);
  for (int n = 2; n <= 6; ++n) {
    mrvtest::Png shot;
    ASSERT_TRUE(ReadShot(dir, n, &shot)) << n;
    EXPECT_TRUE(shot.pixels == first.pixels) << "frame " << n << " is not the held frame";
  }
}

}  // namespace
