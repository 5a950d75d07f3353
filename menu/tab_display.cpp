/*
 * Builds the display tab: look preset, window, picture, game UI and CRT filter groups, each as
 * settings rows between opt_begin and opt_end. The window size row rewrites its own format and
 * help when the configured scale exceeds g_st.window_fit. Rows that only matter in some modes are
 * preceded by opt_disable_next, decided from settings read after the row that sets them, so a
 * change shows at once. Choosing another CRT style sets every tuning key in kTune back to -1 in
 * the same frame.
 */
#include <string>

#include "menu/menu_core.h"
#include "menu/presets.h"
#include "menu/tabs.h"

namespace mrvmenu {

namespace {

struct Tune {
  const char* key;
  const char* label;
  const char* help;
};

// Drives both the five tuning sliders and the reset to -1 on a style change, so a key added here
// gets both.
const Tune kTune[] = {
    {"display.crt_scanlines", "Scanlines", "How dark the gaps between beams are. -1: the style's."},
    {"display.crt_mask", "Phosphor mask", "Strength of the fine pattern of stripes or dots. -1: the style's."},
    {"display.crt_halation", "Halation", "The wide glow of light scattered in the glass. -1: the style's."},
    {"display.crt_bloom", "Bloom", "How far bright areas spread softly. -1: the style's."},
    {"display.crt_curvature", "Curvature", "The screen's bulge. -1: the style's."},
};

// The window size row. A size larger than the display holds is not taken: the row says
// which size the window has instead.
void WindowSizeRow() {
  // Static and rebuilt on every call, so the pointers handed to opt_slider stay valid after this
  // function returns.
  static std::string format, help;
  format = "%dx";
  help = "The window's size as a multiple of the PS2 frame (512 x 448). The window can also be "
         "resized freely.";
  // A fit of 0 or less adds no note. With a fit of 2 and a window_scale of 3, the format becomes
  // "%dx (2x fits)" and the help gains "This display holds 2x at most (1024 x 896): the window is
  // 2x."
  const int fit = static_cast<int>(g_st.window_fit);
  if (fit > 0 && mrvcfg::GetInt("display.window_scale") > fit) {
    const std::string taken = std::to_string(fit) + "x";
    format += " (" + taken + " fits)";
    help += "\nThis display holds " + taken + " at most (" + std::to_string(512 * fit) + " x " +
            std::to_string(448 * fit) + "): the window is " + taken + ".";
  }
  opt_slider("display.window_scale", "Window size", 1, 4, 1, format.c_str(), help.c_str(), nullptr);
}

}  // namespace

void TabDisplay(float scale) {
  static const char* const kPresent[] = {"Mailbox", "FIFO (vsync)", "Immediate", "Auto"};
  static const char* const kAspect[] = {"4:3", "16:9", "Stretch"};
  static const char* const kScale[] = {"Fit", "Integer"};
  static const char* const kFilter[] = {"Linear", "Nearest"};
  static const char* const kUi[] = {"Original", "Rebuilt"};
  static const char* const kPrompts[] = {"Auto", "Xbox", "PlayStation", "Nintendo", "Keyboard"};
  static const char* const kPromptStyle[] = {"Default", "Light", "Retro", "Alt", "Alt 2", "Drawn"};
  static const char* const kLayout[] = {"Game", "Wide"};
  static const char* const kCrt[] = {"Off", "Scanlines", "Consumer TV", "Trinitron", "PVM", "Shadow mask"};

  opt_begin("##display", scale);
  opt_group("LOOK");
  PresetRow();

  opt_group("WINDOW");
  opt_toggle("display.fullscreen", "Fullscreen",
             "Borderless fullscreen on the current display. F11 toggles it at any time.");
  // Fullscreen is read after its toggle, so turning it on disables the size row in the same frame.
  if (mrvcfg::GetBool("display.fullscreen")) opt_disable_next("The window size applies in windowed mode.");
  WindowSizeRow();
  Choice("display.present", "Present mode", kPresent,
         "Mailbox: no tearing, the game's own 59.94 Hz timer paces everything (default).\n"
         "FIFO: waits for the display's refresh. Use it on a display at 60 Hz or faster.\n"
         "Immediate: lowest latency, may tear.\n"
         "The swapchain is recreated at once.");

  opt_group("PICTURE");
  Choice("display.aspect", "Aspect ratio", kAspect,
         "4:3 is the original picture, letter- or pillarboxed. 16:9 stretches it to a wide frame "
         "(the game does not render more of the scene). Stretch fills the window.");
  opt_toggle("display.widescreen", "Widescreen",
             "Native 16:9 (needs the native renderer): the 3D scene is drawn wider, the PS2's 2D "
             "stays in the centre 4:3 and edge UI moves to the picture's edges. Frames the native "
             "renderer cannot draw are shown 4:3 with black bars. Overrides the aspect ratio.");
  Choice("display.scale_mode", "Scaling", kScale,
         "Fit: as large as the window allows. Integer: the largest whole multiple of the scanout "
         "height that fits (sharp pixels; falls back to fit below 1x).");
  Choice("display.filter", "Filter", kFilter,
         "How the picture is scaled to the window: smooth (linear) or sharp (nearest).");

  opt_group("GAME UI");
  Choice("display.ui", "Game UI", kUi,
         "Original: the game's own 2D, drawn for a TV at 512 x 448.\n"
         "Rebuilt: redrawn by the port, sharp at any window size: dialog, menus, shops, save "
         "screens and the battle HUD.");
  Choice("display.prompts", "Button prompts", kPrompts,
         "Which buttons the game's prompts show. Auto: the connected controller ([gamepad] "
         "layout), the keyboard when none is connected.");
  Choice("display.prompt_style", "Prompt style", kPromptStyle,
         "Default, Light, Retro, Alt and Alt 2 are the styles of the button prompt icon set "
         "installed in the prompts folder (public-domain CC0 artwork, not shipped with the "
         "port). Drawn: the port's own simple glyphs.");
  Choice("display.ui_layout", "UI layout", kLayout,
         "Game: the rebuilt UI sits on the picture, as on the PS2.\n"
         "Wide: edge UI moves out to the window's edges (left panels left, right panels right); "
         "the groundwork for widescreen.");

  opt_group("CRT FILTER");
  // Kept as it was before the Choice row, so a change made by it in this frame can be detected
  // below.
  const std::string crt_before = mrvcfg::Get("display.crt");
  Choice("display.crt", "CRT filter", kCrt,
         "The picture as on the tube television the game was made for: beams at the PS2's line "
         "structure, a phosphor mask, glow and a soft composite signal. The game's fonts and HUD "
         "were drawn for it.\n"
         "Scanlines: dark gaps only. Consumer TV: soft composite, slot mask, curved glass. "
         "Trinitron: aperture grille, sharper. PVM: a studio monitor, crisp lines, fine grille. "
         "Shadow mask: dot triads, the most glow.");
  // Read after the Choice row, so the sliders and the interlace toggle follow the style picked in
  // this frame.
  const bool crt_off = mrvcfg::Get("display.crt") == "off";
  const char* const kOnlyCrt = "Only with a CRT filter.";
  if (crt_off) opt_disable_next(kOnlyCrt);
  opt_slider("display.crt_strength", "CRT strength", 0, 100, 5, "%d%%",
             "How much of the CRT look is mixed in.", nullptr);
  if (crt_off) opt_disable_next(kOnlyCrt);
  opt_toggle("display.crt_interlace", "Interlace blend",
             "One beam per field line, averaging the frame's odd and even lines as an interlaced "
             "TV did: the fonts' striped fill reads solid. Off: one beam per frame line.");
  // Each tuning slider runs from -1 to 100, with -1 as the style's own value.
  for (const Tune& t : kTune) {
    if (crt_off) opt_disable_next(kOnlyCrt);
    opt_slider(t.key, t.label, -1, 100, 1, "%d", t.help, nullptr);
  }
  // A new style starts with its own tuning.
  if (mrvcfg::Get("display.crt") != crt_before) {
    // Runs after the sliders are drawn, so the -1 values show from the next frame; any tuning set
    // this frame is replaced.
    for (const Tune& t : kTune) mrvcfg::Set(t.key, "-1");
  }
  opt_end();
}

}  // namespace mrvmenu
