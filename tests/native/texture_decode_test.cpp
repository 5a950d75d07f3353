#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "native/gs_memory.h"
#include "native/mrvnative.h"
#include "tests/native/gif_build.h"

namespace {

using namespace nativetest;
namespace gs = ps2host::gs;
using mrvnative::DecodeTexture;

// 4 MiB of GS memory followed by an inaccessible page: a read past the end faults.
class GuardedMemory {
 public:
  GuardedMemory() {
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* p = mmap(nullptr, gs::kMemoryBytes + page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    base_ = static_cast<uint8_t*>(p);
    mprotect(base_ + gs::kMemoryBytes, page_, PROT_NONE);
  }
  ~GuardedMemory() { munmap(base_, gs::kMemoryBytes + page_); }
  uint8_t* data() { return base_; }

 private:
  uint8_t* base_;
  size_t page_;
};

uint32_t DecodeOne(const gs::Memory& m, uint64_t tex0, uint64_t texa) {
  uint32_t w = 0, h = 0;
  return DecodeTexture(m.Data(), tex0, texa, &w, &h, nullptr)[0];
}

constexpr uint64_t Texa(uint32_t ta0, uint32_t ta1, bool aem) {
  return ta0 | uint64_t{aem} << 15 | uint64_t{ta1} << 32;
}

TEST(DecodeTexture, AlphaExpansionFollowsTexa) {
  struct Case {
    uint32_t psm, stored;
    uint64_t texa;
    uint32_t expected;
  } cases[] = {
      {2, 0x0000, Texa(0x40, 0x70, true), 0},
      {2, 0x0000, Texa(0x40, 0x70, false), 0x40000000},
      {2, 0x8000, Texa(0x40, 0x70, true), 0x70000000},
      {2, 0x7FFF, Texa(0x40, 0x70, true), 0x40F8F8F8},
      {10, 0x801F, Texa(0x10, 0x20, false), 0x200000F8},
      {2, 0x03E0, Texa(0x10, 0x20, false), 0x1000F800},
      {1, 0x000000, Texa(0x33, 0, true), 0},
      {1, 0x000000, Texa(0x33, 0, false), 0x33000000},
      {1, 0x123456, Texa(0x33, 0, true), 0x33123456},
      {0, 0x01234567, Texa(0x33, 0, true), 0x01234567},
  };
  for (const Case& c : cases) {
    gs::Memory m;
    m.Write(0x40, 1, 0, 0, c.psm, c.stored);
    if (c.psm == 1) m.Write(0x40, 1, 0, 0, 27, 0xEE);  // byte 3 is not part of a 24-bit texel
    EXPECT_EQ(DecodeOne(m, Tex0(0x40, 1, c.psm, 0, 0), c.texa), c.expected)
        << "psm " << c.psm << " value " << std::hex << c.stored;
  }
}

TEST(DecodeTexture, SizeIsClampedTo1024AndDepthFormatsHaveNoRule) {
  gs::Memory m;
  for (uint32_t t : {10u, 11u, 15u}) {
    uint32_t w = 0, h = 0;
    const auto px = DecodeTexture(m.Data(), Tex0(0, 16, 0, t, 3), 0, &w, &h, nullptr);
    EXPECT_EQ(w, 1024u);
    EXPECT_EQ(h, 8u);
    EXPECT_EQ(px.size(), size_t{1024} * 8);
  }
  for (uint32_t psm : {48u, 49u, 50u, 58u, 5u}) {
    uint32_t w = 0, h = 0;
    const auto px = DecodeTexture(m.Data(), Tex0(0, 1, psm, 2, 2), 0, &w, &h, nullptr);
    EXPECT_TRUE(std::all_of(px.begin(), px.end(), [](uint32_t v) { return v == 0xFF00FF80; })) << psm;
  }
}

TEST(DecodeTexture, FourBitWithCsaThroughTheClutBufferAndFromMemory) {
  gs::Memory m;
  const uint32_t tbp = 0x100, cbp = 0x200;
  for (uint32_t i = 0; i < 16; ++i) m.Write(tbp, 1, i, 0, 20, i);  // texels 0 .. 15 in row 0
  for (uint32_t i = 0; i < 16; ++i) m.Write(cbp, 1, i & 7, i >> 3, 2, 0x8000 | (i + 1));  // CLUT in memory
  uint16_t clut[512];
  for (uint32_t i = 0; i < 512; ++i) clut[i] = static_cast<uint16_t>(0x8000 | (i << 5));
  const uint64_t tex0 = Tex0(tbp, 1, 20, 4, 0, cbp, /*cpsm=*/2, /*csa=*/17);
  const uint64_t texa = Texa(0, 0x80, false);
  uint32_t w = 0, h = 0;
  const auto buffered = DecodeTexture(m.Data(), tex0, texa, &w, &h, clut);
  const auto direct = mrvnative::DecodeVramTexture(m.Data(), tex0, texa, &w, &h);
  for (uint32_t i = 0; i < 16; ++i) {
    EXPECT_EQ(buffered[i], mrvnative::Rgb555(clut[272 + i]) | 0x80000000) << i;
    EXPECT_EQ(direct[i], mrvnative::Rgb555(0x8000 | (i + 1)) | 0x80000000) << i;  // CSA not applied
  }
}

TEST(DecodeTexture, IndexedFormatsUseTheirPaletteEntries) {
  gs::Memory m;
  const uint32_t cbp = 0x300;
  // A 32-bit CLUT in memory: entry i sits at the CSM1 position of i (bits 3 and 4 swapped).
  for (uint32_t i = 0; i < 256; ++i) {
    const uint32_t j = (i & 0xE7) | ((i & 8) << 1) | ((i & 16) >> 1);
    m.Write(cbp, 1, j & 15, j >> 4, 0, 0x80000000 | i * 0x010101);
  }
  uint32_t w = 0, h = 0;
  m.Write(0, 2, 3, 1, 19, 200);
  EXPECT_EQ(DecodeTexture(m.Data(), Tex0(0, 2, 19, 3, 1, cbp), 0, &w, &h, nullptr)[1 * 8 + 3], 0x80C8C8C8u);
  m.Write(0x40, 1, 2, 0, 27, 0x91);
  EXPECT_EQ(DecodeTexture(m.Data(), Tex0(0x40, 1, 27, 2, 0, cbp), 0, &w, &h, nullptr)[2], 0x80919191u);
  m.Write(0x40, 1, 1, 0, 36, 0x5);
  m.Write(0x40, 1, 1, 0, 44, 0xC);
  EXPECT_EQ(DecodeTexture(m.Data(), Tex0(0x40, 1, 36, 2, 0, cbp), 0, &w, &h, nullptr)[1], 0x80050505u);
  EXPECT_EQ(DecodeTexture(m.Data(), Tex0(0x40, 1, 44, 2, 0, cbp), 0, &w, &h, nullptr)[1], 0x800C0C0Cu);
  // A PSMCT24 palette takes TA0, and 0 with AEM.
  m.Write(cbp, 1, 0, 0, 1, 0);
  m.Write(cbp, 1, 1, 0, 1, 0x0000FF);
  m.Write(0x80, 1, 0, 0, 19, 0);
  m.Write(0x80, 1, 1, 0, 19, 1);
  const auto px = DecodeTexture(m.Data(), Tex0(0x80, 1, 19, 1, 0, cbp, /*cpsm=*/1), Texa(0x55, 0, true), &w, &h,
                                nullptr);
  EXPECT_EQ(px[0], 0u);
  EXPECT_EQ(px[1], 0x550000FFu);
}

// Bytes of memory from address a on, wrapping at its end, as a little-endian word.
uint32_t WordAt(const uint8_t* memory, uint32_t a) {
  uint32_t v = 0;
  for (uint32_t k = 0; k < 4; ++k) v |= uint32_t{memory[(a + k) % gs::kMemoryBytes]} << (8 * k);
  return v;
}

// A 16-bit colour: five bits a channel, in the top of each byte; bit 15 picks TA1.
uint32_t Expand16(uint32_t v, uint32_t ta0, uint32_t ta1, bool aem) {
  const uint32_t rgb = (v & 31) << 3 | ((v >> 5) & 31) << 11 | ((v >> 10) & 31) << 19;
  if (v & 0x8000) return rgb | ta1 << 24;
  return v == 0 && aem ? 0 : rgb | ta0 << 24;
}

// Texel (x, y) of a texture by the closed-form address, with a 16-bit CLUT read from memory.
uint32_t ReferenceTexel(const uint8_t* mem, uint32_t tbp, uint32_t tbw, uint32_t psm, uint32_t cbp, uint32_t x,
                        uint32_t y, uint32_t ta0, uint32_t ta1) {
  uint32_t nibble = 0;
  const uint32_t a = gs::Memory::AddressReference(tbp, tbw, x, y, psm, &nibble);
  const uint32_t word = WordAt(mem, a);
  auto clut = [&](uint32_t i, bool eight) {
    const uint32_t j = eight ? (i & 0xE7) | ((i & 8) << 1) | ((i & 16) >> 1) : i;
    uint32_t n = 0;
    const uint32_t at = eight ? gs::Memory::AddressReference(cbp, 1, j & 15, j >> 4, 2, &n)
                              : gs::Memory::AddressReference(cbp, 1, j & 7, j >> 3, 2, &n);
    return Expand16(WordAt(mem, at) & 0xFFFF, ta0, ta1, true);
  };
  switch (psm) {
    case 0: return word;
    case 1: return (word & 0xFFFFFF) == 0 ? 0 : (word & 0xFFFFFF) | ta0 << 24;
    case 2: case 10: return Expand16(word & 0xFFFF, ta0, ta1, true);
    case 19: return clut(word & 0xFF, true);
    case 20: return clut(nibble ? (word >> 4) & 15 : word & 15, false);
    case 27: return clut(word >> 24, true);
    case 36: return clut((word >> 24) & 15, false);
    default: return clut(word >> 28, false);  // 44
  }
}

TEST(DecodeTexture, EveryTexelIsAtItsClosedFormAddressAndNothingPastMemoryIsRead) {
  GuardedMemory mem;
  Rng rng(9);
  for (size_t i = 0; i < gs::kMemoryBytes; i += 4) {
    const uint32_t v = rng.Next();
    std::memcpy(mem.data() + i, &v, 4);
  }
  const uint64_t texa = Texa(0x40, 0x90, true);
  // 16-bit CLUTs in the last block (its last entry is the last halfword of memory), and
  // textures whose last texel is there; textures of several pages a row (an odd width
  // for the half-width pages of PSMT8 and PSMT4), one of them wrapping past the end.
  struct Case {
    uint32_t tbp, tbw, psm, log2;
  } cases[] = {{0x3FFF, 1, 19, 4}, {0x3FFF, 1, 20, 4}, {0x3FE0, 1, 0, 7},  {0x3FE0, 1, 1, 7},  {0x3FE0, 1, 2, 7},
               {0x3FE0, 1, 10, 7}, {0x3FE0, 1, 19, 7}, {0x3FE0, 1, 20, 7}, {0x3FE0, 1, 27, 7}, {0x3FE0, 1, 36, 7},
               {0x3FE0, 1, 44, 7}, {0x1234, 5, 0, 8},  {0x1234, 5, 1, 8},  {0x1234, 5, 2, 8},  {0x1234, 5, 19, 8},
               {0x1234, 5, 20, 8}, {0x1234, 5, 36, 8}, {0x3F00, 3, 20, 8}, {0x3F00, 3, 0, 8}};
  for (const Case& c : cases) {
    uint32_t w = 0, h = 0;
    const auto px = DecodeTexture(mem.data(), Tex0(c.tbp, c.tbw, c.psm, c.log2, c.log2, 0x3FFF, 2), texa, &w, &h,
                                  nullptr);
    ASSERT_EQ(px.size(), size_t{w} * h);
    ASSERT_EQ(w, 1u << c.log2);
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t x = 0; x < w; ++x) {
        ASSERT_EQ(px[y * w + x], ReferenceTexel(mem.data(), c.tbp, c.tbw, c.psm, 0x3FFF, x, y, 0x40, 0x90))
            << "PSM " << c.psm << " at " << x << "," << y;
      }
    }
  }
}

