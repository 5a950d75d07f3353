/*
 * Sends texture uploads and releases to the menu renderer, or to the test's function pointers
 * while an upload sink is set.
 */
#include "ui/texture_upload.h"

#include "menu/menu_render.h"

namespace mrvui {
namespace {

test::TextureSink g_sink = nullptr;
test::ReleaseSink g_release_sink = nullptr;

}  // namespace

uint64_t UploadTexture(uint64_t id, const uint32_t* rgba, uint32_t width, uint32_t height) {
  if (g_sink) return g_sink(id, rgba, width, height);
  // The pixel count is formed in size_t so that width * height cannot overflow 32 bits.
  return mrvmenu::RenderTexture(id, rgba, size_t{width} * height, width, height);
}

void ReleaseTexture(uint64_t id) {
  // Id 0 names no texture, so neither a sink nor the renderer is called.
  if (id == 0) return;
  if (g_sink) {
    // While an upload sink is set, releases never reach the renderer, even with no release sink.
    if (g_release_sink) g_release_sink(id);
    return;
  }
  mrvmenu::RenderRelease(id);
}

namespace test {

void SetTextureSink(TextureSink sink) { g_sink = sink; }
void SetReleaseSink(ReleaseSink sink) { g_release_sink = sink; }

}  // namespace test
}  // namespace mrvui
