// The ImGui context the UI fuzz targets draw into: ImGui's own font on a 1920 x 1080
// display, made once; each input draws one frame between FuzzFrameBegin and FuzzFrameEnd.
#pragma once
#include <imgui.h>

inline ImDrawList* FuzzFrameBegin() {
  static bool ready = [] {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    io.DisplaySize = ImVec2(1920, 1080);
    io.Fonts->AddFontDefault();
    unsigned char* pixels;
    int w, h;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(1));
    return true;
  }();
  (void)ready;
  ImGui::NewFrame();
  return ImGui::GetBackgroundDrawList();
}

inline void FuzzFrameEnd() { ImGui::EndFrame(); }
