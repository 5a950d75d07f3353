// The effects scene through the native renderer's feed: every frame's post effect is
// recorded as replayable or refused with the reason the scene means to show, and the
// edge mask and the game's overlays become deferred effect draws.
#include <gtest/gtest.h>

#include "host/gpu_shm.h"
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

}  // namespace
