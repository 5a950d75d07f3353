#include "platform/game/demo_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "native/gs_psm.h"
#include "platform/game/demo_font.h"
#include "platform/game/demo_textures.h"
#include "platform/game/gs_values.h"
#include "platform/gs/gs_registers.h"

namespace mrvgame::demo {

namespace {

namespace psm = ps2host::gs;
namespace reg = ParallelGS::reg;
namespace priv = ParallelGS::priv;

constexpr uint32_t kTexLog2Object = 7, kTexLog2Floor = 6, kTexLog2Orb = 6;
constexpr uint32_t kCsm1 = 0, kCldLoad = 1;
constexpr uint32_t kBannerTop = 12, kBannerBottom = 56;
constexpr uint32_t kProgressVsyncs = 240;  // the bar in the banner fills once per 4 seconds
constexpr float kOrbSize = 0.32f;           // half the width of an orb, world units

constexpr uint64_t kStandardBlend = gs::Alpha(gs::kCs, gs::kCd, gs::kAs, gs::kCd);  // (Cs-Cd)As+Cd
constexpr uint64_t kAdditive = gs::Alpha(gs::kCs, gs::kZero, gs::kAs, gs::kCd);     // Cs As + Cd

// Frame pixel (x, y) as a primitive coordinate in 12.4.
uint32_t Px(float x) { return static_cast<uint32_t>(std::lround((kOffsetX + x) * 16)); }
uint32_t Py(float y) { return static_cast<uint32_t>(std::lround((kOffsetY + y) * 16)); }

uint32_t WithAlpha(uint32_t rgb, uint32_t a) { return (rgb & 0xFFFFFF) | a << 24; }

float HorizonY() {
  float x, y;
  Camera().FramePoint({0, Camera::kEye.y, 1e5f}, &x, &y);
  return y;
}

void Background(GifPacket& p) {
  const float h = HorizonY();
  const float rows[3] = {0, h, static_cast<float>(kScreenHeight)};
  const uint32_t colours[3] = {kSkyTopRgb, kHorizonRgb, kHorizonRgb};
  p.PackedTag(6, 2, gs::kDescRgbaq | gs::kDescXyz2 << 4, false, true,
              static_cast<uint32_t>(gs::kTriangleStrip | gs::kIip));
  for (int i = 0; i < 3; ++i) {
    for (float x : {0.0f, static_cast<float>(kScreenWidth)}) {
      p.Data(gs::PackedRgba(WithAlpha(colours[i], 0x80))).Data(gs::PackedXyz2(Px(x), Py(rows[i]), 0));
    }
  }
}

// The floor, the planet and its ring: what VU1 would send with XGKICK (PATH 1).
GifPacket Geometry(uint32_t n) {
  const Camera camera;
  GifPacket p;
  for (const GeometryPiece& piece : GeometryPieces(n)) {
    p.Append(piece.setup);
    AppendStrips(p, camera, piece.strips, kGeometryPrim);
  }
  p.AdTag(0, true);
  return p;
}

// The orbs circle the planet on tilted orbits; they are Z-tested against it but write no Z.
void Orbs(GifPacket& p, uint32_t n) {
  const Camera camera;
  const Pose pose = ObjectPose(n);
  struct Orb {
    GsVertex v;
    float half;
  };
  std::vector<Orb> orbs;
  for (uint32_t k = 0; k < kOrbs; ++k) {
    // Orbits tilted at most 0.6 rad about a turning line of nodes, so they stay above the floor.
    const float radius = 2.5f + 0.25f * (k % 3);
    const float a = n * 0.03f * (1.0f + 0.04f * (k % 3)) + k * 2 * kPi / kOrbs;
    const Mat3 orbit = RotateY(1.3f * k) * RotateX(0.6f * std::sin(2.1f * k));
    const Vec3 view = camera.ToView(pose.centre + orbit * Vec3{radius * std::cos(a), 0, radius * std::sin(a)});
    orbs.push_back({camera.Project(view, 0, 0, 0x80808080u), kOrbSize * camera.PixelsPerUnit(view.z)});
  }
  // Far to near, as blended sprites go.
  std::sort(orbs.begin(), orbs.end(), [](const Orb& a, const Orb& b) { return a.v.z < b.v.z; });
  p.PackedTag(2 * kOrbs, 3, gs::kDescUv | gs::kDescRgbaq << 4 | gs::kDescXyz2 << 8, false, true,
              static_cast<uint32_t>(gs::kSprite | gs::kTme | gs::kAbe | gs::kFst));
  for (const Orb& o : orbs) {
    const uint32_t h = static_cast<uint32_t>(std::lround(o.half * 16));
    p.Data(gs::PackedUv(0, 0)).Data(gs::PackedRgba(o.v.rgba)).Data(gs::PackedXyz2(o.v.x - h, o.v.y - h, o.v.z));
    p.Data(gs::PackedUv(kOrbTexSize << 4, kOrbTexSize << 4))
        .Data(gs::PackedRgba(o.v.rgba))
        .Data(gs::PackedXyz2(o.v.x + h, o.v.y + h, o.v.z));
  }
}

void Banner(GifPacket& p, uint32_t n) {
  // Red fading to nothing from left to right: Gouraud alpha.
  p.PackedTag(4, 2, gs::kDescRgbaq | gs::kDescXyz2 << 4, false, true,
              static_cast<uint32_t>(gs::kTriangleStrip | gs::kIip | gs::kAbe));
  p.Data(gs::PackedRgba(0x70182CA0u)).Data(gs::PackedXyz2(Px(0), Py(kBannerTop), 0));
  p.Data(gs::PackedRgba(0x70182CA0u)).Data(gs::PackedXyz2(Px(0), Py(kBannerBottom), 0));
  p.Data(gs::PackedRgba(0x00402010u)).Data(gs::PackedXyz2(Px(kScreenWidth), Py(kBannerTop), 0));
  p.Data(gs::PackedRgba(0x00402010u)).Data(gs::PackedXyz2(Px(kScreenWidth), Py(kBannerBottom), 0));
  // A progress bar added onto it.
  const uint32_t width = 472 * (n % kProgressVsyncs + 1) / kProgressVsyncs;
  p.AdTag(1).Ad(reg::kAlpha, kAdditive);
  Box(p, gs::kAbe, {20, kBannerBottom - 8, 20 + width, kBannerBottom - 4}, 0x6040C0FFu);
}

void Text(GifPacket& p, uint32_t n, bool text_box) {
  TextSetup(p);
  char line[64];
  TextSprites(p, 20, kBannerTop + 8, "GS demo", 0x8060E0FFu);
  snprintf(line, sizeof line, "vsync %05u", n + 1);
  TextSprites(p, kScreenWidth - 20 - 11 * kGlyphWidth, kBannerTop + 8, line, 0x80FFFFFFu);
  if (!text_box) return;
  const uint32_t x = kTextBox.x0 + kTextMargin, y = kTextBox.y0 + 10;
  TextSprites(p, x, y, "Planet: STQ texture, Gouraud, fog", 0x80FFFFFFu);
  TextSprites(p, x, y + 22, "Z buffer; orbs from an 8-bit CLUT", 0x80FFFFFFu);
  snprintf(line, sizeof line, "4-bit font. Drawn in buffer %u", n & 1);
  TextSprites(p, x, y + 44, line, 0x8090E0FFu);
}

// Orbs, overlays and text (PATH 2).
GifPacket SpritesAndOverlays(uint32_t n, bool text_box) {
  GifPacket p;
  p.AdTag(7)
      .Ad(reg::kTexFlush, 0)
      .Ad(reg::kTex0, gs::Tex0(kOrbTbp, 2, psm::kPsmT8, kTexLog2Orb, kTexLog2Orb, true, gs::kModulate, kOrbCbp,
                               psm::kPsmCt32, kCsm1, 0, kCldLoad))
      .Ad(reg::kTex1, gs::Tex1(1, 1))
      .Ad(reg::kClamp, gs::Clamp(gs::kClamp, gs::kClamp))
      .Ad(reg::kZbuf, gs::Zbuf(kZPage, psm::kPsmZ24, true))
      .Ad(reg::kTest, gs::Test({.ate = true, .atst = gs::kAlphaNotEqual, .aref = 0, .afail = gs::kFailKeep,
                                .ztst = gs::kZGequal}))
      .Ad(reg::kAlpha, kStandardBlend);
  Orbs(p, n);
  p.AdTag(1).Ad(reg::kTest, gs::Test({.ate = true, .atst = gs::kAlphaNotEqual}));
  Banner(p, n);
  if (text_box) FramedBox(p, kTextBox);
  Text(p, n, text_box);
  p.AdTag(0, true);
  return p;
}

GifPacket OrbClutUpload(uint32_t n) {
  const std::vector<uint32_t> clut = Csm1Order(OrbPalette(n));
  return UploadPacket(kOrbCbp, 1, psm::kPsmCt32, 0, 0, 16, 16, clut.data(), clut.size() * 4);
}

}  // namespace

// A flat rectangle (sprite) in frame pixels: PRIM from the tag, RGBAQ and XYZ2 per vertex.
void Box(GifPacket& p, uint64_t prim, const Rect& r, uint32_t rgba) {
  p.PackedTag(2, 2, gs::kDescRgbaq | gs::kDescXyz2 << 4, false, true, static_cast<uint32_t>(gs::kSprite | prim));
  p.Data(gs::PackedRgba(rgba)).Data(gs::PackedXyz2(Px(r.x0), Py(r.y0), 0));
  p.Data(gs::PackedRgba(rgba)).Data(gs::PackedXyz2(Px(r.x1), Py(r.y1), 0));
}

void FramedBox(GifPacket& p, const Rect& b) {
  p.AdTag(1).Ad(reg::kAlpha, gs::Alpha(gs::kCs, gs::kCd, gs::kFix, gs::kCd, 0x60));
  Box(p, gs::kAbe, b, WithAlpha(kTextBoxRgb, 0x80));
  // The frame around it: a line strip through the corner pixels.
  p.PackedTag(5, 2, gs::kDescRgbaq | gs::kDescXyz2 << 4, false, true, static_cast<uint32_t>(gs::kLineStrip));
  const float x0 = b.x0 + 0.5f, y0 = b.y0 + 0.5f, x1 = b.x1 - 0.5f, y1 = b.y1 - 0.5f;
  for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}) {
    p.Data(gs::PackedRgba(0x80FFD0A0u)).Data(gs::PackedXyz2(Px(x), Py(y), 0));
  }
}

