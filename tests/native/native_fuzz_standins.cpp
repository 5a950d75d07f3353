// Stand-ins for the native renderer's device-bound parts, for fuzzing its CPU side: a main
// GS that keeps 4 MiB of memory and the privileged registers but draws nothing, an
// ownership GS feed that builds the walker's copy of the stream and drops it at each flush,
// and the live and shot switches.
#include "tests/native/native_fuzz_standins.h"

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <sys/mman.h>
#include <vector>

#include "native/fx_internal.h"
#include "native/gif_tracker.h"
#include "native/mrvfx.h"
#include "native/mrvnative.h"
#include "native/mrvskin.h"
#include "native/native_frame.h"
#include "native/native_gpu.h"
#include "native/ui_art_calls.h"
#include "native/skin_arena.h"
#include "native/skin_layout.h"
#include "platform/gs/gs_core.h"
#include "platform/gs/gs_interface.h"

namespace nativefuzz {
namespace {

bool g_live = false;
bool g_owner = false;
std::vector<uint8_t> g_vram(kVramBytes);
ParallelGS::PrivRegisterState g_priv;
uint64_t g_sum = 0;  // the bytes the GS was given, read so that ASan checks every one

}  // namespace

ParallelGS::GSInterface& Gs() {
  static auto* gs = new ParallelGS::GSInterface();  // never destroyed: the stand-in has no core
  return *gs;
}

uint8_t* Vram() { return g_vram.data(); }

void FillVram(const Op& op) {
  const uint32_t at = op.arg % kVramBytes;
  if (!op.payload.empty()) std::memcpy(g_vram.data() + at, op.payload.data(), std::min<size_t>(op.payload.size(), kVramBytes - at));
}

void MapSkinRings() {
  static const bool mapped = [] {
    // Zero until touched, so the first input does not wait for the rings to be written.
    auto guarded = [](size_t bytes) {
      const size_t page = 4096;
      auto* base = static_cast<uint8_t*>(mmap(nullptr, bytes + 2 * page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
      if (base == MAP_FAILED || mprotect(base + page, bytes, PROT_READ | PROT_WRITE) != 0) __builtin_trap();
      return base + page;
    };
    mrvskin::MapRings(guarded(size_t{mrvskin::kPaletteSlots} * kGpuSkinPaletteBytes), guarded(mrvskin::kArenaBytes));
    return true;
  }();
  (void)mapped;
}

void SetLive(bool on) { g_live = on; }

void SetOwner(bool on) { g_owner = on; }

void VsyncStep(uint32_t v) {
  mrvnative::XferFlush();
  mrvnative::BeginVsync(v);
  mrvnative::ResetObject();
  mrvnative::DropListsPastUse();
  mrvnative::ListShown(mrvnative::DisplayedFbp(Gs()));
  mrvfx::Vsync(v, Gs());
  mrvskin::Vsync(v);
  if (g_live) {
    uint32_t fbp = 0;
    const std::vector<const mrvnative::Stored*> list = mrvnative::DisplayList(Gs(), &fbp);
    mrvnative::RetextureGsRendered(list, Vram());
    for (const mrvnative::Stored* s : list) {
      const mrvnative::Region r = mrvnative::MakeRegion(*s);
      g_sum += r.width + r.height + s->vertices.size() + (s->tex ? s->tex->pixels.size() : 0);
    }
  }
  if (mrvnative::CaptureBuffers() > 8) mrvnative::ClearCaptures();
  mrvnative::EndVsync();
}

void EndInput() {
  // Every path starts the next input at a tag: an open packet would take the whole of a
  // later input as its data (NLOOP reaches 32767 qwords), and a native run is closed.
  static const ps2host::gif::GifPath kFresh[4];
  mrvnative::SeedPaths(kFresh);
  mrvfx::SeedPaths(kFresh);
  mrvnative::XferFlush();
  mrvfx::ForgetPostFrames();
  mrvnative::ClearCaptures();
}

}  // namespace nativefuzz

namespace ParallelGS {

GSInterface::GSInterface() = default;

bool GSInterface::init(Vulkan::Device*, const GSOptions&) { return true; }

void GSInterface::gif_transfer(uint32_t, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) nativefuzz::g_sum += p[i];
}

void GSInterface::flush() {}

PrivRegisterState& GSInterface::get_priv_register_state() { return nativefuzz::g_priv; }
const PrivRegisterState& GSInterface::get_priv_register_state() const { return nativefuzz::g_priv; }

const void* GSInterface::map_vram_read(size_t offset, size_t size) {
  if (offset > nativefuzz::kVramBytes || size > nativefuzz::kVramBytes - offset) return nullptr;
  return nativefuzz::g_vram.data() + offset;
}

}  // namespace ParallelGS

namespace mrvnative {

bool LiveCompositing() { return nativefuzz::g_live; }
// The switch (Apply) is not driven: the renderer stays on, without resources.
bool On() { return true; }
void SetOn(bool) {}
int Scale() { return 1; }
int ScaleSetting() { return 8; }  // the largest: post lists meet their tile bound soonest
void ReadScale() {}
bool ResourcesReady() { return false; }
bool InitResources(Vulkan::Device*) { return false; }
Vulkan::Device* KeptDevice() { return nullptr; }
void DropLiveImages() {}
bool ShotWithin(uint32_t, uint32_t) { return false; }
bool TakeShotAt(uint32_t) { return false; }

}  // namespace mrvnative

namespace mrvui {

// The rebuilt UI's art snapshots are fuzzed by their own target.
void ArtSnapshot(uint32_t) {}
void ArtSnapshotTex(uint32_t, uint64_t, const uint8_t*) {}

}  // namespace mrvui

namespace Vulkan {

void ImageDeleter::operator()(Image*) const {}  // no image is ever made

}  // namespace Vulkan

namespace mrvfx {

ByteBuffer g_obuf;
uint32_t g_obuf_path = 0;

void ByteBuffer::Reserve(size_t n) {
  if (n <= capacity) return;
  auto bigger = std::make_unique_for_overwrite<uint8_t[]>(n);
  if (size) __builtin_memcpy(bigger.get(), data.get(), size);
  data = std::move(bigger);
  capacity = n;
}

bool OwnOn() { return nativefuzz::g_owner; }
bool OwnThreaded() { return false; }
void OwnAd(uint32_t r, uint64_t value) {
  const uint64_t packet[4] = {0x1000000000008001ull, ps2host::gif::kDescAd, value, r};
  g_obuf.Append(packet, sizeof packet);
}
void OwnHandOver() {}
void OwnFlush(uint32_t) {
  for (size_t i = 0; i < g_obuf.size; ++i) nativefuzz::g_sum += g_obuf.data[i];
  g_obuf.Clear();
}
void OwnSync() {}
void OwnSnapshot(uint32_t, const PostFrame&, const std::shared_ptr<SnapVram>&) {}
void OwnVsync() {}
void SeedOwn(const uint8_t*, ParallelGS::GSInterface&) {}
ParallelGS::GSInterface* OwnGs() { return nullptr; }
Vulkan::Device* ReplayDevice() { return nullptr; }

}  // namespace mrvfx
