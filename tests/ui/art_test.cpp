#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

#include "config/mrvcfg.h"
#include "config/mrvcfg_test.h"
#include "native/gif_tracker.h"
#include "native/gs_memory.h"
#include "native/mrvnative.h"
#include "native/ui_art_calls.h"
#include "platform/gs/gs_interface.h"
#include "temp_dir.h"
#include "tests/native/gif_build.h"
#include "tests/ui/ui_test_support.h"
#include "ui/art.h"
#include "ui/sparse_gs_memory.h"
#include "ui/mrvui.h"
#include "ui/upscale.h"

namespace {

using namespace nativetest;
using namespace uitest;
namespace gs = ps2host::gs;

constexpr uint64_t kMarker = uint64_t{0x4D52564D} << 32;

// One run record of a texture set and its pixel words (padded with zeros to `words`).
struct TexsetRun {
  uint32_t bp, bw, per_row, rows, words;
  std::vector<uint32_t> px;
};

std::vector<uint8_t> Texset(const std::vector<TexsetRun>& runs) {
  std::vector<uint8_t> out;
  auto put = [&](const void* p, size_t n) {
    out.insert(out.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
  };
  for (const TexsetRun& r : runs) {
    const uint32_t rec[5] = {r.bp, r.bw, r.per_row, r.rows, r.words};
    put(rec, sizeof rec);
  }
  for (const TexsetRun& r : runs) {
    std::vector<uint32_t> words(r.px);
    words.resize(r.words, 0);
    put(words.data(), words.size() * 4);
  }
  return out;
}

std::vector<uint32_t> Pattern(uint32_t n, uint32_t seed) {
  std::vector<uint32_t> px(n);
  for (uint32_t i = 0; i < n; ++i) px[i] = (seed * 0x01000193u) ^ (i * 0x9E3779B1u);
  return px;
}

// Where the GS puts a run's rows: pixel (x, j) of the run at bp, bw as PSMCT32.
void WriteReference(gs::Memory& ref, const TexsetRun& r, uint32_t rows, uint32_t per_row) {
  for (uint32_t j = 0; j < rows; ++j) {
    for (uint32_t x = 0; x < per_row; ++x) ref.Write(r.bp, r.bw, x, j, gs::kPsmCt32, r.px[j * r.per_row + x]);
  }
}

void SendTexset(uint32_t set, const std::vector<TexsetRun>& runs) {
  const std::vector<uint8_t> p = Texset(runs);
  mrvui::ArtTexset(set, static_cast<uint32_t>(runs.size()), p.data(), static_cast<uint32_t>(p.size()));
}

bool SetEquals(uint32_t set, const gs::Memory& ref) {
  const uint8_t* m = mrvui::test::ArtSetMemory(set);
  return m && std::memcmp(m, ref.Data(), gs::kMemoryBytes) == 0;
}

class Art : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    std::vector<uint8_t> zero(gs::kMemoryBytes, 0);
    mrvnative::SeedMirror(zero.data());
  }
  static void Track(const Packet& p) { mrvnative::Track(1, p.bytes.data(), static_cast<uint32_t>(p.bytes.size())); }
  // Collects finished upscales until none is left.
  static void FinishUpscales() {
    for (int i = 0; i < 2000 && mrvui::test::ArtUpscalesPending() > 0; ++i) {
      mrvui::ArtFrame();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(mrvui::test::ArtUpscalesPending(), 0);
  }
};

TEST_F(Art, TexsetRunsLandAtTheirGsAddresses) {
  // The second run carries two spare words: the third run's pixels start after them.
  const std::vector<TexsetRun> runs = {{0x100, 2, 8, 3, 24, Pattern(24, 1)},
                                 {0x240, 1, 5, 2, 12, Pattern(10, 2)},
                                 {0x300, 3, 70, 2, 140, Pattern(140, 3)}};
  SendTexset(7, runs);
  gs::Memory ref;
  for (const TexsetRun& r : runs) WriteReference(ref, r, r.rows, r.per_row);
  EXPECT_TRUE(SetEquals(7, ref));

  // The set's textures decode from its own memory, GS alpha doubled.
  uint32_t w = 0, h = 0;
  const uint64_t id = mrvui::ArtTexture(Tex0(0x100, 2, 0, 3, 2), 0, &w, &h, 7);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(w, 8u);
  EXPECT_EQ(h, 4u);
  const std::vector<uint32_t>& up = Uploaded(id).pixels;
  for (uint32_t i = 0; i < 16; ++i) {
    const uint32_t p = runs[0].px[i];
    EXPECT_EQ(up[i], (p & 0xFFFFFF) | std::min(255u, (p >> 24) * 2) << 24) << i;
  }
  EXPECT_EQ(up[24], 0u);  // row 3 was not sent
}

// What the caches keep is told when it changed, and names only the caches that hold
// something: nothing while all are empty, one line for a set however often it is asked.
TEST_F(Art, WhatTheCachesKeepIsToldWhenItChanged) {
  auto kept_lines = [](const std::string& log) {
    std::vector<std::string> lines;
    for (size_t at = log.find("art kept: "); at != std::string::npos; at = log.find("art kept: ", at + 1)) {
      lines.push_back(log.substr(at, log.find('\n', at) - at));
    }
    return lines;
  };
  testing::internal::CaptureStderr();
  mrvui::ArtEnd();
  EXPECT_TRUE(kept_lines(testing::internal::GetCapturedStderr()).empty()) << "nothing held";

  SendTexset(7, {{0x100, 2, 8, 3, 24, Pattern(24, 1)}});
  testing::internal::CaptureStderr();
  for (int vsync = 1; vsync <= 1200; ++vsync) {
    mrvui::ArtVsync();
    mrvui::ArtFrame();
  }
  mrvui::ArtEnd();
  std::vector<std::string> lines = kept_lines(testing::internal::GetCapturedStderr());
  ASSERT_EQ(lines.size(), 1u) << "told at vsync 600, unchanged at 1200 and at the end";
  EXPECT_EQ(lines[0].rfind("art kept: sets ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(" MiB (1)"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[0].find("textures"), std::string::npos) << "no texture was decoded: " << lines[0];

  uint32_t w = 0, h = 0;
  ASSERT_NE(mrvui::ArtTexture(Tex0(0x100, 2, 0, 3, 2), 0, &w, &h, 7), 0u);
  testing::internal::CaptureStderr();
  mrvui::ArtEnd();
  lines = kept_lines(testing::internal::GetCapturedStderr());
  ASSERT_EQ(lines.size(), 1u) << "a texture more";
  EXPECT_NE(lines[0].find(", textures "), std::string::npos) << lines[0];
}

TEST_F(Art, TexsetPayloadsAreCheckedAgainstTheirSize) {
  struct Case {
    const char* what;
    std::vector<TexsetRun> runs;
    uint32_t count;        // records the message claims
    int64_t cut;           // bytes taken off the payload's end
    bool made;             // the set exists afterwards
    std::vector<std::pair<uint32_t, uint32_t>> written;  // (run, rows) expected in memory
    uint32_t per_row_cap;  // pixels per row written, 0 = all
  };
  const std::vector<Case> cases = {
      {"records longer than the payload", {{0, 1, 4, 1, 4, Pattern(4, 1)}}, 3, 0, false, {}, 0},
      {"a count whose 20 x count passes 32 bits", {{0, 1, 4, 1, 4, Pattern(4, 1)}}, 0xFFFFFFFFu, 0, false, {}, 0},
      {"a record whose words run past the end ends the message",
       {{0x40, 1, 4, 2, 8, Pattern(8, 1)}, {0x80, 1, 4, 2, 8, Pattern(8, 2)}}, 2, 4, true, {{0, 2}}, 0},
      {"rows beyond the record's words are not read",
       {{0x40, 1, 4, 1000, 8, Pattern(8, 1)}, {0x80, 1, 2, 1, 2, Pattern(2, 2)}}, 2, 0, true, {{0, 2}, {1, 1}}, 0},
      {"no pixels per row and four billion rows", {{0x40, 1, 0, 0xFFFFFFFFu, 0, {}}}, 1, 0, true, {}, 0},
      {"a row wider than the GS's 2048 columns", {{0x40, 40, 3000, 1, 3000, Pattern(3000, 1)}}, 1, 0, true,
       {{0, 1}}, 2048},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mrvui::test::ArtReset();
    std::vector<uint8_t> p = Texset(c.runs);
    p.resize(p.size() - c.cut);
    mrvui::ArtTexset(9, c.count, p.data(), static_cast<uint32_t>(p.size()));
    ASSERT_EQ(mrvui::test::ArtSetMemory(9) != nullptr, c.made);
    if (!c.made) continue;
    gs::Memory ref;
    for (const auto& [run, rows] : c.written) {
      const TexsetRun& r = c.runs[run];
      WriteReference(ref, r, rows, c.per_row_cap ? c.per_row_cap : r.per_row);
    }
    EXPECT_TRUE(SetEquals(9, ref));
  }
}

TEST_F(Art, SeventhSetEvictsTheFirstCreated) {
  const std::vector<TexsetRun> one = {{0, 1, 8, 8, 64, Pattern(64, 5)}};
  const uint64_t tex0 = Tex0(0, 1, 0, 3, 3);
  for (uint32_t set = 1; set <= 6; ++set) SendTexset(set, one);
  ASSERT_NE(mrvui::ArtTexture(tex0, 0, nullptr, nullptr, 1), 0u);
  SendTexset(2, one);        // sent again: keeps its place
  mrvui::ArtSnapshot(4);     // snapshot sets do not count
  SendTexset(7, one);
  EXPECT_EQ(mrvui::test::ArtSetMemory(1), nullptr);
  for (uint32_t set = 2; set <= 7; ++set) EXPECT_NE(mrvui::test::ArtSetMemory(set), nullptr) << set;
  SendTexset(8, one);
  EXPECT_EQ(mrvui::test::ArtSetMemory(2), nullptr);
  EXPECT_NE(mrvui::test::ArtSetMemory(mrvui::kSnapshotSets + 4), nullptr);

  // A texture of an evicted set is gone and draws nothing.
  uint32_t w = 77, h = 77;
  EXPECT_EQ(mrvui::ArtTexture(tex0, 0, &w, &h, 1), 0u);
  EXPECT_EQ(w, 77u);
  DrawList list;
  mrvui::ArtSprite(list.get(), tex0, 0, 0, 0, 8, 8, ImVec2(0, 0), ImVec2(8, 8), 0x80808080, 1, false, 1);
  EXPECT_EQ(list->VtxBuffer.Size, 0);
}

TEST_F(Art, SetTexturesDecodeOnlyAfterTheirSetChanged) {
  // GS alpha: 0x80 opaque.
  const uint32_t alphas[][2] = {{0x80, 255}, {0x40, 128}, {0xFF, 255}, {0, 0}, {1, 2}};
  std::vector<uint32_t> px(16);
  for (uint32_t i = 0; i < 16; ++i) px[i] = 0x00112233 | alphas[i % 5][0] << 24;
  SendTexset(3, {{0, 1, 4, 4, 16, px}});
  const uint64_t tex0 = Tex0(0, 1, 0, 2, 2);
  uint32_t w, h;
  const uint64_t id = mrvui::ArtTexture(tex0, 0, &w, &h, 3);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(Uploaded(id).pixels[i] >> 24, alphas[i % 5][1]) << i;
  EXPECT_EQ(mrvui::ArtTexture(tex0, 0, &w, &h, 3), id);
  EXPECT_EQ(UploadCount(), 1);

  SendTexset(4, {{0, 1, 4, 4, 16, px}});  // another set changed: nothing to do
  mrvui::ArtTexture(tex0, 0, &w, &h, 3);
  EXPECT_EQ(UploadCount(), 1);
  px[0] = 0x80FF0000;
  SendTexset(3, {{0, 1, 4, 4, 16, px}});  // this set changed: decoded again, same id
  EXPECT_EQ(mrvui::ArtTexture(tex0, 0, &w, &h, 3), id);
  EXPECT_EQ(UploadCount(), 2);
  EXPECT_EQ(Uploaded(id).pixels[0], 0xFFFF0000u);

  // The texture's height is part of what is cached: a taller view of the same pixels is
  // another texture.
  const uint64_t tall = mrvui::ArtTexture(Tex0(0, 1, 0, 2, 3), 0, &w, &h, 3);
  EXPECT_NE(tall, id);
  EXPECT_EQ(h, 8u);
}

TEST_F(Art, TexsetsTouchOnlyTheTexturesOfTheirOwnSet) {
  mrvcfg::Set("display.ui", "rebuilt");
  const uint64_t live = Tex0(0x800, 1, 0, 3, 3), set_tex0 = Tex0(0, 1, 0, 2, 2);
  Track(Upload(0x800, 1, 0, 0, 0, 8, 8, Pattern(64, 1)));
  SendTexset(3, {{0, 1, 4, 4, 16, Pattern(16, 2)}});
  ASSERT_NE(mrvui::ArtTexture(live, 0, nullptr, nullptr, mrvui::kLiveSet), 0u);
  ASSERT_NE(mrvui::ArtTexture(set_tex0, 0, nullptr, nullptr, 3), 0u);
  ASSERT_EQ(mrvui::test::ArtDecodes(), 2u);
  // A set numbered 0 is not the live GS memory the live textures come from, and a snapshot's
  // number is no texture set's (it is not written).
  testing::internal::CaptureStderr();
  for (uint32_t set : {0u, 4u, mrvui::kSnapshotSets + 1, mrvui::kSnapshotTexSets + 1}) {
    SendTexset(set, {{0, 1, 4, 4, 16, Pattern(16, 3)}});
  }
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("texture set 5a000001: a snapshot's number; not written"), std::string::npos) << log;
  EXPECT_EQ(log.find("5b000001"), std::string::npos) << log;  // told once a second
  EXPECT_EQ(mrvui::test::ArtSetMemory(mrvui::kSnapshotSets + 1), nullptr);
  EXPECT_EQ(mrvui::test::ArtSetMemory(mrvui::kSnapshotTexSets + 1), nullptr);
  for (int frame = 0; frame < 3; ++frame) {
    mrvui::ArtFrame();
    mrvui::ArtTexture(live, 0, nullptr, nullptr, mrvui::kLiveSet);
    mrvui::ArtTexture(set_tex0, 0, nullptr, nullptr, 3);
    EXPECT_EQ(mrvui::test::ArtDecodes(), 0u) << frame;
  }
}

// A snapshot's number is the marker's low byte: only those 256 ids of each range are a
// snapshot's, every other id (the rest of both ranges among them) is a texture set's,
// written, drawn and, unlike a snapshot of the art area, not upscaled.
TEST_F(Art, OnlyTheSnapshotsOwnNumbersAreRefusedAsTextureSets) {
  const struct {
    uint32_t set;
    bool snapshot;
  } cases[] = {
      {mrvui::kSnapshotSets, true},          {mrvui::kSnapshotSets + 0xFF, true},
      {mrvui::kSnapshotTexSets, true},       {mrvui::kSnapshotTexSets + 0xFF, true},
      {mrvui::kSnapshotSets - 1, false},     {mrvui::kSnapshotSets + 0x100, false},
      {mrvui::kSnapshotSets + 0xFFFFFF, false}, {mrvui::kSnapshotTexSets + 0x100, false},
      {mrvui::kSnapshotTexSets + 0xFFFFFF, false}, {mrvui::kSnapshotTexSets + 0x1000000, false},
  };
  const uint64_t tex0 = Tex0(0, 1, 0, 2, 2);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.set);
    mrvui::test::ArtReset();
    SendTexset(c.set, {{0, 1, 4, 4, 16, Pattern(16, 4)}});
    EXPECT_EQ(mrvui::test::ArtSetMemory(c.set) == nullptr, c.snapshot);
    uint32_t w = 0, h = 0;
    EXPECT_EQ(mrvui::ArtTexture(tex0, 0, &w, &h, c.set) == 0, c.snapshot);
    EXPECT_EQ(mrvui::test::ArtUpscalesPending(), 0);
  }
}

