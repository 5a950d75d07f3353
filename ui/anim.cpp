/*
 * Keeps one animation state per caller key in a map, stamped with the clock AnimFrame sets. Anim
 * restarts a state that went unseen too long, and AnimGc erases old states.
 */
#include "ui/anim.h"

#include <unordered_map>

namespace mrvui {
namespace {

constexpr double kRestartGap = 0.25;  // seconds without a draw after which a state restarts

double g_now = 0;

std::unordered_map<uint64_t, AnimState>& States() {
  static std::unordered_map<uint64_t, AnimState> states = [] {
    std::unordered_map<uint64_t, AnimState> m;
    m.max_load_factor(1.0f);
    return m;
  }();
  return states;
}

}  // namespace

void AnimFrame(double now) { g_now = now; }

double AnimNow() { return g_now; }

void AnimGc(double age) {
  // Erasing invalidates references Anim handed out.
  std::erase_if(States(), [age](const auto& entry) { return g_now - entry.second.seen > age; });
}

AnimState& Anim(uint64_t key, float x, float y) {
  // A new key is value-initialised by operator[], so `live` is false and the start branch below
  // runs.
  AnimState& st = States()[key];
  // Example: seen at 1.0, now 1.3. The gap of 0.3 is over 0.25, so velocity, fade and tween clear
  // and the start branch resets `born` and the position.
  if (st.live && g_now - st.seen > kRestartGap) {
    st.vx = st.vy = 0;
    st.fade = 0;
    st.tween = 0;
    st.live = false;
  }
  if (!st.live) {
    st.live = true;
    st.born = g_now;
    st.x = x;
    st.y = y;
  }
  st.seen = g_now;
  return st;
}

ImVec2 Spring(AnimState& st, float tx, float ty, float) {
  st.x = tx;
  st.y = ty;
  st.vx = st.vy = 0;
  return {st.x, st.y};
}

float FadeIn(AnimState& st, float) {
  st.fade = 1;
  return st.fade;
}

float Tween(AnimState& st, float target, float) {
  st.tween = target;
  return st.tween;
}

}  // namespace mrvui
