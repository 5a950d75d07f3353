#include "host/process_end.h"

#include "config/mrvcfg.h"
#include "host/host_log.h"
#include "platform/os/log.h"
#include "platform/os/stop_signal.h"

namespace mrvhost {

void EndProcess(int code) {
  mrvcfg::SaveTick(true);
  mrvos::ExitNow(code);
}

int StopAsked() {
  const int sig = mrvos::StopSignal();
  if (sig != 0) Log("asked to stop (signal %d)", sig);
  return sig;
}

}  // namespace mrvhost
