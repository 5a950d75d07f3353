// The GS on the CPU, without the hand-over to Vulkan: GIF paths, register file, transfers,
// privileged registers, drawing hand-off and the scan-out into an RGBA8 picture.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "native/gif_parser.h"
#include "native/gs_memory.h"
#include "platform/gs/page_set.h"
#include "platform/gs/priv_registers.h"
#include "platform/gs/rasterizer.h"
#include "platform/gs/register_file.h"
#include "platform/gs/scanout.h"
#include "platform/gs/transfer.h"

namespace ParallelGS {

class GsCore {
 public:
  GsCore();

  // A GIF transfer on path 0..3 (masked). Each path keeps its tag state between calls;
  // bytes of an incomplete qword wait for the rest in the path's next transfer.
  void GifTransfer(uint32_t path, const void* data, size_t size);

  // One register write, as an A+D write would make it.
  void WriteRegister(uint32_t reg, uint64_t value);

  // Hands the queued drawing to the rasterizer and waits until memory holds it.
  void Flush();

  // Local-to-host output: exactly `quadwords` qwords, zeros past the transfer's data.
  void ReadTransferFifo(void* dst, size_t quadwords);

  // Flushes, scans out this field, then runs the write-back circuit. The frame is empty
  // when no circuit is shown.
  const ScanoutFrame& Vsync(uint32_t phase, const ScanoutOptions& options);

  const ScanoutFrame& LastScanout() const { return frame_; }
  ps2host::gs::Memory& Memory() { return mem_; }
  const ps2host::gs::Memory& Memory() const { return mem_; }
  PrivRegisterState& Priv() { return priv_; }
  const PrivRegisterState& Priv() const { return priv_; }
  const RegisterFile& Registers() const { return regs_; }
  // The GIF between transfers: each path's tag state and held bytes, and the Q that PACKED
  // RGBAQ writes. A GS that starts in the middle of a stream takes another's (four paths).
  const ps2host::gif::GifPath& Path(uint32_t path) const { return paths_[path & 3]; }
  uint32_t GifQ() const { return q_; }
  void SeedGif(const ps2host::gif::GifPath* paths, uint32_t q);
  Rasterizer& Raster() { return *raster_; }

 private:
  struct GifSink;
  void HostData(const uint8_t* data, size_t bytes);
  void NoteWrites(const PageSet& pages);
  void ScanoutSamples(uint32_t field, const ScanoutOptions& options);

  ps2host::gs::Memory mem_;
  PrivRegisterState priv_;
  RegisterFile regs_;
  TransferUnit xfer_;
  std::unique_ptr<Rasterizer> raster_;
  ps2host::gif::GifPath paths_[4];
  uint32_t q_ = 0x3F800000;  // the GIF's Q for PACKED RGBAQ, set by PACKED ST (1.0 at reset)
  ScanoutFrame frame_;
  PageSet upload_pages_;  // where the running host-to-local transfer writes
  std::vector<ScanoutFrame> sample_frames_;
};

}  // namespace ParallelGS
