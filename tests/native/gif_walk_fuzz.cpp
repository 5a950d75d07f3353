// libFuzzer target: the effect replay's GIF walker and the GIF tracker on arbitrary packets
// of every path, as the stream hands them over while the native renderer is on: the register
// shadow and vertex queue, post phases started and recorded with their textures, deferred
// effect draws, snapshots and copies read from a 4 MiB GS memory, the owner copy of the
// stream, the draw trace of debug.fx_trace; native batches in between mark the tags that
// follow as native. The input is a list of operations (see nativefuzz::Op).
#include <cstdint>
#include <string>

#include "native/fx_internal.h"
#include "native/mrvnative.h"
#include "platform/gs/gs_interface.h"
#include "tests/native/native_fuzz_standins.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nativefuzz::MapSkinRings();
  static uint32_t vsync = 0;
  nativefuzz::ForEachOp(data, size, [](const nativefuzz::Op& op) {
    switch (op.code) {
      case 0:
      case 1:  // a GIF packet through the walker to the GS
        mrvnative::Gif(op.variant & 3, op.payload.data(), op.Bytes(), nativefuzz::Gs());
        break;
      case 2:  // a batch message: its tags follow on path 1
        mrvnative::Batch(op.variant % 8, op.arg, op.payload.data(), op.Bytes());
        break;
      case 3:
        nativefuzz::VsyncStep(op.variant & 1 ? op.arg : ++vsync);
        break;
      case 4:  // GS memory the snapshots and copies read
        nativefuzz::FillVram(op);
        break;
      case 5:
        nativefuzz::SetLive(op.variant & 1);
        nativefuzz::SetOwner(op.variant & 2);
        break;
      case 6:  // debug.fx_trace: the vsyncs traced (the list only grows, so it is kept short)
        if (mrvfx::TraceCount() < 64) mrvfx::ParseTrace(std::string(op.payload.begin(), op.payload.end()).c_str());
        break;
      default:  // the native batch's own tag announcement
        mrvfx::NativeNext(op.arg % 4);
        mrvfx::NativeFbp(op.arg & 511, (op.arg >> 9) & 511);
        break;
    }
  });
  nativefuzz::EndInput();
  return 0;
}
