// The performance overlay (F10): the frame rate in a small box at the top right, or a panel
// with the lows, a frame-time graph, sizes, present mode, the GPU and the renderer's counters.
#include "menu/overlay.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>

#include "menu/frame_times.h"
#include "menu/menu_core.h"
#include "menu/menu_look.h"
#include "menu/overlay_rows.h"
#include "platform/vulkan/context.h"
#include "platform/vulkan/device.h"

namespace mrvmenu {

namespace {

constexpr int kGraphSamples = 240;

void FpsBox(ImDrawList* list, float s, float width) {
  char text[48];
  snprintf(text, sizeof text, "%.0f FPS", FramesPerSecond());
  const ImVec2 t = ImGui::CalcTextSize(text);
  const ImVec2 min(width - 14 * s - t.x - 14 * s, 14 * s);
  const ImVec2 max(width - 14 * s, 14 * s + t.y + 14 * s);
  list->AddRectFilled(min, max, Rgba(14, 13, 44, 190));
  list->AddRect(min, max, Rgba(150, 180, 235, 120), 0, 0, 1.0f);
  DrawBrackets(list, min, max, kAccent, 6 * s, 1.5f * s);
  list->AddText(ImVec2(min.x + 7 * s, min.y + 7 * s), kLightText, text);
}

// The device's name and its largest device-local heap, read once a device exists.
const DeviceFacts& Device() {
  static DeviceFacts facts;
  if (!facts.gpu.empty() || !g_dev) return facts;
  facts.gpu = g_dev->get_gpu_properties().deviceName;
  const VkPhysicalDeviceMemoryProperties& mem = g_dev->get_context().get_mem_props();
  VkDeviceSize largest = 0;
  for (uint32_t i = 0; i < mem.memoryHeapCount; ++i) {
    if (mem.memoryHeaps[i].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT)
      largest = std::max(largest, mem.memoryHeaps[i].size);
  }
  facts.vram_gb = static_cast<double>(largest) / (1ull << 30);
  return facts;
}

void PerfPanel(float s, float width) {
  ImGui::SetNextWindowPos(ImVec2(width - 14 * s, 14 * s), ImGuiCond_Always, ImVec2(1, 0));
  // As wide as given, as tall as its rows (auto-resizing alone would fit the width too).
  ImGui::SetNextWindowSizeConstraints(ImVec2(420 * s, 0), ImVec2(420 * s, FLT_MAX));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(14 * s, 10 * s));
  ImGui::Begin("##perf", nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar |
                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMouseInputs |
                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNavInputs |
                   ImGuiWindowFlags_NoNavFocus);
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  // In front of everything, the open menu too: behind it the panel could hardly be seen.
  ImGui::BringWindowToDisplayFront(window);
  // The frame and its brackets lie on and outside the window's edge, past its content clip.
  // Over the open menu the panel has a solid backing, or the menu's texts show through its
  // rows.
  ImGui::PushClipRect(ImVec2(0, 0), ImGui::GetIO().DisplaySize, false);
  const ImVec2 min = window->Pos, max(window->Pos.x + window->Size.x, window->Pos.y + window->Size.y);
  if (g_open) ImGui::GetWindowDrawList()->AddRectFilled(min, max, Rgba(14, 13, 40, 255));
  Panel(ImGui::GetWindowDrawList(), min, max, 0.6f * s, 0.9f, false);
  ImGui::PopClipRect();
  if (g_small) ImGui::PushFont(g_small);

  const FrameTimeStats times = Percentiles();
  ImGui::TextColored(ImGui::ColorConvertU32ToFloat4(kAccent), "MRV-GPU  PERFORMANCE");
  for (const OverlayRow& row : OverlayRows(g_st, FramesPerSecond(), times, Device())) {
    if (!row.label) {
      float graph[kGraphSamples];
      const int n = RecentFrameTimes(graph, kGraphSamples);
      ImGui::PlotLines("##ft", graph, n, 0, nullptr, 0.0f, std::max(times.max, 34.0f),
                       ImVec2(ImGui::GetContentRegionAvail().x, 54 * s));
      continue;
    }
    ImGui::TextColored(ImGui::ColorConvertU32ToFloat4(kHeadingGrey), "%s", row.label);
    ImGui::SameLine(150 * s);
    ImGui::TextUnformatted(row.value.c_str());
  }

  if (g_small) ImGui::PopFont();
  ImGui::End();
  ImGui::PopStyleVar();
}

}  // namespace

void OverlaySample() { FrameTimeSample(Now()); }

void OverlayDraw(float scale) {
  const float width = ImGui::GetIO().DisplaySize.x;
  if (g_overlay == 1) {
    FpsBox(ImGui::GetForegroundDrawList(), scale, width);
  } else if (g_overlay == 2) {
    PerfPanel(scale, width);
  }
}

}  // namespace mrvmenu
