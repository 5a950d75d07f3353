// libFuzzer target: the art module itself (ui/art.cpp) driven as the game and the UI drive it:
// texture sets, images, snapshots of the whole art area and of one texture, textures asked
// for from sets, snapshots and the live GS memory, images asked for, UI frames and vsyncs.
// After every UI frame each cache holds no more than its budget, and the textures alive (as
// the stand-in texture table counts them) no more than the textures' and images' budgets
// together. The input is a list of steps, each a step byte and its arguments; the art starts
// anew with every input. The GS texture decoder, the mirror, the sets' GS memory, the texture
// table and the upscale pool are stand-ins here, so that an input costs what the art's own
// bookkeeping costs, not megabytes of pixels: decodes and upscales have their real sizes,
// which the texture table and the pool charge, but hold one pixel each; a set's memory counts
// the pages written as the art's does, but keeps only the words the decoder reads; upscales
// finish at the next frame. The art runs at a sixty-fourth of its budgets and limits, so that
// images of kilobytes and texture snapshots of a few hundred kilobytes reach them.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "config/mrvcfg.h"
#include "host/mrvprof.h"
#include "native/gs_memory.h"
#include "native/mrvnative.h"
#include "native/ui_art_calls.h"
#include "platform/gs/gs_interface.h"
#include "ui/art.h"
#include "ui/mrvui.h"
#include "ui/png_read.h"
#include "ui/sparse_gs_memory.h"
#include "ui/texture_upload.h"
#include "ui/upscale_pool.h"

namespace {

constexpr uint32_t kGsBytes = 4 << 20;
// The art runs at 1/64 of mrv-gpu's budgets and limits, the upscale pool's too: the same
// rules, reached with pictures of kilobytes, so the fuzzer runs thousands of inputs a second.
constexpr uint32_t kScale = 6;
// The side of the largest picture an image's upscale takes at the run's scale, and of one
// far larger.
constexpr uint32_t kMostTakenSide = 128, kLargeSide = 2047;
std::vector<uint8_t> g_mirror(kGsBytes);
uint32_t g_texture_gen = 1;
std::unordered_map<uint64_t, uint64_t> g_uploads;  // id -> bytes
uint64_t g_upload_bytes = 0;
uint64_t g_next_id = 1;
uint64_t g_upscale_bytes = 0;

// The size the GS gives a texture: 2^TW x 2^TH, at most 1024 each way.
void TextureSize(uint64_t tex0, uint32_t* width, uint32_t* height) {
  *width = 1u << std::min<uint32_t>((tex0 >> 26) & 0xF, 10);
  *height = 1u << std::min<uint32_t>((tex0 >> 30) & 0xF, 10);
}

// Textures here start at multiples of 64 GS blocks (Tex0Of): of a set's memory the stand-in
// keeps the word at each such start, all the stand-in decoder reads of it.
constexpr uint64_t kTextureStartBytes = 64 * 256;

uint64_t StartBytes(uint64_t tex0) { return (tex0 & 0x3FFF) * 256; }

// A decode of the texture's full size that holds one pixel for all of them: the word the
// texture starts at, so that changed memory is a changed texture.
std::vector<uint32_t> Decode(const uint8_t* word, uint64_t tex0, uint32_t* width, uint32_t* height) {
  TextureSize(tex0, width, height);
  uint32_t seed;
  std::memcpy(&seed, word, 4);
  return {seed};
}

}  // namespace

namespace mrvnative {
bool On() { return false; }
const uint8_t* MirrorData() { return g_mirror.data(); }
uint32_t TextureGen(uint64_t) { return g_texture_gen; }
uint32_t MirrorGen() { return g_texture_gen; }
uint32_t PageGen(uint32_t) { return g_texture_gen; }
std::vector<uint32_t> DecodeMirrorTexture(uint64_t tex0, uint64_t, uint32_t* width, uint32_t* height) {
  return Decode(g_mirror.data() + StartBytes(tex0), tex0, width, height);
}
// The art decodes from its sets' memory only: the GS's is never read here.
std::vector<uint32_t> DecodeVramTexture(const uint8_t* memory, uint64_t tex0, uint64_t, uint32_t* width,
                                        uint32_t* height) {
  return Decode(memory + StartBytes(tex0) / kTextureStartBytes * 4, tex0, width, height);
}
}  // namespace mrvnative

namespace mrvprof {
bool g_on = false;
double g_ns_per_tick = 1.0;
}  // namespace mrvprof

// No GS: the art never reads its memory here (it is given none).
namespace ParallelGS {
void GSInterface::flush() {}
const void* GSInterface::map_vram_read(size_t, size_t) { return nullptr; }
}  // namespace ParallelGS

