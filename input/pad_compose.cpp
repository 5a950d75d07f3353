#include "input/pad_compose.h"

#include <algorithm>

#include "input/targets.h"
#include "platform/os/shared_word.h"

namespace mrvinput {

namespace {

using namespace target;

// Record order of the pressure words.
constexpr uint32_t kPressureBits[kGpuPadPressures] = {
    kRight, kLeft, kUp, kDown, kTriangle, kCircle, kCross, kSquare, kL1, kR1, kL2, kR2};

uint32_t TriggerPressure(int value) {
  if (value <= 0) return 0;
  if (value < 0x7FFF) return static_cast<uint32_t>(value >> 7);
  return 255;
}

void Store(uint32_t& word, uint32_t value) { mrvos::StoreRelaxed(&word, value); }

}  // namespace

int ClampTuning(int value) { return std::clamp(value, 0, kTuningMax); }

uint32_t StickByte(int value, int deadzone) {
  if (value > -deadzone && value < deadzone) return 128;
  return static_cast<uint32_t>(std::clamp((value + 32768) >> 8, 0, 255));
}

PadFields ComposePad(uint32_t mask, const Axes& axes, const PadTuning& tuning) {
  bool lt_pressed = tuning.trigger < axes[kAxisLeftTrigger];
  bool rt_pressed = tuning.trigger < axes[kAxisRightTrigger];
  if (lt_pressed) mask |= tuning.lt_mask;
  if (rt_pressed) mask |= tuning.rt_mask;

  PadFields f;
  f.lx = StickByte(axes[kAxisLeftX], tuning.deadzone);
  f.ly = StickByte(axes[kAxisLeftY], tuning.deadzone);
  f.rx = StickByte(axes[kAxisRightX], tuning.deadzone);
  f.ry = StickByte(axes[kAxisRightY], tuning.deadzone);
  // Directions bound to keys or buttons push the stick to its end; of two opposite ones
  // the second wins.
  if (mask & kLsLeft) f.lx = 0;
  if (mask & kLsRight) f.lx = 255;
  if (mask & kLsUp) f.ly = 0;
  if (mask & kLsDown) f.ly = 255;
  if (mask & kRsLeft) f.rx = 0;
  if (mask & kRsRight) f.rx = 255;
  if (mask & kRsUp) f.ry = 0;
  if (mask & kRsDown) f.ry = 255;

  for (int i = 0; i < kGpuPadPressures; ++i) f.pressure[i] = (mask & kPressureBits[i]) ? 255 : 0;
  // A trigger bound to L2 (or R2) alone reports how far it is pulled.
  if (lt_pressed && tuning.lt_mask == kL2) f.pressure[10] = TriggerPressure(axes[kAxisLeftTrigger]);
  if (rt_pressed && tuning.rt_mask == kR2) f.pressure[11] = TriggerPressure(axes[kAxisRightTrigger]);

  f.buttons = mask & 0xFFFF;
  return f;
}

void WritePad(GpuPad& pad, const PadFields& fields, std::optional<uint32_t> pads) {
  const uint32_t old = mrvos::BeginSeqWrite(&pad.seq);
  Store(pad.buttons, fields.buttons);
  Store(pad.rx, fields.rx);
  Store(pad.ry, fields.ry);
  Store(pad.lx, fields.lx);
  Store(pad.ly, fields.ly);
  for (int i = 0; i < kGpuPadPressures; ++i) Store(pad.pressure[i], fields.pressure[i]);
  if (pads) Store(pad.pads, *pads);
  Store(pad.count, mrvos::LoadRelaxed(&pad.count) + 1);
  Store(pad.valid, 1);
  mrvos::EndSeqWrite(&pad.seq, old);
}

}  // namespace mrvinput
