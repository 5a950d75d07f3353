// Every script answers --help with its use and does nothing else (no set-up, no build, no
// picture rewritten), and a command line it cannot take with one line and status 2, before
// it sets anything up.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "temp_dir.h"

namespace {

struct ScriptRun {
  int code = -1;
  std::string output;  // standard output and error
};

// A script of the checkout with its build tree in `build` (which must stay as it was).
ScriptRun Script(const std::string& line, const std::string& build) {
  const std::string cmd =
      "BUILD_DIR=" + build + " DEMO_OUT=" + build + "/demo " MRV_SOURCE_DIR "/scripts/" + line + " 2>&1";
  ScriptRun run;
  FILE* out = popen(cmd.c_str(), "r");
  if (!out) return run;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, out)) > 0;) run.output.append(buffer, n);
  const int status = pclose(out);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(Scripts, HelpSaysTheUseAndDoesNothingElse) {
  const std::filesystem::path picture = MRV_SOURCE_DIR "/docs/native/gs_vs_native_4x.png";
  const auto picture_time = std::filesystem::last_write_time(picture);
  for (const char* script : {"build", "demo", "native_picture", "setup", "test"}) {
    for (const char* flag : {"--help", "-h"}) {
      mrvtest::TempDir dir;
      const std::string build = dir.File("fresh");
      const ScriptRun run = Script(std::string(script) + " " + flag, build);
      EXPECT_EQ(run.code, 0) << script << " " << flag << "\n" << run.output;
      EXPECT_EQ(run.output.rfind("usage: scripts/" + std::string(script), 0), 0u) << run.output;
      EXPECT_EQ(run.output.find("setup: ready"), std::string::npos) << script << " set the machine up\n" << run.output;
      EXPECT_FALSE(std::filesystem::exists(build)) << script << " made a build tree";
    }
  }
  EXPECT_EQ(std::filesystem::last_write_time(picture), picture_time) << "native_picture wrote its picture";
}

TEST(Scripts, ABadCommandLineIsOneLineAndStatus2) {
  const struct {
    const char* line;
    const char* says;
  } cases[] = {
      {"test --bogus", "scripts/test: ctest has no option --bogus (see scripts/test --help)\n"},
      {"test -R Setup -x", "scripts/test: ctest has no option -x (see scripts/test --help)\n"},
      {"setup now", "scripts/setup: takes no arguments, not now (see scripts/setup --help)\n"},
      {"native_picture 4", "scripts/native_picture: takes no arguments, not 4 (see scripts/native_picture --help)\n"},
  };
  for (const auto& c : cases) {
    mrvtest::TempDir dir;
    const ScriptRun run = Script(c.line, dir.File("fresh"));
    EXPECT_EQ(run.code, 2) << c.line;
    EXPECT_EQ(run.output, c.says);
  }
}

}  // namespace
