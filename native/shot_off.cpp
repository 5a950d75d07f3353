// Diagnostic shots are not built yet: a shot vsync is noted once.
#include "native/mrvnative.h"
#include "native/native_gpu.h"

namespace mrvnative {

void Shot(uint32_t vsync, ParallelGS::GSInterface&) {
  static bool noted = false;
  if (noted) return;
  noted = true;
  Log("vsync %u: diagnostic shots are not built; no images written", vsync);
}

}  // namespace mrvnative
