// The frame times the performance overlay shows: one sample per menu frame in a fixed ring,
// the frame rate refreshed twice a second, and the lows of the full panel.
#pragma once

namespace mrvmenu {

constexpr int kFrameTimeSlots = 2048;

// A menu frame at `now` (steady-clock seconds): the time since the previous one becomes a
// sample unless it is 2 s or more (a pause, the setup screen).
void FrameTimeSample(double now);
// Frames per second over the last half second or more.
float FramesPerSecond();

struct FrameTimeStats {
  float avg = 0;    // mean frame time, ms
  float low1 = 0;   // "1% low": frames per second over the slowest 1% of the samples
  float low01 = 0;  // "0.1% low"
  float max = 0;    // slowest frame time, ms
};
// All zero without samples.
FrameTimeStats Percentiles();

// The last min(samples, count) frame times in ms, oldest first; returns how many.
int RecentFrameTimes(float* out, int count);

// Forgets every sample and the rate (tests).
void FrameTimesReset();

}  // namespace mrvmenu
