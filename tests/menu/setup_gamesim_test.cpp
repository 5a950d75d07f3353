// End to end: mrv-gamesim's setup scene asks mrv-gpu for a disc image and prints the answer.
#include <gtest/gtest.h>

#include <fstream>

#include "../input/gamesim_run.h"
#include "temp_dir.h"

namespace mrvtest {
namespace {

TEST(GamesimSetup, HeadlessAnswersAtOnce) {
  TempDir dir;
  std::ofstream(dir.File("settings.ini")) << "[debug]\nheadless = 1\n";
  RunResult run = RunGamesim({"--headless", "--scene", "setup", "--setup-path", "/games/gone.iso"},
                             {{"MRV_CONFIG", dir.File("settings.ini")}});
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_NE(run.output.find("[gamesim] setup: asking (reason 2, path '/games/gone.iso', folder '')"),
            std::string::npos) << run.output;
  EXPECT_NE(run.output.find("[mrv-gpu] setup: no window (headless); set [game] iso in " +
                            dir.File("settings.ini")),
            std::string::npos) << run.output;
  EXPECT_NE(run.output.find("[gamesim] setup: answer 2 (headless), path ''"), std::string::npos)
      << run.output;
}

}  // namespace
}  // namespace mrvtest