void TextSetup(GifPacket& p) {
  p.AdTag(4)
      .Ad(reg::kTex0, gs::Tex0(kFontTbp, 2, psm::kPsmT4, 7, 6, true, gs::kModulate, kFontCbp, psm::kPsmCt32,
                               kCsm1, 0, kCldLoad))
      .Ad(reg::kTex1, gs::Tex1(0, 0))
      .Ad(reg::kClamp, gs::Clamp(gs::kClamp, gs::kClamp))
      .Ad(reg::kAlpha, kStandardBlend);
}

GifPacket SetupAndSky(uint32_t n) {
  GifPacket p;
  p.AdTag(13)
      .Ad(reg::kPrmodeCont, 1)
      .Ad(reg::kFrame, gs::Frame(DrawBufferPage(n), kFrameWidthPages, psm::kPsmCt32))
      .Ad(reg::kZbuf, gs::Zbuf(kZPage, psm::kPsmZ24, false))
      .Ad(reg::kXyOffset, gs::XyOffset(kOffsetX << 4, kOffsetY << 4))
      .Ad(reg::kScissor, gs::Scissor(0, kScreenWidth - 1, 0, kScreenHeight - 1))
      .Ad(reg::kTest, gs::Test({}))
      .Ad(reg::kAlpha, kStandardBlend)
      .Ad(reg::kColClamp, 1)
      .Ad(reg::kDthe, 0)
      .Ad(reg::kPabe, 0)
      .Ad(reg::kFba, 0)
      .Ad(reg::kTexA, uint64_t{0x80} << 32)
      .Ad(reg::kFogCol, gs::FogCol(kHorizonRgb));
  Background(p);
  p.AdTag(0, true);
  return p;
}

