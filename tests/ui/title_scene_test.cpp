// The title scene end to end: mrv-gamesim plays the game's title screen against mrv-gpu in a
// 512 x 448 window under a private X server, and the player chooses Settings through the X
// server, with the mouse or with the keys. The game asks for the settings menu once (a change
// of open_request), mrv-gpu opens it over the title, and no other entry is chosen.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>

#include "gamesim_run.h"
#include "temp_dir.h"
#include "xvfb_display.h"

namespace {

struct Way {
  const char* name;
  // The player's input: in the 512 x 448 window the picture is 512 x 384 from y 32, and
  // Settings (the fourth entry, game y 342 to 360) lies at window (256, 32 + 351 x 384 / 448).
  const char* input;
};

void PrintTo(const Way& way, std::ostream* os) { *os << way.name; }

class TitleScene : public ::testing::TestWithParam<Way> {};

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_P(TitleScene, SettingsAsksOnceForTheMenuWhichOpens) {
  mrvtest::XvfbDisplay xvfb;
  ASSERT_TRUE(xvfb.Start(1024, 768)) << "Xvfb did not start";
  mrvtest::TempDir dir;
  std::ofstream(dir.File("settings.ini")) << "[display]\nui = rebuilt\nwindow_scale = 1\n[mouse]\nhide_after = 0\n";
  const mrvtest::RunResult run = mrvtest::RunGamesim(
      {"--scene", "title", "--vsyncs", "150", "--settings", "--input", GetParam().input},
      {{"MRV_CONFIG", dir.File("settings.ini")}, {"LOCALAPPDATA", dir.Path()}, {"SDL_AUDIODRIVER", "dummy"}});
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(Count(run.output, "[gamesim] title: entry 4 chosen"), 1u) << run.output;
  EXPECT_EQ(Count(run.output, "[gamesim] title: entry"), 1u) << "no other entry";
  EXPECT_EQ(Count(run.output, "[gamesim] title: asks for the settings menu (open request 1)"), 1u);
  const size_t asked = run.output.find("title: asks for the settings menu");
  const size_t opened = run.output.find("[mrv-gpu] menu: open (game input neutral)");
  EXPECT_NE(opened, std::string::npos) << run.output;
  EXPECT_EQ(Count(run.output, "[mrv-gpu] menu: open (game input neutral)"), 1u);
  EXPECT_LT(asked, opened) << "opened when the game asked";
  EXPECT_NE(run.output.find("menu_open 1"), std::string::npos) << "the game sees the menu open";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, TitleScene,
    ::testing::Values(Way{"Mouse", "30:MOVE:256:332,40:CLICK:256:332"},
                      // Down to Settings past Continue and Install to HDD, then Return (START);
                      // each key held for three vsyncs, so that the pad record shows it.
                      Way{"Keys", "30:KEY:Down:3,40:KEY:Down:3,50:KEY:Down:3,60:KEY:Return:3"}),
    [](const ::testing::TestParamInfo<Way>& info) { return std::string(info.param.name); });

}  // namespace
