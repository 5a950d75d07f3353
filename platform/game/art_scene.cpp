#include "platform/game/art_scene.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "native/gs_psm.h"
#include "platform/game/demo_scene.h"
#include "platform/game/demo_textures.h"
#include "platform/game/demo_view.h"
#include "platform/game/game_ui.h"
#include "platform/game/gs_values.h"
#include "platform/gs/gs_registers.h"
#include "ui/gpu_ui_art.h"

namespace mrvgame::art {

namespace {

namespace psm = ps2host::gs;
namespace reg = ParallelGS::reg;
using demo::kOffsetX;
using demo::kOffsetY;
using demo::kScreenHeight;
using demo::kScreenWidth;

constexpr uint64_t kMarker = uint64_t{0x4D52564D} << 32;  // "MRVM" in TEXFLUSH's high word
constexpr uint64_t kMarkerOneTexture = 1u << 9;
constexpr uint32_t kCsm1 = 0, kCldLoad = 1;
constexpr uint64_t kStandardBlend = gs::Alpha(gs::kCs, gs::kCd, gs::kAs, gs::kCd);
constexpr auto kVsyncPeriod = std::chrono::nanoseconds(16683333);

uint32_t Px(float x) { return static_cast<uint32_t>(std::lround((kOffsetX + x) * 16)); }
uint32_t Py(float y) { return static_cast<uint32_t>(std::lround((kOffsetY + y) * 16)); }

// A textured sprite: texels (u0, v0)-(u1, v1) onto frame pixels (x0, y0)-(x1, y1).
void Sprite(GifPacket& p, uint32_t u0, uint32_t v0, uint32_t u1, uint32_t v1, float x0, float y0, float x1,
            float y1, uint32_t rgba) {
  p.PackedTag(2, 3, gs::kDescUv | gs::kDescRgbaq << 4 | gs::kDescXyz2 << 8, false, true,
              static_cast<uint32_t>(gs::kSprite | gs::kTme | gs::kAbe | gs::kFst));
  p.Data(gs::PackedUv(u0 << 4, v0 << 4)).Data(gs::PackedRgba(rgba)).Data(gs::PackedXyz2(Px(x0), Py(y0), 0));
  p.Data(gs::PackedUv(u1 << 4, v1 << 4)).Data(gs::PackedRgba(rgba)).Data(gs::PackedXyz2(Px(x1), Py(y1), 0));
}

void Box(GifPacket& p, float x0, float y0, float x1, float y1, uint32_t top, uint32_t bottom) {
  p.PackedTag(4, 2, gs::kDescRgbaq | gs::kDescXyz2 << 4, false, true,
              static_cast<uint32_t>(gs::kTriangleStrip | gs::kIip | gs::kAbe));
  p.Data(gs::PackedRgba(top)).Data(gs::PackedXyz2(Px(x0), Py(y0), 0));
  p.Data(gs::PackedRgba(top)).Data(gs::PackedXyz2(Px(x1), Py(y0), 0));
  p.Data(gs::PackedRgba(bottom)).Data(gs::PackedXyz2(Px(x0), Py(y1), 0));
  p.Data(gs::PackedRgba(bottom)).Data(gs::PackedXyz2(Px(x1), Py(y1), 0));
}

uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }

}  // namespace

uint64_t IconTex0() { return gs::Tex0(kIconTbp, 1, psm::kPsmCt32, 6, 5, true, gs::kModulate); }
uint64_t TitleTex0() { return gs::Tex0(kTitleTbp, 2, psm::kPsmCt32, 7, 6, true, gs::kModulate); }
uint64_t CrestTex0() {
  return gs::Tex0(kCrestTbp, 1, psm::kPsmT8, 6, 6, true, gs::kModulate, kCrestCbp, psm::kPsmCt32, kCsm1, 0,
                  kCldLoad);
}

std::vector<uint32_t> IconSheet() {
  // Left: a diamond with a bright rim; right: a ring. Outside the shapes alpha is 0.
  std::vector<uint32_t> px(kIconWidth * kIconHeight, 0);
  for (uint32_t y = 0; y < kIconHeight; ++y) {
    for (uint32_t x = 0; x < 32; ++x) {
      const float dx = x + 0.5f - 16, dy = y + 0.5f - 16;
      const float d = std::fabs(dx) + std::fabs(dy);
      if (d < 14) px[y * kIconWidth + x] = d > 11 ? Rgba(255, 230, 140, 0x80) : Rgba(220, 120, 40, 0x80);
      const float r = std::sqrt(dx * dx + dy * dy);
      if (r > 9 && r < 14) px[y * kIconWidth + 32 + x] = Rgba(90, 200, 255, r > 12.5f || r < 10.5f ? 0x50 : 0x80);
    }
  }
  return px;
}

