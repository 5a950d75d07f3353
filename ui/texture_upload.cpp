#include "ui/texture_upload.h"

#include "menu/menu_render.h"

namespace mrvui {
namespace {

test::TextureSink g_sink = nullptr;

}  // namespace

uint64_t UploadTexture(uint64_t id, const uint32_t* rgba, uint32_t width, uint32_t height) {
  if (g_sink) return g_sink(id, rgba, width, height);
  return mrvmenu::RenderTexture(id, rgba, size_t{width} * height, width, height);
}

namespace test {

void SetTextureSink(TextureSink sink) { g_sink = sink; }

}  // namespace test
}  // namespace mrvui
