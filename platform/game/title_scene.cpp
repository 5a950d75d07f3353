#include "platform/game/title_scene.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "native/gs_psm.h"
#include "platform/game/demo_font.h"
#include "platform/game/demo_scene.h"
#include "platform/game/game_log.h"
#include "platform/game/gs_values.h"
#include "platform/gs/gs_registers.h"

namespace mrvgame::title {

namespace {

namespace reg = ParallelGS::reg;
namespace psm = ps2host::gs;

constexpr uint32_t kImageTbp = 0x3400;  // 256 x 256 PSMCT32, 1024 blocks
constexpr uint32_t kFadeStep = 8;       // fade-out per vsync once an entry is chosen

uint32_t Rgb(float r, float g, float b) {
  const auto c = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 255.0f)); };
  return c(r) | c(g) << 8 | c(b) << 16 | 0xFF000000u;
}

std::vector<int32_t> Entries(uint32_t install) {
  std::vector<int32_t> e = {0, 1};
  if (install != kNoInstall) e.push_back(2);
  e.push_back(kSettingsEntry);
  return e;
}

const char* EntryText(int32_t value, uint32_t install) {
  switch (value) {
    case 0: return "New Game";
    case 1: return "Continue";
    case 2: return install == kUninstall ? "Uninstall from HDD" : "Install to HDD";
    default: return "Settings";
  }
}

}  // namespace

std::vector<uint32_t> Image() {
  std::vector<uint32_t> px(kImageWidth * kImageHeight);
  for (uint32_t y = 0; y < kImageHeight; ++y) {
    const float t = static_cast<float>(y) / kImageHeight;
    for (uint32_t x = 0; x < kImageWidth; ++x) {
      // A night sky over a ridge, a pale moon, a few stars.
      float r = 20 + 90 * t, g = 18 + 40 * t, b = 60 + 80 * t;
      const float ridge = 150 + 18 * std::sin(x * 0.05f) + 10 * std::sin(x * 0.13f + 1);
      const float dx = x - 180.0f, dy = y - 60.0f;
      if (dx * dx + dy * dy < 22 * 22) r = 235, g = 230, b = 200;
      if (((x * 7919 + y * 104729) % 997) == 0 && y < ridge) r = g = b = 255;
      if (y > ridge) r = 14, g = 12, b = 30 + 20 * t;
      px[y * kImageWidth + x] = Rgb(r, g, b);
    }
  }
  return px;
}

GifPacket ImageUpload() {
  std::vector<uint32_t> gs = Image();
  for (uint32_t& p : gs) p = (p & 0xFFFFFF) | 0x80000000u;  // the GS's opaque
  GifPacket p = UploadPacket(kImageTbp, kImageWidth / 64, psm::kPsmCt32, 0, 0, kImageWidth, kImageHeight,
                             gs.data(), gs.size() * 4);
  p.AdTag(1, true).Ad(reg::kTexFlush, 0);
  return p;
}

bool SendImage(GameSession& game) {
  const std::vector<uint32_t> image = Image();
  const GifPacket upload = ImageUpload();
  return game.Send(kGpuMsgArtImageSet, kImageId, kImageWidth | kImageHeight << 16, image.data(),
                   static_cast<uint32_t>(image.size() * 4)) &&
         game.Send(kGpuMsgGif, 3, 0, upload.Bytes().data(), upload.Size());
}

MenuList List(int32_t selected, uint32_t install, uint32_t fade_out) {
  MenuList list;
  GpuUiMenuOp& op = list.Add(kMenuTitle, 0, 0, 0, 0, selected);
  op.a = install;
  op.colour = fade_out;
  return list;
}

GifPacket GsPacket(int32_t selected, uint32_t install, uint32_t fade_out) {
  GifPacket p;
  p.AdTag(4)
      .Ad(reg::kTex0, gs::Tex0(kImageTbp, kImageWidth / 64, psm::kPsmCt32, 8, 8, false, gs::kDecal))
      .Ad(reg::kTex1, gs::Tex1(1, 1))
      .Ad(reg::kClamp, gs::Clamp(gs::kClamp, gs::kClamp))
      .Ad(reg::kTest, gs::Test({}));
  p.PackedTag(2, 3, gs::kDescUv | gs::kDescRgbaq << 4 | gs::kDescXyz2 << 8, false, true,
              static_cast<uint32_t>(gs::kSprite | gs::kTme | gs::kFst));
  p.Data(gs::PackedUv(0, 0)).Data(gs::PackedRgba(0x80808080u)).Data(gs::PackedXyz2(demo::kOffsetX << 4, demo::kOffsetY << 4, 0));
  p.Data(gs::PackedUv(kImageWidth << 4, kImageHeight << 4))
      .Data(gs::PackedRgba(0x80808080u))
      .Data(gs::PackedXyz2((demo::kOffsetX + demo::kScreenWidth) << 4, (demo::kOffsetY + demo::kScreenHeight) << 4, 0));

  // The game's own menu: a box behind the entries, the selected one in gold.
  const std::vector<int32_t> entries = Entries(install);
  const auto n = static_cast<uint32_t>(entries.size());
  demo::FramedBox(p, {176, 282, 336, 292 + 18 * n});
  for (uint32_t i = 0; i < n; ++i) {
    const std::string text = EntryText(entries[i], install);
    const auto width = static_cast<uint32_t>(text.size()) * demo::kGlyphWidth;
    demo::TextSetup(p);
    demo::TextSprites(p, 256 - width / 2, 288 + 18 * i - 1, text, entries[i] == selected ? 0x8040C0FFu : 0x80C0C0C0u);
  }
  if (fade_out > 0) {
    const uint32_t a = std::min<uint32_t>(fade_out, 128);
    demo::Box(p, gs::kAbe, {0, 0, demo::kScreenWidth, demo::kScreenHeight}, a << 24);
  }
  p.AdTag(0, true);
  return p;
}

int32_t TitleGame::Step(const GpuUiPointerRenderer& pointer, const GpuPad& pad) {
  const uint32_t presses = presses_.Step(pointer);
  const uint32_t pressed = pad.buttons & ~last_buttons_;
  last_buttons_ = pad.buttons;
  const int32_t hovered = pointer.hit_kind == kHitTitleEntry ? pointer.hit_value : -1;
  const bool came_onto = hovered >= 0 && hovered != hovered_;
  hovered_ = hovered;
  if (chosen_ >= 0) {
    fade_out_ = std::min<uint32_t>(fade_out_ + kFadeStep, 128);
    return -1;
  }
  // The pointer selects the entry it comes onto, so that the d-pad can move on from there.
  if (came_onto) selected_ = hovered;
  const std::vector<int32_t> entries = Entries(install_);
  const auto at = std::find(entries.begin(), entries.end(), selected_);
  const auto index = at == entries.end() ? 0 : at - entries.begin();
  if ((pressed & kPadUp) && index > 0) selected_ = entries[index - 1];
  const auto last = static_cast<ptrdiff_t>(entries.size()) - 1;
  if ((pressed & kPadDown) && index < last) selected_ = entries[index + 1];

  int32_t chosen = -1;
  if (presses > 0 && hovered >= 0) {
    selected_ = chosen = hovered;
  } else if (pressed & (kPadCircle | kPadStart)) {
    chosen = selected_;
  }
  if (chosen < 0) return -1;
  Log("title: entry %d chosen", chosen);
  // The settings are the renderer's menu, over the title, which stays.
  if (chosen != kSettingsEntry) chosen_ = chosen;
  return chosen;
}

}  // namespace mrvgame::title