// A displayed frame's pixel by the closed-form address: CT16 and CT16S by their 16-bit
// rule with bit 15 as alpha, CT24 opaque, any other format the 32-bit word stored at the
// pixel's address (bytes past the end of memory taken from its start).
uint32_t ReferenceColour(const gs::Memory& m, const mrvnative::Region& r, uint32_t x, uint32_t y) {
  uint32_t nibble = 0;
  const uint32_t word = WordAt(m.Data(), gs::Memory::AddressReference(r.fbp * 32, r.fbw, x, y, r.psm, &nibble));
  switch (r.psm) {
    case 2:
    case 10: return Expand16(word & 0xFFFF, 0, 0x80, false);
    case 1: return (word & 0xFFFFFF) | 0x80000000;
    default: return word;
  }
}

uint32_t ReferenceDepth(const gs::Memory& m, const mrvnative::Region& r, uint32_t x, uint32_t y) {
  uint32_t nibble = 0;
  const uint8_t* p = m.Data() + gs::Memory::AddressReference(r.zbp * 32, r.fbw, x, y, 48 + r.zpsm, &nibble);
  if ((r.zpsm & 7) == 2) return gs::Memory::Load16(p);
  if (r.zpsm == 1) return gs::Memory::Load16(p) | uint32_t{p[2]} << 16;
  return gs::Memory::Load32(p);
}

