// The effects scene through the native renderer's feed: every frame's post effect is
// recorded as replayable or refused with the reason the scene means to show, and the
// edge mask and the game's overlays become deferred effect draws.
#include <gtest/gtest.h>

#include "host/gpu_shm.h"
#include "native/fx_internal.h"
#include "platform/game/demo_scene.h"
#include "platform/game/effects_scene.h"
#include "tests/native/fx_fixture.h"

namespace {

using namespace mrvgame;

void Play(fxtest::Rig& rig, uint32_t n) {
  for (const demo::SceneMessage& m : effects::EffectsFrame(n)) {
    const uint32_t bytes = static_cast<uint32_t>(m.payload.size());
    switch (m.type) {
      case kGpuMsgGif:
        mrvnative::Gif(m.a, m.payload.data(), bytes, rig.gs);
        break;
      case kGpuMsgNativeBatch:
        mrvnative::Batch(m.a, m.b, m.payload.data(), bytes);
        break;
      case kGpuMsgPrivReg: {
        uint64_t v;
        std::memcpy(&v, m.payload.data(), 8);
        rig.gs.get_priv_register_state().Write(m.a, v);
        break;
      }
      default:
        break;
    }
  }
}

TEST(EffectsScene, EachFramesEffectIsReplayedOrRefusedAsMeant) {
  fxtest::Rig rig;
  {
    const GifPacket textures = demo::TextureUploads();
    mrvnative::Gif(3, textures.Bytes().data(), textures.Size(), rig.gs);
  }
  for (uint32_t n : {0u, 1u, 2u, effects::kDepthRead, effects::kUpload, effects::kDrawnAfter, effects::kDrawnAfter + 1, effects::kBurst,
                     effects::kDecodes, effects::kDecodes + 1}) {
    SCOPED_TRACE(n);
    Play(rig, n);
    rig.Vsync(n + 1);
    const uint32_t fbp = demo::DrawBufferPage(n);
    const effects::Expect e = effects::Expected(n);
    const char* why = nullptr;
    EXPECT_EQ(mrvfx::PostState(fbp, &why), e.state);
    EXPECT_STREQ(why, e.reason);
    // The edge mask and the orbs, banner and text box drawn before the effect.
    ASSERT_TRUE(mrvfx::Overlay(fbp));
    EXPECT_GE(mrvfx::OverlayOf(fbp)->prims.size(), 24u);
  }
}

// The glow adds its copy of the frame back shifted a few texels each way, as a game draws
// it: UV has no sign, so the copy that moves right and down is drawn from there and reads
// the copy from its corner, all of it inside the copied frame (not through the texture's
// clamp, wrapped round from a negative UV). One draw reads a texel a pixel shifted up and
// left, the other shifted down and right.
TEST(EffectsScene, TheGlowReadsItsCopyShiftedEachWay) {
  fxtest::Rig rig;
  {
    const GifPacket textures = demo::TextureUploads();
    mrvnative::Gif(3, textures.Bytes().data(), textures.Size(), rig.gs);
  }
  for (uint32_t n = 0; n < 2; ++n) {
    Play(rig, n);
    rig.Vsync(n + 1);
  }
  const uint32_t fbp = demo::DrawBufferPage(1);
  ASSERT_EQ(mrvfx::PostState(fbp, nullptr), 1);
  int up_left = 0, down_right = 0;
  for (const mrvfx::GpuPrim& p : mrvfx::g_post.at(fbp).prims) {
    if (p.texkind != 1 || !p.frame_copy) continue;
    const float du = p.vertex[0][2] - p.vertex[0][0], dv = p.vertex[0][3] - p.vertex[0][1];
    EXPECT_EQ(p.vertex[1][2] - p.vertex[1][0], du);
    EXPECT_EQ(p.vertex[1][3] - p.vertex[1][1], dv);
    up_left += du > 0 && dv > 0;
    if (du >= 0 || dv >= 0) continue;
    ++down_right;
    for (int k = 0; k < 2; ++k) {
      EXPECT_GE(p.vertex[k][2], 0.0f);
      EXPECT_LE(p.vertex[k][2], static_cast<float>(demo::kScreenWidth));
      EXPECT_GE(p.vertex[k][3], 0.0f);
      EXPECT_LE(p.vertex[k][3], static_cast<float>(demo::kScreenHeight));
    }
  }
  EXPECT_EQ(up_left, 1);
  EXPECT_EQ(down_right, 1);
}

}  // namespace
