#include "host/present_policy.h"

namespace mrvhost {

bool BehindGame(const PresentInputs& in) {
  return static_cast<int32_t>(in.game_vsync - in.vsync) >= 2 && in.vsync_waiting &&
         in.vsyncs - in.last_present_vsync <= 3;
}

PresentChoice DecidePresent(const PresentInputs& in, PresentMemory* m) {
  const uint64_t previous_changes = m->last_gs_changes;
  m->last_gs_changes = in.messages;
  if (in.menu_open || in.test_running) {
    m->last_live = nullptr;
    return PresentChoice::kPresent;
  }
  const bool behind = BehindGame(in);
  auto not_presented = [&]() {
    if (behind) {
      m->skipped += 1;
      return PresentChoice::kSkip;
    }
    m->repeats += 1;
    return PresentChoice::kRepeat;
  };
  if (in.live_image) {
    if (in.live_image == m->last_live) return not_presented();
    m->last_live = in.live_image;
    return behind ? not_presented() : PresentChoice::kPresent;
  }
  m->last_live = nullptr;
  if (behind) return not_presented();
  if (in.messages != previous_changes) return PresentChoice::kPresent;
  return not_presented();
}

}  // namespace mrvhost
