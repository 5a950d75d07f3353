#include "input/bindings_page.h"

#include <cstring>
#include <map>
#include <vector>

#include "input/binding_names.h"
#include "input/bindings.h"
#include "input/targets.h"

namespace mrvinput {

namespace {

std::string Code(const std::string& text) { return "`" + text + "`"; }

// Text filled into lines of at most kColumns, and a blank line after it.
constexpr size_t kColumns = 92;
std::string Paragraph(const std::string& text) {
  std::string out, line;
  size_t start = 0;
  while (start < text.size()) {
    size_t space = text.find(' ', start);
    if (space == std::string::npos) space = text.size();
    const std::string word = text.substr(start, space - start);
    if (!line.empty() && line.size() + 1 + word.size() > kColumns) {
      out += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    start = space + 1;
  }
  return out + line + "\n\n";
}

// "`a`, `b` and `c`".
std::string List(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += i + 1 == items.size() ? " and " : ", ";
    out += Code(items[i]);
  }
  return out;
}

bool Alias(const TargetName& t) { return !std::strcmp(t.name, "X") || !std::strcmp(t.name, "O"); }

// The pad buttons in the order the file writes them, each with the names read as it.
std::string TargetList() {
  std::string out;
  for (const TargetName& t : kTargets) {
    if (t.mask == 0 || Alias(t)) continue;
    if (!out.empty()) out += ", ";
    out += Code(t.name);
    for (const TargetName& alias : kTargets) {
      if (Alias(alias) && alias.mask == t.mask) out += " (or " + Code(alias.name) + ")";
    }
  }
  return out;
}

// One row per pad button the defaults press: the pad button, then the names bound to it.
template <typename NameOf>
std::string DefaultsTable(const char* heading, const BindMap& defaults, NameOf name_of) {
  std::map<uint32_t, std::vector<std::string>> by_target;
  for (const auto& [code, mask] : defaults) by_target[mask].push_back(name_of(code));
  std::string out = std::string("| Pad button | ") + heading + " |\n|---|---|\n";
  for (const TargetName& t : kTargets) {
    auto it = by_target.find(t.mask);
    if (t.mask == 0 || Alias(t) || it == by_target.end()) continue;
    std::string names;
    for (const std::string& n : it->second) names += (names.empty() ? "" : ", ") + Code(n);
    out += "| " + Code(t.name) + " | " + names + " |\n";
  }
  return out;
}

}  // namespace

std::string KeyboardPage() {
  std::string out = Paragraph(
      "Keys bound to the game's pad buttons, as the menu's controls tab sets them. One entry per key: the key's "
      "name as SDL names it (`Return`, `Space`, `Left Shift`, `Keypad 8`; any case), and the pad buttons it "
      "presses joined by `+`, or `NONE`:");
  out +=
      "```ini\n"
      "[keyboard]\n"
      "Space = CROSS\n"
      "Left Shift = L1+R1\n"
      "Backspace = NONE\n"
      "```\n"
      "\n";
  out += Paragraph("The pad buttons (any case): " + TargetList() +
                   ". `LS_...` and `RS_...` push the left or the right stick fully that way, over what a "
                   "gamepad's stick says; `NONE` presses nothing.");
  out += Paragraph(
      "The file holds only the keys whose binding differs from the defaults below; `NONE` on one of them "
      "unbinds it. A key name SDL does not know, or a value that is not pad buttons, is logged at start and "
      "left out, so that key keeps its default: `[keyboard] unknown key \"Foo\"`, "
      "`[keyboard] Return: unknown button \"JUMP\"`. The menu writes the section anew when a binding "
      "changes, without such entries.");
  out += "The defaults:\n\n" + DefaultsTable("Keys", DefaultKeys(), KeyFileName);
  return out;
}

std::string GamepadPage() {
  std::vector<std::string> buttons;
  for (int b = 4; b < kPadButtons; ++b) {
    const std::string name = PadFileName(b);
    if (!name.empty()) buttons.push_back(name);
  }
  std::string out = Paragraph(
      "Every other entry of the section binds a gamepad button, as `[keyboard]` binds a key: the button's "
      "name, and the pad buttons it presses joined by `+`, or `NONE`. Every connected gamepad counts. The "
      "names (any case): `south`, `east`, `west` and `north`, the face buttons by their place (A, B, X and Y "
      "on an Xbox pad; SDL's `a`, `b`, `x` and `y` read as them), " +
      List(buttons) +
      ", and the analog triggers `lefttrigger` and `righttrigger`, which press their pad buttons past "
      "`trigger_threshold` (the left one bound to `L2` alone, or the right one to `R2` alone, presses it as far "
      "as it is pulled). The sticks are not bound: they are the pad's sticks, past `deadzone`. The pad buttons "
      "are named as in `[keyboard]`.");
  out += Paragraph(
      "The file holds only the buttons whose binding differs from the defaults below; `NONE` on one of them "
      "unbinds it. A name that is no button, or a value that is not pad buttons, is logged at start and left "
      "out, so that button keeps its default: `[gamepad] unknown button \"jump\"`, "
      "`[gamepad] south: unknown button \"JUMP\"`. The menu writes the section anew when a binding changes, "
      "keeping the three settings above and leaving such entries out.");
  out += "The defaults:\n\n" + DefaultsTable("Gamepad buttons", DefaultButtons(), PadFileName);
  return out;
}

}  // namespace mrvinput
