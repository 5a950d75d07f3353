// The native scene of mrv-gamesim played into the GS stand-in and the native renderer on
// lavapipe as mrv-gpu takes it, with the live image and the GS frame read back.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "config/mrvcfg.h"
#include "native/gif_tracker.h"
#include "native/mrvfx.h"
#include "native/mrvnative.h"
#include "native/native_gpu.h"
#include "platform/game/demo_scene.h"
#include "platform/game/gif_packet.h"
#include "platform/game/native_scene.h"
#include "platform/gs/gs_interface.h"
#include "png_file.h"
#include "tests/native/native_gpu_fixture.h"

namespace nativetest {

using namespace mrvgame::demo;

class LiveSceneTest : public NativeGpuTest {
 protected:
  void SetUp() override {
    NativeGpuTest::SetUp();
    ASSERT_TRUE(gs.init(&Dev(), ParallelGS::GSOptions{}));
    gs.flush();
    mrvnative::SeedMirror(static_cast<const uint8_t*>(gs.map_vram_read(0, mrvnative::kGsMemoryBytes)));
    for (const auto& [offset, value] : DisplaySetup()) gs.get_priv_register_state().Write(offset, value);
    const std::vector<uint8_t> textures = TextureUploads().Bytes();
    mrvnative::Gif(3, textures.data(), static_cast<uint32_t>(textures.size()), gs);
  }
  void SetScale(int scale) {
    mrvcfg::Set("renderer.native_scale", std::to_string(scale));
    mrvnative::Apply(gs);
  }
  // Frame n of a scene as mrv-gpu takes it: its messages, the flip to dispfb, the native
  // vsync.
  void PlayFrame(const std::vector<SceneMessage>& frame, uint64_t dispfb, uint32_t n) {
    for (const SceneMessage& m : frame) {
      if (m.type == kGpuMsgGif) {
        mrvnative::Gif(m.a, m.payload.data(), static_cast<uint32_t>(m.payload.size()), gs);
      } else if (m.type == kGpuMsgNativeBatch) {
        mrvnative::Batch(m.a, m.b, m.payload.data(), static_cast<uint32_t>(m.payload.size()));
      }
    }
    gs.get_priv_register_state().Write(ParallelGS::priv::kDispfb1, dispfb);
    mrvnative::Vsync(n + 1, gs, true);
  }
  // Frame n of the native scene.
  void Play(uint32_t n) { PlayFrame(NativeSceneFrame(n), NativeSceneShown(n), n); }
  // Frame n as mrv-gpu takes it while the native renderer is off and the rebuilt UI on: its
  // GIF traffic straight to the GS and to the tracker, its batches to the capture, no native
  // vsync.
  void PlayOff(uint32_t n) { PlayFrameOff(NativeSceneFrame(n), NativeSceneShown(n)); }
  void PlayFrameOff(const std::vector<SceneMessage>& frame, uint64_t dispfb) {
    for (const SceneMessage& m : frame) {
      if (m.type == kGpuMsgGif) {
        mrvnative::Track(m.a, m.payload.data(), static_cast<uint32_t>(m.payload.size()));
        gs.gif_transfer(m.a, m.payload.data(), m.payload.size());
      } else if (m.type == kGpuMsgNativeBatch) {
        mrvnative::Batch(m.a, m.b, m.payload.data(), static_cast<uint32_t>(m.payload.size()));
      }
    }
    gs.get_priv_register_state().Write(ParallelGS::priv::kDispfb1, dispfb);
  }
  // A GIF message of one packet on path.
  static SceneMessage GifMessage(const mrvgame::GifPacket& p, uint32_t path) {
    return SceneMessage{kGpuMsgGif, path, 0, std::vector<uint8_t>(p.Bytes().begin(), p.Bytes().end())};
  }
  // display.widescreen for the rest of the test.
  struct Widescreen {
    explicit Widescreen(bool on) { mrvcfg::Set("display.widescreen", on ? "1" : "0"); }
    ~Widescreen() { mrvcfg::Set("display.widescreen", "0"); }
  };

