// The dialog scene's blocks as the game writes them: the text in the game's encoding
// decodes to what the game's own font draws, is typed in without cutting a character,
// and the blocks are stamped with the vsync until the dialog closes.
#include <gtest/gtest.h>

#include "platform/game/dialog_scene.h"
#include "ui/game_text.h"

namespace {

namespace dialog = mrvgame::dialog;

TEST(DialogScene, BlocksDecodeToWhatTheGameDraws) {
  GpuUiDialog d;
  // The last vsync of the first page: typed in, waiting for the player.
  ASSERT_TRUE(dialog::DialogAt(dialog::kPageVsyncs - 1, &d));
  EXPECT_EQ(d.stamp, dialog::kPageVsyncs);
  EXPECT_EQ(d.state, dialog::kStateWaiting);
  ASSERT_EQ(d.line_count, 3u);
  EXPECT_EQ(mrvui::Decode(d.speaker), dialog::ShownSpeaker(0));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(mrvui::Decode(d.lines[i]), dialog::ShownLine(0, i));
  // Pad buttons decode to their symbols, which the rich text turns into glyphs.
  ASSERT_TRUE(dialog::DialogAt(2 * dialog::kPageVsyncs - 1, &d));
  EXPECT_EQ(mrvui::Decode(d.lines[0]), "Press \u25CB to go on, \u00D7 to wait.");
  EXPECT_EQ(mrvui::Decode(d.lines[1]), "\u25A1 opens the log, \u25B3 the map.");
}

TEST(DialogScene, TypedInWholeCharactersThenClosed) {
  GpuUiDialog d;
  for (uint32_t n = 0; n < 40; ++n) {
    ASSERT_TRUE(dialog::DialogAt(n, &d));
    for (int i = 0; i < 3; ++i) {
      const std::string line = mrvui::Decode(d.lines[i]);
      EXPECT_EQ(line, dialog::ShownLine(0, i).substr(0, line.size())) << "vsync " << n;
    }
  }
  ASSERT_TRUE(dialog::DialogAt(0, &d));
  EXPECT_EQ(d.state, dialog::kStateTyping);
  EXPECT_EQ(mrvui::Decode(d.lines[0]), "The");
  EXPECT_FALSE(dialog::DialogAt(dialog::kPages * dialog::kPageVsyncs, &d)) << "closed after the last page";

  GpuUiKeyGuide k;
  ASSERT_TRUE(dialog::KeyGuideAt(5, 2, &k));
  EXPECT_EQ(k.stamp, 6u);
  ASSERT_EQ(k.count, 9u);
  EXPECT_EQ(k.rows[0].kind, kKgButton);
  EXPECT_EQ(mrvui::Decode(KgText(k.rows[2]), kGpuUiKeyGuideTextBytes), "Next");
  EXPECT_FALSE(dialog::KeyGuideAt(dialog::kVsyncs - 1, 2, &k));
}

}  // namespace
