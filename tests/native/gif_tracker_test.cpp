#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "native/gif_tracker.h"
#include "native/mrvnative.h"
#include "tests/native/gif_build.h"

namespace {

using namespace nativetest;
namespace gs = ps2host::gs;
using mrvnative::Reg;

// The mirror is one per process: each test starts from zeroed memory.
class Tracker : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<uint8_t> zero(mrvnative::kGsMemoryBytes, 0);
    mrvnative::SeedMirror(zero.data());
  }
  static void Track(const Packet& p, uint32_t path = 1) {
    mrvnative::Track(path, p.bytes.data(), static_cast<uint32_t>(p.bytes.size()));
  }
  // A copy of the mirror as it is now, to apply reference writes to.
  static std::unique_ptr<gs::Memory> Snapshot() {
    auto m = std::make_unique<gs::Memory>();
    std::memcpy(m->Data(), mrvnative::MirrorData(), mrvnative::kGsMemoryBytes);
    return m;
  }
  static bool MirrorEquals(const gs::Memory& ref) {
    return std::memcmp(ref.Data(), mrvnative::MirrorData(), mrvnative::kGsMemoryBytes) == 0;
  }
};

struct Shape {
  uint32_t dbp, dbw, x, y, w, h;
};

// The reference: every pixel written on its own at its transfer position.
void WriteReference(gs::Memory& ref, uint32_t psm, const Shape& s, const std::vector<uint32_t>& px) {
  for (uint32_t j = 0; j < s.h; ++j) {
    for (uint32_t i = 0; i < s.w; ++i) {
      ref.Write(s.dbp, s.dbw, (s.x + i) & 0x7FF, (s.y + j) & 0x7FF, psm, px[j * s.w + i]);
    }
  }
}

std::vector<uint32_t> Pixels(uint32_t psm, uint32_t n, uint64_t seed) {
  Rng rng(seed);
  std::vector<uint32_t> px(n);
  for (uint32_t& v : px) v = rng.Next() & PixelMask(psm);
  return px;
}

TEST_F(Tracker, TransfersOfEveryFormatEqualPerPixelWrites) {
  const uint32_t formats[] = {0, 1, 2, 10, 19, 20, 27, 36, 44, 48, 49, 50, 58};
  const Shape shapes[] = {
      {0, 1, 0, 0, 64, 32},          // one page
      {0x100, 4, 5, 3, 37, 19},      // odd size, unaligned start
      {0x840, 2, 60, 30, 70, 40},    // crosses page boundaries
      {0x20, 1, 0, 0, 3, 5},         // three pixels per row
      {0x3FE0, 10, 2040, 7, 16, 4},  // past x 2047: continues at x 0; last page wraps memory
      {0x1000, 0, 1, 1, 130, 3},     // width 0 addresses as 1; a run wider than a page
      {0x40, 40, 9, 2, 2101, 2},     // rows longer than the row run, wrapping past x 2047
  };
  uint64_t seed = 1;
  for (uint32_t psm : formats) {
    for (const Shape& s : shapes) {
      SCOPED_TRACE(::testing::Message() << "psm " << psm << " at " << s.x << "," << s.y << " " << s.w << "x" << s.h);
      const std::vector<uint32_t> px = Pixels(psm, s.w * s.h, seed++);
      auto ref = Snapshot();
      WriteReference(*ref, psm, s, px);
      Track(Upload(s.dbp, s.dbw, psm, s.x, s.y, s.w, s.h, px));
      EXPECT_TRUE(MirrorEquals(*ref));
      EXPECT_FALSE(mrvnative::XferActive());
    }
  }
}