TEST(DecodeGs, MatchesTheClosedFormAddressForEveryFrameAndDepthFormat) {
  gs::Memory m;
  Rng rng(3);
  for (size_t i = 0; i < m.bytes.size(); i += 4) {
    const uint32_t v = rng.Next();
    std::memcpy(m.Data() + i, &v, 4);
  }
  const std::pair<uint32_t, uint32_t> formats[] = {{0, 0}, {1, 1}, {2, 2}, {10, 10}, {0, 2}, {2, 0},
                                                   {50, 1}, {19, 0}, {48, 10}, {1, 3}};
  for (const auto& [psm, zpsm] : formats) {
    mrvnative::Region r;
    r.fbp = 0x1F0;  // the last pages: the depth buffer and frame wrap to the start of memory
    r.fbw = 3;
    r.psm = psm;
    r.zbp = 0x20;
    r.zpsm = zpsm;
    r.width = 150;
    r.height = 70;
    std::vector<uint32_t> out;
    mrvnative::DecodeGs(m.Data(), r, out);
    ASSERT_EQ(out.size(), size_t{2} * 150 * 70);
    for (uint32_t y = 0; y < r.height; ++y) {
      for (uint32_t x = 0; x < r.width; ++x) {
        ASSERT_EQ(out[y * r.width + x], ReferenceColour(m, r, x, y)) << psm << " " << x << "," << y;
        ASSERT_EQ(out[r.width * r.height + y * r.width + x], ReferenceDepth(m, r, x, y))
            << zpsm << " " << x << "," << y;
      }
    }
  }
}

