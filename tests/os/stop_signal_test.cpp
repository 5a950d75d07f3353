// A stop signal is noted for the main loop instead of ending the process; a second one while
// the first is pending ends it as the signal always did.
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>  // _exit

#include "platform/os/stop_signal.h"

namespace {

TEST(StopSignalDeathTest, NotedOnceThenEndsTheProcess) {
  for (int sig : {SIGTERM, SIGINT}) {
    EXPECT_EXIT(
        {
          mrvos::CatchStopSignals();
          if (mrvos::StopSignal() != 0) _exit(1);
          raise(sig);
          if (mrvos::StopSignal() != sig) _exit(2);
          raise(sig);
          _exit(3);
        },
        ::testing::KilledBySignal(sig), "")
        << sig;
  }
}

}  // namespace
