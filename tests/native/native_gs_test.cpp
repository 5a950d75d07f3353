// The native renderer with the GS stand-in: the mirror against the GS's own memory, the
// displayed frame buffer, the vsync step (the live switch is tested with a device, in
// live_scene_test.cpp).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "config/mrvcfg.h"
#include "host/gpu_shm.h"
#include "native/gif_tracker.h"
#include "native/mrvnative.h"
#include "native/native_frame.h"
#include "native/native_gpu.h"
#include "platform/gs/gs_interface.h"
#include "tests/native/gif_build.h"

namespace {

using namespace nativetest;

// Only the mirror sees these bytes; the GS is never given them.
void Track(const Packet& p) { mrvnative::Track(1, p.bytes.data(), static_cast<uint32_t>(p.bytes.size())); }

class WithGs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gs.init(nullptr, ParallelGS::GSOptions{}));
    // The mirror starts as a copy of GS memory, so any later difference comes from a transfer.
    mrvnative::SeedMirror(GsMemory());
    mrvnative::SetOn(true);  // batches are kept only while the renderer is on
  }
  const uint8_t* GsMemory() {
    // The flush makes the GS finish queued transfers, so the mapping shows their result.
    gs.flush();
    return static_cast<const uint8_t*>(gs.map_vram_read(0, mrvnative::kGsMemoryBytes));
  }
  bool MirrorEqualsGs() {
    return std::memcmp(GsMemory(), mrvnative::MirrorData(), mrvnative::kGsMemoryBytes) == 0;
  }
  ParallelGS::GSInterface gs;
};

// Transfers of every format, cut into packets at random qwords and spread over the paths.
std::vector<std::vector<uint8_t>> TransferStream(uint64_t seed) {
  // The stream is the same for a given seed: 40 uploads, each with a random format, base, buffer
  // width, offset up to 2047 and size up to 90 x 40.
  Rng rng(seed);
  const uint32_t formats[] = {0, 1, 2, 10, 19, 20, 27, 36, 44, 48, 49, 50, 58};
  std::vector<uint8_t> stream;
  for (int t = 0; t < 40; ++t) {
    const uint32_t psm = formats[rng.Next() % 13];
    const uint32_t w = 1 + rng.Next() % 90, h = 1 + rng.Next() % 40;
    std::vector<uint32_t> px(w * h);
    for (uint32_t& v : px) v = rng.Next() & PixelMask(psm);
    const Packet p = Upload(rng.Next() & 0x3FFF, rng.Next() % 12, psm, rng.Next() % 2048, rng.Next() % 2048, w,
                            h, px);
    stream.insert(stream.end(), p.bytes.begin(), p.bytes.end());
  }
  std::vector<std::vector<uint8_t>> packets;
  // Packet sizes are multiples of 16 bytes from 16 to 1024, with the last one taking what remains;
  // a size of 96 comes from rng 5. Uploads are therefore split across packets at arbitrary qwords.
  for (size_t at = 0; at < stream.size();) {
    const size_t n = std::min(stream.size() - at, size_t{16} * (1 + rng.Next() % 64));
    packets.emplace_back(stream.begin() + at, stream.begin() + at + n);
    at += n;
  }
  return packets;
}

TEST_F(WithGs, MirrorEqualsGsMemoryAfterEveryPacket) {
  // Through the renderer's own feed (it forwards to the GS), then observing only.
  for (uint64_t seed : {1u, 2u}) {
    for (const std::vector<uint8_t>& p : TransferStream(seed)) {
      const uint32_t bytes = static_cast<uint32_t>(p.size());
      // Seed 1 goes through mrvnative::Gif, which also forwards to the GS, on path 2; seed 2
      // tracks and transfers by hand on path 3. The mirror must match after every partial packet.
      if (seed == 1) {
        mrvnative::Gif(2, p.data(), bytes, gs);
      } else {
        mrvnative::Track(3, p.data(), bytes);
        gs.gif_transfer(3, p.data(), bytes);
      }
      ASSERT_TRUE(MirrorEqualsGs());
    }
  }
}

TEST_F(WithGs, DisplayListFollowsThePrivilegedRegisters) {
  Track(Packet().Ad({{0x4D, 0x31 | uint64_t{10} << 16}, {0x1A, 1}}));  // FRAME_2
  GpuNativeBatch h{};
  h.tag_lo = gif::TagLo(1, true, gif::kFlgPacked, 1, true, 0x204);  // context 2
  mrvnative::Batch(kGpuNativeSet0Strip, 0, reinterpret_cast<const uint8_t*>(&h), sizeof h);
  ParallelGS::PrivRegisterState& regs = gs.get_priv_register_state();
  // PMODE 2 enables read circuit 2 only, whose DISPFB points at the FRAME_2 buffer 0x31 that holds
  // the batch. Value 1 then shows circuit 1 at 0x20, which has no batches.
  regs.Write(ParallelGS::priv::kPmode, 2);
  regs.Write(ParallelGS::priv::kDispfb1, 0x20);
  regs.Write(ParallelGS::priv::kDispfb2, 0x31);
  uint32_t fbp = 0;
  EXPECT_EQ(mrvnative::DisplayList(gs, &fbp).size(), 1u);
  EXPECT_EQ(fbp, 0x31u);
  regs.Write(ParallelGS::priv::kPmode, 1);
  EXPECT_TRUE(mrvnative::DisplayList(gs, &fbp).empty());
  EXPECT_EQ(fbp, 0x20u);
}

