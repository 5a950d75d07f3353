/*
 * Converts the settings store's values into the fields published to the game and writes them into
 * the shared GpuSettings record. Every field is written with a relaxed store, so ordering comes
 * only from BeginSeqWrite and EndSeqWrite around them.
 */
#include "menu/settings_record.h"

#include <cctype>
#include <climits>
#include <string>

#include "config/mrvcfg.h"
#include "platform/os/shared_word.h"

namespace mrvmenu {

namespace {

void Store(uint32_t& word, uint32_t value) { mrvos::StoreRelaxed(&word, value); }
// Signed fields are stored through the same 32-bit word as their unsigned bit pattern.
void Store(int32_t& word, int32_t value) { Store(reinterpret_cast<uint32_t&>(word), static_cast<uint32_t>(value)); }

}  // namespace

int32_t FrameUsFor(std::string_view text) {
  if (text == "uncapped") return 0;
  // As atoi reads it: blanks, an optional sign, decimal digits (saturating, never overflowing).
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long v = 0;
  bool digits = false;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    digits = true;
    // Once v reaches INT_MAX it stops growing, so long digit runs cannot overflow; anything after
    // the digits, as in "60fps", is ignored.
    if (v < INT_MAX) v = v * 10 + (text[i] - '0');
  }
  if (!digits || negative || v <= 0) return -1;
  // Example: "60" gives 16666; a value above 1000000 gives 0.
  return static_cast<int32_t>(1000000 / v);
}

SettingsFields SettingsFromStore(bool menu_open, bool restart) {
  SettingsFields f;
  f.frame_us = FrameUsFor(mrvcfg::Get("game.fps_limit"));
  f.audio_enabled = mrvcfg::GetBool("audio.enabled") ? 1 : 0;
  f.master = mrvcfg::GetInt("audio.master");
  f.music = mrvcfg::GetInt("audio.music");
  f.effects = mrvcfg::GetInt("audio.effects");
  f.voice = mrvcfg::GetInt("audio.voice");
  f.menu_open = menu_open ? 1 : 0;
  f.restart = restart;
  return f;
}

void WriteSettings(GpuSettings& r, const SettingsFields& f) {
  const uint32_t old = mrvos::BeginSeqWrite(&r.seq);
  Store(r.frame_us, f.frame_us);
  Store(r.audio_enabled, f.audio_enabled);
  Store(r.master, f.master);
  Store(r.music, f.music);
  Store(r.effects, f.effects);
  Store(r.voice, f.voice);
  Store(r.menu_open, f.menu_open);
  // restart is only ever raised; a publish without it leaves an earlier 1 in place.
  if (f.restart) Store(r.restart, 1);
  Store(r.valid, 1);
  mrvos::EndSeqWrite(&r.seq, old);
}

uint32_t ReadOpenRequest(GpuSettings& r) { return mrvos::LoadAcquire(&r.open_request); }

}  // namespace mrvmenu
