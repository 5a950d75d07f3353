/*
 * Builds the controls tab as one column of rows between opt_begin and opt_end: gamepad label
 * style, stick and trigger thresholds, the mouse options, then the binding grid and a reset
 * button. Every mouse row after the main toggle depends on mouse.enabled, read just after that
 * toggle is drawn, so a click on it changes the rows below in the same frame. Each dependent row
 * is preceded by its own opt_disable_next call with the reason text, and the order of these calls
 * and rows must be kept.
 */
#include "menu/presets.h"
#include "menu/tabs.h"

namespace mrvmenu {

void TabControls(float scale) {
  static const char* const kLayout[] = {"Xbox", "PlayStation", "Nintendo"};
  static const char* const kClick[] = {"Does nothing", "Confirms"};
  static const char* const kField[] = {"Off", "Hold the button", "Click a spot"};

  opt_begin("##controls", scale);
  opt_group("GAMEPAD");
  Choice("gamepad.layout", "Button labels", kLayout,
         "How the gamepad's buttons are named here. Nintendo also swaps confirm and back in this "
         "menu (A on the right). Game bindings are by position, so the game is unaffected.");
  opt_slider("gamepad.deadzone", "Stick dead zone", 0, 32000, 500, "%d",
             "Stick travel (of 32767) ignored around the centre. Default 8000.", nullptr);
  opt_slider("gamepad.trigger_threshold", "Trigger threshold", 0, 32000, 500, "%d",
             "Trigger travel that counts as an L2 / R2 press. Default 8000.", nullptr);

  opt_group("MOUSE");
  opt_toggle("mouse.enabled", "Mouse control",
             "Play with the mouse. Left click: select and confirm. Right click: back. Middle "
             "click: the camp menu. Wheel: up / down. Side buttons: L1 / R1.");
  // Read after the toggle above is drawn, so this frame's value already governs the rows below it.
  const bool mouse = mrvcfg::GetBool("mouse.enabled");
  // One shared reason string, passed before each of the four mouse rows below the toggle and
  // before the run radius slider.
  const char* const kMouseOff = "MOUSE CONTROL IS OFF";
  if (!mouse) opt_disable_next(kMouseOff);
  opt_toggle("mouse.hover", "Point to select",
             "Pointing at a menu entry selects it. Off: a click selects it, a second click "
             "confirms.");
  if (!mouse) opt_disable_next(kMouseOff);
  Choice("mouse.click_advances", "Click on nothing", kClick,
         "A left click with nothing clickable under the pointer. Confirms: it advances text, "
         "talks, examines.");
  if (!mouse) opt_disable_next(kMouseOff);
  Choice("mouse.field", "Walk with the mouse", kField,
         "Hold the button: the player walks toward the pointer while the left button is held "
         "(runs when it is far); a click talks or examines. Click a spot: click where to walk, or "
         "a person to walk up and talk; holding also walks.");
  // The run radius has two reasons: with the mouse off, the mouse reason wins; only with the mouse
  // on does a mouse.field value of "off", read after its Choice row in this frame, give the
  // walking reason.
  if (!mouse) {
    opt_disable_next(kMouseOff);
  } else if (mrvcfg::Get("mouse.field") == "off") {
    opt_disable_next("WALKING IS OFF");
  }
  // Range 16 to 400 in steps of 8; the format appends " px" to the number.
  opt_slider("mouse.run_radius", "Run beyond", 16, 400, 8, "%d px",
             "Pointer distance from the player (game pixels) past which walking becomes running.",
             nullptr);
  if (!mouse) opt_disable_next(kMouseOff);
  // The last argument is a label for one end of the range, here 0, shown instead of "0 s".
  opt_slider("mouse.hide_after", "Hide idle pointer", 0, 30, 1, "%d s",
             "Hidden after this many seconds without movement. It also hides when a key or "
             "gamepad button is pressed, and returns when moved.",
             "Never");

  opt_group("BINDINGS");
  BindingGrid();
  // ResetBindings runs only on a frame where opt_button returns true; the grid above is drawn
  // before the reset, so it shows the new bindings from the next frame on.
  if (opt_button("##reset_binds", "Reset all bindings",
                 "Back to the default keyboard and gamepad layout (port/docs/STAGE10_INPUT.md "
                 "section 2).",
                 "")) {
    ResetBindings();
  }
  opt_end();
}

}  // namespace mrvmenu