std::vector<uint32_t> TitlePicture() {
  // A dusk sky over hills, with a sun: smooth gradients that show the upscale's quality.
  std::vector<uint32_t> px(kTitleWidth * kTitleHeight);
  for (uint32_t y = 0; y < kTitleHeight; ++y) {
    for (uint32_t x = 0; x < kTitleWidth; ++x) {
      const float fy = static_cast<float>(y) / kTitleHeight;
      uint32_t c = Rgba(40 + static_cast<uint32_t>(150 * fy), 30 + static_cast<uint32_t>(60 * fy),
                        110 - static_cast<uint32_t>(60 * fy), 255);
      const float sx = x + 0.5f - 62, sy = y + 0.5f - 30;
      if (sx * sx + sy * sy < 100) c = Rgba(255, 220, 120, 255);
      const float hill = 44 + 6 * std::sin(x * 0.11f) + 4 * std::sin(x * 0.031f + 1);
      if (y > hill) c = Rgba(20, 40 + (x * 7 + y * 3) % 20, 30, 255);
      px[y * kTitleWidth + x] = c;
    }
  }
  return px;
}

std::vector<uint8_t> CrestTexels() {
  // Palette index 1 + the distance from the centre: a shield-like crest of rings.
  std::vector<uint8_t> t(kCrestSize * kCrestSize);
  for (uint32_t y = 0; y < kCrestSize; ++y) {
    for (uint32_t x = 0; x < kCrestSize; ++x) {
      const float dx = x + 0.5f - 32, dy = y + 0.5f - 28;
      const float d = std::sqrt(dx * dx + dy * dy * (y > 28 ? 2.0f : 1.0f));
      t[y * kCrestSize + x] = d >= 30 ? 0 : static_cast<uint8_t>(1 + static_cast<uint32_t>(d));
    }
  }
  return t;
}

std::vector<uint32_t> CrestClut() {
  std::vector<uint32_t> clut(256);
  clut[0] = 0;  // transparent outside the crest
  for (uint32_t i = 1; i < 256; ++i) {
    const uint32_t band = (i - 1) / 4 % 4;  // rings 4 pixels wide
    clut[i] = band == 0 ? Rgba(200, 40, 50, 0x80) : band == 1 ? Rgba(240, 200, 80, 0x80)
            : band == 2 ? Rgba(60, 60, 150, 0x80) : Rgba(250, 250, 240, 0x80);
  }
  return clut;
}

std::vector<uint8_t> IconTexset() {
  const std::vector<uint32_t> px = IconSheet();
  const GpuUiTexsetRecord record{kIconTbp, 1, kIconWidth, kIconHeight, kIconWidth * kIconHeight};
  std::vector<uint8_t> out(sizeof record + px.size() * 4);
  std::memcpy(out.data(), &record, sizeof record);
  std::memcpy(out.data() + sizeof record, px.data(), px.size() * 4);
  return out;
}

GifPacket ArtUploads() {
  const std::vector<uint32_t> icons = IconSheet(), title = TitlePicture(), clut = demo::Csm1Order(CrestClut());
  // The GS takes the title picture with GS alpha (0x80 opaque).
  std::vector<uint32_t> title_gs(title.size());
  for (size_t i = 0; i < title.size(); ++i) title_gs[i] = (title[i] & 0xFFFFFF) | 0x80000000u;
  const std::vector<uint8_t> crest = CrestTexels();
  GifPacket p;
  p.Append(UploadPacket(kIconTbp, 1, psm::kPsmCt32, 0, 0, kIconWidth, kIconHeight, icons.data(), icons.size() * 4));
  p.Append(UploadPacket(kTitleTbp, 2, psm::kPsmCt32, 0, 0, kTitleWidth, kTitleHeight, title_gs.data(),
                        title_gs.size() * 4));
  p.Append(UploadPacket(kCrestTbp, 1, psm::kPsmT8, 0, 0, kCrestSize, kCrestSize, crest.data(), crest.size()));
  p.Append(UploadPacket(kCrestCbp, 1, psm::kPsmCt32, 0, 0, 16, 16, clut.data(), clut.size() * 4));
  // Keep a copy of the art area, and of the crest with its CLUT (named by TEX0_1).
  p.AdTag(3, true)
      .Ad(reg::kTexFlush, kMarker | kAreaSnapshot)
      .Ad(reg::kTex0, CrestTex0())
      .Ad(reg::kTexFlush, kMarker | kMarkerOneTexture | kCrestSnapshot);
  return p;
}

