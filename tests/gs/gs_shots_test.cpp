// A stream that uploads pictures into frame buffers and sets the display registers shows
// them, pixel for pixel, in mrv-gamesim's --shots frames and in the memory read-back.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "host/gpu_shm.h"
#include "native/gs_memory.h"
#include "platform/game/gif_packet.h"
#include "platform/game/stream_file.h"
#include "png_file.h"
#include "temp_dir.h"

namespace {

namespace gs = ps2host::gs;

// 640 x 448 in 32 bits is 71680 qwords of image data: more than one IMAGE tag holds.
constexpr uint32_t kW = 640, kH = 448;

struct Picture {
  uint32_t fbp, psm;
  std::vector<uint32_t> pixels;  // as uploaded (32- or 16-bit values)
  // As the display shows it: RGBA8 with an opaque alpha.
  uint32_t Shown(size_t i) const {
    const uint32_t v = pixels[i];
    if (psm == gs::kPsmCt16) return (v & 0x1F) << 3 | ((v >> 5) & 0x1F) << 11 | ((v >> 10) & 0x1F) << 19 | 0xFF000000;
    return v | 0xFF000000;
  }
};

Picture Make(uint32_t fbp, uint32_t psm, uint32_t seed) {
  Picture p{fbp, psm, std::vector<uint32_t>(kW * kH)};
  for (uint32_t y = 0; y < kH; ++y) {
    for (uint32_t x = 0; x < kW; ++x) {
      const uint32_t v = (x * 7 + y * 13 + seed) * 2654435761u;
      p.pixels[y * kW + x] = psm == gs::kPsmCt16 ? (v >> 16) : (v | 0x80000000u);
    }
  }
  return p;
}

void Append(std::vector<uint8_t>* s, const Picture& p) {
  const size_t bytes = p.pixels.size() * (p.psm == gs::kPsmCt16 ? 2 : 4);
  std::vector<uint8_t> data(bytes);
  for (size_t i = 0; i < p.pixels.size(); ++i) {
    std::memcpy(data.data() + i * (bytes / p.pixels.size()), &p.pixels[i], bytes / p.pixels.size());
  }
  mrvgame::GifPacket up = mrvgame::UploadPacket(p.fbp * 32, kW / 64, p.psm, 0, 0, kW, kH, data.data(), bytes);
  mrvgame::AppendRecord(s, kGpuMsgGif, 2, 0, up.Bytes().data(), up.Size());
}

void Show(std::vector<uint8_t>* s, const Picture& p) {
  const uint64_t dispfb = p.fbp | uint64_t{kW / 64} << 9 | uint64_t{p.psm} << 15;
  mrvgame::AppendRecord(s, kGpuMsgPrivReg, 0x70, 0, &dispfb, 8);
}

TEST(GsShots, StreamPicturesShowInTheShotsAndTheReadBack) {
  mrvtest::TempDir dir;
  const Picture a = Make(0, gs::kPsmCt32, 1);
  const Picture b = Make(160, gs::kPsmCt16, 2);  // a takes pages 0 to 139
  std::vector<uint8_t> s;
  const uint64_t pmode = 0xFF25, smode2 = 1;  // circuit 1, interlaced field mode
  const uint64_t display1 = 636 | 50u << 12 | 3u << 23 | uint64_t{kW * 4 - 1} << 32 | uint64_t{kH - 1} << 44;
  mrvgame::AppendRecord(&s, kGpuMsgPrivReg, 0x00, 0, &pmode, 8);
  mrvgame::AppendRecord(&s, kGpuMsgPrivReg, 0x20, 0, &smode2, 8);
  mrvgame::AppendRecord(&s, kGpuMsgPrivReg, 0x80, 0, &display1, 8);
  Append(&s, a);
  Append(&s, b);
  Show(&s, a);
  mrvgame::AppendRecord(&s, kGpuMsgVsync, 1, 0);
  Show(&s, b);
  mrvgame::AppendRecord(&s, kGpuMsgVsync, 2, 1);
  mrvgame::AppendRecord(&s, kGpuMsgReadVram, 5, 0);
  mrvgame::AppendRecord(&s, kGpuMsgQuit, 0, 0);
  const std::string file = dir.File("stream.bin");
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(s.data()), static_cast<std::streamsize>(s.size()));

  const std::string cmd = "MRV_CONFIG=" + dir.File("settings.ini") + " " + MRV_GAMESIM_PATH + " --headless --gpu " +
                          MRV_GPU_PATH + " --play " + file + " --out " + dir.File("out") + " --shots " +
                          dir.File("shots") + " 2>" + dir.File("play.log");
  const int status = system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << mrvtest::ReadFile(dir.File("play.log"));

  // Each vsync's frame is the picture DISPFB1 named, pixel for pixel, in the file named by
  // the number its Vsync message carries (a name that sorts: six digits).
  const Picture* shown[2] = {&a, &b};
  for (int n = 0; n < 2; ++n) {
    const std::string png = dir.File("shots/frame_00000" + std::to_string(n + 1) + ".png");
    mrvtest::Png shot;
    ASSERT_TRUE(mrvtest::ReadPng(png, &shot)) << png << "\n" << mrvtest::ReadFile(dir.File("play.log"));
    EXPECT_EQ(shot.width, static_cast<int>(kW));
    EXPECT_EQ(shot.height, static_cast<int>(kH));
    size_t wrong = 0;
    for (size_t i = 0; i < size_t{kW} * kH && shot.pixels.size() == size_t{kW} * kH; ++i) {
      const uint32_t px = shot.pixels[i];
      if (px != shown[n]->Shown(i) && wrong++ < 5) ADD_FAILURE() << "frame " << n << " pixel " << i << ": " << std::hex << px;
    }
    EXPECT_EQ(wrong, 0u);
  }
  EXPECT_FALSE(std::ifstream(dir.File("shots/frame_000000.png")).good());
  EXPECT_FALSE(std::ifstream(dir.File("shots/frame_000003.png")).good());

  // The read-back holds both pictures where the GS keeps them.
  const std::string vram = mrvtest::ReadFile(dir.File("out/vram_5.bin"));
  ASSERT_EQ(vram.size(), gs::kMemoryBytes);
  for (const Picture* p : shown) {
    for (uint32_t y = 0; y < kH; ++y) {
      for (uint32_t x = 0; x < kW; ++x) {
        uint32_t nibble, v = 0;
        const uint32_t at = gs::Memory::Address(p->fbp * 32, kW / 64, x, y, p->psm, &nibble);
        std::memcpy(&v, vram.data() + at, p->psm == gs::kPsmCt16 ? 2 : 4);
        ASSERT_EQ(v, p->pixels[y * kW + x]) << "psm " << p->psm << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