TEST_F(Art, SnapshotKeepsTheMirrorAsItWasAtTheMarker) {
  // Art uploaded into the last 256 KiB, then the marker, then other art over it.
  const uint32_t area_bp = 0x3C0000 / 256;
  Track(Upload(area_bp, 2, 0, 0, 0, 64, 32, Pattern(64 * 32, 1)));
  Packet marker;
  marker.Ad({{0x3F, kMarker | 2}});
  Track(marker);
  const uint32_t set = mrvui::kSnapshotSets + 2;
  const uint8_t* snap = mrvui::test::ArtSetMemory(set);
  ASSERT_NE(snap, nullptr);
  std::vector<uint8_t> taken(snap + 0x3C0000, snap + 0x400000);
  EXPECT_EQ(std::memcmp(taken.data(), mrvnative::MirrorData() + 0x3C0000, taken.size()), 0);
  Track(Upload(area_bp, 2, 0, 0, 0, 64, 32, Pattern(64 * 32, 2)));
  EXPECT_EQ(std::memcmp(taken.data(), snap + 0x3C0000, taken.size()), 0);

  const uint64_t tex0 = Tex0(area_bp, 2, 0, 6, 5);
  uint32_t w, h;
  const uint64_t id = mrvui::ArtTexture(tex0, 0, &w, &h, set);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(mrvui::test::ArtDecodes(), 1u);
  // A whole-area snapshot texture is also upscaled 2x; it keeps its 1x size for texel
  // coordinates.
  FinishUpscales();
  EXPECT_EQ(Uploaded(id).width, 128u);
  EXPECT_EQ(mrvui::ArtTexture(tex0, 0, &w, &h, set), id);
  EXPECT_EQ(w, 64u);

  // The same area again is not copied and marks nothing; a changed area marks the set.
  Packet same;
  same.Ad({{0x3F, kMarker | 2}});
  Track(Upload(area_bp, 2, 0, 0, 0, 64, 32, Pattern(64 * 32, 1)));
  Track(same);
  mrvui::ArtFrame();
  mrvui::ArtTexture(tex0, 0, &w, &h, set);
  EXPECT_EQ(mrvui::test::ArtDecodes(), 0u);
  Track(Upload(area_bp, 2, 0, 63, 31, 1, 1, {0x80FFFFFF}));
  Track(same);
  mrvui::ArtTexture(tex0, 0, &w, &h, set);
  EXPECT_EQ(mrvui::test::ArtDecodes(), 1u);
  EXPECT_EQ(Uploaded(id).pixels[64 * 32 - 1], 0xFFFFFFFFu);
}