GifPacket FramePacket(uint32_t n) {
  GifPacket p;
  p.AdTag(11)
      .Ad(reg::kPrmodeCont, 1)
      .Ad(reg::kFrame, gs::Frame(demo::DrawBufferPage(n), demo::kFrameWidthPages, psm::kPsmCt32))
      .Ad(reg::kZbuf, gs::Zbuf(demo::kZPage, psm::kPsmZ24, true))
      .Ad(reg::kXyOffset, gs::XyOffset(kOffsetX << 4, kOffsetY << 4))
      .Ad(reg::kScissor, gs::Scissor(0, kScreenWidth - 1, 0, kScreenHeight - 1))
      .Ad(reg::kTest, gs::Test({}))
      .Ad(reg::kAlpha, kStandardBlend)
      .Ad(reg::kColClamp, 1)
      .Ad(reg::kTexA, uint64_t{0x80} << 32)
      .Ad(reg::kTex1, gs::Tex1(1, 1))
      .Ad(reg::kClamp, gs::Clamp(gs::kClamp, gs::kClamp));
  // Backdrop and a panel for the art.
  Box(p, 0, 0, kScreenWidth, kScreenHeight, Rgba(30, 24, 60, 0x80), Rgba(8, 8, 20, 0x80));
  Box(p, 40, 60, 472, 388, Rgba(40, 40, 100, 0x70), Rgba(12, 12, 40, 0x70));
  // The title picture, the icons and the crest.
  for (const Placed& a : Pieces()) {
    p.AdTag(1).Ad(reg::kTex0, a.tex0);
    Sprite(p, a.u, a.v, a.u + a.w, a.v + a.h, a.x, a.y, a.x + a.sw, a.y + a.sh, 0x80808080u);
  }
  p.AdTag(0, true);
  return p;
}

const std::vector<Placed>& Pieces() {
  static const std::vector<Placed> pieces = {
      {TitleTex0(), 0, 0, 0, kTitleWidth, kTitleHeight, 64, 84, 192, 128},  // live GS memory
      {IconTex0(), kIconSet, 0, 0, 32, 32, 64, 240, 64, 64},                // the texture set
      {IconTex0(), kSnapshotSet + kAreaSnapshot, 32, 0, 32, 32, 144, 240, 64, 64},
      {CrestTex0(), kSnapshotTexSet + kCrestSnapshot, 0, 0, kCrestSize, kCrestSize, 296, 100, 128, 128},
  };
  return pieces;
}

GpuUiKeyGuide ArtGuide(uint32_t n) {
  GpuUiKeyGuide k{};
  k.stamp = n + 1;
  for (const Placed& a : Pieces()) {
    GpuUiKeyGuideRow& r = k.rows[k.count++];
    r = {kKgSprite, a.x, a.y, {}};
    KgWrite<uint64_t, 20>(r, a.tex0);
    KgWrite<int16_t, 28>(r, a.u);
    KgWrite<int16_t, 30>(r, a.v);
    KgWrite<int16_t, 32>(r, a.w);
    KgWrite<int16_t, 34>(r, a.h);
    KgWrite<int16_t, 36>(r, static_cast<int16_t>(a.sw));
    KgWrite<int16_t, 38>(r, static_cast<int16_t>(a.sh));
    KgWrite<uint32_t, 40>(r, 0x80808080u);
    KgWrite<uint32_t, 48>(r, a.set);
  }
  return k;
}

bool Play(GameSession& game, uint32_t vsyncs, bool paced) {
  for (const auto& [offset, value] : demo::DisplaySetup()) {
    if (!game.Send(kGpuMsgPrivReg, offset, 0, &value, sizeof value)) return false;
  }
  const std::vector<uint8_t> icons = IconTexset();
  if (!game.Send(kGpuMsgArtTexset, kIconSet, 1, icons.data(), static_cast<uint32_t>(icons.size()))) return false;
  const std::vector<uint32_t> title = TitlePicture();
  if (!game.Send(kGpuMsgArtImageSet, kTitleImage, kTitleWidth | kTitleHeight << 16, title.data(),
                 static_cast<uint32_t>(title.size() * 4))) {
    return false;
  }
  const GifPacket uploads = ArtUploads();
  if (!game.Send(kGpuMsgGif, 3, 0, uploads.Bytes().data(), uploads.Size())) return false;
  const auto start = std::chrono::steady_clock::now();
  for (uint32_t n = 0; n < vsyncs; ++n) {
    WriteKeyGuide(game, 1, ArtGuide(n));
    const GifPacket frame = FramePacket(n);
    if (!game.Send(kGpuMsgGif, 2, 0, frame.Bytes().data(), frame.Size())) return false;
    const uint64_t dispfb = demo::ShownBuffer(n);
    if (!game.Send(kGpuMsgPrivReg, ParallelGS::priv::kDispfb1, 0, &dispfb, sizeof dispfb)) return false;
    if (paced) std::this_thread::sleep_until(start + kVsyncPeriod * (n + 1));
    if (!game.Send(kGpuMsgVsync, n + 1, n & 1)) return false;
  }
  return true;
}

}  // namespace mrvgame::art
