#include "host/window_system_loss.h"

#include "host/host_log.h"
#include "host/process_end.h"
#include "platform/os/window_system_loss.h"

namespace mrvhost {

namespace {

void EndOnLoss(mrvos::WindowSystemLoss loss, const char* what) {
  Log("%s", what);
  switch (loss) {
    case mrvos::WindowSystemLoss::kWindowDestroyed:
      Log("window destroyed");
      EndProcess(0);
    case mrvos::WindowSystemLoss::kConnectionLost:
      EndProcess(0);
    case mrvos::WindowSystemLoss::kOtherError:
      break;
  }
  Log("window system error");
  EndProcess(1);
}

}  // namespace

void EndOnWindowSystemLoss() { mrvos::OnWindowSystemLoss(EndOnLoss); }

}  // namespace mrvhost
