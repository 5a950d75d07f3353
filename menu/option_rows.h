// The menu's option rows: a list of rows with a description panel beside it. Rows bound to
// a settings key read it through the settings store and write it back the moment the
// player changes it. Per tab and frame:
//
//   opt_reserve_bottom(footer_height);   // room for a footer
//   opt_begin("##display", scale);
//   opt_group("WINDOW");
//   opt_disable_next("Only with a CRT filter.");   // for the next row only
//   opt_slider("display.crt_strength", "CRT strength", 0, 100, 5, "%d%%", help, nullptr);
//   opt_end();
//
// Keys, labels, help texts and values are the caller's strings and must live through the
// call. Main thread, inside the menu's ImGui frame.
#pragma once
#include <string>

namespace mrvmenu {

void opt_begin(const char* id, float scale);
void opt_end();
void opt_group(const char* title);
// A wrapped note: amber when warn, else in the muted value colour.
void opt_text(const char* text, bool warn);

// Each returns true when it stored a new value.
bool opt_toggle(const char* key, const char* label, const char* help);
// labels: one shown text per option of the key's domain, or null for the option texts.
bool opt_choice(const char* key, const char* label, const char* const* labels, const char* help);
// zero_text: shown for the value 0 (null: the format's text).
bool opt_slider(const char* key, const char* label, int lo, int hi, int step, const char* fmt,
                const char* help, const char* zero_text);
bool opt_edit(const char* key, const char* label, const char* help);
// The row kind follows the key's domain (nothing for a key without a table row).
bool opt_auto(const char* key, const char* label, const char* help);
// A caller-held index into names (no key is written).
bool opt_list(const char* id, const char* label, const char* const* names, int count, int* index,
              const char* fallback, const char* help);
// An action row; true when activated.
bool opt_button(const char* id, const char* label, const char* help, const char* value);
// A read-only row; its result code (row_rules.h).
int opt_info(const char* id, const char* label, const char* value, const char* help);

// The binding grid: three column titles, then rows of three cells. A row returns -1, the
// clicked cell (0-2), or 10 + the cell cleared with Delete, Backspace or the pad's face-left.
void opt_bind_header(const char* a, const char* b, const char* c);
int opt_bind_row(const char* id, const char* label, const char* help, const char* const* values,
                 const bool* enabled);

// The description panel sets its text at the body size, or smaller where the panel is too
// short for it: the largest size, in twentieths of the body size down to a floor, at which the
// text wrapped at `width` is at most `height` high. Where none is, the floor, and the text
// scrolls.
constexpr float kDescriptionMinScale = 0.8f;
struct DescriptionFit {
  float scale = 1.0f;  // of the current font size
  bool fits = true;
};
DescriptionFit FitDescription(const std::string& text, float width, float height);

// The first row of the next list takes navigation focus (a tab just chosen, or the menu
// opened again). An open text field of another list closes without storing; one of that list
// (the menu closed over it) stays open with its text and takes the focus instead.
void opt_focus_first();
void opt_reserve_bottom(float height);
// The next row is disabled and shows the note.
void opt_disable_next(const char* note);
// A text field is open (keys typed into it must not act on the menu).
bool opt_editing();
// This frame's left click fell on nothing: a text field it closed hands the focus back to its
// row, as Enter and Esc do.
void opt_click_on_nothing();

}  // namespace mrvmenu