TEST_F(Art, TextureSnapshotCopiesTheTextureAndItsClutPage) {
  // An 8-bit texture at block 0x1000 with its CLUT at block 0x2000, and other data around.
  const uint32_t tbp = 0x1000, cbp = 0x2000;
  Track(Upload(0, 4, 0, 0, 0, 256, 64, Pattern(256 * 64, 9)));
  Track(Upload(tbp, 1, 19, 0, 0, 32, 16, Pattern(32 * 16, 4)));
  Track(Upload(cbp, 1, 0, 0, 0, 16, 16, Pattern(256, 5)));
  const uint64_t tex0 = Tex0(tbp, 1, 19, 5, 4, cbp);
  Packet marker;
  marker.Ad({{0x06, tex0}, {0x3F, kMarker | 0x200 | 3}});
  Track(marker);
  const uint32_t set = mrvui::kSnapshotTexSets + 3;
  const uint8_t* snap = mrvui::test::ArtSetMemory(set);
  ASSERT_NE(snap, nullptr);
  const uint8_t* mirror = mrvnative::MirrorData();
  // 32 x 16 bytes round up to one 8 KiB page; the CLUT page is 8 KiB.
  EXPECT_EQ(std::memcmp(snap + tbp * 256, mirror + tbp * 256, 8192), 0);
  EXPECT_EQ(std::memcmp(snap + cbp * 256, mirror + cbp * 256, 8192), 0);
  std::vector<uint8_t> zero(0x40000, 0);
  EXPECT_EQ(std::memcmp(snap, zero.data(), zero.size()), 0);  // the data at 0 was not taken

  uint32_t w, h;
  const uint64_t id = mrvui::ArtTexture(tex0, 0, &w, &h, set);
  ASSERT_NE(id, 0u);
  mrvui::ArtTexture(tex0, 0, &w, &h, set);
  Track(marker);  // unchanged: nothing to decode
  mrvui::ArtTexture(tex0, 0, &w, &h, set);
  EXPECT_EQ(mrvui::test::ArtDecodes(), 1u);
  Track(Upload(cbp, 1, 0, 0, 0, 1, 1, {0x80010203}));  // a new palette marks the texture
  Track(marker);
  mrvui::ArtTexture(tex0, 0, &w, &h, set);
  EXPECT_EQ(mrvui::test::ArtDecodes(), 2u);
}