TEST_F(Tracker, StreamCutAnywhereGivesTheSameMemory) {
  // 24-bit pixels carry across qwords and rows; another path's traffic comes in between.
  // A packet may end inside a qword (its bytes join the path's next packet, as in the GS),
  // and one may be shorter than a qword.
  const Shape s{0x200, 2, 9, 4, 7, 9};
  for (uint32_t psm : {1u, 20u, 0u}) {
    const std::vector<uint32_t> px = Pixels(psm, s.w * s.h, 77 + psm);
    const Packet whole = Upload(s.dbp, s.dbw, psm, s.x, s.y, s.w, s.h, px);
    const std::vector<uint32_t> other = Pixels(psm, s.w * s.h, 99);
    auto ref = Snapshot();
    WriteReference(*ref, psm, s, px);
    for (size_t cut = 0; cut <= whole.bytes.size(); cut += 3) {
      SCOPED_TRACE(::testing::Message() << "psm " << psm << " cut at byte " << cut);
      Track(Upload(s.dbp, s.dbw, psm, s.x, s.y, s.w, s.h, other));  // different bytes first
      const size_t mid = std::min(whole.bytes.size(), cut + cut % 7);
      Packet head, middle, tail;
      head.bytes.assign(whole.bytes.begin(), whole.bytes.begin() + cut);
      middle.bytes.assign(whole.bytes.begin() + cut, whole.bytes.begin() + mid);
      tail.bytes.assign(whole.bytes.begin() + mid, whole.bytes.end());
      Track(head, 1);
      Track(Packet().Ad({{0x00, 0x3}}), 2);  // PRIM on path 2 between the pieces
      Track(middle, 1);
      Track(tail, 1);
      ASSERT_TRUE(MirrorEquals(*ref));
    }
  }
}

TEST_F(Tracker, TransfersStoredByColumnsEqualPerPixelWritesOverNoise) {
  // 8-, 4- and 24-bit rows gather in bands of four and go out whole columns at a time: the
  // bytes of rows outside the transfer, of partial columns and the top bytes under 24-bit
  // pixels must keep the noise, also where the data arrives in two calls that cut a band
  // (and a 24-bit pixel).
  std::vector<uint8_t> noise(mrvnative::kGsMemoryBytes);
  Rng rng(5);
  for (uint8_t& b : noise) b = static_cast<uint8_t>(rng.Next());
  const Shape shapes[] = {
      {0, 8, 0, 0, 512, 64},             // whole columns
      {0x100, 4, 5, 1, 201, 10},         // partial columns and bands at both ends
      {0x840, 2, 96, 62, 64, 7},         // bands on either side of a page row
      {0x3FE0, 10, 2016, 2045, 48, 6},   // past x and y 2047: continues at 0; last page wraps memory
      {0x20, 1, 3, 2, 1, 9},             // one pixel a row: 4-bit rows start a nibble apart
      {0x60, 3, 7, 3, 90, 5},            // odd row lengths: 24-bit pixels across qwords
      {0x40, 2, 0, 0, 2048, 5},          // the widest rows that gather
  };
  uint64_t seed = 300;
  for (uint32_t psm : {gs::kPsmT8, gs::kPsmT4, gs::kPsmCt24, gs::kPsmZ24}) {
    for (const Shape& s : shapes) {
      const std::vector<uint32_t> px = Pixels(psm, s.w * s.h, seed++);
      const Packet whole = Upload(s.dbp, s.dbw, psm, s.x, s.y, s.w, s.h, px);
      const size_t qwords = whole.bytes.size() / 16;
      for (size_t cut : {qwords, qwords / 3, qwords / 2 + 1, qwords - 1}) {
        SCOPED_TRACE(::testing::Message() << "psm " << psm << " at " << s.x << "," << s.y << " " << s.w << "x" << s.h
                                          << " cut at qword " << cut);
        mrvnative::SeedMirror(noise.data());
        auto ref = Snapshot();
        WriteReference(*ref, psm, s, px);
        Packet head, tail;
        head.bytes.assign(whole.bytes.begin(), whole.bytes.begin() + cut * 16);
        tail.bytes.assign(whole.bytes.begin() + cut * 16, whole.bytes.end());
        Track(head);
        Track(tail);
        ASSERT_TRUE(MirrorEquals(*ref));
      }
    }
  }
}

TEST_F(Tracker, TagsWithoutFollowedRegistersAreSkippedWhole) {
  // RGBAQ, ST, XYZ2 x 2 loops: six data qwords that look like A+D writes of TEX0_1.
  Packet p;
  p.Tag(2, gif::kFlgPacked, 3, 0x521);
  for (int i = 0; i < 6; ++i) p.Q(0xBAD0 + i, 0x06);
  p.Ad({{0x06, 0x1234}});
  Track(p);
  EXPECT_EQ(Reg(0x06), 0x1234u);
}

