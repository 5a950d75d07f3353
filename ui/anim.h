// Animation state of the rebuilt UI's elements, kept by a key the caller chooses (a hash of
// the element's identity) and driven by the menu frame's clock. An element drawn without a
// gap of more than 0.25 s keeps its state; after a longer gap it starts again. Positions
// snap and fades are full at once: the states record when an element appeared (`born`),
// which the damage numbers' pop uses. Main thread only.
#pragma once
#include <imgui.h>

#include <cstdint>

namespace mrvui {

struct AnimState {
  float x, y;    // animated position
  float vx, vy;  // its velocity
  float fade;    // 0..1 opacity
  float tween;   // a tweened scalar
  double born;   // animation time of the (re)start
  double seen;   // animation time of the last Anim call
  bool live;     // started
};

// The menu frame, before any UI is drawn: the clock, then the collection of old states.
void AnimFrame(double now);
double AnimNow();
void AnimGc(double age);

// The state of key, (re)started at (x, y) when it is new or was last seen more than 0.25 s
// ago. The reference stays valid until the next AnimGc.
AnimState& Anim(uint64_t key, float x, float y);
// Moves the state to (tx, ty) and returns it (positions snap; the rate is not used).
ImVec2 Spring(AnimState& st, float tx, float ty, float rate = 0);
// The state's opacity: full at once.
float FadeIn(AnimState& st, float rate = 0);
float Tween(AnimState& st, float target, float rate = 0);

}  // namespace mrvui
