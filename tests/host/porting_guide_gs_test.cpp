// docs/porting.md's GS facts for a porting engineer, held against the GS: where a PSMCT32
// pixel lies in the ReadVram answer (its tables and examples), and the display set-up that
// shows a 512 x 448 frame, written to the GS as mrv-gpu writes a register.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "guide_tables.h"
#include "host/stream_dispatch.h"
#include "native/gs_memory.h"
#include "native/gs_swizzle.h"
#include "platform/gs/gs_core.h"

namespace {

namespace gs = ps2host::gs;
using mrvtest::GuideTable;
using mrvtest::PortingGuide;

// A number of the guide, in any base C reads ("0x13860", "448"), without backticks.
uint64_t Number(std::string cell) {
  std::string digits;
  for (char c : cell) {
    if (c != '`') digits += c;
  }
  char* end = nullptr;
  const uint64_t v = strtoull(digits.c_str(), &end, 0);
  EXPECT_TRUE(!digits.empty() && *end == '\0') << "not a number: " << cell;
  return v;
}

// A table of 8 columns whose first cell is the row number; its cells against `want`.
void ExpectGrid(const std::string& after, const uint8_t* want, size_t rows) {
  const auto table = GuideTable(PortingGuide(), after);
  ASSERT_EQ(table.size(), rows + 1) << after;  // the column numbers, then the rows
  for (size_t r = 0; r < rows; ++r) {
    const auto& row = table[r + 1];
    ASSERT_EQ(row.size(), 9u);
    EXPECT_EQ(Number(row[0]), r);
    for (size_t c = 0; c < 8; ++c) EXPECT_EQ(Number(row[c + 1]), want[r * 8 + c]) << after << " " << r << "," << c;
  }
}

TEST(PortingGuideGs, Ct32TablesAreTheGsOwn) {
  ExpectGrid("`Block32`, the block", gs::kBlock32, 4);
  ExpectGrid("`Column32`, the word", gs::kColumn32, 8);
}

TEST(PortingGuideGs, Ct32ExamplesAreWhereTheGsPutsThePixels) {
  const auto table = GuideTable(PortingGuide(), "Examples, for the 512-pixel-wide");
  ASSERT_GT(table.size(), 1u);
  for (size_t i = 1; i < table.size(); ++i) {
    const auto& row = table[i];
    ASSERT_EQ(row.size(), 5u);
    const uint32_t bp = static_cast<uint32_t>(Number(row[0])), bw = static_cast<uint32_t>(Number(row[1]));
    const uint32_t x = static_cast<uint32_t>(Number(row[2])), y = static_cast<uint32_t>(Number(row[3]));
    uint32_t nibble = 0;
    EXPECT_EQ(Number(row[4]), gs::Memory::Address(bp, bw, x, y, gs::kPsmCt32, &nibble))
        << "bp " << bp << " bw " << bw << " (" << x << ", " << y << ")";
  }
}

// The four registers as mrv-gpu stores them, then a picture in the buffer they show: the
// frame is 512 x 448 and shows the buffer's pixels one for one, in either field phase.
TEST(PortingGuideGs, TheMinimalDisplayShowsA512By448Frame) {
  const auto table = GuideTable(PortingGuide(), "*Checked: these four values show a 512 x 448 frame.*");
  ASSERT_EQ(table.size(), 5u);
  ParallelGS::GsCore core;
  for (size_t i = 1; i < table.size(); ++i) {
    const uint32_t slot = static_cast<uint32_t>(Number(table[i][1])) & mrvhost::kPrivRegSlotMask;
    uint64_t value = Number(table[i][2]);
    if (slot == 0) {
      EXPECT_EQ(mrvhost::CircuitOneOpaque(value), value) << "PMODE is shown as written";
      value = mrvhost::CircuitOneOpaque(value);
    }
    core.Priv().Write(slot, value);
  }
  const auto pixel = [](uint32_t x, uint32_t y) { return x + y * 512u; };  // 18 bits: red, green, blue
  for (uint32_t y = 0; y < 448; ++y) {
    for (uint32_t x = 0; x < 512; ++x) core.Memory().Write(0, 8, x, y, gs::kPsmCt32, 0x80000000u | pixel(x, y));
  }
  for (uint32_t phase : {0u, 1u}) {
    SCOPED_TRACE(phase);
    const ParallelGS::ScanoutFrame& frame = core.Vsync(phase, ParallelGS::ScanoutOptions{});
    ASSERT_EQ(frame.width, 512u);
    ASSERT_EQ(frame.height, 448u);
    uint32_t wrong = 0;
    for (uint32_t y = 0; y < 448; ++y) {
      for (uint32_t x = 0; x < 512; ++x) wrong += frame.pixels[y * 512 + x] != (0xFF000000u | pixel(x, y));
    }
    EXPECT_EQ(wrong, 0u);
  }
}

}  // namespace