TEST_F(WithGs, VsyncCountsResetsTheObjectAndBoundsTheCaptureMap) {
  const uint32_t count = mrvnative::VsyncCount();
  // Nine frame buffers, 0x80 to 0x88, each get one batch, which is one more than the capture map
  // may keep past a vsync.
  for (uint32_t fbp = 0x80; fbp < 0x89; ++fbp) {
    Track(Packet().Ad({{0x4C, fbp}}));
    GpuNativeBatch h{};
    h.tag_lo = gif::TagLo(1, true, gif::kFlgPacked, 1, true, 0x4);
    mrvnative::Batch(kGpuNativeSet0Strip, 0, reinterpret_cast<const uint8_t*>(&h), sizeof h);
  }
  EXPECT_GT(mrvnative::CaptureBuffers(), 8u);
  // Object 9 is current going into the vsync; the vsync must reset it, so the batch after it
  // records object 0.
  mrvnative::Batch(kGpuNativeObjectId, 9, nullptr, 0);
  mrvnative::Vsync(1234, gs, false);
  EXPECT_EQ(mrvnative::VsyncCount(), count + 1);
  EXPECT_EQ(mrvnative::LastVsync(), 1234u);
  EXPECT_EQ(mrvnative::CaptureBuffers(), 0u);
  GpuNativeBatch h{};
  h.tag_lo = gif::TagLo(1, true, gif::kFlgPacked, 1, true, 0x4);
  mrvnative::Batch(kGpuNativeSet0Strip, 0, reinterpret_cast<const uint8_t*>(&h), sizeof h);
  uint32_t fbp = 0;
  // FRAME_1 still points at 0x88 from the loop, so the new batch is the only record in that
  // buffer.
  const auto list = mrvnative::DisplayList(0, 0x88, 0, 0, &fbp);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->object, 0u);
}

// Words of GS memory from page fbp on: `share` of the first ones `first`, the rest `rest`.
void FillFrame(ParallelGS::GSInterface& gs, uint32_t fbp, double share, uint32_t first, uint32_t rest) {
  auto* mem = static_cast<uint8_t*>(gs.map_vram_write(0, mrvnative::kGsMemoryBytes));
  const size_t words = 3761 * 61;
  // Pages are 8 KiB; the fill stops at the end of GS memory, so a high fbp such as 401 gets only
  // part of the span written.
  for (size_t i = 0; i < words && fbp * 8192 + 4 * i + 4 <= mrvnative::kGsMemoryBytes; ++i) {
    // Share 0.6 gives the first 60 % of the words the first value and the rest the second.
    const uint32_t v = i < share * words ? first : rest;
    std::memcpy(mem + fbp * 8192 + 4 * i, &v, 4);
  }
  gs.end_vram_write(0, mrvnative::kGsMemoryBytes);
}

TEST_F(WithGs, FlatFrameIsOneBrightColourOverThreeQuartersOfItsSamples) {
  const struct {
    const char* name;
    uint32_t fbp;
    double share;
    uint32_t first, rest;
    bool flat;
  } cases[] = {
      {"white", 0x70, 1.0, 0xFFFFFFFF, 0, true},
      // The mode's bucket is 0xF0: its centre 0xF8, within 12 of it from 0xEC up.
      {"white and near white", 0x70, 0.6, 0xFFFFFFFF, 0x80ECECEC, true},
      {"white and just below", 0x70, 0.6, 0xFFFFFFFF, 0x80EBEBEB, false},
      {"grey just bright enough (sum 48)", 0x70, 1.0, 0x80101010, 0, true},
      {"dark: the live image is not held", 0x70, 1.0, 0x80080808, 0, false},
      {"a quarter black and a bit", 0x70, 0.26, 0x80000000, 0xFFFFFFFF, false},
      {"less than a quarter black", 0x70, 0.24, 0x80000000, 0xFFFFFFFF, true},
      {"two colours of one bucket apart", 0x70, 0.5, 0xFFFFFFFF, 0x80C0C0C0, false},
      {"fbp 400", 400, 1.0, 0xFFFFFFFF, 0, true},
      {"fbp 401 is never flat", 401, 1.0, 0xFFFFFFFF, 0, false},
  };
  // Each case rewrites its whole span, so an earlier case leaves nothing behind in any page it
  // shares with a later one.
  for (const auto& c : cases) {
    FillFrame(gs, c.fbp, c.share, c.first, c.rest);
    EXPECT_EQ(mrvnative::FlatFrame(gs, c.fbp), c.flat) << c.name;
  }
}

}  // namespace