TEST_F(Tracker, OddReglistPaddingIsNotARegisterWrite) {
  // CLAMP_1, CLAMP_2, TEX0_1 once: two qwords, the high half of the second is padding
  // that would otherwise be the next CLAMP_1.
  Packet p;
  p.Tag(1, gif::kFlgReglist, 3, 0x698);
  p.Q(0x111, 0x222);
  p.Q(0x333, 0xDEAD);
  p.Ad({{0x4C, 0x77}});  // the next tag is read as a tag
  Track(p);
  EXPECT_EQ(Reg(0x08), 0x111u);
  EXPECT_EQ(Reg(0x09), 0x222u);
  EXPECT_EQ(Reg(0x06), 0x333u);
  EXPECT_EQ(Reg(0x4C), 0x77u);
}

TEST_F(Tracker, PackedWritesAndPrimFromTheTag) {
  Packet p;
  p.Tag(1, gif::kFlgPacked, 3, 0xE80, /*pre=*/true, 0x15A);  // PRIM, CLAMP_1, A+D
  p.Q(0xFFFF, 0);        // PRIM: 11 bits
  p.Q(0xABCDEF, 0);      // CLAMP_1
  p.Q(0x5555, 0x3D);     // FOGCOL through A+D
  Track(p);
  EXPECT_EQ(Reg(0x00), 0x7FFu);
  EXPECT_EQ(Reg(0x08), 0xABCDEFu);
  EXPECT_EQ(Reg(0x3D), 0x5555u);
  Packet q;
  q.Tag(0, gif::kFlgPacked, 1, 0xE, true, 0x15A);
  Track(q);
  EXPECT_EQ(Reg(0x00), 0x15Au);
}

TEST_F(Tracker, LocalToLocalStopsTheCaptureAndItsDataIsIgnored) {
  const Shape s{0x400, 1, 0, 0, 8, 8};
  const std::vector<uint32_t> px = Pixels(0, 64, 5);
  Packet p;
  p.Transfer(s.dbp, s.dbw, 0, 0, 0, 8, 8);
  const std::vector<uint8_t> bytes = PackPixels(0, px);
  p.Image(bytes.data(), 128);  // rows 0 to 3
  p.Ad({{0x53, 2}});           // local to local
  p.Image(bytes.data() + 128, 128);
  auto ref = Snapshot();
  WriteReference(*ref, 0, {s.dbp, s.dbw, 0, 0, 8, 4}, px);
  Track(p);
  EXPECT_FALSE(mrvnative::XferActive());
  EXPECT_TRUE(MirrorEquals(*ref));
}

TEST_F(Tracker, ExtraImageDataAfterTheLastRowIsDropped) {
  const std::vector<uint32_t> px = Pixels(0, 8, 6);
  std::vector<uint32_t> more = px;
  more.resize(40, 0xFFFFFFFF);
  Packet p;
  p.Transfer(0x600, 1, 0, 0, 0, 4, 2);
  const std::vector<uint8_t> bytes = PackPixels(0, more);
  p.Image(bytes.data(), bytes.size());
  auto ref = Snapshot();
  WriteReference(*ref, 0, {0x600, 1, 0, 0, 4, 2}, px);
  Track(p);
  EXPECT_TRUE(MirrorEquals(*ref));
}

TEST(PageRange, CoversRowsPlusOneRowAndOnePage) {
  const mrvnative::PageSpan s = mrvnative::PageRange(0, 10, 0, 640, 448);
  EXPECT_EQ(s.first, 0u);
  EXPECT_EQ(s.count, 151u);
  EXPECT_EQ(mrvnative::PageRange(0x40, 1, 20, 128, 128).count, 3u);   // PSMT4: 128 x 128 pages
  EXPECT_EQ(mrvnative::PageRange(0x40, 1, 20, 128, 128).first, 2u);
  EXPECT_EQ(mrvnative::PageRange(0, 63, 0, 4096, 2048).count, 512u);  // at most all of memory
}

TEST_F(Tracker, WideTransferStampsEveryPageItWrites) {
  // 256 pixels wide into a buffer of width 64: row 0 lands on pages 0 to 3.
  const uint32_t before = mrvnative::MirrorGen();
  Track(Upload(0x40 * 32, 1, 0, 0, 0, 256, 1, Pixels(0, 256, 8)));
  for (uint32_t page = 0x40; page < 0x44; ++page) EXPECT_GT(mrvnative::PageGen(page), before) << page;
}

