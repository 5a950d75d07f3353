// An ImGui frame for draw tests: ImGui's own font, the background list to draw into, and
// helpers that find what a draw left in the list by the colours it used.
#pragma once
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "config/mrvcfg_test.h"
#include "input/bindings.h"
#include "ui/prompts.h"

namespace uitest {

class DrawTest : public ::testing::Test {
protected:
  void SetUp() override {
    mrvcfg::test::Reset();
    mrvinput::LoadBinds();  // the default keys, which the keyboard's prompts name
    mrvui::test::PromptsReset();  // no pad in use, no icons
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no imgui.ini left in the working folder
    io.DisplaySize = ImVec2(1024, 896);
    font_ = io.Fonts->AddFontDefault();
    AddFonts(io.Fonts);
    unsigned char* pixels;
    int w, h;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(1));
    ImGui::NewFrame();
    list_ = ImGui::GetBackgroundDrawList();
  }
  void TearDown() override {
    ImGui::EndFrame();
    ImGui::DestroyContext();
    mrvcfg::test::Reset();
  }

  // More fonts for a test, before the atlas is built.
  virtual void AddFonts(ImFontAtlas*) {}

  // The vertices of colour `col` added from vertex `first` on.
  std::vector<ImVec2> Vertices(uint32_t col, int first = 0) const {
    std::vector<ImVec2> out;
    for (int i = first; i < list_->VtxBuffer.Size; ++i) {
      if (list_->VtxBuffer[i].col == col) out.push_back(list_->VtxBuffer[i].pos);
    }
    return out;
  }
  // The colours of the vertices added from vertex `first` on.
  std::set<uint32_t> Colours(int first) const {
    std::set<uint32_t> out;
    for (int i = first; i < list_->VtxBuffer.Size; ++i) out.insert(list_->VtxBuffer[i].col);
    return out;
  }
  // Whether the vertices from `first` to `end` hold, in a row, those that `draw` adds to the
  // list (position to a thousandth of a pixel, texture coordinate and colour exactly): a
  // reference drawn after them, at the list's end, where it is not searched.
  template <class Draw>
  bool Holds(int first, int end, Draw draw) {
    const int at = list_->VtxBuffer.Size;
    draw(list_);
    const int n = list_->VtxBuffer.Size - at;
    const auto same = [](const ImDrawVert& a, const ImDrawVert& b) {
      return std::abs(a.pos.x - b.pos.x) < 1e-3f && std::abs(a.pos.y - b.pos.y) < 1e-3f && a.uv.x == b.uv.x &&
             a.uv.y == b.uv.y && a.col == b.col;
    };
    for (int i = first; n > 0 && i + n <= end; ++i) {
      int k = 0;
      while (k < n && same(list_->VtxBuffer[i + k], list_->VtxBuffer[at + k])) ++k;
      if (k == n) return true;
    }
    return false;
  }

  struct Bounds {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    bool Empty() const { return x1 < x0; }
  };
  static Bounds BoundsOf(const std::vector<ImVec2>& v) {
    Bounds b;
    for (const ImVec2& p : v) {
      b.x0 = std::min(b.x0, p.x);
      b.y0 = std::min(b.y0, p.y);
      b.x1 = std::max(b.x1, p.x);
      b.y1 = std::max(b.y1, p.y);
    }
    return b;
  }

  ImFont* font_ = nullptr;
  ImDrawList* list_ = nullptr;
};

}  // namespace uitest