TEST_F(Art, DumpsGoToTheUserDataFolder) {
  mrvtest::TempDir dir;
  Env("APPDATA", dir.Path());
  const uint64_t tex0 = Tex0(0x3C00, 1, 0, 2, 1);
  char list[64];
  std::snprintf(list, sizeof list, "%llx,1", static_cast<unsigned long long>(tex0));
  mrvcfg::Set("debug.art_dump", list);
  Track(Upload(0x3C00, 1, 0, 0, 0, 4, 2, Pattern(8, 6)));
  Packet marker;
  marker.Ad({{0x3F, kMarker | 1}});
  Track(marker);
  char name[64];
  std::snprintf(name, sizeof name, "mrv/art_dump/art_00_%llx_4x2.rgba", static_cast<unsigned long long>(tex0));
  const std::string raw = mrvtest::ReadFile(dir.File(name));
  ASSERT_EQ(raw.size(), 32u);
  uint32_t w, h;
  const std::vector<uint32_t> want = mrvnative::DecodeMirrorTexture(tex0, 0, &w, &h);
  EXPECT_EQ(std::memcmp(raw.data(), want.data(), 32), 0);
}

TEST_F(Art, MirrorTexturesAreCheckedEverySecondFrameAndUploadedWhenTheyChange) {
  mrvcfg::Set("display.ui", "rebuilt");
  const uint64_t tex0 = Tex0(0x800, 1, 0, 3, 3);
  Track(Upload(0x800, 1, 0, 0, 0, 8, 8, Pattern(64, 1)));
  uint32_t w, h;
  const uint64_t id = mrvui::ArtTexture(tex0, 0, &w, &h, mrvui::kLiveSet);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(UploadCount(), 1);

  struct Step {
    const char* what;
    int upload;  // 0 none, 1 the same texels again, 2 new texels
    int frames;  // ArtFrame calls before the look-up
    uint32_t decodes, uploads;
  };
  const Step steps[] = {
      {"the same frame", 0, 0, 1, 1},
      {"the next frame", 0, 1, 0, 1},
      {"two frames on, nothing uploaded", 0, 1, 0, 1},
      {"identical texels uploaded again: decoded, not uploaded", 1, 2, 1, 1},
      {"new texels, looked up in the next frame", 2, 1, 0, 1},
      {"new texels, a frame later", 0, 1, 1, 2},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.upload) Track(Upload(0x800, 1, 0, 0, 0, 8, 8, Pattern(64, s.upload)));
    for (int i = 0; i < s.frames; ++i) mrvui::ArtFrame();
    EXPECT_EQ(mrvui::ArtTexture(tex0, 0, &w, &h, mrvui::kLiveSet), id);
    EXPECT_EQ(mrvui::test::ArtDecodes(), s.decodes);
    EXPECT_EQ(UploadCount(), static_cast<int>(s.uploads));
  }
}