TEST_F(Tracker, TextureGenerationsAndHashes) {
  const uint64_t tex = Tex0(0x800, 1, 0, 6, 5, /*cbp=*/0x2000);  // 64 x 32 at page 0x40, CBP page 0x100
  const std::vector<uint32_t> px = Pixels(0, 64 * 32, 9);
  Track(Upload(0x800, 1, 0, 0, 0, 64, 32, px));
  const uint32_t gen = mrvnative::TextureGen(tex);
  const uint64_t hash = mrvnative::TextureHash(tex);
  EXPECT_EQ(gen, mrvnative::MirrorGen());
  EXPECT_EQ(mrvnative::TextureGenMin(tex), gen);

  // Uploads to the CLUT pages count for every format.
  Track(Upload(0x2000, 1, 0, 0, 0, 8, 2, Pixels(0, 16, 10)));
  EXPECT_GT(mrvnative::TextureGen(tex), gen);
  EXPECT_EQ(mrvnative::TextureHash(tex), hash);

  // The same bytes again: new generation, same content hash. Other bytes: a new hash.
  Track(Upload(0x800, 1, 0, 0, 0, 64, 32, px));
  EXPECT_EQ(mrvnative::TextureHash(tex), hash);
  std::vector<uint32_t> changed = px;
  changed[100] ^= 1;
  Track(Upload(0x800, 1, 0, 0, 0, 64, 32, changed));
  EXPECT_NE(mrvnative::TextureHash(tex), hash);
}

// The CLUT buffer as the test expects it after loading count words at cbp.
struct ClutUpload {
  uint32_t cbp, cpsm;
  std::vector<uint32_t> px;  // 16 x 16 (PSMCT32) or 8 x 2 pixels
};

ClutUpload UploadClut(uint32_t cbp, uint32_t cpsm, uint32_t w, uint32_t h, uint64_t seed) {
  ClutUpload c{cbp, cpsm, Pixels(cpsm, w * h, seed)};
  const Packet p = Upload(cbp, 1, cpsm, 0, 0, w, h, c.px);
  mrvnative::Track(1, p.bytes.data(), static_cast<uint32_t>(p.bytes.size()));
  return c;
}

// Entry i of a 256-entry CLUT: pixel (i' & 15, i' >> 4) with bits 3 and 4 of i swapped.
uint32_t Clut256(const ClutUpload& c, uint32_t i) {
  const uint32_t j = (i & 0xE7) | ((i & 8) << 1) | ((i & 16) >> 1);
  return c.px[(j >> 4) * 16 + (j & 15)];
}

void ExpectClut32(const ClutUpload& c) {
  const uint16_t* b = mrvnative::ClutBuffer();
  for (uint32_t i = 0; i < 256; ++i) {
    const uint32_t v = Clut256(c, i);
    ASSERT_EQ(b[i], v & 0xFFFF) << i;
    ASSERT_EQ(b[256 + i], v >> 16) << i;
  }
}

void WriteTex0(uint64_t tex0) {
  Packet p;
  p.Ad({{0x06, tex0}});
  mrvnative::Track(1, p.bytes.data(), static_cast<uint32_t>(p.bytes.size()));
}

