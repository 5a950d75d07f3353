/*
 * Replaces the UI's texture upload and release with recorders. Record copies each upload's pixels
 * into a map by id, giving out ids from 2 upward when the caller passes 0. Release drops the
 * entry. UiFixture clears the map and count and installs both sinks in SetUp, then removes them in
 * TearDown. DrawList gives a standalone draw list, and TextureOf reads back the texture of the
 * first command that draws.
 */
#include "tests/ui/ui_test_support.h"

#include <map>

#include "ui/art.h"
#include "ui/prompts.h"
#include "ui/texture_upload.h"

namespace uitest {
namespace {

std::map<uint64_t, Texture> g_uploads;
int g_count = 0;
uint64_t g_next = 2;

uint64_t Record(uint64_t id, const uint32_t* rgba, uint32_t width, uint32_t height) {
  // A zero-sized upload gets id 0 and is neither stored nor counted.
  if (width == 0 || height == 0) return 0;
  if (id == 0) id = g_next++;
  g_uploads[id] = {width, height, std::vector<uint32_t>(rgba, rgba + size_t{width} * height)};
  ++g_count;
  return id;
}

void Release(uint64_t id) { g_uploads.erase(id); }

}  // namespace

// operator[] inserts an empty Texture for an unknown id, so an id never uploaded reads as 0 x 0
// with no pixels.
const Texture& Uploaded(uint64_t id) { return g_uploads[id]; }
bool Held(uint64_t id) { return g_uploads.count(id) > 0; }
int UploadCount() { return g_count; }

void UiFixture::SetUp() {
  StoreTest::SetUp();
  mrvui::test::ArtReset();
  mrvui::test::PromptsReset();
  g_uploads.clear();
  g_count = 0;
  mrvui::test::SetTextureSink(Record);
  mrvui::test::SetReleaseSink(Release);
}

void UiFixture::TearDown() {
  mrvui::test::SetTextureSink(nullptr);
  mrvui::test::SetReleaseSink(nullptr);
  mrvui::test::ArtReset();
  mrvui::test::PromptsReset();
  StoreTest::TearDown();
}

DrawList::DrawList() {
  if (!ImGui::GetCurrentContext()) {
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // no imgui.ini left in the working folder
  }
  list_ = std::make_unique<ImDrawList>(ImGui::GetDrawListSharedData());
  list_->_ResetForNewFrame();
  // With no frame to supply one, this clip rectangle lets drawing anywhere within ±8192 go
  // unclipped.
  list_->PushClipRect(ImVec2(-8192, -8192), ImVec2(8192, 8192));
}

uint64_t TextureOf(const ImDrawList& list) {
  for (const ImDrawCmd& cmd : list.CmdBuffer) {
    if (cmd.ElemCount) return reinterpret_cast<uintptr_t>(cmd.TextureId);
  }
  return 0;
}

}  // namespace uitest