TEST_F(Art, GsMemoryIsReadAtMostEveryThirtyFrames) {
  // The mirror is not fed (display.ui "original", native renderer off): the texture comes
  // from the GS's own memory.
  ParallelGS::GSInterface gs;
  ASSERT_TRUE(gs.init(nullptr, ParallelGS::GSOptions{}));
  mrvui::ArtInit(&gs);
  auto send = [&](uint32_t seed) {
    const Packet p = Upload(0x800, 1, 0, 0, 0, 8, 8, Pattern(64, seed));
    gs.gif_transfer(0, p.bytes.data(), p.bytes.size());
  };
  send(1);
  const uint64_t tex0 = Tex0(0x800, 1, 0, 3, 3);
  uint32_t w, h;
  const uint64_t id = mrvui::ArtTexture(tex0, 0, &w, &h, mrvui::kLiveSet);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(Uploaded(id).pixels[0] & 0xFFFFFF, Pattern(64, 1)[0] & 0xFFFFFF);
  send(2);
  for (int frame = 1; frame < 30; ++frame) {
    mrvui::ArtFrame();
    mrvui::ArtTexture(tex0, 0, &w, &h, mrvui::kLiveSet);
    ASSERT_EQ(UploadCount(), 1) << frame;
  }
  mrvui::ArtFrame();
  mrvui::ArtTexture(tex0, 0, &w, &h, mrvui::kLiveSet);
  EXPECT_EQ(UploadCount(), 2);
  EXPECT_EQ(Uploaded(id).pixels[0] & 0xFFFFFF, Pattern(64, 2)[0] & 0xFFFFFF);
  mrvui::ArtInit(nullptr);
}

TEST_F(Art, SpriteColoursAndTexelRectangle) {
  SendTexset(5, {{0, 1, 16, 8, 128, Pattern(128, 1)}});
  const uint64_t tex0 = Tex0(0, 1, 0, 4, 3);
  uint32_t w, h;
  const uint64_t id = mrvui::ArtTexture(tex0, 0, &w, &h, 5);
  struct Case {
    uint32_t colour;
    float alpha;
    bool dim;
    uint32_t want;
  };
  const Case cases[] = {
      {0x80808080, 1, true, 0xBFFFFFFF},   // full intensity, dimmed to 3/4
      {0x80808080, 1, false, 0xFFFFFFFF},
      {0x40102040, 0.5f, false, 0x40204080},  // channels doubled, alpha 0x80 x 0.5
      {0xFFFFFFFF, 2, false, 0xFFFFFFFF},     // clamped
      {0x80808080, -1, false, 0},  // fully transparent: ImGui leaves it out
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.colour << " " << c.alpha << (c.dim ? " dim" : ""));
    DrawList list;
    mrvui::ArtSprite(list.get(), tex0, 0, 4, 2, 8, 4, ImVec2(10, 20), ImVec2(50, 40), c.colour, c.alpha, c.dim, 5);
    ASSERT_EQ(list->VtxBuffer.Size, c.want ? 4 : 0);
    if (!c.want) continue;
    EXPECT_EQ(list->VtxBuffer[0].col, c.want);
    EXPECT_EQ(TextureOf(*list), id);
    EXPECT_FLOAT_EQ(list->VtxBuffer[0].uv.x, 4.0f / 16);
    EXPECT_FLOAT_EQ(list->VtxBuffer[0].uv.y, 2.0f / 8);
    EXPECT_FLOAT_EQ(list->VtxBuffer[2].uv.x, 12.0f / 16);
    EXPECT_FLOAT_EQ(list->VtxBuffer[2].uv.y, 6.0f / 8);
  }
}

