// The dialog box and the four key-guide tables at the worst their blocks can hold, drawn in
// a 3840 x 2160 picture with nothing clipped: their fixed sizes (3 lines of 192 bytes and a
// 64-byte name; 4 tables of 64 rows with texts of 24 bytes) bound what one frame draws,
// whatever the game writes into them, so neither needs a cut of its own. Each fill is drawn
// once and its vertices counted.
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "host/gpu_shm.h"
#include "ui/gpu_ui_blocks.h"
#include "ui/mrvui.h"
#include "ui_draw_fixture.h"

namespace {

// Vertices one frame of the worst fills may add. Measured: the dialog 68,450 (lines of
// button symbols, 95 a line), the key guides 219,012 (texts of 23 letters in every row).
constexpr int kDialogVertices = 98304;
constexpr int kKeyGuideVertices = 262144;
constexpr float kW = 3840, kH = 2160;
constexpr uint32_t kVsync = 100;

// Game text of n bytes: `unit` repeated (whole units only).
void Fill(char* field, size_t n, const std::string& unit) {
  std::memset(field, 0, n);
  for (size_t at = 0; at + unit.size() < n; at += unit.size()) std::memcpy(field + at, unit.data(), unit.size());
}

// The game's button symbols (cross, circle, square, triangle) as JIS pairs.
const std::string kButtons = "\xA1\xDF\xA1\xFB\xA2\xA2\xA2\xA4";

class WorstBlocks : public uitest::DrawTest {
protected:
  void SetUp() override {
    DrawTest::SetUp();
    mrvui::Init(shm_.data());
    list_->PushClipRect(ImVec2(0, 0), ImVec2(kW, kH));  // the whole picture is on screen
  }
  void TearDown() override {
    list_->PopClipRect();
    mrvui::Init(nullptr);
    DrawTest::TearDown();
  }
  template <typename T>
  T& At(size_t offset) {
    return *reinterpret_cast<T*>(shm_.data() + offset);
  }
  std::vector<uint8_t> shm_ = std::vector<uint8_t>(kGpuUiKeyGuideOffset + kGpuUiKeyGuideTables * kGpuUiKeyGuideStride);
};

TEST_F(WorstBlocks, DialogOfFullLinesStaysWithinAFixedNumberOfVertices) {
  for (const std::string& unit : {std::string("W"), kButtons, std::string("\xA4\xA2")}) {
    GpuUiDialog& d = At<GpuUiDialog>(kGpuUiDialogOffset);
    d = {};
    d.stamp = kVsync;
    d.x = 16, d.y = 0, d.w = 1000000, d.h = 1000000;  // on screen, lines running past its right
    d.state = 8;
    d.line_count = 1000;
    Fill(d.speaker, sizeof d.speaker, unit);
    for (auto& line : d.lines) Fill(line, sizeof line, unit);
    ASSERT_TRUE(mrvui::DialogActive(kVsync));
    const int first = list_->VtxBuffer.Size;
    mrvui::DialogDraw(list_, font_, 0, 0, kW, kH, 0);
    EXPECT_LT(list_->VtxBuffer.Size - first, kDialogVertices) << "lines of '" << unit << "'";
  }
}

struct KindFill {
  uint32_t kind;
  int32_t word12, word16;
  std::string text;
};

TEST_F(WorstBlocks, FourFullKeyGuideTablesStayWithinAFixedNumberOfVertices) {
  const KindFill fills[] = {
      {kKgButton, 1, 0, ""},       {kKgButton, 6, 0, ""},        {kKgPanel, 1 << 30, 2, ""},
      {kKgText, 0, 0, "W"},        {kKgText, 0, 0, kButtons},    {kKgNumber, 2147483647, 6, "2"},
      {kKgLabel, 76, 175, ""},     {kKgLabel, 18, 0, ""},        {kKgLine, 0, 0, ""},
      {kKgSprite, 0, 0, ""},       {kKgQuad, 0, 0, ""},
  };
  for (const KindFill& fill : fills) {
    for (int t = 0; t < kGpuUiKeyGuideTables; ++t) {
      GpuUiKeyGuide& g = At<GpuUiKeyGuide>(kGpuUiKeyGuideOffset + t * kGpuUiKeyGuideStride);
      g = {};
      g.stamp = kVsync;
      g.count = 1000;
      for (int r = 0; r < kGpuUiKeyGuideRows; ++r) {
        GpuUiKeyGuideRow& row = g.rows[r];
        // Table 0 draws an entry per button row: every other row a button there.
        row.kind = t == 0 && r % 2 == 0 ? kKgButton : fill.kind;
        row.x = (r * 37) % 400;
        row.y = (r * 7) % 448;
        KgWrite<int32_t, 12>(row, row.kind == kKgButton && fill.kind != kKgButton ? 1 : fill.word12);
        KgWrite<int32_t, 16>(row, fill.word16);
        Fill(KgText(row), kGpuUiKeyGuideTextBytes, fill.text.empty() ? "W" : fill.text);
        KgWrite<int16_t, 36>(row, 30000);  // a line's far end, a sprite's size
        KgWrite<int16_t, 38>(row, 30000);
      }
    }
    ASSERT_TRUE(mrvui::BattleActive(kVsync));
    const int first = list_->VtxBuffer.Size;
    mrvui::BattleDraw(list_, font_, 0, 0, kW, kH, kVsync);
    EXPECT_LT(list_->VtxBuffer.Size - first, kKeyGuideVertices) << "rows of kind " << fill.kind;
  }
}

}  // namespace
