// The UI state blocks as the renderer reads them: snapshots under the sequence word,
// freshness windows, and when the dialog and the battle HUD count as shown.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "host/gpu_shm.h"
#include "ui/mrvui.h"
#include "ui/ui_state.h"

namespace {

// One byte past the last key-guide table; the mapping below is sized to it, so table t's block
// lies inside for t below kGpuUiKeyGuideTables.
constexpr size_t kBlocksEnd = kGpuUiKeyGuideOffset + kGpuUiKeyGuideTables * kGpuUiKeyGuideStride;

// The start of a mapping with the UI blocks, bound to the UI.
class UiBlocks : public ::testing::Test {
protected:
  void SetUp() override { mrvui::Init(shm_.data()); }
  // Unbinding keeps the UI from reading the fixture's vector after it is freed.
  void TearDown() override { mrvui::Init(nullptr); }

  GpuUiDialog& Dialog() { return At<GpuUiDialog>(kGpuUiDialogOffset); }
  GpuUiBattle& Battle() { return At<GpuUiBattle>(kGpuUiBattleOffset); }
  GpuUiCommands& Commands() { return At<GpuUiCommands>(kGpuUiCommandsOffset); }
  GpuUiDamage& Damage() { return At<GpuUiDamage>(kGpuUiDamageOffset); }
  // t is not range-checked; callers keep it below kGpuUiKeyGuideTables.
  GpuUiKeyGuide& KeyGuide(int t) { return At<GpuUiKeyGuide>(kGpuUiKeyGuideOffset + t * kGpuUiKeyGuideStride); }

