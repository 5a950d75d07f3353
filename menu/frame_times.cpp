/*
 * Keeps a ring of up to 2048 frame times filled by FrameTimeSample, plus a frame counter refreshed
 * about every half second. Percentiles and RecentFrameTimes read the ring, and FrameTimesReset
 * clears all of it for tests.
 */
#include "menu/frame_times.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace mrvmenu {

namespace {

std::vector<float> g_ft;  // at most kFrameTimeSlots samples, ms
int g_ft_pos = 0;         // where the next sample goes
double g_last_frame_t = 0;
double g_fps_t0 = 0;
int g_fps_n = 0;
float g_fps_shown = 0;

}  // namespace

void FrameTimeSample(double now) {
  // The first call only records the time, since there is no previous frame to measure from.
  if (g_last_frame_t > 0) {
    float dt = static_cast<float>((now - g_last_frame_t) * 1000.0);
    if (dt < 2000.0f) {
      if (g_ft.size() < kFrameTimeSlots)
        g_ft.push_back(dt);
      else
        g_ft[g_ft_pos] = dt;
      g_ft_pos = (g_ft_pos + 1) % kFrameTimeSlots;
    }
  }
  g_last_frame_t = now;
  ++g_fps_n;
  if (now - g_fps_t0 >= 0.5) {
    g_fps_shown = static_cast<float>(g_fps_n / (now - g_fps_t0));
    g_fps_t0 = now;
    g_fps_n = 0;
  }
}

float FramesPerSecond() { return g_fps_shown; }

FrameTimeStats Percentiles() {
  FrameTimeStats s;
  const size_t n = g_ft.size();
  if (n == 0) return s;
  double sum = 0;
  for (float v : g_ft) sum += v;
  s.avg = static_cast<float>(sum / n);
  std::vector<float> sorted = g_ft;
  std::sort(sorted.begin(), sorted.end(), std::greater<float>());
  auto low = [&](size_t k) {
    double slow = 0;
    for (size_t i = 0; i < k; ++i) slow += sorted[i];
    // Turns the mean of the k slowest frame times into frames per second. With 2048 samples, 1% is
    // the 20 slowest; if they average 25 ms, low1 is 40.
    return static_cast<float>(1000.0 / (slow / k));
  };
  s.low1 = low(std::max<size_t>(1, n / 100));
  s.low01 = low(std::max<size_t>(1, n / 1000));
  s.max = sorted[0];
  return s;
}

int RecentFrameTimes(float* out, int count) {
  const int n = static_cast<int>(g_ft.size());
  const int m = std::min(n, count);
  // Until the ring is full the next slot is the end of the list, so one formula serves.
  for (int i = 0; i < m; ++i) out[i] = g_ft[(g_ft_pos - m + i + n) % n];
  return m;
}

void FrameTimesReset() {
  g_ft.clear();
  g_ft_pos = 0;
  g_last_frame_t = 0;
  g_fps_t0 = 0;
  g_fps_n = 0;
  g_fps_shown = 0;
}

}  // namespace mrvmenu
