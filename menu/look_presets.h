// The look presets of the display tab: each sets up to sixteen settings at once, from the
// PS2's picture as it was to the most modern one; the row shows the first preset the
// current settings match, else "Custom".
#pragma once

namespace mrvmenu {

struct LookPreset {
  const char* name;
  const char* description;
  struct {
    const char* key;  // null after the preset's last pair
    const char* value;
  } pairs[16];
};

constexpr int kPresetCount = 8;
extern const LookPreset kPresets[kPresetCount];

// The first preset whose every pair equals the stored setting, -1 when none does.
int CurrentPreset();
// Stores every pair of preset `index`, in order; the other settings keep their values.
void ApplyPreset(int index);
// The row's help: the presets with their descriptions.
const char* PresetDescription();

}  // namespace mrvmenu