  void ShowDialog(uint32_t stamp, const char* line) {
    GpuUiDialog& d = Dialog();
    d.stamp = stamp;
    d.w = 400;
    d.h = 60;
    d.line_count = 1;
    // strncpy zero-pads the rest of the field; a line as long as the field gets no terminator.
    strncpy(d.lines[0], line, sizeof d.lines[0]);
  }

private:
  template <class T>
  T& At(size_t offset) {
    return *reinterpret_cast<T*>(shm_.data() + offset);
  }
  // Zeroed, so every stamp starts at 0, which the freshness rules treat as never shown.
  std::vector<uint8_t> shm_ = std::vector<uint8_t>(kBlocksEnd);
};

// Going by the cases, a dialog stamp is fresh from 3 vsyncs behind to 120 ahead, and a battle
// stamp to 2000 ahead. Stamp 0 is never fresh, even at vsync 2. Differences wrap modulo 2^32: 1 -
// 0xFFFFFFFE is 3 and 0xFFFFFFFE + 120 is 118.
TEST(UiFreshness, WindowEdgesAcrossTheWrap) {
  struct Case {
    uint32_t stamp, vsync;
    bool dialog, battle;
  };
  const Case cases[] = {
      {100, 103, true, true},               // 3 vsyncs old
      {100, 104, false, false},             // 4 vsyncs old
      {220, 100, true, true},               // 120 ahead
      {221, 100, false, true},              // 121 ahead
      {2100, 100, false, true},             // 2000 ahead
      {2101, 100, false, false},            // 2001 ahead
      {0, 0, false, false},                 // never shown
      {0, 2, false, false},
      {0xFFFFFFFE, 1, true, true},          // 3 old across the wrap
      {0xFFFFFFFD, 1, false, false},        // 4 old across the wrap
      {118, 0xFFFFFFFE, true, true},        // 120 ahead across the wrap
      {119, 0xFFFFFFFE, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mrvui::DialogFresh(c.stamp, c.vsync), c.dialog) << c.stamp << " at " << c.vsync;
    EXPECT_EQ(mrvui::BattleFresh(c.stamp, c.vsync), c.battle) << c.stamp << " at " << c.vsync;
  }
}

TEST_F(UiBlocks, DialogNeedsAFreshBoxWithText) {
  EXPECT_FALSE(mrvui::DialogActive(10)) << "nothing before the game writes";
  ShowDialog(10, "Hello");
  EXPECT_TRUE(mrvui::DialogActive(10));
  EXPECT_TRUE(mrvui::DialogActive(13));
  EXPECT_FALSE(mrvui::DialogActive(14));
  EXPECT_STREQ(mrvui::DialogSnapshot().lines[0], "Hello");

  Dialog().w = 0;
  EXPECT_FALSE(mrvui::DialogActive(10)) << "no box";
  Dialog().w = 400;
  Dialog().line_count = 0;
  EXPECT_FALSE(mrvui::DialogActive(10)) << "no lines";
  Dialog().line_count = 5;
  strcpy(Dialog().lines[0], "\x19\x03\x0A");
  EXPECT_FALSE(mrvui::DialogActive(10)) << "three lines of control bytes only";
  // No terminator in this line: a reader must stop at the field's end.
  memset(Dialog().lines[2], 'x', sizeof Dialog().lines[2]);
  EXPECT_TRUE(mrvui::DialogActive(10)) << "a third line that fills its field";
}

// An odd seq means the game is mid-write. DialogActive then keeps its last copy rather than
// reading the half-written block, and it picks up the new contents once seq is even again.
TEST_F(UiBlocks, BlockCaughtMidWriteKeepsThePreviousSnapshot) {
  ShowDialog(50, "first");
  Dialog().seq = 2;
  ASSERT_TRUE(mrvui::DialogActive(50));
  Dialog().seq = 3;  // the game is writing
  strcpy(Dialog().lines[0], "half");
  Dialog().stamp = 0;
  EXPECT_TRUE(mrvui::DialogActive(50)) << "shown from the previous copy";
  EXPECT_STREQ(mrvui::DialogSnapshot().lines[0], "first");
  Dialog().seq = 4;
  EXPECT_FALSE(mrvui::DialogActive(50)) << "the finished write has stamp 0";
}

TEST_F(UiBlocks, KeyGuideCopiesOnlyItsRowsInUse) {
  GpuUiKeyGuide& k = KeyGuide(2);
  k.stamp = 7;
  k.count = 100;
  for (int i = 0; i < kGpuUiKeyGuideRows; ++i) k.rows[i].x = i + 1;
  // BattleActive takes the snapshots. s refers to the stored copy, so the later call updates it in
  // place.
  mrvui::BattleActive(7);
  const GpuUiKeyGuide& s = mrvui::KeyGuideSnapshot(2);
  // A count of 100 is clipped to the 64 rows a table holds.
  EXPECT_EQ(s.count, 64u);
  EXPECT_EQ(s.rows[63].x, 64);

  k.count = 2;
  // Row 2 lies past the new count, so the snapshot keeps 3 from the first copy.
  k.rows[2].x = -5;
  mrvui::BattleActive(7);
  EXPECT_EQ(s.count, 2u);
  EXPECT_EQ(s.rows[1].x, 2);
  EXPECT_EQ(s.rows[2].x, 3) << "rows past the count are not copied";
}

TEST_F(UiBlocks, BattleIsActiveWhenAnyElementIsFresh) {
  EXPECT_FALSE(mrvui::BattleActive(1000));
  Battle().party[3].stamp = 3000;  // 2000 ahead
  EXPECT_TRUE(mrvui::BattleActive(1000));
  Battle().party[3].stamp = 996;  // 4 behind
  EXPECT_FALSE(mrvui::BattleActive(1000));
  Damage().entries[11].stamp = 997;
  EXPECT_TRUE(mrvui::BattleActive(1000));
  Damage().entries[11].stamp = 0;
  Commands().stamp = 1000;
  EXPECT_TRUE(mrvui::BattleActive(1000));
  Commands().stamp = 0;
  KeyGuide(3).stamp = 999;
  EXPECT_TRUE(mrvui::BattleActive(1000));
  // The party block is copied even once its stamp is stale, at 996.
  EXPECT_EQ(mrvui::BattleSnapshot().party[3].stamp, 996u);
}

// The game's side: the sequence word odd while it writes, every word of the block (but
// seq) set to the generation, then seq even again.
void WriteGeneration(GpuUiDialog* block, uint32_t gen) {
  auto* words = reinterpret_cast<uint32_t*>(block);
  // Each word goes through atomic_ref so the reader thread's concurrent copy is not a data race.
  std::atomic_ref<uint32_t> seq(words[0]);
  seq.store(seq.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  // The fence orders the odd seq before the data stores, so a reader that sees any new word also
  // sees seq changed.
  std::atomic_thread_fence(std::memory_order_release);
  for (size_t i = 1; i < sizeof(GpuUiDialog) / 4; ++i) {
    std::atomic_ref<uint32_t>(words[i]).store(gen, std::memory_order_relaxed);
  }
  // The release store publishes every word before seq turns even.
  seq.store(seq.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

TEST(UiSnapshot, WriterThreadNeverYieldsATornCopy) {
  alignas(64) GpuUiDialog shared{};
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (uint32_t gen = 1; gen <= 20000; ++gen) WriteGeneration(&shared, gen);
    done = true;
  });
  GpuUiDialog snap{};
  int accepted = 0;
  uint32_t last = 0;
  // Waiting for at least one accepted copy keeps the test from passing with none checked.
  while (!done.load() || accepted == 0) {
    if (!mrvui::SnapshotBlock(&shared, sizeof shared, &snap)) continue;
    ++accepted;
    const auto* words = reinterpret_cast<const uint32_t*>(&snap);
    ASSERT_EQ(words[0] % 2, 0u);
    // Word 1 and on all hold one generation in an untorn copy; seq (word 0) is skipped.
    for (size_t i = 2; i < sizeof snap / 4; ++i) ASSERT_EQ(words[i], words[1]) << "torn at word " << i;
    ASSERT_GE(words[1], last) << "an older copy after a newer one";
    last = words[1];
  }
  writer.join();
  EXPECT_GT(accepted, 0);
  // With the writer finished, the copy must succeed and hold the last generation in every word,
  // stamp included.
  ASSERT_TRUE(mrvui::SnapshotBlock(&shared, sizeof shared, &snap));
  EXPECT_EQ(snap.stamp, 20000u);
}

}  // namespace
