#include "native/live_hold.h"

namespace mrvnative {

LiveDecision DecideLive(const LiveFacts& f, const std::function<bool()>& flat, const std::function<int()>& post_state) {
  LiveDecision d;
  if (f.list_empty) {
    // Nothing native on screen: a flash or fade to a flat bright colour keeps the last
    // good composite a while; anything else shows the GS picture.
    d.step = f.hold_exists && f.since_good <= kHoldVsyncs && flat() ? LiveStep::kShowHold : LiveStep::kClear;
    return d;
  }
  if (f.live_exists && f.same_capture) return d;  // nothing changed
  d.new_capture = true;
  d.post_state = post_state();
  if (d.post_state == 2) {
    d.refused = true;
    if (f.hold_exists && f.since_good <= kRefusalHoldVsyncs) {
      d.step = LiveStep::kShowHold;
      return d;
    }
    d.post_state = 0;  // drawn without it, and not held
    d.margins = false;
    d.step = LiveStep::kCompose;
    return d;
  }
  d.step = LiveStep::kCompose;
  d.good = true;
  return d;
}

}  // namespace mrvnative