  // Switched on from the menu with widescreen, the first vsync shows one picture whole: the
  // batches that came while off were decoded from a mirror that followed nothing and never
  // reached an ownership GS, so the GS picture shows (the presentation pillarboxes it). The
  // next frame is composited, margins and all.
  void ExpectSwitchingOnShowsOnePicture();
  // The displayed buffer's colour as the GS holds it.
  mrvtest::Png GsFrame(uint32_t n) { return GsFrameAt(NativeSceneShown(n) & 0x1FF); }
  // The colour of the 512 x 448 buffer at page fbp as the GS holds it.
  mrvtest::Png GsFrameAt(uint32_t fbp) {
    gs.flush();
    mrvnative::Region r;
    r.fbp = fbp;
    r.fbw = kFrameWidthPages;
    r.zbp = kZPage;
    r.zpsm = 1;
    r.width = kScreenWidth;
    r.height = kScreenHeight;
    std::vector<uint32_t> planes;
    mrvnative::DecodeGs(static_cast<const uint8_t*>(gs.map_vram_read(0, mrvnative::kGsMemoryBytes)), r, planes);
    mrvtest::Png png{static_cast<int>(r.width), static_cast<int>(r.height), {}};
    png.pixels.assign(planes.begin(), planes.begin() + r.width * r.height);
    return png;
  }
  // The planes of region as the composite reads them: the GS colour, its depth, and the
  // ownership plane with the deferred draws' overlay in it.
  std::vector<uint32_t> CompositePlanes(const mrvnative::Region& region) {
    std::vector<uint32_t> planes;
    gs.flush();
    mrvnative::DecodeGs(static_cast<const uint8_t*>(gs.map_vram_read(0, mrvnative::kGsMemoryBytes)), region, planes);
    const mrvfx::Surface surface{region.fbp,  region.fbw,   region.psm,   region.zbp,
                                 region.zpsm, region.width, region.height};
    EXPECT_TRUE(mrvfx::OwnerPlane(surface, planes));
    mrvfx::OverlayColour(surface, planes);
    return planes;
  }
  // The live image as it is now (null when there is none), and its pixels.
  static const Vulkan::Image* LiveHandle() { return mrvnative::LiveImage(nullptr, nullptr, nullptr)->get(); }
  mrvtest::Png Live() {
    uint32_t w = 0, h = 0;
    const Vulkan::ImageHandle* live = mrvnative::LiveImage(&w, &h, nullptr);
    EXPECT_TRUE(live && *live);
    if (!live || !*live) return {};
    mrvtest::Png png{static_cast<int>((*live)->get_width()), static_cast<int>((*live)->get_height()), {}};
    png.pixels = ReadWords(**live, VK_IMAGE_LAYOUT_GENERAL);
    return png;
  }
  ParallelGS::GSInterface gs;
};

// Largest difference of red, green and blue.
inline int MaxDiff(uint32_t a, uint32_t b) {
  int m = 0;
  for (int c = 0; c < 3; ++c) m = std::max(m, std::abs(int((a >> 8 * c) & 255) - int((b >> 8 * c) & 255)));
  return m;
}

// The picture averaged over s x s blocks.
inline mrvtest::Png BoxDown(const mrvtest::Png& p, int s) {
  mrvtest::Png out{p.width / s, p.height / s, {}};
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      uint32_t v = 0;
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int dy = 0; dy < s; ++dy) {
          for (int dx = 0; dx < s; ++dx) sum += (p.At(x * s + dx, y * s + dy) >> (8 * c)) & 255;
        }
        v |= static_cast<uint32_t>((sum + s * s / 2) / (s * s)) << (8 * c);
      }
      out.pixels.push_back(v);
    }
  }
  return out;
}

inline void LiveSceneTest::ExpectSwitchingOnShowsOnePicture() {
  const Widescreen wide(true);
  SetScale(2);
  mrvcfg::Set("renderer.native", "0");
  mrvnative::Apply(gs);
  for (uint32_t n = 10; n < 14; ++n) PlayOff(n);
  mrvcfg::Set("renderer.native", "1");
  mrvnative::Apply(gs);
  ASSERT_TRUE(mrvnative::On());
  mrvnative::Vsync(14, gs, true);
  EXPECT_EQ(LiveHandle(), nullptr);
  Play(14);
  ASSERT_NE(LiveHandle(), nullptr);
  uint32_t margin = 0;
  mrvnative::LiveImage(nullptr, nullptr, &margin);
  ASSERT_EQ(margin, 86u);
  // The floor reaches into both margins; the 4:3 area boxes down to the GS frame but for
  // edges (see live_scene_test.cpp).
  const mrvtest::Png live = Live(), down = BoxDown(live, 2), gs_frame = GsFrame(14);
  int floor = 0, off = 0;
  for (int y = 300; y < 335; ++y) {
    for (int x = 0; x < 86; ++x) floor += MaxDiff(down.At(x, y), 0) > 40 && MaxDiff(down.At(x + 86 + 512, y), 0) > 40;
  }
  for (int y = 0; y < gs_frame.height; ++y) {
    for (int x = 0; x < gs_frame.width; ++x) off += MaxDiff(down.At(x + 86, y), gs_frame.At(x, y)) > 16;
  }
  EXPECT_EQ(floor, 86 * 35);
  EXPECT_LT(off, gs_frame.width * gs_frame.height / 50);
}

// Rows of [y0, y1) where the planet's left silhouette moves to another column.
inline int SilhouetteSteps(const mrvtest::Png& p, int y0, int y1, int x0, int x1) {
  auto planet = [](uint32_t c) {
    const int r = c & 255, b = (c >> 16) & 255;
    return r > 120 && r > b + 40;
  };
  int steps = 0, last = -1;
  for (int y = y0; y < y1; ++y) {
    int x = x0;
    while (x < x1 && !planet(p.At(x, y))) ++x;
    if (last >= 0 && x != last) ++steps;
    last = x;
  }
  return steps;
}

}  // namespace nativetest
