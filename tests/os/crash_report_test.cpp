#include "platform/os/crash_report.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Runs crash() in a child whose stderr is captured; returns the text and the wait status.
std::string CrashChild(void (*crash)(), int* status) {
  int fds[2];
  if (pipe(fds) != 0) return "";
  pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    dup2(fds[1], STDERR_FILENO);
    mrvos::InstallCrashReport("[t] ");
    crash();
    _exit(0);
  }
  close(fds[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  waitpid(child, status, 0);
  return out;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

int* volatile g_null = nullptr;  // read at run time, so the store is not optimised away
// The fault itself is wanted: the undefined-behaviour check would report the store first.
__attribute__((noinline, no_sanitize("undefined"))) void WriteToNull() { *g_null = 1; }

TEST(CrashReport, MemoryFaultIsReportedWithItsAddressAndABacktrace) {
  int status = 0;
  std::string out = CrashChild(WriteToNull, &status);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << out;
  EXPECT_EQ(out.rfind("[t] CRASH signal 11 (SIGSEGV) at ", 0), 0u) << out;
  EXPECT_NE(out.find(", write of address 0x0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("[t]   #0 "), std::string::npos) << out;
  EXPECT_NE(out.find("[t]   #1 "), std::string::npos) << out;
}

TEST(CrashReport, AbortIsReportedAndStillEndsTheProcess) {
  int status = 0;
  std::string out = CrashChild([] { abort(); }, &status);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << out;
  EXPECT_EQ(Count(out, "CRASH signal 6 (SIGABRT)"), 1u) << out;
}

TEST(CrashReport, TwoThreadsCrashingAtOnceGiveOneReport) {
  int status = 0;
  std::string out = CrashChild(
      [] {
        static std::atomic<bool> go{false};
        std::thread other([] {
          while (!go) {
          }
          WriteToNull();
        });
        go = true;
        WriteToNull();
        other.join();
      },
      &status);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << out;
  EXPECT_EQ(Count(out, "CRASH"), 1u) << out;
}

}  // namespace
