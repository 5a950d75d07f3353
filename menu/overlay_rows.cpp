/*
 * Builds the full overlay panel's rows as label and value text from the statistics record, the
 * frame rate, the frame-time percentiles and the device facts. The drawing code shows each row in
 * this order. A row with a null label marks where it draws the frame-time graph instead.
 */
#include "menu/overlay_rows.h"

#include <cstdarg>
#include <cstdio>

#include "platform/os/log.h"

namespace mrvmenu {

namespace {

std::string Text(const char* fmt, ...) MRV_PRINTF(1, 2);
// Formats into a 128-byte buffer, so vsnprintf cuts any longer text down to 127 characters.
std::string Text(const char* fmt, ...) {
  char value[128];
  va_list args;
  va_start(args, fmt);
  vsnprintf(value, sizeof value, fmt, args);
  va_end(args);
  return value;
}

}  // namespace

std::vector<OverlayRow> OverlayRows(const Stats& st, float fps, const FrameTimeStats& t,
                                    const DeviceFacts& device) {
  using ull = unsigned long long;
  std::vector<OverlayRow> rows;
  rows.push_back({"FPS", Text("%.1f    1%% low %.1f    0.1%% low %.1f", fps, t.low1, t.low01)});
  rows.push_back({"FRAME", Text("%.2f ms avg    %.1f ms max", t.avg, t.max)});
  // The graph placeholder sits third, under the FPS and FRAME rows.
  rows.push_back({nullptr, ""});
  rows.push_back({"WINDOW", Text("%u x %u", st.out_w, st.out_h)});
  rows.push_back({"IMAGE", Text("%u x %u   (scanout %u x %u)", st.image_w, st.image_h, st.scanout_w,
                                st.scanout_h)});
  // A null present-mode string shows as an empty value.
  rows.push_back({"PRESENT", st.present ? st.present : ""});
  rows.push_back({"GPU", device.gpu});
  rows.push_back({"VRAM", Text("%.1f GB", device.vram_gb)});
  // The used bytes become fractional MB, while the size is shifted down to whole MB. A zero size
  // gives 0% instead of dividing by zero. For example, 3 MiB used of 64 MiB shows "3.00 MB / 64 MB
  // (4.7%)".
  rows.push_back({"RING", Text("%.2f MB / %u MB (%.1f%%)", st.ring_used / 1048576.0, st.ring_size >> 20,
                               st.ring_size ? 100.0 * st.ring_used / st.ring_size : 0.0)});
  rows.push_back({"VSYNCS", Text("%llu   presents %llu", static_cast<ull>(st.vsyncs), static_cast<ull>(st.presents))});
  // Frames through VU1+GS are all presents minus the native ones.
  rows.push_back({"NATIVE", st.native ? Text("%u batches/frame   frames native %llu / VU1+GS %llu", st.batches,
                                             static_cast<ull>(st.native_presents), static_cast<ull>(st.presents - st.native_presents))
                                      : std::string("off (all 3D through VU1 + paraLLEl-GS)")});
  return rows;
}

}  // namespace mrvmenu