TEST_F(Tracker, ClutLoadsFollowCldAndNewUploads) {
  const uint32_t cbp = 0x3000;
  const ClutUpload a = UploadClut(cbp, 0, 16, 16, 11);
  const uint64_t h0 = mrvnative::ClutHash();
  WriteTex0(Tex0(0, 1, 19, 4, 4, cbp, 0, 0, /*cld=*/1));
  ExpectClut32(a);
  EXPECT_NE(mrvnative::ClutHash(), h0);
  EXPECT_EQ(mrvnative::ClutHash() & 1, 1u);

  // Uploaded again: the load reads the new words, not the cached slot.
  const ClutUpload b = UploadClut(cbp, 0, 16, 16, 12);
  WriteTex0(Tex0(0, 1, 19, 4, 4, cbp, 0, 0, 1));
  ExpectClut32(b);

  // CLD 2 sets CBP0 and loads; CLD 4 with the same CBP does not load, with another it does.
  WriteTex0(Tex0(0, 1, 19, 4, 4, cbp, 0, 0, 2));
  const ClutUpload c = UploadClut(cbp, 0, 16, 16, 13);
  WriteTex0(Tex0(0, 1, 19, 4, 4, cbp, 0, 0, 4));
  ExpectClut32(b);
  const ClutUpload d = UploadClut(cbp + 0x40, 0, 16, 16, 14);
  WriteTex0(Tex0(0, 1, 19, 4, 4, cbp + 0x40, 0, 0, 4));
  ExpectClut32(d);
  // CLD 0 never loads; nor does a non-indexed format.
  WriteTex0(Tex0(0, 1, 19, 4, 4, cbp, 0, 0, 0));
  WriteTex0(Tex0(0, 1, 0, 4, 4, cbp, 0, 0, 1));
  ExpectClut32(d);
  WriteTex0(Tex0(0, 1, 19, 4, 4, cbp, 0, 0, 1));
  ExpectClut32(c);
}

TEST_F(Tracker, FourBitClutWithCsaFillsItsSixteenEntries) {
  const uint32_t cbp = 0x3100;
  const ClutUpload c = UploadClut(cbp, 2, 8, 2, 21);
  WriteTex0(Tex0(0, 1, 20, 4, 4, cbp, /*cpsm=*/2, /*csa=*/17, 1));
  const uint16_t* b = mrvnative::ClutBuffer();
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(b[272 + i], c.px[(i >> 3) * 8 + (i & 7)]) << i;
}

TEST_F(Tracker, SixteenBitClutAtTheEndOfMemoryReadsOnlyItsHalfwords) {
  // Entry (15, 7) of a CLUT in the last block is the last halfword of memory; rows 8 and on
  // wrap to the start.
  const uint32_t cbp = 0x3FFF;
  const ClutUpload c = UploadClut(cbp, 2, 16, 16, 22);
  WriteTex0(Tex0(0, 1, 19, 4, 4, cbp, 2, 0, 1));
  const uint16_t* b = mrvnative::ClutBuffer();
  for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(b[i], Clut256(c, i)) << i;
}

TEST_F(Tracker, Tex2TakesOnlyTheClutFieldsAndLoads) {
  const uint32_t cbp = 0x3200;
  const ClutUpload c = UploadClut(cbp, 0, 16, 16, 31);
  const uint64_t tex0 = Tex0(0x123, 5, 0, 7, 6) | uint64_t{1} << 34 | uint64_t{2} << 35;  // TCC, TFX
  WriteTex0(tex0);
  const uint64_t tex2 = Tex0(0x3FFF, 63, 19, 15, 15, cbp, 0, 3, 1);  // TBP0, TBW, TW, TH not taken
  Packet p;
  p.Ad({{0x16, tex2}});
  Track(p);
  EXPECT_EQ(Reg(0x06), Tex0(0x123, 5, 19, 7, 6, cbp, 0, 3, 1) | uint64_t{1} << 34 | uint64_t{2} << 35);
  EXPECT_EQ(Reg(0x16), tex2);
  ExpectClut32(c);
}

TEST_F(Tracker, ArtMarkerIsNotStoredOtherValuesAre) {
  Packet p;
  p.Ad({{0x3F, 0x1234}});
  Track(p);
  EXPECT_EQ(Reg(0x3F), 0x1234u);
  Packet m;
  m.Ad({{0x3F, uint64_t{0x4D52564D} << 32 | 0x205}, {0x3F, uint64_t{0x4D52564D} << 32 | 0x05}});
  Track(m);
  EXPECT_EQ(Reg(0x3F), 0x1234u);
}

TEST_F(Tracker, SeedingReplacesTheMirrorAndStampsEveryPage) {
  std::vector<uint8_t> image(mrvnative::kGsMemoryBytes);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + 3);
  mrvnative::SeedMirror(image.data());
  EXPECT_EQ(std::memcmp(mrvnative::MirrorData(), image.data(), image.size()), 0);
  for (uint32_t page = 0; page < 512; ++page) ASSERT_EQ(mrvnative::PageGen(page), mrvnative::MirrorGen());
}

}  // namespace
