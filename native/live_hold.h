// What the live composite does in a vsync: keep the image it has, show the held one,
// clear it, or compose anew. A pure decision; the composite asks the two costly facts (a
// flat frame, the post phase) only when the decision needs them.
#pragma once
#include <cstdint>
#include <functional>

namespace mrvnative {

// Through a flash or fade to a flat bright frame, the last good composite stays on screen
// for at most this many vsyncs.
constexpr uint32_t kHoldVsyncs = 179;
// Over a refused post effect it bridges a brief refusal only (a render target read for the
// first time, snapshotted from then on): once refusals last longer, the picture follows
// the game, which moves on under the effect.
constexpr uint32_t kRefusalHoldVsyncs = 4;

struct LiveFacts {
  bool list_empty = false;    // the displayed buffer has no records
  bool live_exists = false;   // a live image is on screen
  bool hold_exists = false;   // a composite made without a refused post effect is kept
  uint32_t since_good = 0;    // vsyncs since the last composite without a refused effect
  bool same_capture = false;  // same buffer and capture generation as the last composite
};

enum class LiveStep { kKeep, kShowHold, kClear, kCompose };

struct LiveDecision {
  LiveStep step = LiveStep::kKeep;
  bool new_capture = false;  // the buffer or its capture changed: remember it
  bool refused = false;      // the post effect cannot be replayed (the reason is logged)
  int post_state = 0;        // the state composed with (a refused effect is drawn without it)
  bool good = false;         // composed without a refused effect: it becomes the held image
  // The redraw may fill the widescreen margins. Not beside a refused effect: the GS drew it
  // into its frame alone, so the margins would show the scene without it. The picture then
  // has none, and shows in the 4:3 part as the GS picture does.
  bool margins = true;
};

// flat: the displayed buffer is one flat, bright colour. post_state: 0 none, 1 replayable,
// 2 refused.
LiveDecision DecideLive(const LiveFacts& facts, const std::function<bool()>& flat,
                        const std::function<int()>& post_state);

}  // namespace mrvnative
