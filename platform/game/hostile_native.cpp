// Hostile inputs aimed at the native renderer (GS traffic, native batches, register
// writes), rows of the hostile scene's table. Each draws into the buffer the baseline shows
// at its vsync, so that the live composite meets what it sends.
#include <cstring>
#include <vector>

#include "host/gpu_shm.h"
#include "native/native_batch_layout.h"
#include "platform/game/effects_scene.h"
#include "platform/game/gif_packet.h"
#include "platform/game/gs_values.h"
#include "platform/game/hostile_scene.h"
#include "platform/game/native_scene.h"

namespace mrvgame::hostile {
namespace {

namespace reg = ParallelGS::reg;

constexpr uint32_t kFbw = 8, kPsmCt32 = 0, kZPage = 224, kPsmZ24 = 1;
constexpr uint64_t kStripPrim = gs::kTriangleStrip | gs::kTme;

// The drawing context of the buffer shown at vsync n: its frame, the Z buffer, the whole
// screen, no offset.
GifPacket Context(uint32_t n) {
  GifPacket p;
  p.AdTag(6, true)
      .Ad(reg::kFrame, gs::Frame(ShownPage(n), kFbw, kPsmCt32))
      .Ad(reg::kZbuf, gs::Zbuf(kZPage, kPsmZ24, false))
      .Ad(reg::kScissor, gs::Scissor(0, 511, 0, 447))
      .Ad(reg::kXyOffset, gs::XyOffset(0, 0))
      .Ad(reg::kTest, gs::Test({}))
      .Ad(reg::kPrmodeCont, 1);
  return p;
}

// The GIF tag of a 3-vertex strip with its PRIM (ST, RGBAQ, XYZ2 per vertex), and the strip.
constexpr uint64_t kStripRegs = 0x512;
GifPacket StripGif(uint64_t prim, uint32_t x) {
  GifPacket p;
  p.PackedTag(3, 3, kStripRegs, true, true, static_cast<uint32_t>(prim));
  for (uint32_t i = 0; i < 3; ++i) {
    p.Data(gs::PackedSt(0.5f, 0.5f, 1.0f)).Data(gs::PackedRgba(0x80808080));
    p.Data(gs::PackedXyz2((x + (i & 1) * 8) << 4, (100 + (i >> 1) * 8) << 4, 1));
  }
  return p;
}

// A Set0Strip batch of the strip: its header (identity matrix, the strip's tag) and vertices.
std::vector<uint8_t> StripBatch(const GifPacket& gif, uint32_t frame, uint64_t key) {
  GpuNativeBatch h{};
  for (int i = 0; i < 4; ++i) h.matrix[i * 5] = 1.0f;
  std::memcpy(&h.tag_lo, gif.Bytes().data(), 8);
  std::memcpy(&h.tag_hi, gif.Bytes().data() + 8, 8);
  h.frame = frame;
  h.key_hi = static_cast<uint32_t>(key >> 32);
  h.key_lo = static_cast<uint32_t>(key);
  std::vector<uint8_t> out(sizeof h + 3 * sizeof(GpuNativeVertex));
  std::memcpy(out.data(), &h, sizeof h);
  for (uint32_t i = 0; i < 3; ++i) {
    GpuNativeVertex v{};
    v.pos[0] = static_cast<float>(i & 1);
    v.pos[1] = static_cast<float>(i >> 1);
    v.pos[3] = 1.0f;
    std::memcpy(out.data() + sizeof h + sizeof v * i, &v, sizeof v);
  }
  return out;
}

// count textured strips into the shown buffer, each after a TEXA write that makes its
// texture a new one: a texture of (2^log2)^2 texels in the other frame buffer, which the
// GS drew the frame before.
bool GsTexturedStrips(GameSession& game, uint32_t n, uint32_t count, uint32_t log2) {
  const uint32_t other = ShownPage(n) == 0 ? 112 : 0;
  GifPacket setup = Context(n);
  setup.AdTag(1, true).Ad(reg::kTex0, gs::Tex0(other * 32, kFbw, kPsmCt32, log2, log2, true, gs::kModulate));
  if (!game.Send(kGpuMsgGif, 1, 0, setup.Bytes().data(), setup.Size())) return false;
  for (uint32_t i = 0; i < count; ++i) {
    GifPacket texa;
    texa.AdTag(1, true).Ad(reg::kTexA, (i & 0xFF) | uint64_t{(i >> 8) & 0xFF} << 32);
    const GifPacket strip = StripGif(kStripPrim, i % 480);
    const std::vector<uint8_t> batch = StripBatch(strip, n + 1, i);
    if (!game.Send(kGpuMsgGif, 1, 0, texa.Bytes().data(), texa.Size()) ||
        !game.Send(kGpuMsgNativeBatch, kGpuNativeSet0Strip, 3, batch.data(), static_cast<uint32_t>(batch.size())) ||
        !game.Send(kGpuMsgGif, 1, 0, strip.Bytes().data(), strip.Size())) {
      return false;
    }
  }
  return true;
}

// 32,000 strips a vsync of 32 x 32 GS-rendered textures, each a new one (by its TEXA).
bool RecolouredStrips(GameSession& game, uint32_t n) { return GsTexturedStrips(game, n, 32000, 5); }

// 64 strips a vsync of 512 x 512 GS-rendered textures, decoded again for every composite.
bool GsRenderedTextures(GameSession& game, uint32_t n) { return GsTexturedStrips(game, n, 64, 9); }

// 2,000 lit draws a vsync, each with a key never used before and a frame number far ahead
// of the vsync.
constexpr uint32_t kLitLayout = 5208;
bool FutureHistory(GameSession& game, uint32_t n) {
  const GifPacket setup = Context(n);
  if (!game.Send(kGpuMsgGif, 1, 0, setup.Bytes().data(), setup.Size())) return false;
  std::vector<uint8_t> draw(kGpuSkinDrawBytes + 3 * kGpuSkinVertexBytes + 4);
  GpuSkinDraw h{};
  h.layout_size = kLitLayout;
  h.vertex_count = 3;
  h.frame = n + 0x70000000u;
  for (uint32_t i = 0; i < 2000; ++i) {
    h.key_hi = n;
    h.key_lo = i;
    std::memcpy(draw.data(), &h, sizeof h);
    if (!game.Send(kGpuMsgNativeBatch, kGpuNativeSet0Lit, 3, draw.data(), static_cast<uint32_t>(draw.size()))) {
      return false;
    }
  }
  return true;
}

// A native strip into the shown buffer, then a post phase of 3,200 full-screen blended
// sprites over it: past the tile bound at every scale from 2 up.
bool PostTiles(GameSession& game, uint32_t n) {
  const GifPacket setup = Context(n);
  const GifPacket strip = StripGif(gs::kTriangleStrip, 16);
  const std::vector<uint8_t> batch = StripBatch(strip, n + 1, 1);
  if (!game.Send(kGpuMsgGif, 1, 0, setup.Bytes().data(), setup.Size()) ||
      !game.Send(kGpuMsgNativeBatch, kGpuNativeSet0Strip, 3, batch.data(), static_cast<uint32_t>(batch.size())) ||
      !game.Send(kGpuMsgGif, 1, 0, strip.Bytes().data(), strip.Size())) {
    return false;
  }
  // The phase starts with a copy of the frame over itself (a draw that is not deferred),
  // then blends over it.
  constexpr uint32_t kSprites = 3200;
  constexpr uint32_t kUv = 0x03;
  GifPacket p;
  p.AdTag(8)
      .Ad(reg::kTex0, gs::Tex0(ShownPage(n) * 32, kFbw, kPsmCt32, 9, 9, true, gs::kDecal))
      .Ad(reg::kPrim, gs::kSprite | gs::kTme | gs::kFst)
      .Ad(kUv, 0)
      .Ad(reg::kXyz2, 0)
      .Ad(kUv, uint64_t{511 << 4} | uint64_t{447 << 4} << 16)
      .Ad(reg::kXyz2, uint64_t{512 << 4} | uint64_t{448 << 4} << 16)
      .Ad(reg::kAlpha, gs::Alpha(gs::kCs, gs::kCd, gs::kAs, gs::kCd))
      .Ad(reg::kRgbaq, 0x40204060);
  for (uint32_t i = 0; i < kSprites; ++i) {
    p.AdTag(3, i + 1 == kSprites)
        .Ad(reg::kPrim, gs::kSprite | gs::kAbe)
        .Ad(reg::kXyz2, 0)
        .Ad(reg::kXyz2, uint64_t{512 << 4} | uint64_t{448 << 4} << 16);
  }
  return game.Send(kGpuMsgGif, 2, 0, p.Bytes().data(), p.Size());
}

// The native scene's frames (its first phase, the orbs' effect draws beside the native
// geometry) over the baseline's, whose Vsync messages stop advancing after the steady
// vsyncs: every one then carries 600, a number the periodic lines are written at.
constexpr uint32_t kStuckNumber = 600;
bool NativeSceneFrames(GameSession& game, uint32_t n) {
  return demo::SendMessages(game, demo::NativeFrame(n % demo::kFadeStart));
}
uint32_t StuckNumber(uint32_t n) { return n < kSteadyVsyncs ? n + 1 : kStuckNumber; }

// The effects scene's frames; after the steady vsyncs each also uploads a picture into its
// frame once its post effects have begun (an inset the game plays into the picture), so
// that every post phase from then on is refused, for far longer than the last good frame
// is held.
bool FrameUploads(GameSession& game, uint32_t n) {
  if (!demo::SendMessages(game, effects::EffectsFrame(n))) return false;
  if (n < kSteadyVsyncs) return true;
  std::vector<uint32_t> px(64 * 48);
  for (uint32_t i = 0; i < px.size(); ++i) px[i] = 0x80000000u | ((i + n * 64) * 0x010203u & 0xFFFFFF);
  const GifPacket p = UploadPacket(ShownPage(n) * 32, kFbw, kPsmCt32, 32, 64, 64, 48, px.data(), px.size() * 4);
  return game.Send(kGpuMsgGif, 2, 0, p.Bytes().data(), p.Size());
}

const Case kCases[] = {
    {"native-recolour",
     "32,000 strips a vsync, each after a TEXA write, with textures in pages the GS drew (decoded again for every "
     "composite)",
     kNativeRenderer, nullptr, RecolouredStrips},
    {"native-gs-textures", "64 strips a vsync of new 512 x 512 textures in pages the GS drew", kNativeRenderer,
     nullptr, GsRenderedTextures},
    {"native-history", "2,000 lit draws a vsync with new keys, stamped 0x70000000 frames ahead of the vsync",
     kNativeRenderer, nullptr, FutureHistory},
    {"native-post-tiles", "a post phase of 3,200 full-screen blended sprites over a native strip", kNativeRenderer,
     nullptr, PostTiles},
    {"stuck-vsync",
     "the native scene's frames; after the first 40 vsyncs every Vsync message carries the number 600",
     kNativeRenderer, nullptr, NativeSceneFrames, StuckNumber, kSteadyVsyncs},
    {"native-refused-post",
     "the effects scene's frames; after the first 40 vsyncs each also uploads a picture into its frame after its "
     "post effects began, which refuses every post phase",
     kNativeRenderer, nullptr, FrameUploads, nullptr, kSteadyVsyncs},
};

}  // namespace

std::span<const Case> NativeCases() { return kCases; }

}  // namespace mrvgame::hostile
