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
#include "platform/os/display_and_sound.h"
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
  const std::string kCount = "\" is not a whole number from 1 to 4294967295";
  const std::string kPad = std::string("mrv-gamesim: scene pad needs mrv-gpu's scripted input: input_test = ") +
                           mrvgame::kPadSceneScript + " under [debug] in ";
  const BadLine cases[] = {
      {{"--scene", "messages", "--headless", "--vsyncs", "-5"}, "", "mrv-gamesim: --vsyncs N: \"-5" + kCount},
      {{"--scene", "messages", "--headless", "--vsyncs", "abc"}, "", "mrv-gamesim: --vsyncs N: \"abc" + kCount},
      {{"--scene", "messages", "--headless", "--vsyncs", "0"}, "", "mrv-gamesim: --vsyncs N: \"0" + kCount},
      {{"--scene", "demo", "--headless", "--hostile", "none"}, "", "mrv-gamesim: --hostile CASE is for --scene hostile"},
      {{"--scene", "messages", "--headless", "--silence", "abc"}, "", "mrv-gamesim: --silence MS: \"abc" + kNumber},
      {{"--scene", "hostile", "--headless", "--vsyncs", "2", "--hostile", "nosuch"}, "", "mrv-gamesim: --hostile CASE: no case \"nosuch\"; the cases: none, "},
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
// the program named as mrv-gpu cannot be run, 3 when it cannot do its own part; either way
// one line names the path and the system's reason.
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
       "[gamesim] cannot start " + dir.File("no-such-program") + ": No such file or directory\n"},
      {{"--scene", "messages", "--headless", "--gpu", dir.File("a_file")}, mrvgame::kExitCannotRun,
       "[gamesim] cannot start " + dir.File("a_file") + ": Permission denied\n"},
      {{"--scene", "messages", "--headless", "--shots", dir.File("a_file") + "/shots"}, mrvgame::kExitOwnError,
       "[gamesim] --shots DIR: cannot create " + dir.File("a_file") + "/shots: Not a directory\n"},
      {{"--scene", "messages", "--headless", "--shots", "/proc/nope"}, mrvgame::kExitOwnError,
       "[gamesim] --shots DIR: cannot create /proc/nope: No such file or directory\n"},
      {{"--play", dir.File("settings.ini"), "--headless", "--out", dir.File("a_file")}, mrvgame::kExitOwnError,
       "[gamesim] --out DIR: cannot create " + dir.File("a_file") + ": Not a directory\n"},
  };
  for (const auto& c : cases) {
    const mrvtest::RunResult run = mrvtest::RunGamesim(c.args, {{"MRV_CONFIG", dir.File("settings.ini")}});
    EXPECT_EQ(run.code, c.code) << run.output;
    EXPECT_EQ(run.output, c.says);
  }
}

// --help lists the hostile cases with the settings each is aimed at; "none", the baseline,
// plays as the help says, and a case says what it plays and the settings it is aimed at that
// mrv-gpu lacks.
TEST(GamesimCommandLine, HostileCasesTellTheirSettings) {
  mrvtest::RunResult help = mrvtest::RunGamesim({"--help"}, {});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.output.find("\n  none                     the baseline alone [display.ui = rebuilt]\n"), std::string::npos)
      << help.output;
  EXPECT_NE(help.output.find("\n  native-post-tiles        a post phase of 3,200 full-screen blended sprites over a native "
                             "strip [display.ui = rebuilt, renderer.native = 1]\n"),
            std::string::npos)
      << help.output;

  mrvtest::TempDir dir;
  std::ofstream(dir.File("settings.ini")) << "[display]\nui = rebuilt\n";
  mrvtest::RunResult none = mrvtest::RunGamesim({"--scene", "hostile", "--headless", "--vsyncs", "2", "--hostile", "none"},
                                                {{"MRV_CONFIG", dir.File("settings.ini")}});
  EXPECT_EQ(none.code, 0) << none.output;
  EXPECT_NE(none.output.find("[gamesim] hostile none: 2 vsyncs\n"), std::string::npos) << none.output;
  EXPECT_EQ(none.output.find("aimed at"), std::string::npos) << none.output;

  mrvtest::RunResult native = mrvtest::RunGamesim(
      {"--scene", "hostile", "--headless", "--vsyncs", "1", "--hostile", "native-post-tiles"},
      {{"MRV_CONFIG", dir.File("settings.ini")}});
  EXPECT_EQ(native.code, 0) << native.output;
  EXPECT_NE(native.output.find("[gamesim] hostile native-post-tiles: aimed at renderer.native = 1, which " +
                               dir.File("settings.ini") + " does not set\n"),
            std::string::npos)
      << native.output;
}

// The tone scene on a machine without a sound device says at once, before mrv-gpu starts,
// that SDL's dummy driver plays it.
TEST(GamesimCommandLine, ToneWithoutASoundDeviceNamesTheDummyDriver) {
  mrvtest::TempDir dir;
  mrvos::SoundPlaces places;
  places.driver = "";
  places.pulse_server = "";
  places.runtime_dir = dir.Path().c_str();
  if (mrvos::SoundWorthTrying(mrvos::kThisOs, places)) GTEST_SKIP() << "this machine has a sound device";
  const mrvtest::RunResult run = mrvtest::RunGamesim(
      {"--scene", "tone", "--headless"},
      {{"SDL_AUDIODRIVER", ""}, {"PULSE_SERVER", ""}, {"XDG_RUNTIME_DIR", dir.Path()}});
  EXPECT_EQ(run.code, 2);
  EXPECT_EQ(run.output,
            "mrv-gamesim: scene tone needs a sound device, and this machine has none; SDL_AUDIODRIVER=dummy plays it "
            "without one\n");
}

}  // namespace
