#include "ui/texture_upload.h"

namespace mrvui {
namespace {

test::TextureSink g_sink = nullptr;

// Until the menu renderer exists the ids are handed out as it would hand them out (2
// upward), so callers keep their caches; nothing is drawn.
uint64_t NoRenderer(uint64_t id, const uint32_t*, uint32_t width, uint32_t height) {
  static uint64_t next = 2;
  if (width == 0 || height == 0) return 0;
  return id ? id : next++;
}

}  // namespace

uint64_t UploadTexture(uint64_t id, const uint32_t* rgba, uint32_t width, uint32_t height) {
  if (g_sink) return g_sink(id, rgba, width, height);
  return NoRenderer(id, rgba, width, height);
}

namespace test {

void SetTextureSink(TextureSink sink) { g_sink = sink; }

}  // namespace test
}  // namespace mrvui
