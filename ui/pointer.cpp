#include "ui/pointer.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "config/mrvcfg.h"
#include "host/gpu_shm.h"
#include "platform/os/shared_word.h"
#include "ui/gpu_ui_pointer.h"
#include "ui/layout.h"
#include "ui/mrvui.h"
#include "ui/odd_seq_watch.h"

namespace mrvui {
namespace {

constexpr double kFarAway = -1e9;
constexpr int kGameAttempts = 100;
constexpr double kAnswerFresh = 0.25;  // seconds a game answer stays in use
constexpr int kPickFrames = 20;        // frames a picked object stays without a new pick
constexpr float kJitter = 2;           // window pixels a move must cover to wake the pointer
// SDL buttons 1..5 (left, middle, right, side, side) to the record's slots.
constexpr int kSlot[kGpuPointerButtons] = {0, 2, 1, 3, 4};

struct Rect {
  ImVec2 a, b;
  // Left and top edges inside, right and bottom outside.
  bool Contains(ImVec2 p) const { return p.x >= a.x && p.x < b.x && p.y >= a.y && p.y < b.y; }
};

struct Hit {
  Rect r;
  int kind = 0, value = 0;
};

struct MouseSettings {
  uint32_t version = 0;
  bool enabled = true, hover = true, click_advances = true;
  int hide_after = 3;
  uint32_t field = 1;
  int run_radius = 96;
};

GpuUiPointer* g_record = nullptr;
double g_clock = -1;  // test clock, seconds; negative: the steady clock

ImVec2 g_pos(kFarAway, kFarAway);
double g_move_t = kFarAway;
bool g_inside = false;
uint32_t g_held = 0;
uint32_t g_down[kGpuPointerButtons] = {};
uint32_t g_up[kGpuPointerButtons] = {};
uint32_t g_pending_left = 0;
int32_t g_wheel = 0;
float g_wheel_acc = 0;
uint32_t g_moves = 0;

std::vector<Rect> g_blocks;
std::vector<Hit> g_hits;
Rect g_settings;
bool g_have_settings = false;

Hit g_last_hit;
bool g_last_pressed = false;
bool g_hot = false;
bool g_over_ui = false;
bool g_game_on = false;
int g_gx = 0, g_gy = 0;
int g_out_sel = 0, g_out_hov = 0;
uint32_t g_hov_mask[8] = {};
uint32_t g_skip = 0;
std::string g_caption;
int g_pick = -1;
int g_pick_age = 0;

// The last good copy of the game's half and when its sequence word last changed.
GpuUiPointerGame g_snap{};
std::string g_snap_caption;
uint32_t g_last_seq = 0;
double g_last_t = kFarAway;

MouseSettings g_mouse;

double Now() {
  if (g_clock >= 0) return g_clock;
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

const MouseSettings& Mouse() {
  const uint32_t version = mrvcfg::Version();
  if (version != g_mouse.version) {
    g_mouse.version = version;
    g_mouse.enabled = mrvcfg::GetBool("mouse.enabled");
    g_mouse.hover = mrvcfg::GetBool("mouse.hover");
    g_mouse.click_advances = mrvcfg::GetBool("mouse.click_advances");
    g_mouse.hide_after = mrvcfg::GetInt("mouse.hide_after");
    const std::string field = mrvcfg::Get("mouse.field");
    g_mouse.field = field == "hold" ? 1 : field == "click" ? 2 : 0;
    g_mouse.run_radius = mrvcfg::GetInt("mouse.run_radius");
  }
  return g_mouse;
}

bool Awake(double now) {
  const int hide = Mouse().hide_after;
  return hide <= 0 || now - g_move_t < hide;
}

// A game coordinate in 1/16 units, rounded half away from zero, inside what an i32 holds
// (a pointer far outside, or a picture of almost no size, must not overflow).
int32_t Sixteenths(double units) {
  const double v = std::round(units * 16);
  if (!(v == v)) return 0;  // NaN
  if (v <= -2147483648.0) return INT32_MIN;
  if (v >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(v);
}

// The game's half: up to 100 attempts at a consistent copy; the previous copy otherwise.
void ReadGameHalf(double now) {
  GpuUiPointerGame copy;
  uint32_t seq = 0;
  const uint32_t* words = &g_record->game.seq;
  if (mrvos::SeqRead(words, kGameAttempts, &seq, [&] {
        mrvos::CopySharedWords(words, reinterpret_cast<uint32_t*>(&copy), sizeof copy / 4);
      })) {
    g_snap = copy;
    const uint32_t n = copy.caption_length > kGpuPointerCaptionBytes ? 0 : copy.caption_length;
    g_snap_caption.assign(copy.caption, n);
  }
  const uint32_t seen = mrvos::LoadAcquire(words);
  static OddSeqWatch odd{"pointer record's game half"};
  odd.Saw(seen, now);
  if (seen != g_last_seq) {
    g_last_seq = seen;
    g_last_t = now;
  }
}

void Publish(const int32_t x[3], int32_t y, bool game_use, const Hit* hit) {
  const MouseSettings& m = Mouse();
  if (++g_pick_age > kPickFrames) g_pick = -1;
  GpuUiPointerRenderer half{};
  half.game_use = game_use;
  for (int a = 0; a < 3; ++a) half.x[a] = x[a];
  half.y = y;
  half.held = g_held;
  std::memcpy(half.down, g_down, sizeof half.down);
  std::memcpy(half.up, g_up, sizeof half.up);
  half.wheel = g_wheel;
  half.moves = g_moves;
  half.field = m.field;
  half.over_ui = g_over_ui;
  half.flags = (m.hover ? 1u : 0u) | (m.click_advances ? 2u : 0u);
  half.pick = g_over_ui ? 0 : g_pick;
  half.run_radius = m.run_radius;
  half.hit_kind = hit ? hit->kind : 0;
  half.hit_value = hit ? hit->value : 0;
  uint32_t* words = &g_record->renderer.seq;
  const uint32_t old = mrvos::BeginSeqWrite(words);
  mrvos::CopyToSharedWords(words + 1, reinterpret_cast<const uint32_t*>(&half) + 1, sizeof half / 4 - 1);
  mrvos::EndSeqWrite(words, old);
}

}  // namespace

void PointerInit(void* shm) {
  g_record = shm ? reinterpret_cast<GpuUiPointer*>(static_cast<uint8_t*>(shm) + kGpuUiPointerOffset) : nullptr;
}

void PointerMove(float x, float y) {
  const double now = Now();
  // Jitter below two pixels does not keep a hidden pointer awake.
  if (std::fabs(x - g_pos.x) >= kJitter || std::fabs(y - g_pos.y) >= kJitter || !g_inside) g_move_t = now;
  ++g_moves;
  g_inside = true;
  g_pos = ImVec2(x, y);
}

void PointerButton(int sdl_button, bool down) {
  g_move_t = Now();
  if (sdl_button < 1 || sdl_button > kGpuPointerButtons) return;
  const int slot = kSlot[sdl_button - 1];
  const uint32_t bit = 1u << slot;
  if (down) {
    g_held |= bit;
    // A left press waits for PointerEnd: on the settings entry it never reaches the game.
    if (slot == 0) {
      ++g_pending_left;
    } else {
      ++g_down[slot];
    }
  } else if (g_held & bit) {
    g_held &= ~bit;
    ++g_up[slot];
  }
}

void PointerWheel(float dy) {
  g_move_t = Now();
  g_wheel_acc += dy;
  while (g_wheel_acc >= 1) {
    g_wheel_acc -= 1;
    ++g_wheel;
  }
  while (g_wheel_acc <= -1) {
    g_wheel_acc += 1;
    --g_wheel;
  }
}

void PointerLeave() { g_inside = false; }

void PointerFocusLost() {
  g_inside = false;
  for (int slot = 0; slot < kGpuPointerButtons; ++slot) {
    if (g_held & (1u << slot)) ++g_up[slot];
  }
  g_held = 0;
}

void PointerHide() { g_move_t = kFarAway; }

void PointerBegin() {
  g_hits.clear();
  g_blocks.clear();
  g_have_settings = false;
}

void PointerBlock(ImVec2 a, ImVec2 b) {
  g_blocks.push_back({ImVec2(std::fmin(a.x, b.x), std::fmin(a.y, b.y)), ImVec2(std::fmax(a.x, b.x), std::fmax(a.y, b.y))});
}

void PointerHit(ImVec2 a, ImVec2 b, int kind, int value) { g_hits.push_back({{a, b}, kind, value}); }

void PointerSettings(ImVec2 a, ImVec2 b) {
  g_settings = {a, b};
  g_have_settings = true;
}

float PointerFreeAbove(ImVec2 a, ImVec2 b, float gap) {
  for (int pass = 0; pass < 4; ++pass) {
    bool moved = false;
    for (const Rect& r : g_blocks) {
      if (r.b.x > a.x && b.x > r.a.x && r.b.y > a.y && b.y > r.a.y) {
        const float up = b.y - (r.a.y - gap);
        a.y -= up;
        b.y -= up;
        moved = true;
      }
    }
    if (!moved) break;
  }
  return a.y;
}

bool PointerHovered(int kind, int value, bool* pressed) {
  const bool hovered = kind == g_last_hit.kind && value == g_last_hit.value;
  if (pressed) *pressed = hovered && g_last_pressed;
  return hovered;
}

bool PointerEnd(ImDrawList*, float x, float y, float w, float h, bool layout, bool block) {
  const double now = Now();
  const MouseSettings& m = Mouse();
  const bool over_settings = g_inside && g_have_settings && g_settings.Contains(g_pos);

  bool settings_click = false;
  if (!block && g_pending_left > 0 && over_settings) {
    settings_click = true;
  } else if (!block) {
    g_down[0] += g_pending_left;
  }
  g_pending_left = 0;

  const Hit* hit = nullptr;
  if (g_inside && m.enabled) {
    for (const Hit& candidate : g_hits) {
      if (candidate.r.Contains(g_pos)) hit = &candidate;  // the last one registered is on top
    }
  }
  const bool active = Awake(now) && g_inside && !block;
  g_last_pressed = active && (g_held & 1);
  g_hot = false;
  g_last_hit.kind = 0;
  if (active && hit) {
    g_last_hit = *hit;
    g_hot = true;
  } else if (active && over_settings) {
    g_last_hit = {g_settings, kHitSettings, 0};
    g_hot = true;
  }
  bool over_block = false;
  for (const Rect& r : g_blocks) over_block = over_block || r.Contains(g_pos);
  g_over_ui = hit || over_settings || (g_inside && over_block);

  if (!g_record) return settings_click;

  ReadGameHalf(now);
  const bool fresh = now - g_last_t < kAnswerFresh;
  if (fresh && active && m.enabled) {
    if (g_snap.hover) g_hot = true;
    g_out_sel = g_snap.outline_selected;
    g_out_hov = g_snap.outline_hovered;
    std::memcpy(g_hov_mask, g_snap.hoverable, sizeof g_hov_mask);
  } else {
    g_out_sel = g_out_hov = 0;
    std::memset(g_hov_mask, 0, sizeof g_hov_mask);
  }
  g_skip = fresh ? g_snap.skip : 0;
  if (fresh) {
    g_caption = g_snap_caption;
  } else {
    g_caption.clear();
  }

  // Game units, 1/16 each; a picture without size maps everything to 0.
  int32_t gx[3] = {0, 0, 0}, gy = 0;
  if (w > 0 && h > 0) {
    if (layout) {
      LayoutBegin(x, y, w, h);
      for (int a = 0; a < 3; ++a) gx[a] = Sixteenths(Unmap(g_pos, a - 1).x);
      gy = Sixteenths(Unmap(g_pos, kAnchorCentre).y);
    } else {
      const int32_t v = Sixteenths((static_cast<double>(g_pos.x) - x) * kGameWidth / w);
      gx[0] = gx[1] = gx[2] = v;
      gy = Sixteenths((static_cast<double>(g_pos.y) - y) * kGameHeight / h);
    }
  }
  const bool game_use = m.enabled && g_inside && !block && w > 0;
  Publish(gx, gy, game_use, hit);
  g_game_on = game_use;
  g_gx = gx[1] >> 4;
  g_gy = gy >> 4;
  return settings_click;
}

bool PointerHot() { return g_hot; }
uint32_t PointerSkip() { return g_skip; }
const std::string& PointerCaption() { return g_caption; }
bool PointerVisible() { return Awake(Now()); }

bool PointerGame(int* x, int* y) {
  *x = g_gx;
  *y = g_gy;
  return g_game_on && !g_over_ui;
}

void PointerOutlineIds(int* selected, int* hovered) {
  *selected = g_out_sel;
  *hovered = g_out_hov;
}

void PointerHoverable(uint32_t set[8]) { std::memcpy(set, g_hov_mask, sizeof g_hov_mask); }

void PointerSetPick(int id) {
  g_pick = id;
  g_pick_age = 0;
}

namespace test {

void PointerReset(double now_s) {
  g_record = nullptr;
  g_clock = now_s;
  g_pos = ImVec2(kFarAway, kFarAway);
  g_move_t = g_last_t = kFarAway;
  g_inside = g_last_pressed = g_hot = g_over_ui = g_game_on = g_have_settings = false;
  g_held = g_pending_left = g_moves = g_skip = g_last_seq = 0;
  std::memset(g_down, 0, sizeof g_down);
  std::memset(g_up, 0, sizeof g_up);
  std::memset(g_hov_mask, 0, sizeof g_hov_mask);
  g_wheel = 0;
  g_wheel_acc = 0;
  g_blocks.clear();
  g_hits.clear();
  g_last_hit = {};
  g_gx = g_gy = g_out_sel = g_out_hov = 0;
  g_caption.clear();
  g_pick = -1;
  g_pick_age = 0;
  g_snap = {};
  g_snap_caption.clear();
  g_mouse = {};
}

void PointerClock(double now_s) { g_clock = now_s; }

}  // namespace test
}  // namespace mrvui
