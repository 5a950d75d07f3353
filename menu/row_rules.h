// The rules of the menu's option rows that need no drawing: how a slider, a choice or a
// list steps, the description text of a row, and how long texts are cut for display.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mrvmenu {

// Row result codes: nothing, step left, step right, activated.
constexpr int kRowNone = 0, kRowLeft = -1, kRowRight = 1, kRowActivate = 2;

// A slider's new value for a row result: the value snaps down to a multiple of step, then
// activation adds a step (wrapping to lo past hi) and a step moves one step (five when the
// key is held and the range spans more than 40 steps); clamped to lo..hi. A step of 0 or
// less counts as 1.
int SliderStep(int value, int lo, int hi, int step, int result, bool held);
// A choice's or list's new index among count entries: activation cycles, a step stays at
// the ends.
int IndexStep(int index, int count, int result);
// The options of a choice domain "a|b|c" (empty for none).
std::vector<std::string> DomainOptions(const char* domain);
// The fraction of the slider track that is filled, 0..1 whatever the stored value.
float TrackFill(int value, int lo, int hi);

// The description of a row: the help, the disable note, whether the key applies only after
// a restart, where it sits in settings.ini and which environment variable it replaced.
std::string DescText(const char* help, const char* key, const char* note);

// text cut to at most max_bytes without splitting a UTF-8 sequence.
std::string CutUtf8(std::string_view text, size_t max_bytes);
// The text within max_width as `width` measures it: the text itself when it fits, else as
// many of its first and last characters as fit around an ellipsis ("\u2026"), the end
// getting the odd one (a path keeps its file name), so that both ends stay visible.
std::string FitMiddle(std::string_view text, float max_width, const std::function<float(std::string_view)>& width);
// An edited value as its row shows it: "(empty)", the text, or "..." and its last 37
// characters when it is longer than 40.
std::string EditShown(std::string_view value);

}  // namespace mrvmenu