std::vector<std::pair<uint32_t, uint64_t>> DisplaySetup() {
  const uint64_t pmode = 0x1 | 1u << 2 | 1u << 5 | 0xFFu << 8;  // EN1, CRTMD 1, MMOD, ALP 0xFF
  const uint64_t smode2 = 0x1;                                   // interlaced, field mode
  return {{priv::kPmode, pmode},
          {priv::kSmode2, smode2},
          {priv::kDisplay1, gs::Display(636, 50, 3, 0, kScreenWidth * 4 - 1, kScreenHeight - 1)},
          {priv::kDispfb1, ShownBuffer(1)}};
}

uint32_t DrawBufferPage(uint32_t n) { return kFramePages[n & 1]; }

uint64_t ShownBuffer(uint32_t n) { return gs::Dispfb(DrawBufferPage(n), kFrameWidthPages, psm::kPsmCt32); }

GifPacket TextureUploads() {
  const std::vector<uint32_t> object = ObjectTexture(), floor = FloorTexture();
  const std::vector<uint8_t> orb = OrbTexture(), font = Pack4(FontTexture());
  const std::vector<uint32_t> font_clut = FontClut();
  GifPacket p;
  p.Append(UploadPacket(kObjectTbp, 2, psm::kPsmCt32, 0, 0, kObjectTexSize, kObjectTexSize, object.data(),
                        object.size() * 4));
  p.Append(UploadPacket(kFloorTbp, 1, psm::kPsmCt32, 0, 0, kFloorTexSize, kFloorTexSize, floor.data(),
                        floor.size() * 4));
  p.Append(UploadPacket(kOrbTbp, 2, psm::kPsmT8, 0, 0, kOrbTexSize, kOrbTexSize, orb.data(), orb.size()));
  p.Append(UploadPacket(kFontTbp, 2, psm::kPsmT4, 0, 0, kFontTexWidth, kFontTexHeight, font.data(), font.size()));
  p.Append(UploadPacket(kFontCbp, 1, psm::kPsmCt32, 0, 0, 8, 2, font_clut.data(), font_clut.size() * 4));
  p.AdTag(1, true).Ad(reg::kTexFlush, 0);
  return p;
}

