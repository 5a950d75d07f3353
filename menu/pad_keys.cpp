/*
 * Maps SDL gamepad button numbers to menu keys and turns the left stick's position into a d-pad
 * key. No state is kept: the caller passes the last direction back in and can turn the result into
 * a pad bit with DpadBit.
 */
#include "menu/pad_keys.h"

#include <cmath>

namespace mrvmenu {

namespace {

// The gap between the engage and release thresholds keeps a stick resting near one threshold from
// flickering between held and released.
constexpr float kEngage = 0.5f;   // of full travel: a new stick direction
constexpr float kRelease = 0.35f; // a held one lets go below this

}  // namespace

int PadKey(int bit, bool nintendo) {
  switch (bit) {
    // Under Nintendo labels, buttons 0 and 1 swap roles.
    case 0: return nintendo ? kPadFaceRight : kPadFaceDown;
    case 1: return nintendo ? kPadFaceDown : kPadFaceRight;
    case 2: return kPadFaceLeft;
    case 3: return kPadFaceUp;
    case 9: return kPadL1;
    case 10: return kPadR1;
    case 11: return kPadDpadUp;
    case 12: return kPadDpadDown;
    case 13: return kPadDpadLeft;
    case 14: return kPadDpadRight;
    default: return -1;
  }
}

bool ComboHeld(uint32_t bits) {
  return ((bits & kPadBack) && (bits & kPadStart)) || (bits & kPadGuide);
}

int StickDirection(int held, int x, int y) {
  const float sx = static_cast<float>(x) / 32767.0f;
  // SDL's y grows downward, so it is negated. y = -32767 gives sy = 1, which means up.
  const float sy = -static_cast<float>(y) / 32767.0f;  // up is positive
  switch (held) {
    // A held direction stays while its own axis is past the release threshold, even if the other
    // axis is now larger.
    case kPadDpadLeft: if (sx < -kRelease) return held; break;
    case kPadDpadRight: if (sx > kRelease) return held; break;
    case kPadDpadUp: if (sy > kRelease) return held; break;
    case kPadDpadDown: if (sy < -kRelease) return held; break;
    default: break;
  }
  const float ax = std::fabs(sx), ay = std::fabs(sy);
  // For example, x = 20000 (0.61) and y = -10000 (sy 0.31) pass the engage check and choose right.
  // Equal axes choose vertical.
  if (std::fmax(ax, ay) < kEngage) return -1;
  if (ax > ay) return sx < 0 ? kPadDpadLeft : kPadDpadRight;
  return sy > 0 ? kPadDpadUp : kPadDpadDown;
}

uint32_t DpadBit(int key) {
  switch (key) {
    // These are the same bits PadKey reads as d-pad buttons 11 to 14.
    case kPadDpadUp: return 1u << 11;
    case kPadDpadDown: return 1u << 12;
    case kPadDpadLeft: return 1u << 13;
    case kPadDpadRight: return 1u << 14;
    default: return 0;
  }
}

}  // namespace mrvmenu