TEST_F(Art, ImagesAreUpscaledOnWorkersAndReplacedWithoutWaiting) {
  std::vector<uint32_t> small = Pattern(9, 3);
  mrvui::ArtImageSet(1, 3, 3, small.data(), 36);
  EXPECT_EQ(mrvui::ArtImage(1), 0u);  // not before the upscale is collected
  FinishUpscales();
  const uint64_t id = mrvui::ArtImage(1);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(Uploaded(id).width, 12u);
  EXPECT_EQ(Uploaded(id).pixels, mrvui::Upscale(small.data(), 3, 3, 4, true));

  // Unchanged (an odd last pixel is not part of the change hash): no work at all.
  small[8] ^= 0x00FFFFFF;
  mrvui::ArtImageSet(1, 3, 3, small.data(), 36);
  EXPECT_EQ(mrvui::test::ArtUpscalesPending(), 0);

  // A large picture replaced before its upscale is collected: only the replacement shows.
  const std::vector<uint32_t> big = Pattern(512 * 512, 4);
  mrvui::ArtImageSet(1, 512, 512, big.data(), 512 * 512 * 4);
  const std::vector<uint32_t> next = Pattern(4, 5);
  mrvui::ArtImageSet(1, 2, 2, next.data(), 16);
  const int before = UploadCount();
  FinishUpscales();
  EXPECT_EQ(UploadCount(), before + 1);
  EXPECT_EQ(mrvui::ArtImage(1), id);
  EXPECT_EQ(Uploaded(id).pixels, mrvui::Upscale(next.data(), 2, 2, 4, true));

  // Short payloads and pictures past the upscale's bound are refused.
  mrvui::ArtImageSet(2, 4, 4, next.data(), 16);
  const std::vector<uint32_t> huge(1025 * 1024);
  mrvui::ArtImageSet(3, 1025, 1024, huge.data(), 1025 * 1024 * 4);
  EXPECT_EQ(mrvui::test::ArtUpscalesPending(), 0);
}

TEST_F(Art, OverridePngReplacesTheNamedPiece) {
  mrvtest::TempDir dir;
  Unset("APPDATA");
  Env("XDG_DATA_HOME", dir.Path());  // the data folder where APPDATA is not set
  const std::vector<uint32_t> logo = {0xFF0000FF, 0xFF00FF00, 0x8000FFFF, 0x00000000, 0xFFFFFFFF, 0xFF123456};
  ASSERT_TRUE(WritePng(dir.File("mrv/art/title_logo.png"), 3, 2, logo));
  uint32_t w = 0, h = 0;
  const uint64_t id = mrvui::ArtOverride("title_logo", &w, &h);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(w, 3u);
  EXPECT_EQ(h, 2u);
  EXPECT_EQ(Uploaded(id).pixels, logo);
  EXPECT_EQ(mrvui::ArtOverride("title_logo", &w, &h), id);
  EXPECT_EQ(UploadCount(), 1);

  // A missing file is looked for once per run.
  EXPECT_EQ(mrvui::ArtOverride("pause_logo", &w, &h), 0u);
  EXPECT_EQ(w, 0u);
  ASSERT_TRUE(WritePng(dir.File("mrv/art/pause_logo.png"), 3, 2, logo));
  EXPECT_EQ(mrvui::ArtOverride("pause_logo", &w, &h), 0u);
}

// --- what the game can make the art keep -------------------------------------------------

uint64_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  uint64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * 4096;
}

TEST_F(Art, SetMemoryTakesOnlyThePagesWritten) {
  mrvui::SparseGsMemory mem;
  ASSERT_TRUE(mem.Ok());
  EXPECT_EQ(mem.Bytes(), 0u);
  EXPECT_EQ(mem.Data()[0x200000], 0);
  // 70 pixels of a row at block 0x100 (page 8), 64 pixels to a PSMCT32 page: pages 8 and 9.
  const std::vector<uint32_t> row = Pattern(70, 1);
  mem.WriteCt32Row(0x100, 2, 0, row.data(), 70);
  EXPECT_EQ(mem.Bytes(), 2 * mrvui::SparseGsMemory::kPageBytes);
  gs::Memory ref;
  ref.WriteRun(0x100, 2, 0, 0, gs::kPsmCt32, row.data(), 70);
  EXPECT_EQ(std::memcmp(mem.Data(), ref.Data(), gs::kMemoryBytes), 0);
  // A copy past the end is clipped to the last page.
  const std::vector<uint8_t> bytes(9000, 7);
  mem.Copy(0x3FF000, bytes.data(), bytes.size());
  EXPECT_EQ(mem.Bytes(), 3 * mrvui::SparseGsMemory::kPageBytes);
  EXPECT_EQ(mem.Data()[0x3FFFFF], 7);
}

TEST_F(Art, NewEmptySetsAreNotZeroFilled) {
  // Six sets live at once; each used to be 4 MiB written with zeros.
  const uint64_t before = ResidentBytes();
  for (uint32_t set = 0; set < 6; ++set) mrvui::ArtTexset(0x48000000 + set, 0, nullptr, 0);
  EXPECT_LT(ResidentBytes() - before, uint64_t{4} << 20);
  for (uint32_t set = 0; set < 6; ++set) EXPECT_NE(mrvui::test::ArtSetMemory(0x48000000 + set), nullptr) << set;
  EXPECT_EQ(mrvui::test::ArtHeldBytes().sets, 0u);  // nothing written: nothing held
}

