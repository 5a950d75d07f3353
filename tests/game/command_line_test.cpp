// mrv-gamesim's bad command lines, as a player types them: a bad number, an unknown case, a
// missing file, a scene whose settings are not there. Each ends with one line naming the
// mistake and status 2, before mrv-gpu is started.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "../input/gamesim_run.h"
#include "platform/game/exit_status.h"
#include "platform/game/game_pad.h"
#include "temp_dir.h"

namespace {

struct BadLine {
  std::vector<std::string> args;
  std::string settings;  // the settings file's text
  std::string line;      // what the one line of output starts with
  bool names_file = false;  // the line ends with the settings file's path
};

TEST(GamesimCommandLine, EachMistakeIsOneLineAndStatus2) {
  const std::string kNumber = "\" is not a whole number from 0 to 4294967295";
  const std::string kPad = std::string("mrv-gamesim: scene pad needs mrv-gpu's scripted input: input_test = ") +
                           mrvgame::kPadSceneScript + " under [debug] in ";
  const BadLine cases[] = {
      {{"--scene", "messages", "--headless", "--vsyncs", "-5"}, "", "mrv-gamesim: --vsyncs N: \"-5" + kNumber},
      {{"--scene", "messages", "--headless", "--vsyncs", "abc"}, "", "mrv-gamesim: --vsyncs N: \"abc" + kNumber},
      {{"--scene", "messages", "--headless", "--silence", "abc"}, "", "mrv-gamesim: --silence MS: \"abc" + kNumber},
      {{"--scene", "hostile", "--headless", "--vsyncs", "2", "--hostile", "nosuch"}, "", "mrv-gamesim: --hostile CASE: no case \"nosuch\"; the cases: "},
      {{"--play", "/nonexistent/stream.bin", "--headless"}, "",
       "mrv-gamesim: --play FILE: /nonexistent/stream.bin: No such file or directory"},
      {{"--scene", "nosuch"}, "", "mrv-gamesim: no scene \"nosuch\""},
      {{"--scene", "pad", "--headless"}, "", kPad, true},
      {{"--scene", "pad", "--headless"}, "[debug]\ninput_test = 10:KEY:K:5\n", kPad, true},
  };
  for (const BadLine& c : cases) {
    mrvtest::TempDir dir;
    std::ofstream(dir.File("settings.ini")) << c.settings;
    const mrvtest::RunResult run = mrvtest::RunGamesim(c.args, {{"MRV_CONFIG", dir.File("settings.ini")}});
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    EXPECT_EQ(run.code, 2) << shown << "\n" << run.output;
    EXPECT_EQ(run.output.rfind(c.line, 0), 0u) << shown << "\n" << run.output;
    EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << shown << ": one line\n" << run.output;
    if (c.names_file) {
      EXPECT_EQ(run.output, c.line + dir.File("settings.ini") + "\n");
    }
  }
}

// Its own statuses once the command line is good (those the porting guide lists): 127 when
// the program named as mrv-gpu cannot be run, 3 when it cannot do its own part.
TEST(GamesimCommandLine, ItsOwnFailuresHaveTheirOwnStatus) {
  mrvtest::TempDir dir;
  std::ofstream(dir.File("settings.ini")) << "";
  std::ofstream(dir.File("a_file")) << "not a folder";
  const struct {
    std::vector<std::string> args;
    int code;
    std::string says;
  } cases[] = {
      {{"--scene", "messages", "--headless", "--gpu", dir.File("no-such-program")}, mrvgame::kExitCannotRun,
       "mrv-gpu did not start (status 0, exit code 127)"},
      {{"--scene", "messages", "--headless", "--shots", dir.File("a_file") + "/shots"}, mrvgame::kExitOwnError,
       "cannot create " + dir.File("a_file") + "/shots"},
  };
  for (const auto& c : cases) {
    const mrvtest::RunResult run = mrvtest::RunGamesim(c.args, {{"MRV_CONFIG", dir.File("settings.ini")}});
    EXPECT_EQ(run.code, c.code) << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
  }
}

}  // namespace
