// The rows of the performance overlay's full panel, as text: each figure from the frame
// times the menu measures and the statistics record the vsync code hands over.
#pragma once
#include <string>
#include <vector>

#include "menu/frame_times.h"
#include "menu/mrvmenu.h"

namespace mrvmenu {

struct OverlayRow {
  const char* label;  // null: the frame-time graph goes here
  std::string value;
};

struct DeviceFacts {
  std::string gpu;     // the Vulkan device's name, empty without a device
  double vram_gb = 0;  // its largest device-local heap
};

std::vector<OverlayRow> OverlayRows(const Stats& stats, float fps, const FrameTimeStats& times,
                                    const DeviceFacts& device);

}  // namespace mrvmenu
