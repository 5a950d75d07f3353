#include "platform/gs/gs_core.h"

#include <algorithm>
#include <cstring>

#include "platform/gs/gs_registers.h"
#include "platform/gs/sample_resolve.h"

namespace ParallelGS {
namespace gif = ps2host::gif;

namespace {
// Drawing is handed over at the latest after this many primitives (or CLUT loads), to
// bound the queue.
constexpr size_t kMaxQueued = 1 << 16;
}  // namespace

struct GsCore::GifSink {
  GsCore& gs;
  bool Tag(const gif::Tag& tag) {
    if (tag.pre && tag.flg == gif::kFlgPacked) gs.WriteRegister(reg::kPrim, tag.prim);
    return true;
  }
  void Packed(uint32_t desc, uint64_t lo, uint64_t hi) {
    gif::RegisterWrite w;
    if (gif::PackedToRegister(desc, lo, hi, &gs.q_, &w)) gs.WriteRegister(w.reg, w.value);
  }
  void Reglist(uint32_t reg, uint64_t value) { gs.WriteRegister(reg, value); }
  void Image(const uint8_t* qwords, uint32_t count) { gs.HostData(qwords, size_t{count} * 16); }
};

GsCore::GsCore() : xfer_(mem_), raster_(MakeRasterizer()) {}

void GsCore::GifTransfer(uint32_t path, const void* data, size_t size) {
  GifSink sink{*this};
  gif::WalkTransfer(paths_[path & 3], static_cast<const uint8_t*>(data), size, sink);
}

void GsCore::SeedGif(const gif::GifPath* paths, uint32_t q) {
  std::copy(paths, paths + 4, paths_);
  q_ = q;
}

void GsCore::WriteRegister(uint32_t reg, uint64_t value) {
  reg &= 0xFF;
  switch (reg) {
    case reg::kTrxDir: {
      regs_.Write(reg, value);
      Flush();
      const uint64_t bitbltbuf = regs_.Get(reg::kBitBltBuf), trxpos = regs_.Get(reg::kTrxPos);
      const uint64_t trxreg = regs_.Get(reg::kTrxReg);
      const uint32_t xdir = static_cast<uint32_t>(value & 3);
      // A local copy moves every sample plane's own pixels.
      if (xdir == 2) {
        raster_->ForEachExtraPlane(mem_, [&](ps2host::gs::Memory& plane) {
          TransferUnit::LocalCopy(plane, bitbltbuf, trxpos, trxreg);
        });
      }
      xfer_.Start(bitbltbuf, trxpos, trxreg, xdir);
      // The upload's destination rectangle, for the super-sampling planes (coordinates may
      // wrap).
      upload_pages_.reset();
      if (xdir == 0 && raster_->Samples() > 1) {
        const uint32_t w = static_cast<uint32_t>(Bits(trxreg, 0, 12)), h = static_cast<uint32_t>(Bits(trxreg, 32, 12));
        const int32_t x = static_cast<int32_t>(Bits(trxpos, 32, 11)), y = static_cast<int32_t>(Bits(trxpos, 48, 11));
        const bool wraps = x + w > 2048 || y + h > 2048;
        AddRectPages(&upload_pages_, static_cast<uint32_t>(Bits(bitbltbuf, 32, 14)),
                     static_cast<uint32_t>(Bits(bitbltbuf, 48, 6)), static_cast<uint32_t>(Bits(bitbltbuf, 56, 6)),
                     wraps ? 0 : x, wraps ? 0 : y, wraps ? 2047 : x + static_cast<int32_t>(w) - 1,
                     wraps ? 2047 : y + static_cast<int32_t>(h) - 1);
      }
      return;
    }
    case reg::kHwReg: {
      regs_.Write(reg, value);
      uint8_t bytes[8];
      std::memcpy(bytes, &value, 8);
      HostData(bytes, 8);
      return;
    }
    case reg::kSignal: {
      // SIGLBLID.SIGID takes the ID bits that IDMSK (the high word) selects.
      regs_.Write(reg, value);
      const uint64_t mask = value >> 32;
      const uint64_t old = priv_.Read(priv::kSiglblid);
      priv_.Write(priv::kSiglblid, (old & ~mask) | (value & mask));
      priv_.Write(priv::kCsr, priv_.Read(priv::kCsr) | priv::kCsrSignal);
      return;
    }
    case reg::kFinish:
      regs_.Write(reg, value);
      Flush();
      priv_.Write(priv::kCsr, priv_.Read(priv::kCsr) | priv::kCsrFinish);
      return;
    case reg::kLabel: {
      regs_.Write(reg, value);
      const uint64_t mask = (value >> 32) << 32;
      const uint64_t old = priv_.Read(priv::kSiglblid);
      priv_.Write(priv::kSiglblid, (old & ~mask) | ((value << 32) & mask));
      return;
    }
    default:
      regs_.Write(reg, value);
      if (regs_.Queue().prims.size() >= kMaxQueued || regs_.Queue().cluts.size() >= kMaxQueued) Flush();
      return;
  }
}

void GsCore::HostData(const uint8_t* data, size_t bytes) {
  if (!xfer_.Uploading()) return;
  Flush();  // drawing queued before the data lands first
  xfer_.HostData(data, bytes);
  NoteWrites(upload_pages_);
}

void GsCore::NoteWrites(const PageSet& pages) {
  if (raster_->Samples() == 1 || pages.none()) return;
  for (uint32_t p = 0; p < kPages; ++p) {
    if (pages.test(p)) raster_->MemoryWritten(p * ps2host::gs::kPageBytes, ps2host::gs::kPageBytes);
  }
}

void GsCore::ScanoutSamples(uint32_t field, const ScanoutOptions& options) {
  const uint32_t rate = raster_->Samples();
  sample_frames_.resize(rate);
  std::vector<SamplePoint> points(rate);
  for (uint32_t k = 0; k < rate; ++k) {
    Scanout(raster_->SamplePlane(k, mem_), priv_, field, options, &sample_frames_[k], &raster_->Workers());
    raster_->SampleOffset(k, &points[k].sx, &points[k].sy);
  }
  if (sample_frames_[0].width == 0 || sample_frames_[0].height == 0) {
    frame_ = sample_frames_[0];
    return;
  }
  ResolveSamples(sample_frames_, points, options.high_resolution, &frame_, &raster_->Workers());
}

void GsCore::Flush() {
  DrawQueue& q = regs_.Queue();
  if (q.Empty()) return;
  raster_->Draw(q, mem_);
  q.Clear();
}

void GsCore::ReadTransferFifo(void* dst, size_t quadwords) {
  Flush();
  xfer_.ReadFifo(static_cast<uint8_t*>(dst), quadwords);
}

const ScanoutFrame& GsCore::Vsync(uint32_t phase, const ScanoutOptions& options) {
  Flush();
  const uint32_t field = phase & 1;
  if (raster_->Samples() > 1) {
    ScanoutSamples(field, options);
  } else {
    Scanout(mem_, priv_, field, options, &frame_, &raster_->Workers());
  }
  // Each sample plane writes back its own picture.
  raster_->ForEachExtraPlane(mem_, [&](ps2host::gs::Memory& plane) { WriteBack(plane, priv_, field); });
  WriteBack(mem_, priv_, field);
  uint64_t csr = priv_.Read(priv::kCsr) | priv::kCsrVsint;
  csr = field ? (csr | priv::kCsrField) : (csr & ~priv::kCsrField);
  priv_.Write(priv::kCsr, csr);
  return frame_;
}

}  // namespace ParallelGS