TEST(DecodeGs, SixteenBitFrameAlphaFromBit15AndNoReadPastMemory) {
  GuardedMemory mem;
  std::memset(mem.data(), 0, gs::kMemoryBytes);
  gs::Memory m;
  m.Write(0x1FF * 32, 1, 0, 0, 2, 0x801F);
  m.Write(0x1FF * 32, 1, 1, 0, 2, 0x001F);
  m.Write(0x1FF * 32, 1, 63, 63, 2, 0xFFFF);  // the last halfword of memory
  std::memcpy(mem.data(), m.Data(), gs::kMemoryBytes);
  // The frame and its Z16 buffer in the last page: every format reads inside memory.
  for (uint32_t psm : {2u, 10u, 50u, 58u, 19u, 20u}) {
    mrvnative::Region r;
    r.fbp = 0x1FF;
    r.fbw = 1;
    r.psm = psm;
    r.zbp = 0x1FF;
    r.zpsm = 2;
    r.width = 64;
    r.height = 64;
    std::vector<uint32_t> out;
    mrvnative::DecodeGs(mem.data(), r, out);
    for (uint32_t y = 0; y < r.height; ++y) {
      for (uint32_t x = 0; x < r.width; ++x) {
        ASSERT_EQ(out[y * 64 + x], ReferenceColour(m, r, x, y)) << psm << " at " << x << "," << y;
        ASSERT_EQ(out[64 * 64 + y * 64 + x], ReferenceDepth(m, r, x, y)) << psm << " at " << x << "," << y;
      }
    }
    if (psm == 2) {
      EXPECT_EQ(out[0], 0x800000F8u);  // red, bit 15: alpha 0x80
      EXPECT_EQ(out[1], 0x000000F8u);
      EXPECT_EQ(out[63 * 64 + 63], 0x80F8F8F8u);
    }
  }
}

