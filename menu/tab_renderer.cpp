/*
 * Draws the Renderer tab: the GS backend, the native renderer and its options, and paraLLEl-GS
 * super-sampling. Rows that depend on another setting are greyed out with a reason. Each
 * dependency is read from the configuration on every draw, so a change made above takes effect on
 * the rows below in the same frame.
 */
#include "menu/menu_core.h"
#include "menu/tabs.h"

namespace mrvmenu {

void TabRenderer(float scale) {
  // Each table's order and count must match its key's domain; otherwise Choice shows the raw
  // values.
  static const char* const kGs[] = {"GPU (paraLLEl-GS)", "Software", "Both (compare)"};
  static const char* const kRenderer[] = {"paraLLEl-GS", "Native"};
  static const char* const kLighting[] = {"PS2 (per vertex)", "Per pixel"};
  static const char* const kSsaa[] = {"Off", "2x", "4x", "8x", "16x"};

  opt_begin("##renderer", scale);
  opt_group("GS BACKEND");
  Choice("renderer.gs", "GS backend", kGs,
         "GPU: the mrv-gpu process renders with paraLLEl-GS (this window and menu).\n"
         "Software: the port's software GS; no window and no menu (change it back in "
         "settings.ini).\n"
         "Both: both run and are compared (a debugging mode).");

  opt_group("RENDERER");
  Choice("renderer.native", "Renderer", kRenderer,
         "paraLLEl-GS emulates the PS2 GS exactly at 512 x 448.\n"
         "Native redraws the 3D scenery and characters with the port's own Vulkan pipeline at a "
         "higher internal resolution and composites them over the paraLLEl-GS frame "
         "(port/docs/NATIVE_RENDERER.md).");
  // Read after the Renderer choice is drawn, so a click on that row already counts this frame.
  const bool native = mrvcfg::GetBool("renderer.native");
  const char* const kOnlyNative = "Only with the native renderer.";
  // Called again before each dependent row, because each call covers only the row that follows it.
  if (!native) opt_disable_next(kOnlyNative);
  opt_slider("renderer.native_scale", "Native internal scale", 1, 8, 1, "%dx",
             "The native renderer's resolution as a multiple of the PS2 frame. 4x is about 2048 x "
             "1792.",
             nullptr);
  if (!native) opt_disable_next(kOnlyNative);
  Choice("renderer.lighting", "Character lighting", kLighting,
         "PS2: the game's lights evaluated per vertex, as the VU1 programs did.\n"
         "Per pixel: the same lights, colours and specular evaluated for every pixel from the "
         "interpolated normal: smoother shading on characters, the same look otherwise.");
  if (!native) opt_disable_next(kOnlyNative);
  opt_toggle("renderer.native_edge_fx", "Sharp character edges",
             "The game draws a soft-edge pass over every character that reads back the frame. On: "
             "it is redrawn at native resolution, so characters stay sharp. Off: it runs on the "
             "PS2 GS, which leaves blocky 1x pixels across the characters but keeps the soft "
             "contact shadow under some of them.");
  if (!native) opt_disable_next(kOnlyNative);
  opt_slider("renderer.shadows", "Real shadows", 0, 100, 5, "%d%%",
             "Characters cast real shadows (a shadow map from the scene's key light) onto the "
             "floor, each other and themselves; the game's round blob shadows are turned off. 0: "
             "off (the game's blobs).",
             nullptr);
  // Shadow angle and direction are available only when the native renderer is on and the shadow
  // strength is not 0.
  const bool shadows = native && mrvcfg::GetInt("renderer.shadows") != 0;
  const char* const kOnlyShadows = "Only with real shadows.";
  if (!shadows) opt_disable_next(kOnlyShadows);
  opt_slider("renderer.shadow_angle", "Shadow light angle", 0, 85, 5, "%d\xC2\xB0",
             "The game lights characters from straight above, which would put every shadow under "
             "their feet. The shadow light leans this far from vertical, so shadows fall beside "
             "them.",
             nullptr);
  if (!shadows) opt_disable_next(kOnlyShadows);
  opt_slider("renderer.shadow_azimuth", "Shadow light direction", 0, 355, 5, "%d\xC2\xB0",
             "Which way the shadows fall (one light for every character, fixed in the world).",
             nullptr);

  opt_group("PARALLEL-GS");
  Choice("renderer.ssaa", "Super-sampling", kSsaa,
         "paraLLEl-GS super-sampling: smoother edges at a GPU cost. Affects the window only; "
         "screenshots read single-sampled VRAM.");
  // Compared against the stored value, not the label's position: a value of 1 or less disables
  // both rows below, and 2 or 3 disables only the high-resolution scanout.
  const int ssaa = mrvcfg::GetInt("renderer.ssaa");
  if (ssaa <= 1) opt_disable_next("Needs super-sampling 2x or more.");
  opt_toggle("renderer.ssaa_textures", "Super-sampled textures",
             "Textures are sampled at the super-sampled rate too.");
  if (ssaa <= 3) opt_disable_next("Needs super-sampling 4x or more.");
  opt_toggle("renderer.hires_scanout", "High-resolution scanout",
             "Scans out the super-sampled frame at full resolution instead of resolving it to "
             "512 x 448.");
  if (RestartPending()) opt_text("Renderer changes apply after a restart: use Restart now below.", true);
  opt_end();
}

}  // namespace mrvmenu