namespace mrvui {

SparseGsMemory::SparseGsMemory() : data_(static_cast<uint8_t*>(std::calloc(kBytes / kTextureStartBytes, 4))) {}
SparseGsMemory::~SparseGsMemory() { std::free(data_); }

void SparseGsMemory::Copy(uint64_t offset, const uint8_t* src, uint64_t bytes) {
  if (offset >= kBytes) return;
  bytes = std::min(bytes, kBytes - offset);
  if (bytes == 0) return;
  for (uint64_t at = (offset + kTextureStartBytes - 1) / kTextureStartBytes * kTextureStartBytes;
       at + 4 <= offset + bytes; at += kTextureStartBytes) {
    std::memcpy(data_ + at / kTextureStartBytes * 4, src + (at - offset), 4);
  }
  Touch(offset, offset + bytes);
}

void SparseGsMemory::WriteCt32Row(uint32_t bp, uint32_t bw, uint32_t y, const uint32_t* src, uint32_t count) {
  for (uint32_t x = 0; x < count; ++x) {
    uint32_t nibble = 0;
    const uint32_t a = ps2host::gs::Memory::Address(bp, bw, x, y, ps2host::gs::kPsmCt32, &nibble);
    if (a % kTextureStartBytes == 0) std::memcpy(data_ + a / kTextureStartBytes * 4, src + x, 4);
    touched_.set(a / kPageBytes);
  }
}

bool ReadPng(const std::string&, std::vector<uint32_t>*, uint32_t*, uint32_t*) { return false; }

uint64_t UploadTexture(uint64_t id, const uint32_t*, uint32_t width, uint32_t height) {
  if (id == 0) id = g_next_id++;
  uint64_t& bytes = g_uploads[id];
  g_upload_bytes += uint64_t{width} * height * 4 - bytes;
  bytes = uint64_t{width} * height * 4;
  return id;
}

void ReleaseTexture(uint64_t id) {
  auto it = g_uploads.find(id);
  if (it == g_uploads.end()) return;
  g_upload_bytes -= it->second;
  g_uploads.erase(it);
}

// Jobs run when they are made: the art collects them at its next frame, as it would the pool's.
UpscaleJob::UpscaleJob(std::vector<uint32_t> pixels, uint32_t width, uint32_t height, uint32_t factor, bool opaque)
    : in_(std::move(pixels)), width_(width), height_(height), factor_(factor), opaque_(opaque),
      bytes_(Bytes(width, height, factor)) {
  g_upscale_bytes += bytes_;
}
UpscaleJob::~UpscaleJob() { g_upscale_bytes -= bytes_; }
uint64_t UpscaleJob::Bytes(uint32_t width, uint32_t height, uint32_t factor) {
  return uint64_t{width} * height * 4 * (1 + uint64_t{factor} * factor);
}
// The result stands for the upscaled picture: the texture table here reads only its size.
void UpscaleJob::Run() {
  if (!stop_.load(std::memory_order_relaxed)) out_.assign(1, in_[0]);
  in_ = {};
  done_.store(true, std::memory_order_release);
}
std::shared_ptr<UpscaleJob> StartUpscale(std::vector<uint32_t> pixels, uint32_t width, uint32_t height,
                                         uint32_t factor, bool opaque) {
  if (g_upscale_bytes + UpscaleJob::Bytes(width, height, factor) > kUpscaleBytesLimit >> kScale) return nullptr;
  auto job = std::make_shared<UpscaleJob>(std::move(pixels), width, height, factor, opaque);
  job->Run();
  return job;
}
uint64_t UpscaleBytesInUse() { return g_upscale_bytes; }

}  // namespace mrvui

