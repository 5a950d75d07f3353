#include "ui/upscale.h"

#include <algorithm>
#include <cmath>

namespace mrvui {
namespace {

constexpr float kSharpen = 0.6f;

// The four source positions and the fraction of one output position along an axis.
struct Taps {
  uint32_t at[4];
  float t;
};

std::vector<Taps> AxisTaps(uint32_t size, uint32_t factor) {
  std::vector<Taps> taps(size_t{size} * factor);
  const int64_t last = int64_t{size} - 1;
  for (size_t o = 0; o < taps.size(); ++o) {
    const float s = (static_cast<float>(o) + 0.5f) / static_cast<float>(factor) - 0.5f;
    const float i = std::floor(s);
    taps[o].t = s - i;
    for (int k = 0; k < 4; ++k) {
      taps[o].at[k] = static_cast<uint32_t>(std::clamp<int64_t>(static_cast<int64_t>(i) - 1 + k, 0, last));
    }
  }
  return taps;
}

// Catmull-Rom with a = -0.5 between p1 and p2.
inline float Cubic(float p0, float p1, float p2, float p3, float t) {
  return p1 + 0.5f * t * ((p2 - p0) + t * ((2 * p0 - 5 * p1 + 4 * p2 - p3) + t * (3 * (p1 - p2) + p3 - p0)));
}

inline uint32_t ToByte(float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f); }

// Output rows are made in order, one at a time: each from four source rows interpolated
// horizontally (a few kept, since neighbouring output rows share them), then vertically.
class Resampler {
 public:
  Resampler(const uint32_t* rgba, uint32_t width, uint32_t height, uint32_t factor, bool opaque)
      : src_(rgba), width_(width), channels_(opaque ? 3 : 4), xs_(AxisTaps(width, factor)),
        ys_(AxisTaps(height, factor)) {
    for (Slot& s : slots_) s.values.resize(xs_.size() * 4);
  }

  size_t Width() const { return xs_.size(); }
  size_t Height() const { return ys_.size(); }

  // Output row y as 4 floats per pixel (alpha left as it is with opaque).
  void Row(size_t y, float* out) {
    const Taps& ty = ys_[y];
    const float* r[4];
    for (int k = 0; k < 4; ++k) r[k] = SourceRow(ty.at[k], ty.at);
    for (size_t i = 0; i < xs_.size() * 4; i += 4) {
      for (uint32_t c = 0; c < channels_; ++c) {
        out[i + c] = Cubic(r[0][i + c], r[1][i + c], r[2][i + c], r[3][i + c], ty.t);
      }
    }
  }

 private:
  struct Slot {
    int64_t row = -1;
    std::vector<float> values;
  };

  // Source row `row` interpolated horizontally; `needed` are the rows the current output
  // row uses, which must stay in their slots.
  const float* SourceRow(uint32_t row, const uint32_t* needed) {
    for (Slot& s : slots_) {
      if (s.row == row) return s.values.data();
    }
    Slot* free = nullptr;
    for (Slot& s : slots_) {
      if (std::find(needed, needed + 4, s.row) == needed + 4) free = &s;
    }
    free->row = row;
    const uint32_t* p = src_ + size_t{row} * width_;
    for (size_t x = 0; x < xs_.size(); ++x) {
      const Taps& tx = xs_[x];
      for (uint32_t c = 0; c < channels_; ++c) {
        const int shift = 8 * static_cast<int>(c);
        free->values[x * 4 + c] =
            Cubic(static_cast<float>((p[tx.at[0]] >> shift) & 0xFF), static_cast<float>((p[tx.at[1]] >> shift) & 0xFF),
                  static_cast<float>((p[tx.at[2]] >> shift) & 0xFF), static_cast<float>((p[tx.at[3]] >> shift) & 0xFF),
                  tx.t);
      }
    }
    return free->values.data();
  }

  const uint32_t* src_;
  uint32_t width_;
  uint32_t channels_;
  std::vector<Taps> xs_, ys_;
  Slot slots_[4];
};

}  // namespace

std::vector<uint32_t> Upscale(const uint32_t* rgba, uint32_t width, uint32_t height, uint32_t factor, bool opaque,
                              const std::atomic<bool>* stop) {
  if (width == 0 || height == 0 || factor == 0) return {};
  Resampler resample(rgba, width, height, factor, opaque);
  const size_t w = resample.Width(), h = resample.Height();
  std::vector<uint32_t> out(w * h);

  // The sharpening looks at the resampled rows above and below: three rows are kept.
  std::vector<float> rows[3];
  for (auto& r : rows) r.resize(w * 4);
  auto row = [&](size_t y) -> std::vector<float>& { return rows[y % 3]; };
  resample.Row(0, row(0).data());
  std::vector<float> column(w * 3);  // per pixel: R, G, B summed over the three rows

  for (size_t y = 0; y < h; ++y) {
    if (stop && stop->load(std::memory_order_relaxed)) return {};
    if (y + 1 < h) resample.Row(y + 1, row(y + 1).data());  // takes the slot of row y - 2
    const float* up = row(y == 0 ? 0 : y - 1).data();
    const float* mid = row(y).data();
    const float* down = row(y + 1 < h ? y + 1 : y).data();
    for (size_t x = 0; x < w; ++x) {
      for (int c = 0; c < 3; ++c) column[x * 3 + c] = up[x * 4 + c] + mid[x * 4 + c] + down[x * 4 + c];
    }
    uint32_t* o = out.data() + y * w;
    for (size_t x = 0; x < w; ++x) {
      const size_t l = x == 0 ? 0 : x - 1, r = x + 1 < w ? x + 1 : x;
      uint32_t pixel = 0;
      for (int c = 0; c < 3; ++c) {
        const float v = mid[x * 4 + c];
        const float mean = (column[l * 3 + c] + column[x * 3 + c] + column[r * 3 + c]) / 9.0f;
        pixel |= ToByte(v + kSharpen * (v - mean)) << (8 * c);
      }
      o[x] = pixel | (opaque ? 0xFFu : ToByte(mid[x * 4 + 3])) << 24;
    }
  }
  return out;
}

}  // namespace mrvui
