/*
 * Draws the Info tab: the overlay mode choice, a screenshot button, the build facts and the
 * settings file path. When any MRV_* environment variables were ignored, it also lists them. The
 * button's note changes to "SAVED" after a shot and goes back to "PNG" once kShotNoteSeconds have
 * passed, checked each time the tab is drawn.
 */
#include <imgui.h>

#include <algorithm>
#include <ctime>
#include <string>

#include "host/screenshot_file.h"
#include "menu/menu_core.h"
#include "menu/tabs.h"
#include "platform/os/folders.h"
#include "platform/vulkan/device.h"

#ifndef MRV_BUILD_VERSION
#define MRV_BUILD_VERSION "unknown"
#endif

namespace mrvmenu {

namespace {

// How long "SAVED" stays on the button, in the units of Now().
constexpr double kShotNoteSeconds = 4.0;

// The note shown on the screenshot button.
const char* g_shot_note = "PNG";
// The Now() time of the last shot; 0 until a shot is taken, which keeps the reset below from
// running.
double g_shot_note_t = 0.0;

}  // namespace

void TabInfo(float scale) {
  static const char* const kOverlay[] = {"Off", "FPS", "Full"};
  // Built on first display and kept for the run.
  static const std::string imgui = std::string("Dear ImGui ") + ImGui::GetVersion();
  // Read once, so a tab first drawn while g_dev is null shows an empty GPU name for the rest of
  // the run.
  static const std::string gpu = g_dev ? g_dev->get_gpu_properties().deviceName : "";

  opt_begin("##info", scale);
  opt_group("OVERLAY");
  Choice("overlay.mode", "Performance overlay", kOverlay,
         "F10 cycles it: off, the frame rate, or a full panel with 1% / 0.1% lows, a frame-time "
         "graph, resolutions, present mode, GPU and the renderer's counters.");
  // Runs on every draw after the timeout, setting "PNG" again each time, which is harmless.
  if (g_shot_note_t > 0.0 && Now() - g_shot_note_t > kShotNoteSeconds) g_shot_note = "PNG";
  // Without a host shot callback, pressing the button does nothing and the note stays unchanged.
  if (opt_button("##shot", "Take screenshot",
                 "Writes a PNG of the current game frame (without the menu) to [game] "
                 "screenshot_dir, default ~/Pictures/mrv (Debug tab).",
                 g_shot_note) &&
      g_host.shot) {
    g_host.shot(mrvhost::MenuScreenshotPath(mrvcfg::Get("game.screenshot_dir"), mrvos::UserProfileDir(),
                                            time(nullptr)));
    g_shot_note = "SAVED";
    g_shot_note_t = Now();
  }

  opt_group("BUILD");
  opt_info("##ver", "Version", MRV_BUILD_VERSION, "The port's git revision at build time.");
  opt_info("##imgui", "Menu", imgui.c_str(), "The menu is drawn with Dear ImGui (MIT) through Granite.");
  opt_info("##gpu", "GPU", gpu.c_str(), "The Vulkan device mrv-gpu renders on.");
  // Kept in a local so that c_str() stays valid while the row is drawn.
  const std::string ini = mrvcfg::Path();
  opt_info("##ini", "Settings file", ini.c_str(),
           "Every setting of the port is kept here and every one can be changed in this menu. "
           "MRV_CONFIG=<file> picks another file; no other environment variable sets anything.");

  const std::vector<std::string>& ignored = mrvcfg::IgnoredEnv();
  if (!ignored.empty()) {
    opt_group("IGNORED MRV_* ENVIRONMENT");
    opt_text("These are no longer read: set them in settings.ini (or here) instead.", true);
    for (const std::string& entry : ignored) opt_text(entry.c_str(), false);
  }
  opt_end();
}

}  // namespace mrvmenu
