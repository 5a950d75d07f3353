// The glyph catalogue on the GS stand-in: every distinct small textured sprite written once
// as PNG with its texture sheet and a log line, the texels as the GS reads them, and the
// sprites it leaves out.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "config/mrvcfg.h"
#include "config/mrvcfg_test.h"
#include "native/gs_psm.h"
#include "platform/game/demo_font.h"
#include "platform/game/demo_scene.h"
#include "platform/game/gif_packet.h"
#include "platform/game/gs_values.h"
#include "platform/gs/gs_interface.h"
#include "png_file.h"
#include "temp_dir.h"
#include "ui/mrvglyph.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;
namespace gs = mrvgame::gs;
namespace reg = ParallelGS::reg;
namespace psm = ps2host::gs;

std::vector<std::string> Files(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> out;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.rfind(prefix, 0) == 0) out.push_back(name);
    }
    closedir(d);
  }
  return out;
}

// "[glyphs] sprite <n> <name> ..." lines: name to number.
std::map<std::string, int> SpriteLines(const std::string& log) {
  std::map<std::string, int> out;
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    char name[96];
    int n;
    if (sscanf(line.c_str(), "[glyphs] sprite %d %95s", &n, name) == 2) {
      EXPECT_TRUE(out.emplace(name, n).second) << "logged twice: " << line;
    }
  }
  return out;
}

// The catalogue and the GS see the same traffic, as in the renderer's stream loop.
class GlyphCatalogue : public ::testing::Test {
protected:
  void SetUp() override {
    mrvcfg::test::Reset();
    mrvcfg::Set("debug.glyph_log", "1");
    mrvcfg::Set("debug.glyph_dir", dir_.Path());
    mrvglyph::Init();
    ASSERT_TRUE(gs_.init(nullptr, {}));
    mrvglyph::SetGs(&gs_);
  }
  void TearDown() override {
    mrvglyph::SetGs(nullptr);
    mrvcfg::test::Reset();
  }
  void Send(uint32_t path, const mrvgame::GifPacket& p) {
    gs_.gif_transfer(path, p.Bytes().data(), p.Size());
    std::vector<uint8_t> unused;
    mrvglyph::Feed(path, p.Bytes().data(), p.Size(), unused);
  }
  // A 32 x 32 PSMCT32 texture at tbp whose texel (x, y) is a colour made of x and y.
  void UploadTexture(uint32_t tbp) {
    std::vector<uint32_t> texels(32 * 32);
    for (uint32_t y = 0; y < 32; ++y) {
      for (uint32_t x = 0; x < 32; ++x) texels[y * 32 + x] = 0x80000000u | y << 12 | x << 4 | 0x200000;
    }
    mrvgame::GifPacket p = mrvgame::UploadPacket(tbp, 1, psm::kPsmCt32, 0, 0, 32, 32, texels.data(), texels.size() * 4);
    p.AdTag(2).Ad(reg::kTexFlush, 0).Ad(reg::kTex0, gs::Tex0(tbp, 1, psm::kPsmCt32, 5, 5, true, gs::kModulate));
    Send(3, p);
  }
  // One sprite with texels [u0, u1) x [v0, v1) drawn w x h pixels at (64, 64).
  void DrawSprite(uint32_t u0, uint32_t v0, uint32_t u1, uint32_t v1, uint32_t w, uint32_t h, bool fst = true) {
    mrvgame::GifPacket p;
    const uint64_t prim = gs::kSprite | gs::kTme | (fst ? gs::kFst : 0);
    p.PackedTag(2, 2, gs::kDescUv | gs::kDescXyz2 << 4, true, true, static_cast<uint32_t>(prim));
    p.Data(gs::PackedUv(u0 << 4, v0 << 4)).Data(gs::PackedXyz2(64 << 4, 64 << 4, 0));
    p.Data(gs::PackedUv(u1 << 4, v1 << 4)).Data(gs::PackedXyz2((64 + w) << 4, (64 + h) << 4, 0));
    Send(2, p);
  }

  mrvtest::TempDir dir_;
  ParallelGS::GSInterface gs_;
};