// A game's snapshots, each of its own art: every one is taken and shows what the art area or
// the texture held at its marker, however many the game takes in a vsync or in all.
class ArtSnapshots : public Art {
 protected:
  static constexpr uint32_t kAreaBp = 0x3C00;
  static uint64_t AreaTex0() { return Tex0(kAreaBp, 2, 0, 6, 5); }  // 64 x 32 at the area's start
  // Art n: 64 x 32 pixels into the art area, then snapshot n of the area.
  static std::vector<uint32_t> TakeArea(uint32_t n) {
    std::vector<uint32_t> art = Pattern(64 * 32, 1000 + n);
    Track(Upload(kAreaBp, 2, 0, 0, 0, 64, 32, art));
    Packet marker;
    marker.Ad({{0x3F, kMarker | n}});
    Track(marker);
    return art;
  }
  // Small texture n (16 x 16 PSMCT32, each in a page of its own), then its snapshot n.
  static uint64_t SmallTex0(uint32_t n) { return Tex0(0x1000 + n * 32, 1, 0, 4, 4); }
  static std::vector<uint32_t> TakeSmall(uint32_t n) {
    std::vector<uint32_t> art = Pattern(16 * 16, 2000 + n);
    Track(Upload(0x1000 + n * 32, 1, 0, 0, 0, 16, 16, art));
    Packet marker;
    marker.Ad({{0x06, SmallTex0(n)}, {0x3F, kMarker | 0x200 | n}});
    Track(marker);
    return art;
  }
  // The texture of set drawn, and showing art (GS alpha doubled).
  static void ExpectShows(uint32_t set, uint64_t tex0, const std::vector<uint32_t>& art) {
    DrawList list;
    mrvui::ArtSprite(list.get(), tex0, 0, 0, 0, 8, 8, ImVec2(0, 0), ImVec2(8, 8), 0x80808080, 1, false, set);
    EXPECT_GT(list->VtxBuffer.Size, 0) << std::hex << set;
    uint32_t w = 0, h = 0;
    const uint64_t id = mrvui::ArtTexture(tex0, 0, &w, &h, set);
    ASSERT_NE(id, 0u) << std::hex << set;
    std::vector<uint32_t> want(art);
    for (uint32_t& p : want) p = (p & 0xFFFFFF) | std::min(255u, (p >> 24) * 2) << 24;
    EXPECT_EQ(Uploaded(id).pixels, want) << std::hex << set;
  }
};

TEST_F(ArtSnapshots, SixtyFourAreaSnapshotsInOneVsyncAllShow) {
  std::vector<std::vector<uint32_t>> art;
  for (uint32_t n = 0; n < 64; ++n) art.push_back(TakeArea(n));
  mrvui::ArtFrame();
  for (uint32_t n = 0; n < 64; ++n) ExpectShows(mrvui::kSnapshotSets + n, AreaTex0(), art[n]);
}

TEST_F(ArtSnapshots, EveryAreaSnapshotAndSmallTextureSnapshotsOneAVsyncAllShow) {
  std::vector<std::vector<uint32_t>> area, small;
  for (uint32_t n = 0; n < 256; ++n) {
    mrvui::ArtVsync();
    area.push_back(TakeArea(n));
  }
  for (uint32_t n = 0; n < 16; ++n) {
    mrvui::ArtVsync();
    small.push_back(TakeSmall(n));
  }
  mrvui::ArtFrame();
  for (uint32_t n = 0; n < 256; ++n) ExpectShows(mrvui::kSnapshotSets + n, AreaTex0(), area[n]);
  for (uint32_t n = 0; n < 16; ++n) ExpectShows(mrvui::kSnapshotTexSets + n, SmallTex0(n), small[n]);
  // Each area snapshot holds its 256 KiB once; a small texture snapshot its two pages and
  // its record.
  const mrvui::test::ArtHeld held = mrvui::test::ArtHeldBytes();
  EXPECT_EQ(held.sets, 256 * (uint64_t{256} << 10) + 16 * 2 * 8192);
  EXPECT_EQ(held.texture_snapshots, 16 * (2 * 8192 + 64));
}

TEST_F(ArtSnapshots, AreaSnapshotTakenInTheMiddleOfATransferSeesItsPixelsSoFar) {
  // A transfer of two IMAGE halves, the marker between them on another path, and again after.
  const std::vector<uint32_t> before = Pattern(64 * 32, 1), after = Pattern(64 * 32, 2);
  Track(Upload(kAreaBp, 2, 0, 0, 0, 64, 32, before));
  Packet setup, first, rest, marker;
  setup.Transfer(kAreaBp, 2, 0, 0, 0, 64, 32);
  first.Image(after.data(), after.size() * 2);
  rest.Image(after.data() + after.size() / 2, after.size() * 2);
  marker.Ad({{0x3F, kMarker | 7}});
  Track(setup);
  Track(first);
  mrvnative::Track(2, marker.bytes.data(), static_cast<uint32_t>(marker.bytes.size()));
  std::vector<uint32_t> half(after.begin(), after.begin() + after.size() / 2);
  half.insert(half.end(), before.begin() + before.size() / 2, before.end());
  ExpectShows(mrvui::kSnapshotSets + 7, AreaTex0(), half);
  Track(rest);
  mrvnative::Track(2, marker.bytes.data(), static_cast<uint32_t>(marker.bytes.size()));
  mrvui::ArtFrame();
  ExpectShows(mrvui::kSnapshotSets + 7, AreaTex0(), after);
}

