// The native scene of mrv-gamesim played into the GS stand-in and the native renderer on
// lavapipe as mrv-gpu takes it, with the live image and the GS frame read back.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "config/mrvcfg.h"
#include "native/gif_tracker.h"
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
  // A GIF message of one packet on path.
  static SceneMessage GifMessage(const mrvgame::GifPacket& p, uint32_t path) {
    return SceneMessage{kGpuMsgGif, path, 0, std::vector<uint8_t>(p.Bytes().begin(), p.Bytes().end())};
  }
  // display.widescreen for the rest of the test.
  struct Widescreen {
    explicit Widescreen(bool on) { mrvcfg::Set("display.widescreen", on ? "1" : "0"); }
    ~Widescreen() { mrvcfg::Set("display.widescreen", "0"); }
  };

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