// Records the runs a row function was called with, and on which threads.
struct Runs {
  std::mutex mutex;
  std::vector<std::pair<uint32_t, uint32_t>> calls;
  std::vector<std::thread::id> threads;
  void operator()(uint32_t first, uint32_t end) {
    std::lock_guard lock(mutex);
    calls.emplace_back(first, end);
    threads.push_back(std::this_thread::get_id());
  }
};

// Under 64 rows, one call on the caller; from 64, runs of a sixteenth of the rows (8 at
// least) that together cover every row once.
TEST(ParallelRows, SplitsIntoRunsFrom64Rows) {
  struct Case {
    uint32_t rows, run;
  } cases[] = {{0, 0}, {63, 63}, {64, 8}, {65, 8}, {128, 8}, {129, 9}, {448, 28}};
  for (const Case& c : cases) {
    Runs r;
    mrvnative::ParallelRows(c.rows, [&](uint32_t first, uint32_t end) { r(first, end); });
    std::vector<std::pair<uint32_t, uint32_t>> got = r.calls, expected;
    std::sort(got.begin(), got.end());
    for (uint32_t first = 0; first < c.rows || expected.empty(); first += c.run) {
      expected.emplace_back(first, std::min(c.rows, first + c.run));
    }
    EXPECT_EQ(got, expected) << c.rows;
    if (c.rows < 64) {
      EXPECT_EQ(r.threads[0], std::this_thread::get_id());
    }
  }
}

// The first run taken waits until the other threads have done every other row: a thread
// held up (one the scheduler is slow to run) holds back only the small run it took, not a
// fixed share of the call.
TEST(ParallelRows, RunsHeldUpOnOneThreadAreTakenByTheOthers) {
  constexpr uint32_t kRows = 256;
  std::mutex m;
  std::condition_variable cv;
  bool held = false;
  std::thread::id holder;
  uint32_t held_rows = 0, other_rows = 0;
  std::vector<int> seen(kRows, 0);
  mrvnative::ParallelRows(kRows, [&](uint32_t first, uint32_t end) {
    std::unique_lock lock(m);
    for (uint32_t y = first; y < end; ++y) seen[y] += 1;
    if (!held) {
      held = true;
      holder = std::this_thread::get_id();
      held_rows = end - first;
      EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return other_rows == kRows - held_rows; }));
      return;
    }
    EXPECT_NE(std::this_thread::get_id(), holder);
    other_rows += end - first;
    cv.notify_all();
  });
  EXPECT_LE(held_rows, kRows / 8);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), kRows);
}

TEST(ParallelRows, CallFromInsideARowFunctionRunsInline) {
  std::atomic<uint32_t> inner_rows{0};
  std::atomic<uint32_t> outer_calls{0};
  mrvnative::ParallelRows(256, [&](uint32_t, uint32_t) {
    outer_calls += 1;
    const std::thread::id outer = std::this_thread::get_id();
    mrvnative::ParallelRows(100, [&](uint32_t first, uint32_t end) {
      EXPECT_EQ(std::this_thread::get_id(), outer);
      inner_rows += end - first;
    });
  });
  EXPECT_EQ(inner_rows.load(), 100 * outer_calls.load());
}

TEST(ParallelRows, CallersOnSeveralThreadsAreServedOneAtATime) {
  std::atomic<uint64_t> total{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 4; ++t) {
    callers.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        mrvnative::ParallelRows(128, [&](uint32_t first, uint32_t end) { total += end - first; });
      }
    });
  }
  for (std::thread& t : callers) t.join();
  EXPECT_EQ(total.load(), uint64_t{4} * 50 * 128);
}

}  // namespace
