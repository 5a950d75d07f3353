// Skinned and lit draw messages for tests, placed one byte into their buffer as a ring
// message need not be aligned.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "native/native_batch_layout.h"

namespace skintest {

struct DrawMessage {
  std::vector<uint8_t> buffer;
  uint32_t bytes = 0;
  uint8_t* data() { return buffer.data() + 1; }
  const uint8_t* data() const { return buffer.data() + 1; }
  GpuSkinDraw Header() const {
    GpuSkinDraw h;
    std::memcpy(&h, data(), sizeof h);
    return h;
  }
  void SetHeader(const GpuSkinDraw& h) { std::memcpy(data(), &h, sizeof h); }
  GpuSkinVertex Vertex(uint32_t i) const {
    GpuSkinVertex v;
    std::memcpy(&v, data() + sizeof(GpuSkinDraw) + sizeof v * i, sizeof v);
    return v;
  }
  void SetVertex(uint32_t i, const GpuSkinVertex& v) {
    std::memcpy(data() + sizeof(GpuSkinDraw) + sizeof v * i, &v, sizeof v);
  }
};

// A draw of count vertices (vertex i at x = i, on palette bone 0 with all of its weight in
// every layout family), identity transform, the ADC words given (zeros otherwise).
inline DrawMessage MakeDraw(uint32_t layout_size, uint32_t count, uint32_t frame = 1, uint64_t key = 1,
                            const std::vector<uint32_t>& adc = {}) {
  GpuSkinDraw h{};
  h.layout_size = layout_size;
  h.vertex_count = count;
  h.key_hi = static_cast<uint32_t>(key >> 32);
  h.key_lo = static_cast<uint32_t>(key);
  h.frame = frame;
  for (int i = 0; i < 4; ++i) h.transform[i * 5] = 1.0f;
  const uint64_t words = (uint64_t{count} + 31) / 32;
  DrawMessage m;
  m.bytes = static_cast<uint32_t>(sizeof h + uint64_t{sizeof(GpuSkinVertex)} * count + 4 * words);
  m.buffer.resize(1 + size_t{m.bytes});
  m.SetHeader(h);
  for (uint32_t i = 0; i < count; ++i) {
    GpuSkinVertex v{};
    v.pos[0] = static_cast<float>(i);
    v.pos[3] = 1.0f;
    v.bones[0] = kGpuSkinBoneFirst;
    v.bones[2] = 0x3F800000;  // 1.0: the weight of families 2 and 3
    v.weights[0] = 1.0f;
    m.SetVertex(i, v);
  }
  for (size_t i = 0; i < adc.size() && i < words; ++i) {
    std::memcpy(m.data() + sizeof h + sizeof(GpuSkinVertex) * count + 4 * i, &adc[i], 4);
  }
  return m;
}

}  // namespace skintest
