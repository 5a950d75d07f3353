// libFuzzer target: native batch messages (strips, cameras, skinned and lit draws, palettes,
// object ids) captured against the GIF tracker's register shadow and GS memory mirror, with
// textures decoded from the mirror, the lists read and retextured from a 4 MiB GS memory at
// each vsync. The input is a list of operations (see nativefuzz::Op).
#include <cstdint>

#include "native/gif_tracker.h"
#include "native/mrvnative.h"
#include "platform/gs/gs_interface.h"
#include "tests/native/native_fuzz_standins.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nativefuzz::MapSkinRings();
  static uint32_t vsync = 0;
  nativefuzz::ForEachOp(data, size, [](const nativefuzz::Op& op) {
    switch (op.code) {
      case 0:  // a GIF packet: registers, uploads, CLUT loads
        mrvnative::Track(op.variant & 3, op.payload.data(), op.Bytes());
        break;
      case 1:  // a batch message of a known kind (0-7)
        mrvnative::Batch(op.variant % 8, op.arg, op.payload.data(), op.Bytes());
        break;
      case 2:  // a batch message of any kind
        mrvnative::Batch(op.arg >> 24, op.arg & 0xFFFFFF, op.payload.data(), op.Bytes());
        break;
      case 3:
        nativefuzz::VsyncStep(op.variant & 1 ? op.arg : ++vsync);
        break;
      case 4:  // GS memory the retexturing reads
        nativefuzz::FillVram(op);
        break;
      case 5:
        nativefuzz::SetLive(op.variant & 1);
        break;
      case 6:  // a privileged register: which frame buffer is displayed
        nativefuzz::Gs().get_priv_register_state().Write(op.variant * 0x10, op.arg | uint64_t{op.arg} << 32);
        break;
      default:
        mrvnative::MirrorData();  // the pending transfer run written out
        break;
    }
  });
  nativefuzz::EndInput();
  return 0;
}