namespace {

// The input, read from the front; past its end every read is 0.
struct Reader {
  const uint8_t* p;
  size_t left;
  bool More() const { return left > 0; }
  uint32_t Byte() {
    if (!left) return 0;
    --left;
    return *p++;
  }
  uint32_t Word() { return Byte() | Byte() << 8; }
  // Up to n bytes of the input.
  std::vector<uint8_t> Bytes(size_t n) {
    n = std::min(n, left);
    std::vector<uint8_t> out(p, p + n);
    p += n;
    left -= n;
    return out;
  }
};

// A set: the live memory, one of eight texture sets, or a snapshot of either kind.
uint32_t SetOf(uint32_t b) {
  switch (b & 3) {
    case 0: return mrvui::kLiveSet;
    case 1: return 0x100 + (b >> 2 & 7);
    case 2: return mrvui::kSnapshotSets + (b >> 2);
    default: return mrvui::kSnapshotTexSets + (b >> 2);
  }
}

// TEX0 from two bytes and a step: TBP0 in 64-block steps (the step moves it on), TBW 16,
// PSMCT32 or PSMT8, TW and TH (up to 10 count), a palette.
uint64_t Tex0Of(uint32_t where, uint32_t size, uint32_t step) {
  const uint64_t tbp = ((where >> 1) + step) * 64 & 0x3FFF;
  const uint64_t psm = where & 1 ? 19 : 0;
  return tbp | uint64_t{16} << 14 | psm << 20 | uint64_t{size & 0xF} << 26 | uint64_t{size >> 4} << 30 |
         uint64_t{0x3C00} << 37;
}

void CheckBudgets() {
  const mrvui::test::ArtHeld held = mrvui::test::ArtHeldBytes(), budget = mrvui::test::ArtBudgets();
  if (held.sets > budget.sets || held.texture_snapshots > budget.texture_snapshots ||
      held.textures > budget.textures || held.images > budget.images || held.image_sources > budget.image_sources) {
    __builtin_trap();
  }
  if (g_upload_bytes > budget.textures + budget.images) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The rebuilt UI reads live textures from the mirror.
  static const bool rebuilt = mrvcfg::Set("display.ui", "rebuilt");
  (void)rebuilt;
  mrvui::test::ArtScaleLimits(kScale);
  g_uploads.clear();
  g_upload_bytes = 0;
  Reader in{data, size};
  while (in.More()) {
    // A step: its kind in the low three bits, how many times it is taken in the high five
    // (each time on the next set, image, snapshot or texture), so that few bytes fill caches.
    const uint32_t step = in.Byte(), times = (step >> 3) + 1;
    switch (step & 7) {
      case 0: {  // texture sets: records of the input's bytes
        const uint32_t set = in.Byte(), count = in.Byte();
        const std::vector<uint8_t> payload = in.Bytes(in.Word());
        for (uint32_t i = 0; i < times; ++i) {
          mrvui::ArtTexset(SetOf((set + i) << 2 | 1), count, payload.data(), static_cast<uint32_t>(payload.size()));
        }
        break;
      }
      case 1: {  // images, their pixels given or as many as they need
        // Up to 64 x 64 (5 of that size reach the upscales' budget at the run's scale, 33 the
        // pictures'), or 128 x 128, the most the upscale takes, or 2047 x 2047, far more
        // (refused before a pixel is read).
        const uint32_t id = in.Byte(), shape = in.Byte();
        const uint32_t side = shape & 2 ? kLargeSide : shape & 4 ? kMostTakenSide : 0;
        const uint32_t width = side ? side : (in.Byte() & 63) + 1;
        const uint32_t height = side ? side : (in.Byte() & 63) + 1;
        const std::vector<uint8_t> given = in.Bytes(64);
        const uint64_t bytes = shape & 1 ? uint64_t{width} * height * 4 : given.size();
        // The given bytes, then zeros: one picture buffer for the run, not one made a step.
        static std::vector<uint8_t> pixels(uint64_t{kLargeSide} * kLargeSide * 4);
        std::copy(given.begin(), given.end(), pixels.begin());
        for (uint32_t i = 0; i < times; ++i) {
          if (bytes) pixels[0] = static_cast<uint8_t>(pixels[0] + 1);  // each a new picture
          mrvui::ArtImageSet(id + i, width, height, pixels.data(), static_cast<uint32_t>(bytes));
        }
        std::fill_n(pixels.begin(), std::max<size_t>(given.size(), 1), 0);
        break;
      }
      case 2: {  // the game writes GS memory and the art area, then snapshots of it are marked
        // (the area, read once, is copied into each snapshot's set)
        const uint32_t at = in.Word() * 64 % kGsBytes, value = in.Byte(), n = in.Byte();
        g_mirror[at] = static_cast<uint8_t>(value);
        g_mirror[0x3C0000 + (at & 0x3FFFF)] ^= 1;
        ++g_texture_gen;
        for (uint32_t i = 0; i < times; ++i) mrvui::ArtSnapshot((n + i) & 0xFF);
        break;
      }
      case 3: {  // snapshots of one texture
        const uint32_t n = in.Byte(), where = in.Byte(), size = in.Byte();
        for (uint32_t i = 0; i < times; ++i) {
          mrvui::ArtSnapshotTex(mrvui::kSnapshotTexSets + n + i, Tex0Of(where, size, i), g_mirror.data());
        }
        break;
      }
      case 4: {  // textures drawn
        const uint32_t set = SetOf(in.Byte()), where = in.Byte(), size = in.Byte(), texa = in.Byte() & 1 ? 0x80 : 0;
        for (uint32_t i = 0; i < times; ++i) {
          uint32_t w = 0, h = 0;
          mrvui::ArtTexture(Tex0Of(where, size, i), texa, &w, &h, set);
        }
        break;
      }
      case 5: {  // images drawn
        const uint32_t id = in.Byte();
        for (uint32_t i = 0; i < times; ++i) (void)mrvui::ArtImage(id + i);
        break;
      }
      case 6:
        for (uint32_t i = 0; i < times; ++i) {
          mrvui::ArtFrame();
          CheckBudgets();
        }
        break;
      default:
        for (uint32_t i = 0; i < times; ++i) mrvui::ArtVsync();
        break;
    }
  }
  mrvui::ArtFrame();
  CheckBudgets();
  return 0;
}
