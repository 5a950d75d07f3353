// An ImGui frame for draw tests: ImGui's own font, the background list to draw into, and
// helpers that find what a draw left in the list by the colours it used.
#pragma once
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "config/mrvcfg_test.h"

namespace uitest {

class DrawTest : public ::testing::Test {
protected:
  void SetUp() override {
    mrvcfg::test::Reset();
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
