#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "native/gs_memory.h"
#include "native/gs_tab.h"

namespace {

using ps2host::gs::Memory;
namespace gs = ps2host::gs;

constexpr uint32_t kTableFormats[] = {0, 1, 2, 10, 19, 20, 27, 36, 44, 48, 49, 50, 58};

TEST(GsMemory, AddressEqualsReferenceAcrossPagesWidthsAndWrap) {
  // bp values: start of memory, mid-page block, and the last page so buffers wrap at 4 MiB.
  for (uint32_t psm : kTableFormats) {
    for (uint32_t bw : {0u, 1u, 2u, 10u}) {
      for (uint32_t bp : {0u, 7u, 0x3FE0u, 0x3FFFu}) {
        for (uint32_t y = 0; y < 300; y += 7) {
          for (uint32_t x = 0; x < 700; x += 3) {
            uint32_t n1 = 9, n2 = 9;
            const uint32_t a1 = Memory::Address(bp, bw, x, y, psm, &n1);
            const uint32_t a2 = Memory::AddressReference(bp, bw, x, y, psm, &n2);
            ASSERT_EQ(a1, a2) << "psm " << psm << " bw " << bw << " bp " << bp << " (" << x << "," << y << ")";
            ASSERT_EQ(n1, n2);
            ASSERT_LT(a1, gs::kMemoryBytes);
          }
        }
      }
    }
  }
}

TEST(GsMemory, WidthZeroAddressesLikeWidthOne) {
  for (uint32_t psm : kTableFormats) {
    for (uint32_t y = 0; y < 260; y += 5) {
      for (uint32_t x = 0; x < 260; x += 5) {
        uint32_t n0, n1;
        EXPECT_EQ(Memory::Address(0, 0, x, y, psm, &n0), Memory::Address(0, 1, x, y, psm, &n1));
      }
    }
  }
  // PSMT8 and PSMT4 have half-width pages: a width of 1 (64 pixels) still gives one page per
  // row, so the next page row starts one page further on.
  uint32_t n;
  EXPECT_EQ(Memory::Address(0, 1, 0, 64, gs::kPsmT8, &n), 8192u);
  EXPECT_EQ(Memory::Address(0, 1, 0, 128, gs::kPsmT4, &n), 8192u);
}

TEST(GsMemory, WorkedAddresses) {
  struct Case {
    uint32_t bw, x, y, psm, address, nibble;
  };
  const Case cases[] = {
      {1, 8, 0, gs::kPsmCt32, 256, 0},   {1, 0, 8, gs::kPsmCt32, 512, 0},
      {1, 64, 0, gs::kPsmCt32, 8192, 0}, {2, 0, 32, gs::kPsmCt32, 16384, 0},
      {2, 1, 0, gs::kPsmT4, 4, 0},       {2, 0, 2, gs::kPsmT4, 32, 1},
      {2, 0, 8, gs::kPsmT4, 128, 0},     {4, 128, 0, gs::kPsmT8, 8192, 0},
  };
  for (const Case& c : cases) {
    uint32_t nibble = 9;
    EXPECT_EQ(Memory::Address(0, c.bw, c.x, c.y, c.psm, &nibble), c.address) << c.psm << " " << c.x << "," << c.y;
    EXPECT_EQ(nibble, c.nibble);
  }
}

TEST(GsMemory, PageTablesCoverOnePageExactly) {
  const gs::PageTables& t = gs::g_page_tables;
  struct Entry {
    const gs::PageTable* table;
    uint32_t step;  // distance between entries in the table's unit
  };
  const Entry entries[] = {{&t.ct32, 4}, {&t.z32, 4}, {&t.ct16, 2}, {&t.ct16s, 2}, {&t.z16, 2},
                           {&t.z16s, 2}, {&t.t8, 1}, {&t.t4, 1}};
  for (const Entry& e : entries) {
    const uint32_t n = e.table->width * e.table->height;
    std::set<uint32_t> seen(e.table->offsets, e.table->offsets + n);
    EXPECT_EQ(seen.size(), n);
    EXPECT_EQ(*seen.begin(), 0u);
    EXPECT_EQ(*seen.rbegin(), (n - 1) * e.step);
    for (uint32_t v : seen) EXPECT_EQ(v % e.step, 0u);
  }
  EXPECT_TRUE(t.ct32.fast32 && t.z32.fast32);
  EXPECT_TRUE(t.ct16.fast16 && t.ct16s.fast16 && t.z16.fast16 && t.z16s.fast16);
  EXPECT_TRUE(t.t8.half && t.t4.half && !t.ct32.half);
  EXPECT_EQ(t.by_psm[36], &t.ct32);
  EXPECT_EQ(t.by_psm[49], &t.z32);
  EXPECT_EQ(t.by_psm[3], nullptr);
}

TEST(GsMemory, Column32MatchesItsClosedForm) {
  for (uint32_t y = 0; y < 8; ++y) {
    for (uint32_t x = 0; x < 8; ++x) {
      EXPECT_EQ(gs::kColumn32[y * 8 + x], 16 * (y >> 1) + 4 * (x >> 1) + 2 * (y & 1) + (x & 1));
    }
  }
}

TEST(GsMemory, PerFormatReadAndWrite) {
  Memory m;
  struct Case {
    uint32_t psm, written, read;
  };
  const Case cases[] = {
      {gs::kPsmCt32, 0x89ABCDEF, 0x89ABCDEF}, {gs::kPsmZ32, 0x12345678, 0x12345678},
      {gs::kPsmCt24, 0xFF123456, 0x123456},   {gs::kPsmZ24, 0xAA654321, 0x654321},
      {gs::kPsmCt16, 0x1F00ABCD, 0xABCD},     {gs::kPsmCt16S, 0x1234, 0x1234},
      {gs::kPsmZ16, 0xFFFF8001, 0x8001},      {gs::kPsmZ16S, 0x7FFE, 0x7FFE},
      {gs::kPsmT8, 0x1A5, 0xA5},              {gs::kPsmT4, 0x3C, 0xC},
      {gs::kPsmT8H, 0x177, 0x77},             {gs::kPsmT4HL, 0x2B, 0xB},
      {gs::kPsmT4HH, 0x1D, 0xD},
  };
  for (const Case& c : cases) {
    m.Write(0x40, 2, 37, 11, c.psm, c.written);
    EXPECT_EQ(m.Read(0x40, 2, 37, 11, c.psm), c.read) << "psm " << c.psm;
  }
  // Unknown ids read 0 and store nothing.
  std::vector<uint8_t> before = m.bytes;
  m.Write(0, 1, 5, 5, 3, 0xFFFFFFFF);
  EXPECT_EQ(m.bytes, before);
  EXPECT_EQ(m.Read(0, 1, 5, 5, 3), 0u);
}

TEST(GsMemory, SharedWordsKeepTheOtherBits) {
  Memory m;
  // 24-bit colour and depth keep byte 3, which an 8H read returns unchanged.
  for (uint32_t psm24 : {gs::kPsmCt24, gs::kPsmZ24}) {
    const uint32_t psm32 = psm24 == gs::kPsmCt24 ? gs::kPsmCt32 : gs::kPsmZ32;
    m.Write(0, 1, 3, 4, psm32, 0x5A000000);
    m.Write(0, 1, 3, 4, psm24, 0xFFABCDEF);
    EXPECT_EQ(m.Read(0, 1, 3, 4, psm32), 0x5AABCDEFu);
  }
  m.Write(0, 1, 3, 4, gs::kPsmCt32, 0xC3123456);
  m.Write(0, 1, 3, 4, gs::kPsmCt24, 0x00000000);
  EXPECT_EQ(m.Read(0, 1, 3, 4, gs::kPsmT8H), 0xC3u);
  // 4HL and 4HH fill the two nibbles of byte 3 independently.
  m.Write(0, 1, 9, 9, gs::kPsmCt32, 0x00ABCDEF);
  m.Write(0, 1, 9, 9, gs::kPsmT4HL, 0x6);
  m.Write(0, 1, 9, 9, gs::kPsmT4HH, 0x9);
  EXPECT_EQ(m.Read(0, 1, 9, 9, gs::kPsmCt32), 0x96ABCDEFu);
  m.Write(0, 1, 9, 9, gs::kPsmT4HL, 0x1);
  EXPECT_EQ(m.Read(0, 1, 9, 9, gs::kPsmT8H), 0x91u);
  // PSMT4: (0, 0) and (4, 2) are the low and high nibble of byte 0.
  m.Write(0, 2, 0, 0, gs::kPsmT4, 0x3);
  m.Write(0, 2, 4, 2, gs::kPsmT4, 0xE);
  m.Write(0, 2, 0, 0, gs::kPsmT4, 0x5);
  EXPECT_EQ(m.Read(0, 2, 0, 0, gs::kPsmT4), 0x5u);
  EXPECT_EQ(m.Read(0, 2, 4, 2, gs::kPsmT4), 0xEu);
  EXPECT_EQ(m.bytes[0], 0xE5);
}

// Memory filled with noise, so that bits a store must keep are visible.
const std::vector<uint8_t>& Noise() {
  static const std::vector<uint8_t> noise = [] {
    std::vector<uint8_t> v(gs::kMemoryBytes);
    std::mt19937 rng(99);
    for (size_t i = 0; i < v.size(); i += 4) {
      const uint32_t r = rng();
      std::memcpy(&v[i], &r, 4);
    }
    return v;
  }();
  return noise;
}

TEST(GsMemory, WriteRunEqualsPerPixelWrite) {
  struct Case {
    uint32_t bp, bw, x, y, count;
  };
  const Case cases[] = {
      {0, 1, 0, 0, 0},          // nothing
      {0, 1, 0, 0, 64},         // one aligned page row
      {0, 10, 3, 5, 600},       // misaligned start, several pages
      {32, 2, 61, 33, 70},      // crosses one page boundary
      {0x3FE0, 4, 5, 7, 250},   // last page: runs past 4 MiB and wrap to the start
      {0x3FFF, 0, 100, 200, 300},
      {5, 3, 127, 1, 2},        // two pixels on either side of a boundary
      {0, 16, 1000, 77, 1048},  // to the end of a 2048-wide row
  };
  std::mt19937 rng(7);
  std::vector<uint32_t> src(2048);
  for (auto& v : src) v = rng();
  // Two memories for all cases: a fresh 4 MiB each time would cost more in page faults than
  // the whole comparison.
  Memory a, b;
  for (uint32_t psm : {0u, 1u, 2u, 10u, 19u, 20u, 27u, 36u, 44u, 48u, 49u, 50u, 58u, 3u, 63u}) {
    for (const Case& c : cases) {
      a.bytes = Noise();
      b.bytes = Noise();
      a.WriteRun(c.bp, c.bw, c.x, c.y, psm, src.data(), c.count);
      for (uint32_t i = 0; i < c.count; ++i) b.Write(c.bp, c.bw, c.x + i, c.y, psm, src[i]);
      ASSERT_TRUE(a.bytes == b.bytes) << "psm " << psm << " x " << c.x << " count " << c.count;
    }
  }
}

TEST(GsMemory, PackedRowsEqualPerPixelWrites) {
  struct Case {
    uint32_t bp, bw, x, y, count, rows;
  };
  const Case cases[] = {
      {0, 2, 0, 0, 128, 4},         // one page's whole columns
      {0, 8, 3, 1, 509, 11},        // partial columns at both ends; rows 1-3 and 12 on their own
      {32, 4, 17, 62, 200, 8},      // a band on each side of a page row boundary
      {0x3FE0, 4, 5, 4, 250, 4},    // last page: runs past 4 MiB and wraps to the start
      {0x40, 0, 100, 8, 300, 4},    // width 0 addresses as 1 (half-width pages) and beyond it
      {0, 2, 31, 0, 2, 4},          // two pixels on either side of a column edge
      {7, 16, 1001, 124, 1047, 8},  // to the end of a 2048-wide row, from a block inside a page
      {0, 2, 0, 3, 64, 2},          // a band's last row and the next's first
      {0, 2, 7, 1, 2, 2},           // two pixels on either side of a 24-bit column edge
  };
  std::mt19937 rng(11);
  constexpr uint32_t kStride = 2048 * 3;
  std::vector<uint8_t> src(kStride * 11);
  for (auto& v : src) v = static_cast<uint8_t>(rng());
  Memory a, b;
  for (uint32_t psm : {gs::kPsmT8, gs::kPsmT4, gs::kPsmCt24, gs::kPsmZ24}) {
    for (const Case& c : cases) {
      a.bytes = Noise();
      b.bytes = Noise();
      a.WritePackedRows(c.bp, c.bw, c.x, c.y, psm, src.data(), kStride, c.count, c.rows);
      for (uint32_t r = 0; r < c.rows; ++r) {
        const uint8_t* row = src.data() + r * kStride;
        for (uint32_t x = c.x; x < c.x + c.count; ++x) {
          const uint32_t v = psm == gs::kPsmT4   ? (row[x >> 1] >> (4 * (x & 1))) & 0xF
                             : psm == gs::kPsmT8 ? row[x]
                                                 : row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16;
          b.Write(c.bp, c.bw, x, c.y + r, psm, v);
        }
      }
      ASSERT_TRUE(a.bytes == b.bytes) << "psm " << psm << " at " << c.x << "," << c.y << " " << c.count << "x"
                                      << c.rows;
    }
  }
}

TEST(GsMemory, RunCrossingAPageContinuesOnTheSamePageRow) {
  Memory m;
  const uint32_t src[2] = {0x11111111, 0x22222222};
  m.WriteRun(0, 2, 63, 0, gs::kPsmCt32, src, 2);
  uint32_t n;
  EXPECT_EQ(Memory::Load32(m.Data() + Memory::Address(0, 2, 63, 0, 0, &n)), 0x11111111u);
  // Pixel 64 of row 0 is the first pixel of page 1.
  EXPECT_EQ(Memory::Load32(m.Data() + 8192), 0x22222222u);
}

TEST(GsMemory, TabMatchesAddress) {
  for (uint32_t psm : {0u, 1u, 2u, 10u, 48u, 49u, 50u, 58u}) {
    const uint32_t* t = mrvgs::Tab(psm);
    const uint32_t rows = t[0];
    ASSERT_EQ(rows, gs::StorageBits(psm) == 16 ? 64u : 32u);
    const uint32_t fbp = 300, fbw = 10;
    for (uint32_t y = 0; y < 200; y += 3) {
      for (uint32_t x = 0; x < 640; x += 5) {
        const uint32_t via_tab =
            ((fbp + fbw * (y / rows) + (x >> 6)) * 8192 + t[1 + (y % rows) * 64 + (x & 63)]) & 0x3FFFFF;
        uint32_t n;
        ASSERT_EQ(via_tab, Memory::Address(fbp * 32, fbw, x, y, psm, &n)) << psm;
      }
    }
  }
  for (uint32_t psm : {19u, 20u, 27u, 36u, 44u, 3u, 63u}) EXPECT_EQ(mrvgs::Tab(psm)[0], 0u) << psm;
  EXPECT_EQ(mrvgs::Tab(64), mrvgs::Tab(0));
}

}  // namespace