TEST_F(GlyphCatalogue, DemoFontGlyphsOnceEachAsTheGsReadsThem) {
  CaptureStderr();
  Send(3, mrvgame::demo::TextureUploads());
  for (uint32_t n : {0u, 1u, 0u}) {  // frame 0 twice: nothing new the second time
    for (const mrvgame::demo::PathPacket& pp : mrvgame::demo::FramePackets(n)) Send(pp.path, pp.packet);
  }
  const std::map<std::string, int> sprites = SpriteLines(GetCapturedStderr());

  const std::vector<uint8_t> font = mrvgame::demo::FontTexture();
  const std::vector<uint32_t> clut = mrvgame::demo::FontClut();
  char prefix[32];
  snprintf(prefix, sizeof prefix, "%04x_%02x_%04x_", mrvgame::demo::kFontTbp, psm::kPsmT4, mrvgame::demo::kFontCbp);
  std::set<std::string> glyphs;
  for (const auto& [name, n] : sprites) {
    if (name.rfind(prefix, 0) != 0) continue;
    glyphs.insert(name);
    unsigned u0, v0, tw, th;
    ASSERT_EQ(sscanf(name.c_str() + strlen(prefix), "%u_%u_%u_%u", &u0, &v0, &tw, &th), 4) << name;
    EXPECT_EQ(tw, mrvgame::demo::kGlyphWidth / 2);
    EXPECT_EQ(th, mrvgame::demo::kGlyphHeight / 2);
    char file[160];
    snprintf(file, sizeof file, "spr_%04d_%s.png", n, name.c_str());
    mrvtest::Png png;
    ASSERT_TRUE(mrvtest::ReadPng(dir_.File(file), &png)) << file;
    ASSERT_EQ(png.width, static_cast<int>(tw));
    ASSERT_EQ(png.height, static_cast<int>(th));
    // Each texel is the CLUT colour of the font's index there, alpha widened from 0x80.
    for (unsigned y = 0; y < th; ++y) {
      for (unsigned x = 0; x < tw; ++x) {
        const uint32_t c = clut[font[(v0 + y) * mrvgame::demo::kFontTexWidth + u0 + x]];
        const uint32_t a = c >> 24;
        const uint32_t want = (c & 0xFFFFFF) | (a >= 0x80 ? 0xFFu : 2 * a) << 24;
        ASSERT_EQ(png.At(x, y), want) << file << " texel " << x << "," << y;
      }
    }
  }
  // "GS demo", "vsync 0000n", three lines of the text box: dozens of distinct glyphs.
  EXPECT_GT(glyphs.size(), 30u);
  EXPECT_EQ(Files(dir_.Path(), "spr_").size(), sprites.size());

  char sheet[32];
  snprintf(sheet, sizeof sheet, "sheet_%04x_%04x_", mrvgame::demo::kFontTbp, mrvgame::demo::kFontCbp);
  const std::vector<std::string> sheets = Files(dir_.Path(), sheet);
  ASSERT_EQ(sheets.size(), 1u);
  mrvtest::Png whole;
  ASSERT_TRUE(mrvtest::ReadPng(dir_.File(sheets[0]), &whole));
  EXPECT_EQ(whole.width, static_cast<int>(mrvgame::demo::kFontTexWidth));
  EXPECT_EQ(whole.height, static_cast<int>(mrvgame::demo::kFontTexHeight));
}

TEST_F(GlyphCatalogue, OnlySmallUvSpritesEachOnce) {
  constexpr uint32_t kTbp = 12000;
  UploadTexture(kTbp);
  CaptureStderr();
  DrawSprite(0, 0, 16, 16, 32, 32, false);  // STQ coordinates
  DrawSprite(0, 0, 5, 16, 10, 32);          // 5 texels wide
  DrawSprite(0, 0, 16, 16, 100, 32);        // drawn 100 pixels wide
  DrawSprite(0, 0, 65, 16, 32, 32);         // 65 texels wide
  DrawSprite(2, 3, 18, 19, 32, 32);         // catalogued
  DrawSprite(2, 3, 18, 19, 48, 48);         // the same texels again
  DrawSprite(16, 16, 32, 32, 16, 16);       // a second sprite of the same texture
  const std::map<std::string, int> sprites = SpriteLines(GetCapturedStderr());
  ASSERT_EQ(sprites.size(), 2u);
  const std::string first = "2ee0_00_0000_2_3_16_16", second = "2ee0_00_0000_16_16_16_16";
  ASSERT_TRUE(sprites.count(first) && sprites.count(second));
  EXPECT_EQ(sprites.at(second), sprites.at(first) + 1);

  const std::vector<std::string> sheets = Files(dir_.Path(), "sheet_2ee0_0000_");
  ASSERT_EQ(sheets.size(), 1u) << "one sheet per texture";
  char name[64];
  snprintf(name, sizeof name, "sheet_2ee0_0000_%04d.png", sprites.at(first));
  EXPECT_EQ(sheets[0], name) << "named with the number of its first sprite";

  snprintf(name, sizeof name, "spr_%04d_%s.png", sprites.at(first), first.c_str());
  mrvtest::Png png;
  ASSERT_TRUE(mrvtest::ReadPng(dir_.File(name), &png));
  ASSERT_EQ(png.width, 16);
  EXPECT_EQ(png.At(0, 0), 0xFF200000u | 3u << 12 | 2u << 4) << "texel (2, 3)";
  EXPECT_EQ(png.At(15, 15), 0xFF200000u | 18u << 12 | 17u << 4) << "texel (17, 18)";
}

TEST_F(GlyphCatalogue, WithoutGsSpritesAreNumberedButNotWritten) {
  constexpr uint32_t kTbp = 12100;
  UploadTexture(kTbp);
  mrvglyph::SetGs(nullptr);
  CaptureStderr();
  DrawSprite(0, 0, 8, 8, 8, 8);
  mrvglyph::SetGs(&gs_);
  DrawSprite(8, 0, 16, 8, 8, 8);
  DrawSprite(0, 0, 8, 8, 8, 8);  // known already, though never written
  const std::map<std::string, int> sprites = SpriteLines(GetCapturedStderr());
  ASSERT_EQ(sprites.size(), 1u);
  const int n = sprites.begin()->second;
  EXPECT_EQ(sprites.begin()->first, "2f44_00_0000_8_0_8_8");
  EXPECT_EQ(Files(dir_.Path(), "spr_").size(), 1u);
  char sheet[64];
  snprintf(sheet, sizeof sheet, "sheet_2f44_0000_%04d.png", n);
  EXPECT_EQ(Files(dir_.Path(), "sheet_"), std::vector<std::string>{sheet})
      << "the first sprite took number " << n - 1;
}

TEST_F(GlyphCatalogue, OffRecordsNothing) {
  mrvcfg::Set("debug.glyph_log", "0");
  CaptureStderr();
  mrvglyph::Init();
  UploadTexture(12200);
  DrawSprite(0, 0, 8, 8, 8, 8);
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_TRUE(Files(dir_.Path(), "").size() <= 2u) << "only . and ..";
}

}  // namespace
