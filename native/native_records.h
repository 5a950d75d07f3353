// The game's native draw batches as the native renderer keeps them: one Stored record per
// captured batch, in per-frame-buffer lists that the GPU replay, the shadows, the live
// composite and the shots read.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "native/native_batch_layout.h"
#include "native/texture_decode.h"

namespace mrvskin {
struct Draw;
}

namespace mrvnative {

// A camera message with the inverse of its matrix.
struct Camera {
  float matrix[16];
  float inverse[16];  // row-major
  float vec0[4];
  float vec1[4];
  bool valid = false;
};

// A decoded texture (RGBA8, GS alpha).
struct Tex {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint32_t> pixels;
};

using ClutSnapshot = std::array<uint16_t, 512>;

// One captured batch with the GS context it would have been drawn with.
struct Stored {
  std::shared_ptr<const Tex> tex;          // 1 x 1 white when untextured
  GpuNativeBatch header{};                 // skinned and lit draws: zero but vec[0]
  std::vector<GpuNativeVertex> vertices;   // empty for skinned and lit draws
  std::shared_ptr<const mrvskin::Draw> skin;
  std::shared_ptr<const Camera> camera;    // the camera when pushed, may be empty
  int32_t pass = 0;                        // 0 strip or first pass, 1 second pass, 2 environment
  float prev_mvp[16] = {};
  bool prev_valid = false;
  uint32_t object = 0;
  bool gs_rendered = false;                // the texture was rendered by the GS after its upload
  std::shared_ptr<const ClutSnapshot> clut;  // GS-rendered indexed textures only
  bool tri_list = false;                   // vertices form a triangle list, not a strip
  // The GS context: effective PRIM and the registers of the context PRIM selects.
  uint64_t prim = 0, tex0 = 0, clamp = 0, tex1 = 0, xyoffset = 0, texa = 0, fogcol = 0, scissor = 0,
           alpha = 0, test = 0, frame = 0, zbuf = 0;
};

// Live compositing is on, or a diagnostic shot lies within the next 3 vsyncs.
bool Near();
// The records of the displayed frame buffer, in push order (pointers valid until the next
// batch is pushed), and its FBP through *fbp.
std::vector<const Stored*> DisplayList(uint64_t pmode, uint64_t dispfb1, uint64_t display1, uint64_t dispfb2,
                                       uint32_t* fbp);
// The frame buffer on screen: circuit 2's when it is shown alone, else circuit 1's.
uint32_t DisplayedFbp(uint64_t pmode, uint64_t dispfb1, uint64_t display1, uint64_t dispfb2);
// fbp's list has been on screen (each native vsync, for the displayed buffer).
void ListShown(uint32_t fbp);
// Start of the native vsync: a list that has been on screen, whose buffer the GS drew into
// this vsync without a batch for it, belongs to a frame drawn over it since; it is dropped,
// as is a list DisplayList no longer gives (no push for kListLifetime vsyncs).
void DropListsPastUse();
// fbp's list belongs to nothing of the frame on screen: dropped.
void DropList(uint32_t fbp);
Region MakeRegion(const Stored& record);
// out = a x b, row-major.
void Mul4(const float a[4][4], const float b[4][4], float out[4][4]);
// Tells the effect replay that n native draws follow and which buffers the tag's context
// draws into (n 0: only the buffers).
void FxNative(const uint8_t* tag, uint32_t n);

// Gauss-Jordan inverse in double precision with partial pivoting; false when singular.
bool InvertMatrix(const float m[16], float inverse[16]);

struct CaptureCounters {
  uint64_t batches = 0;
  uint64_t vertices = 0;
  uint64_t texture_decodes = 0;
};
const CaptureCounters& Counters();
// What the capture holds and the budgets it holds it within: the lists' records and the
// textures they keep alive, and the cache of decoded textures.
struct CaptureMemory {
  uint64_t records, records_budget;
  uint64_t textures, textures_budget;
  uint64_t cache, cache_budget;
};
CaptureMemory CaptureBytes();
// Number of frame buffers with a capture list; ClearCaptures empties them all.
size_t CaptureBuffers();
void ClearCaptures();
// Capture generation (the vsync count of its last push) of fbp's list, -1 when none.
int32_t CaptureGeneration(uint32_t fbp);
// Resets the current object id (every native vsync); CurrentObject gives it.
void ResetObject();
uint32_t CurrentObject();
// Records whose texture the GS itself rendered take it decoded again from the main GS's
// memory, with the CLUT they were captured with (each distinct texture once). False, with
// nothing decoded, when the list names more such textures than GS memory holds.
bool RetextureGsRendered(const std::vector<const Stored*>& list, const uint8_t* vram);

}  // namespace mrvnative