TEST_F(ArtSnapshots, TextureSnapshotsPastTheirBudgetAreRefusedAndThoseTakenStay) {
  // 1024 x 1024 textures (4 MiB a copy) of every number, one a vsync, each after a change:
  // what a hostile game asks for. Every area snapshot is taken all the same.
  const uint64_t huge = Tex0(0, 16, 0, 10, 10);
  const uint64_t budget = mrvui::test::ArtBudgets().texture_snapshots;
  testing::internal::CaptureStderr();
  for (uint32_t n = 0; n < 32; ++n) {
    mrvui::ArtVsync();
    Track(Upload(kAreaBp, 2, 0, n % 64, 31, 1, 1, {n}));
    Packet p;
    p.Ad({{0x06, huge}, {0x3F, kMarker | n}, {0x3F, kMarker | 0x200 | n}});
    Track(p);
    ASSERT_LE(mrvui::test::ArtHeldBytes().texture_snapshots, budget) << n;
  }
  const std::string log = testing::internal::GetCapturedStderr();
  for (uint32_t n = 0; n < 32; ++n) {
    EXPECT_NE(mrvui::test::ArtSetMemory(mrvui::kSnapshotSets + n), nullptr) << n;
    // 15 x 4 MiB and their records; the next one's 4 MiB do not fit.
    EXPECT_EQ(mrvui::test::ArtSetMemory(mrvui::kSnapshotTexSets + n) != nullptr, n < 15) << n;
  }
  EXPECT_NE(log.find("art snapshot 5b00000f of a texture: 4104 KiB more than the 64 MiB texture snapshots hold; "
                     "not taken"),
            std::string::npos)
      << log;
  // Told once: the 16 refusals that followed within the second are only counted.
  size_t lines = 0;
  for (size_t at = log.find("texture snapshots hold"); at != std::string::npos;
       at = log.find("texture snapshots hold", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 1u);
  // One the game has, taken again over its own pages, still fits: it shows the texture now.
  mrvui::ArtVsync();
  Track(Upload(0, 16, 0, 0, 0, 16, 1, Pattern(16, 77)));
  Packet again;
  again.Ad({{0x06, huge}, {0x3F, kMarker | 0x200 | 3}});
  Track(again);
  uint32_t w = 0, h = 0;
  const uint64_t id = mrvui::ArtTexture(huge, 0, &w, &h, mrvui::kSnapshotTexSets + 3);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(Uploaded(id).pixels[0] & 0xFFFFFF, Pattern(16, 77)[0] & 0xFFFFFF);
}

TEST_F(Art, TextureSnapshotsReadAtMostTheirShareInOneVsync) {
  // Seven 1024 x 1024 textures changed since their last snapshot: five are taken (each read
  // once: the first to hash it, the others to copy it), the others wait for their next
  // marker; markers over unchanged pages read nothing.
  const auto marker = [](uint32_t n) {
    Packet p;
    p.Ad({{0x06, Tex0(0, 16, 0, 10, 10)}, {0x3F, kMarker | 0x200 | n}});
    return p;
  };
  testing::internal::CaptureStderr();
  for (uint32_t n = 0; n < 7; ++n) Track(marker(n));
  const std::string log = testing::internal::GetCapturedStderr();
  for (uint32_t n = 0; n < 7; ++n) {
    EXPECT_EQ(mrvui::test::ArtSetMemory(mrvui::kSnapshotTexSets + n) != nullptr, n < 5) << n;
  }
  EXPECT_NE(log.find("art snapshot 5b000005 past the 24 MiB a vsync reads: not taken"), std::string::npos) << log;
  EXPECT_EQ(log.find("5b000006"), std::string::npos);  // told once a second
  mrvui::ArtVsync();
  for (uint32_t n = 0; n < 7; ++n) Track(marker(n));  // the first five unchanged: nothing read
  for (uint32_t n = 0; n < 7; ++n) EXPECT_NE(mrvui::test::ArtSetMemory(mrvui::kSnapshotTexSets + n), nullptr) << n;
}

TEST_F(Art, TexturesStayWithinTheirBudgetAndAreDecodedAgain) {
  mrvcfg::Set("display.ui", "rebuilt");
  // 1024 x 1024 textures of the live GS memory (4 MiB decoded each), eight new ones a frame.
  const auto tex0 = [](uint32_t i) { return Tex0((i * 64) & 0x3FFF, 16, 0, 10, 10, 0) | uint64_t{i} << 37; };
  Track(Upload(0, 16, 0, 0, 0, 64, 8, Pattern(64 * 8, 3)));
  uint64_t first = 0;
  std::vector<uint32_t> first_pixels;
  const uint64_t budget = mrvui::test::ArtBudgets().textures;
  for (uint32_t frame = 0; frame < 12; ++frame) {
    int decoded = 0;
    for (uint32_t i = 0; i < 8; ++i) {
      const uint64_t id = mrvui::ArtTexture(tex0(frame * 8 + i), 0, nullptr, nullptr, mrvui::kLiveSet);
      decoded += id != 0;
      if (frame == 0 && i == 0) {
        first = id;
        first_pixels = Uploaded(id).pixels;
      }
    }
    EXPECT_EQ(decoded, 4) << frame;  // 16 MiB of new texels a frame; the rest waits
    mrvui::ArtFrame();
    ASSERT_LE(mrvui::test::ArtHeldBytes().textures, budget) << frame;
  }
  ASSERT_NE(first, 0u);
  EXPECT_FALSE(Held(first));
  const uint64_t again = mrvui::ArtTexture(tex0(0), 0, nullptr, nullptr, mrvui::kLiveSet);
  ASSERT_NE(again, 0u);
  EXPECT_EQ(Uploaded(again).pixels, first_pixels);
}

TEST_F(Art, ImagesStayWithinTheirBudgetAndAreUpscaledAgain) {
  // 64 x 64 images, 256 KiB each once upscaled: 320 of them pass the budget.
  for (uint32_t id = 0; id < 320; ++id) {
    const std::vector<uint32_t> px = Pattern(64 * 64, id);
    mrvui::ArtImageSet(id, 64, 64, px.data(), 64 * 64 * 4);
    if (id % 64 == 63) FinishUpscales();
  }
  FinishUpscales();
  const mrvui::test::ArtHeld held = mrvui::test::ArtHeldBytes(), budgets = mrvui::test::ArtBudgets();
  EXPECT_LE(held.images, budgets.images);
  EXPECT_GT(held.images, budgets.images / 2);
  EXPECT_LE(held.image_sources, budgets.image_sources);
  EXPECT_NE(mrvui::ArtImage(319), 0u);
  EXPECT_EQ(mrvui::ArtImage(0), 0u);  // the least recently used went; its picture is kept
  FinishUpscales();
  const uint64_t again = mrvui::ArtImage(0);
  ASSERT_NE(again, 0u);
  const std::vector<uint32_t> px = Pattern(64 * 64, 0);
  EXPECT_EQ(Uploaded(again).pixels, mrvui::Upscale(px.data(), 64, 64, 4, true));
}

}  // namespace
