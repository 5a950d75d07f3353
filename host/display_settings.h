// The display settings the window and the present read: present mode, window size,
// full screen at start, and the picture's aspect, scaling and filter.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace mrvhost {

// The WSI's present modes as numbered by the kit: 0 FIFO, 1 auto (immediate or mailbox,
// whichever the surface has), 2 immediate, 3 mailbox.
constexpr int kPresentFifo = 0, kPresentAuto = 1, kPresentImmediate = 2, kPresentMailbox = 3;

// "fifo" or "vsync" FIFO, "auto", "immediate", anything else mailbox.
int PresentModeFromSetting(std::string_view value);
// The name the menu's statistics show for a present mode.
const char* PresentModeName(int mode);

// The PS2 picture's size at window scale 1.
constexpr uint32_t kBaseWidth = 512, kBaseHeight = 448;

// display.window_scale, at least 1.
int WindowScale(int setting);
// The largest window scale whose window fits a room of room_w x room_h pixels, at least 1
// (the smallest window there is); 0 when the room is unknown (0 or less).
int WindowScaleFit(int room_w, int room_h);
// The scale a window takes: `scale`, but no more than `fit` when that is known (not 0).
int TakenWindowScale(int scale, int fit);
// At start only the exact value "0" means windowed.
bool FullscreenAtStart(std::string_view value);

// How the picture is placed, re-read when the settings change.
struct PictureSettings {
  std::string aspect = "4:3";
  bool integer_scale = false;
  bool nearest = false;
};
PictureSettings ReadPictureSettings();

}  // namespace mrvhost