std::vector<GeometryPiece> GeometryPieces(uint32_t n) {
  const Pose pose = ObjectPose(n);
  std::vector<GeometryPiece> pieces(3);
  pieces[0].setup.AdTag(4)
      .Ad(reg::kTest, gs::Test({.ztst = gs::kZGequal}))
      .Ad(reg::kTex0, gs::Tex0(kFloorTbp, 1, psm::kPsmCt32, kTexLog2Floor, kTexLog2Floor, false, gs::kModulate))
      .Ad(reg::kTex1, gs::Tex1(1, 1))
      .Ad(reg::kClamp, gs::Clamp(gs::kRepeat, gs::kRepeat));
  pieces[0].strips = FloorStrips(n * 0.05f);
  // The planet takes rows 0-63 of its texture, the ring rows 64-127.
  pieces[1].setup.AdTag(2)
      .Ad(reg::kTex0, gs::Tex0(kObjectTbp, 2, psm::kPsmCt32, kTexLog2Object, kTexLog2Object, false, gs::kModulate))
      .Ad(reg::kClamp, gs::Clamp(gs::kRepeat, gs::kRegionClamp, 0, 0, 0, 63));
  pieces[1].strips = PlanetStrips(pose);
  pieces[2].setup.AdTag(1).Ad(reg::kClamp, gs::Clamp(gs::kClamp, gs::kRegionClamp, 0, 0, 64, 127));
  pieces[2].strips = RingStrips(pose);
  return pieces;
}

std::vector<PathPacket> FramePackets(uint32_t n, bool text_box) {
  std::vector<PathPacket> out;
  out.push_back({3, OrbClutUpload(n)});
  out.push_back({2, SetupAndSky(n)});
  out.push_back({1, Geometry(n)});
  out.push_back({2, SpritesAndOverlays(n, text_box)});
  return out;
}

Pose ObjectPose(uint32_t n) {
  const float t = static_cast<float>(n);
  // Swaying, bobbing, and drifting between 6 and 10 units away (into the fog and back).
  const Vec3 centre{0.7f * std::sin(t * 0.013f), 2.4f + 0.25f * std::sin(t * 0.05f),
                    8.0f + 2.0f * std::sin(t * 0.021f)};
  // The axis leans toward the camera and precesses; the planet spins about it.
  const Mat3 tilt = RotateY(0.6f * std::sin(t * 0.011f)) * RotateX(-0.42f) * RotateZ(0.35f);
  return {centre, tilt * RotateY(t * 0.045f)};
}

void ObjectCentre(uint32_t n, float* x, float* y) { Camera().FramePoint(ObjectPose(n).centre, x, y); }

uint32_t SkyRgb(float y) {
  const float k = std::clamp(y / HorizonY(), 0.0f, 1.0f);
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const float a = (kSkyTopRgb >> shift) & 0xFF, b = (kHorizonRgb >> shift) & 0xFF;
    out |= static_cast<uint32_t>(std::lround(a + (b - a) * k)) << shift;
  }
  return out;
}

}  // namespace mrvgame::demo
