// Button prompts: controller button icons from PNG icon sets on disk, drawn wherever the
// rebuilt UI shows a button; callers fall back to drawn glyphs and key tags when there is no
// icon. An icon set is <prompts folder>/<family>/<style>/<button>.png. Main thread only.
#pragma once
#include <imgui.h>

#include <cstdint>
#include <string>

namespace mrvui {

// Icon families (display.prompts) and button kinds.
enum PromptFamilyId : int { kPromptXbox = 0, kPromptPlaystation = 1, kPromptNintendo = 2, kPromptKeyboard = 3 };
enum PromptKind : int {
  kPromptSouth = 0, kPromptEast, kPromptWest, kPromptNorth, kPromptLb, kPromptRb, kPromptLt, kPromptRt,
  kPromptBack, kPromptStart,
};

// Every frame: whether a game controller was in use.
void PromptsFrame(bool pad_in_use);
// The family to show: display.prompts when it names one, else the controller's layout (the
// keyboard without a controller).
int PromptFamily();
// Texture id of the icon of a button kind, 0 when there is none (or the style is "drawn").
// The keyboard family has none: its prompts are key tags naming the player's own keys.
uint64_t PromptIcon(int kind);
// Draws the icon centred at centre, size x size, at opacity; false when there is no icon.
bool PromptDraw(ImDrawList* list, int kind, ImVec2 centre, float size, float opacity);
// The text of the key tag that stands for a button kind. For the keyboard family: the name
// of the key the player bound to what that pad button presses ("?" when no key does), so
// every screen names the same key; for a pad's family: the button's label on that pad.
std::string PromptTag(int kind);

}  // namespace mrvui

namespace mrvui::test {

// Forgets the cached icons and the prompts folder, so the next load looks again.
void PromptsReset();
// The prompts folder found (empty when none).
std::string PromptsFolder();

}  // namespace mrvui::test
