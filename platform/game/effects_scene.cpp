#include "platform/game/effects_scene.h"

#include <cmath>
#include <cstring>

#include "native/gs_psm.h"
#include "platform/game/demo_scene.h"
#include "platform/game/gs_values.h"
#include "platform/gs/gs_registers.h"

namespace mrvgame::effects {

namespace {

namespace psm = ps2host::gs;
namespace reg = ParallelGS::reg;
namespace priv = ParallelGS::priv;
using demo::SceneMessage;

constexpr uint32_t kFbw = demo::kFrameWidthPages;
constexpr uint32_t kEdgeTriangles = 24;
constexpr uint32_t kBurstDraws = 32768;
constexpr uint32_t kDecodeDraws = 385;

uint32_t Px(float x) { return static_cast<uint32_t>(std::lround((demo::kOffsetX + x) * 16)); }
uint32_t Py(float y) { return static_cast<uint32_t>(std::lround((demo::kOffsetY + y) * 16)); }

SceneMessage GifMessage(const GifPacket& p, uint32_t path = 2) {
  return {kGpuMsgGif, path, 0, p.Bytes()};
}

SceneMessage PrivMessage(uint32_t offset, uint64_t value) {
  SceneMessage m{kGpuMsgPrivReg, offset, 0, {}};
  m.payload.resize(8);
  std::memcpy(m.payload.data(), &value, 8);
  return m;
}

void Sprite(GifPacket& p, uint64_t prim, float x0, float y0, float x1, float y1, uint32_t rgba) {
  p.PackedTag(2, 2, gs::kDescRgbaq | gs::kDescXyz2 << 4, false, true, static_cast<uint32_t>(gs::kSprite | prim));
  p.Data(gs::PackedRgba(rgba)).Data(gs::PackedXyz2(Px(x0), Py(y0), 0));
  p.Data(gs::PackedRgba(rgba)).Data(gs::PackedXyz2(Px(x1), Py(y1), 0));
}

// A sprite with texel coordinates.
void TexSprite(GifPacket& p, uint64_t prim, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
               float v1, uint32_t rgba) {
  p.PackedTag(2, 3, gs::kDescUv | gs::kDescRgbaq << 4 | gs::kDescXyz2 << 8, false, true,
              static_cast<uint32_t>(gs::kSprite | gs::kTme | gs::kFst | prim));
  auto uv = [](float u, float v) {
    return gs::PackedUv(static_cast<uint32_t>(std::lround(u * 16)), static_cast<uint32_t>(std::lround(v * 16)));
  };
  p.Data(uv(u0, v0)).Data(gs::PackedRgba(rgba)).Data(gs::PackedXyz2(Px(x0), Py(y0), 0));
  p.Data(uv(u1, v1)).Data(gs::PackedRgba(rgba)).Data(gs::PackedXyz2(Px(x1), Py(y1), 0));
}

// Alpha-only triangles in a band just outside the planet's outline: the mask an edge
// effect writes next to the 3D geometry.
GifPacket EdgeMask(uint32_t n, uint32_t fbp) {
  const demo::Camera camera;
  float cx, cy;
  demo::ObjectCentre(n, &cx, &cy);
  const float r = demo::kPlanetRadius * camera.PixelsPerUnit(camera.ToView(demo::ObjectPose(n).centre).z);
  GifPacket p;
  p.AdTag(3)
      .Ad(reg::kFrame, gs::Frame(fbp, kFbw, psm::kPsmCt32, 0xFFFFFF))
      .Ad(reg::kZbuf, gs::Zbuf(demo::kZPage, psm::kPsmZ24, true))
      .Ad(reg::kTest, gs::Test({}));
  p.PackedTag(3 * kEdgeTriangles, 2, gs::kDescRgbaq | gs::kDescXyz2 << 4, false, true,
              static_cast<uint32_t>(gs::kTriangle));
  for (uint32_t k = 0; k < kEdgeTriangles; ++k) {
    const float a0 = 2 * demo::kPi * k / kEdgeTriangles, a1 = 2 * demo::kPi * (k + 1) / kEdgeTriangles;
    const float inner = r * 1.02f, outer = r * 1.12f;
    const float xy[3][2] = {{cx + inner * std::cos(a0), cy + inner * std::sin(a0)},
                            {cx + outer * std::cos(a0), cy + outer * std::sin(a0)},
                            {cx + inner * std::cos(a1), cy + inner * std::sin(a1)}};
    for (const auto& v : xy) {
      p.Data(gs::PackedRgba(0x60000000)).Data(gs::PackedXyz2(Px(v[0]), Py(v[1]), 0));
    }
  }
  p.AdTag(1).Ad(reg::kFrame, gs::Frame(fbp, kFbw, psm::kPsmCt32));
  return p;
}

// The glow: the frame copied to the work buffer, then added back over itself twice, a
// few texels off each way, at a low fixed alpha. UV has no sign: the copy that moves right
// and down is drawn from there, reading the copy from its corner.
GifPacket Glow(uint32_t fbp) {
  GifPacket p;
  p.AdTag(4)
      .Ad(reg::kBitBltBuf, uint64_t{fbp * 32} | uint64_t{kFbw} << 16 | uint64_t{kWorkPage * 32} << 32 |
                                uint64_t{kFbw} << 48)
      .Ad(reg::kTrxPos, 0)
      .Ad(reg::kTrxReg, uint64_t{demo::kScreenWidth} | uint64_t{demo::kScreenHeight} << 32)
      .Ad(reg::kTrxDir, 2);
  p.AdTag(6)
      .Ad(reg::kTex0, gs::Tex0(kWorkPage * 32, kFbw, psm::kPsmCt32, 9, 9, false, gs::kModulate))
      .Ad(reg::kTex1, gs::Tex1(1, 1))
      .Ad(reg::kClamp, gs::Clamp(gs::kClamp, gs::kClamp))
      .Ad(reg::kAlpha, gs::Alpha(gs::kCs, gs::kZero, gs::kFix, gs::kCd, 0x18))
      .Ad(reg::kTest, gs::Test({}))
      .Ad(reg::kZbuf, gs::Zbuf(demo::kZPage, psm::kPsmZ24, true));
  const float w = demo::kScreenWidth, h = demo::kScreenHeight;
  TexSprite(p, gs::kAbe, 0, 0, w, h, 3, 2, w + 3, h + 2, 0x80808080);
  TexSprite(p, gs::kAbe, 3, 2, w, h, 0, 0, w - 3, h - 2, 0x80808080);
  return p;
}

// The fade to black and back, every 150 frames.
GifPacket Fade(uint32_t n) {
  const uint32_t fix = static_cast<uint32_t>(std::lround(40.0 * (1.0 - std::cos(2 * demo::kPi * n / 150.0))));
  GifPacket p;
  if (fix == 0) return p;
  p.AdTag(1).Ad(reg::kAlpha, gs::Alpha(gs::kCs, gs::kCd, gs::kFix, gs::kCd, fix));
  Sprite(p, gs::kAbe, 0, 0, demo::kScreenWidth, demo::kScreenHeight, 0x80000000);
  return p;
}

// What a port cannot replay, one kind per point of the cycle.
GifPacket Unreplayable(uint32_t n, uint32_t fbp) {
  GifPacket p;
  switch (n % kCycle) {
    case kDepthRead:  // depth of field from the Z buffer
      p.AdTag(2)
          .Ad(reg::kTex0, gs::Tex0(demo::kZPage * 32, kFbw, psm::kPsmZ24, 9, 9, true, gs::kModulate))
          .Ad(reg::kAlpha, gs::Alpha(gs::kCs, gs::kCd, gs::kAs, gs::kCd));
      TexSprite(p, gs::kAbe, 64, 64, 192, 192, 64, 64, 192, 192, 0x80808080);
      break;
    case kUpload: {  // a picture uploaded straight into the frame
      std::vector<uint32_t> px(64 * 64);
      for (uint32_t i = 0; i < px.size(); ++i) px[i] = 0x80000000u | ((i * 2654435761u) & 0xFFFFFF);
      p.Append(UploadPacket(fbp * 32, kFbw, psm::kPsmCt32, 224, 192, 64, 64, px.data(), px.size() * 4));
      break;
    }
    case kDrawnAfter:  // a small buffer drawn after the effect began, then read
      p.AdTag(1).Ad(reg::kFrame, gs::Frame(kSmallPage, 1, psm::kPsmCt32));
      Sprite(p, 0, 0, 0, 64, 64, 0x8040C0FF);
      p.AdTag(2)
          .Ad(reg::kFrame, gs::Frame(fbp, kFbw, psm::kPsmCt32))
          .Ad(reg::kTex0, gs::Tex0(kSmallPage * 32, 1, psm::kPsmCt32, 6, 6, true, gs::kModulate));
      TexSprite(p, gs::kAbe, 400, 300, 464, 364, 0, 0, 64, 64, 0x80808080);
      break;
    case kBurst:  // sparkles, one draw each
      p.AdTag(1).Ad(reg::kAlpha, gs::Alpha(gs::kCs, gs::kZero, gs::kAs, gs::kCd));
      for (uint32_t i = 0; i < kBurstDraws; ++i) {
        // NLOOP has 15 bits: a tag for every 4096 points.
        if (i % 4096 == 0) {
          p.PackedTag(4096, 2, gs::kDescRgbaq | gs::kDescXyz2 << 4, false, true,
                      static_cast<uint32_t>(gs::kPoint | gs::kAbe));
        }
        uint32_t h = i * 2654435761u;
        h = (h ^ (h >> 15)) * 0x2C1B3C6Du;
        h ^= h >> 12;
        p.Data(gs::PackedRgba(0x40FFE0A0)).Data(gs::PackedXyz2(Px(h % 512), Py((h >> 9) % 448), 0));
      }
      break;
    case kDecodes:  // one texture read through many TEXA values, each a decode of its own
      for (uint32_t i = 0; i < kDecodeDraws; ++i) {
        p.AdTag(2)
            .Ad(reg::kTexA, uint64_t{i & 0xFF} | uint64_t{i >> 8} << 32)
            .Ad(reg::kTex0, gs::Tex0(demo::kObjectTbp, 2, psm::kPsmCt32, 8, 8, true, gs::kModulate));
        TexSprite(p, gs::kAbe, 20 + i % 50 * 9, 380 + i / 50 * 4, 28 + i % 50 * 9, 384 + i / 50 * 4, 0, 0, 8, 8,
                  0x80808080);
      }
      p.AdTag(1).Ad(reg::kTexA, uint64_t{0x80} << 32);
      break;
    default:
      break;
  }
  return p;
}

// The circuits of frame n: PMODE, and circuit 2 and the background colour for the merges.
std::vector<SceneMessage> Circuits(uint32_t n) {
  const uint32_t c = n % kCycle;
  const uint64_t crtmd = 1u << 2;
  std::vector<SceneMessage> out;
  if (c >= kMergeBoth && c < kMergeBg) {
    // Both circuits on the frame just drawn, circuit 1 by its pixels' alpha over circuit 2.
    out.push_back(PrivMessage(priv::kDispfb2, demo::ShownBuffer(n)));
    out.push_back(PrivMessage(priv::kDisplay2, gs::Display(636, 50, 3, 0, demo::kScreenWidth * 4 - 1,
                                                           demo::kScreenHeight - 1)));
    out.push_back(PrivMessage(priv::kPmode, 0x3 | crtmd | 0x80u << 8));
  } else if (c >= kMergeBg) {
    // Circuit 1 at a fixed alpha over the background colour: the picture tinted.
    out.push_back(PrivMessage(priv::kBgcolor, kBgColour));
    out.push_back(PrivMessage(priv::kPmode, 0x1 | crtmd | 1u << 5 | 1u << 7 | 0xB0u << 8));
  } else {
    out.push_back(PrivMessage(priv::kPmode, 0x1 | crtmd | 1u << 5 | 0xFFu << 8));
  }
  return out;
}

}  // namespace

Expect Expected(uint32_t n) {
  if (n == 0) return {2, "render target read first time (snapshotted from now on)"};
  switch (n % kCycle) {
    case kDepthRead: return {2, "Z buffer read as a texture"};
    case kUpload: return {2, "transfer into the frame"};
    case kDrawnAfter: return {2, "texture rendered by the GS after the effect started"};
    case kDrawnAfter + 1:
      // The glow's texture range reaches the small buffer: read for the first time once.
      if (n < kCycle) return {2, "render target read first time (snapshotted from now on)"};
      return {1, ""};
    case kBurst: return {2, "more than 32768 post draws"};
    case kDecodes: return {2, "too many texture decodes"};
    default: return {1, ""};
  }
}

std::vector<SceneMessage> EffectsFrame(uint32_t n) {
  const uint32_t fbp = demo::DrawBufferPage(n);
  std::vector<SceneMessage> out = demo::NativeFrame(n);
  // Right after the 3D geometry (path 1 ends), before the sprites and overlays.
  size_t after = out.size();
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i].type == kGpuMsgGif && out[i].a == 1) after = i + 1;
  }
  out.insert(out.begin() + after, GifMessage(EdgeMask(n, fbp)));
  out.push_back(GifMessage(Glow(fbp)));
  if (const GifPacket fade = Fade(n); fade.Size()) out.push_back(GifMessage(fade));
  if (const GifPacket x = Unreplayable(n, fbp); x.Size()) out.push_back(GifMessage(x));
  for (SceneMessage& m : Circuits(n)) out.push_back(std::move(m));
  return out;
}

bool SendEffectsFrame(GameSession& game, uint32_t n) { return demo::SendMessages(game, EffectsFrame(n)); }

}  // namespace mrvgame::effects
