/*
 * Defines the eight presets as tables of setting pairs read from and written to mrvcfg.
 * CurrentPreset matches the stored settings against each table in order, and ApplyPreset writes
 * one table. PresetDescription joins the presets' names and descriptions into the row's help text.
 */
#include "menu/look_presets.h"

#include <string>

#include "config/mrvcfg.h"

namespace mrvmenu {

// Entries not listed in a preset's initializer are zeroed, so a null key ends its pairs. Keys a
// preset leaves out, such as renderer.ssaa_textures in the Native presets, are neither checked nor
// changed by it and keep their stored value.
const LookPreset kPresets[kPresetCount] = {
    {"Original", "The PS2's own picture and 2D, unchanged.",
     {{"renderer.native", "0"}, {"display.ui", "original"}, {"display.crt", "off"},
      {"renderer.ssaa", "1"}, {"renderer.ssaa_textures", "0"}, {"renderer.hires_scanout", "0"},
      {"display.filter", "linear"}, {"display.aspect", "4:3"}, {"display.widescreen", "0"},
      {"renderer.lighting", "ps2"}, {"renderer.shadows", "0"}, {"display.ui_layout", "game"}}},
    {"Original + CRT", "The original picture on a consumer CRT TV.",
     {{"renderer.native", "0"}, {"display.ui", "original"}, {"display.crt", "consumer"},
      {"display.crt_strength", "100"}, {"renderer.ssaa", "1"}, {"renderer.ssaa_textures", "0"},
      {"renderer.hires_scanout", "0"}, {"display.filter", "linear"}, {"display.aspect", "4:3"},
      {"display.widescreen", "0"}, {"renderer.lighting", "ps2"}, {"renderer.shadows", "0"},
      {"display.ui_layout", "game"}}},
    {"Sharp", "The original look, super-sampled 4x: cleaner edges, nothing else changed.",
     {{"renderer.native", "0"}, {"display.ui", "original"}, {"display.crt", "off"},
      {"renderer.ssaa", "4"}, {"renderer.ssaa_textures", "1"}, {"renderer.hires_scanout", "1"},
      {"display.filter", "linear"}, {"display.aspect", "4:3"}, {"display.widescreen", "0"},
      {"renderer.lighting", "ps2"}, {"renderer.shadows", "0"}, {"display.ui_layout", "game"}}},
    {"Native", "The 3D drawn natively at 4x resolution; the PS2's 2D.",
     {{"renderer.native", "1"}, {"renderer.native_scale", "4"}, {"display.ui", "original"},
      {"display.crt", "off"}, {"renderer.ssaa", "1"}, {"display.filter", "linear"},
      {"display.aspect", "4:3"}, {"display.widescreen", "0"}, {"renderer.lighting", "ps2"},
      {"renderer.shadows", "0"}, {"display.ui_layout", "game"}}},
    {"Native + CRT", "The native 3D on a Trinitron-style tube.",
     {{"renderer.native", "1"}, {"renderer.native_scale", "4"}, {"display.ui", "original"},
      {"display.crt", "trinitron"}, {"display.crt_strength", "100"}, {"renderer.ssaa", "1"},
      {"display.filter", "linear"}, {"display.aspect", "4:3"}, {"display.widescreen", "0"},
      {"renderer.lighting", "ps2"}, {"renderer.shadows", "0"}, {"display.ui_layout", "game"}}},
    {"Native + rebuilt UI", "Native 3D and the game's menus, dialog and HUD redrawn sharp.",
     {{"renderer.native", "1"}, {"renderer.native_scale", "4"}, {"display.ui", "rebuilt"},
      {"display.crt", "off"}, {"renderer.ssaa", "1"}, {"display.filter", "linear"},
      {"display.aspect", "4:3"}, {"display.widescreen", "0"}, {"renderer.lighting", "ps2"},
      {"renderer.shadows", "0"}, {"display.ui_layout", "game"}}},
    {"Enhanced", "Native 3D, rebuilt UI, per-pixel character lighting and real shadows.",
     {{"renderer.native", "1"}, {"renderer.native_scale", "4"}, {"display.ui", "rebuilt"},
      {"display.crt", "off"}, {"renderer.ssaa", "1"}, {"display.filter", "linear"},
      {"display.aspect", "4:3"}, {"display.widescreen", "0"}, {"renderer.lighting", "perpixel"},
      {"renderer.shadows", "60"}, {"display.ui_layout", "game"}}},
    {"Widescreen", "Enhanced, in native 16:9 with the UI at the picture's edges.",
     {{"renderer.native", "1"}, {"renderer.native_scale", "4"}, {"display.ui", "rebuilt"},
      {"display.crt", "off"}, {"renderer.ssaa", "1"}, {"display.filter", "linear"},
      {"display.aspect", "16:9"}, {"display.widescreen", "1"}, {"renderer.lighting", "perpixel"},
      {"renderer.shadows", "60"}, {"display.ui_layout", "wide"}}},
};

// Order decides ties: the first preset whose pairs all match wins, even if a later one would match
// too.
int CurrentPreset() {
  for (int i = 0; i < kPresetCount; ++i) {
    bool all = true;
    // Only the keys the preset lists are compared, each against its text value such as "4" or
    // "perpixel".
    for (const auto& pair : kPresets[i].pairs) {
      // A null key ends the preset; a preset that fills all sixteen pairs ends with the array.
      if (!pair.key) break;
      if (mrvcfg::Get(pair.key) != pair.value) {
        all = false;
        break;
      }
    }
    if (all) return i;
  }
  return -1;
}

void ApplyPreset(int index) {
  // An index out of range, such as CurrentPreset's -1 for Custom, changes nothing.
  if (index < 0 || index >= kPresetCount) return;
  for (const auto& pair : kPresets[index].pairs) {
    if (!pair.key) break;
    // Settings are written one pair at a time, in the table's order.
    mrvcfg::Set(pair.key, pair.value);
  }
}

const char* PresetDescription() {
  // Built once on the first call as a function-local static, so the returned pointer stays valid
  // for the rest of the program.
  static const std::string text = [] {
    std::string t = "A whole look in one step, from the PS2 as it was to the most modern:";
    // Each preset adds one line, "Name: description", after the introduction.
    for (const LookPreset& p : kPresets) t += std::string("\n") + p.name + ": " + p.description;
    return t + "\nChanging any setting below shows Custom.";
  }();
  return text.c_str();
}

}  // namespace mrvmenu
