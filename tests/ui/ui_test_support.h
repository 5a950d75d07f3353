// What the rebuilt UI's tests share: a fixture that resets the settings, the art and the
// prompts and catches every texture upload, and a draw list to draw into without a frame.
#pragma once
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "png_file.h"
#include "tests/config/store_fixture.h"

namespace uitest {

struct Texture {
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

// The last upload under id (an empty texture when there was none).
const Texture& Uploaded(uint64_t id);
// Whether id holds an upload that was not released since.
bool Held(uint64_t id);
// Uploads since the test began.
int UploadCount();

// Settings store at its start state, environment restored afterwards (mrvtest::StoreTest),
// art and prompts reset, uploads recorded instead of reaching a renderer.
class UiFixture : public mrvtest::StoreTest {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// A draw list outside any ImGui frame.
class DrawList {
 public:
  DrawList();
  ImDrawList* get() { return list_.get(); }
  ImDrawList* operator->() { return list_.get(); }
  ImDrawList& operator*() { return *list_; }

 private:
  std::unique_ptr<ImDrawList> list_;
};

// The texture id of the first command that draws something (0 when none does).
uint64_t TextureOf(const ImDrawList& list);

using mrvtest::WritePng;

}  // namespace uitest
