// What is the operating system's lives under platform/: the subsystems reach it through the
// platform layer's interfaces only, so that a build for another system replaces platform/ and
// nothing else. A system header of Linux (or of Windows) included by a subsystem's source is
// a fault here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The subsystems' folders (the launcher is a Windows program of its own).
constexpr const char* kSubsystems[] = {"host", "config", "input", "audio", "native", "menu", "ui"};

// Headers of one system's own services: POSIX and Linux, X11, Windows.
constexpr const char* kSystemHeaders[] = {
    "unistd.h", "fcntl.h",  "poll.h", "dirent.h", "strings.h", "pthread.h", "dlfcn.h",
    "spawn.h",  "pwd.h",    "sched.h", "termios.h", "semaphore.h", "sys/", "linux/",
    "X11/",     "windows.h", "Windows.h", "winbase.h", "io.h", "direct.h",
};

bool IsSystemHeader(const std::string& name) {
  for (const char* h : kSystemHeaders) {
    const std::string header = h;
    if (header.back() == '/' ? name.rfind(header, 0) == 0 : name == header) return true;
  }
  return false;
}

// The <...> headers a source file includes.
std::vector<std::string> AngleIncludes(const fs::path& file) {
  std::vector<std::string> out;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const size_t hash = line.find_first_not_of(" \t");
    if (hash == std::string::npos || line.compare(hash, 8, "#include") != 0) continue;
    const size_t open = line.find('<', hash), close = line.find('>', hash);
    if (open != std::string::npos && close != std::string::npos && open < close) {
      out.push_back(line.substr(open + 1, close - open - 1));
    }
  }
  return out;
}

TEST(PlatformBoundary, TheRule) {
  const struct {
    const char* header;
    bool system;
  } cases[] = {{"unistd.h", true}, {"sys/mman.h", true}, {"X11/Xlib.h", true}, {"windows.h", true},
               {"cstdio", false},  {"time.h", false},    {"SDL.h", false},      {"filesystem", false},
               {"systemd.h", false}};
  for (const auto& c : cases) EXPECT_EQ(IsSystemHeader(c.header), c.system) << c.header;
}

TEST(PlatformBoundary, SubsystemsIncludeNoSystemHeader) {
  size_t files = 0;
  for (const char* folder : kSubsystems) {
    const fs::path root = fs::path(MRV_SOURCE_DIR) / folder;
    ASSERT_TRUE(fs::is_directory(root)) << root;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
      const std::string ext = e.path().extension().string();
      if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      ++files;
      for (const std::string& header : AngleIncludes(e.path())) {
        EXPECT_FALSE(IsSystemHeader(header))
            << fs::relative(e.path(), MRV_SOURCE_DIR).string() << " includes <" << header
            << ">: reach the system through platform/";
      }
    }
  }
  EXPECT_GT(files, 0u);
}

}  // namespace
