// The dialog box and the four key-guide tables at the worst their blocks can hold, drawn in
// a 3840 x 2160 picture with nothing clipped: their fixed sizes (3 lines of 192 bytes and a
// 64-byte name; 4 tables of 64 rows with texts of 24 bytes) bound the vertices of one
// frame, whatever the game writes into them. What the rows may fill is bounded by a budget:
// rows past it are counted, not drawn; the pixels a drawing fills, as that budget counts them.
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "host/gpu_shm.h"
#include "ui/draw_fill.h"
#include "ui/gpu_ui_blocks.h"
#include "ui/key_guides.h"
#include "ui/mrvui.h"
#include "ui/widgets.h"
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

TEST_F(WorstBlocks, KeyGuideRowsPastTheirFillAreCountedNotDrawn) {
  // Tables 1 to 3 of panels as wide as the game's numbers go, each 22 units of the window's
  // height across its whole width: about 5 % of the window, a few times over, each.
  for (int t = 1; t < kGpuUiKeyGuideTables; ++t) {
    GpuUiKeyGuide& g = At<GpuUiKeyGuide>(kGpuUiKeyGuideOffset + t * kGpuUiKeyGuideStride);
    g = {};
    g.stamp = kVsync;
    g.count = kGpuUiKeyGuideRows;
    for (int r = 0; r < kGpuUiKeyGuideRows; ++r) {
      g.rows[r] = {kKgPanel, -1000, (r * 7) % 420, {}};
      KgWrite<int32_t, 12>(g.rows[r], 1 << 30);
    }
  }
  ASSERT_TRUE(mrvui::BattleActive(kVsync));
  testing::internal::CaptureStderr();
  const int first = list_->VtxBuffer.Size;
  mrvui::BattleDraw(list_, font_, 0, 0, kW, kH, kVsync);
  const std::string log = testing::internal::GetCapturedStderr();
  // Two vertices of the panel's top colour each.
  const int drawn = static_cast<int>(Vertices(mrvui::Rgba(30, 30, 76, 226), first).size() / 2);
  unsigned cut = 0;
  const size_t at = log.find("[ui] key guides past 8 times their area filled a frame: ");
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find("[ui] key guides past", at + 1), std::string::npos) << "told once a frame";
  ASSERT_EQ(sscanf(log.c_str() + at, "[ui] key guides past 8 times their area filled a frame: %u rows not drawn", &cut), 1);
  EXPECT_GT(drawn, 8) << "each row fills far less than the window";
  EXPECT_EQ(drawn + static_cast<int>(cut), 3 * kGpuUiKeyGuideRows);
}

using FilledPixels = uitest::DrawTest;

TEST_F(FilledPixels, TrianglesCountedInsideTheirClipRectangle) {
  const int first = list_->IdxBuffer.Size;
  list_->PushClipRect(ImVec2(0, 0), ImVec2(100, 100));
  list_->AddRectFilled(ImVec2(10, 10), ImVec2(30, 60), 0xFFFFFFFFu);      // 20 x 50
  list_->AddRectFilled(ImVec2(-500, 90), ImVec2(500, 500), 0xFFFFFFFFu);  // 100 x 10 of it inside
  list_->Flags &= ~ImDrawListFlags_AntiAliasedFill;  // no fringe: the triangle alone
  list_->AddTriangleFilled(ImVec2(0, 0), ImVec2(40, 0), ImVec2(0, 40), 0xFFFFFFFFu);  // 800
  list_->PopClipRect();
  list_->PushClipRect(ImVec2(50, 50), ImVec2(60, 60));
  list_->AddRectFilled(ImVec2(0, 0), ImVec2(1000, 1000), 0xFFFFFFFFu);  // another command: 10 x 10
  list_->PopClipRect();
  EXPECT_DOUBLE_EQ(mrvui::FilledPixels(list_, first), 1000 + 1000 + 800 + 100);
  const int later = list_->IdxBuffer.Size;
  list_->AddRectFilled(ImVec2(0, 0), ImVec2(2, 3), 0xFFFFFFFFu);
  EXPECT_DOUBLE_EQ(mrvui::FilledPixels(list_, later), 6) << "only what was drawn from the index on";
}

}  // namespace
