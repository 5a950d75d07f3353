// The per-draw trace of the vsyncs listed in debug.fx_trace: consecutive draws with the same
// state collapse into one line that counts them and spans their rectangles.
#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "native/fx_internal.h"

namespace mrvfx {
namespace {

// Vsync numbers from debug.fx_trace. A listed vsync v traces both v and v + 1.
std::vector<uint32_t> g_trace;

// The run of equal draws still to be logged. key is the MakeKey state and is compared bytewise.
// rgba comes from the run's first draw.
struct Run {
  bool pending = false;
  uint32_t path = 0;
  bool native = false;
  uint64_t key[12] = {};
  uint32_t count = 0;
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  uint32_t rgba = 0;
};
Run g_run;

void MakeKey(uint32_t prim, bool deferred, uint64_t* key) {
  // PRIM's low 11 bits with the deferred flag at bit 20, so deferred and direct draws never share
  // a run. TEX0's top three bits are cleared, so they never split a run.
  const uint64_t words[12] = {
      (g.reg[reg::kPrim] & 0x7FF) | uint64_t{deferred} << 20,
      g.Ctx(reg::kTex0) & ~(uint64_t{7} << 61),
      g.Ctx(reg::kClamp),
      g.Ctx(reg::kTex1),
      g.Ctx(reg::kFrame),
      g.Ctx(reg::kZbuf),
      g.Ctx(reg::kTest),
      g.Ctx(reg::kAlpha),
      g.Ctx(reg::kFba),
      g.reg[reg::kPabe],
      g.reg[reg::kDthe],
      g.reg[reg::kColClamp],
  };
  std::memcpy(key, words, sizeof words);
}

}  // namespace

void Log(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  mrvos::LogV("[fx] ", fmt, args);
  va_end(args);
}

// Numbers are parsed with base 0 and one separator character is skipped after each, so "100,0x80"
// gives 100 and 128. Parsing stops at the first place without a number: "100,,5" gives only 100.
// Values are appended to any already parsed.
void ParseTrace(const char* text) {
  const char* p = text;
  while (p && *p) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(p, &end, 0);
    if (end == p) break;  // no number here: the list ends
    g_trace.push_back(static_cast<uint32_t>(v));
    p = *end ? end + 1 : end;
  }
}

size_t TraceCount() { return g_trace.size(); }

void ResetTrace() {
  g_trace.clear();
  // A pending run is dropped without being logged.
  g_run = Run{};
}

bool Traced() {
  if (g_trace.empty()) return false;
  return std::any_of(g_trace.begin(), g_trace.end(), [](uint32_t v) { return g_game_frame == v || g_game_frame == v + 1; });
}

void TraceDraw(uint32_t path, const Vtx* v, int n, uint32_t prim, bool deferred) {
  uint64_t key[12];
  MakeKey(prim, deferred, key);
  const uint64_t off = g.Ctx(reg::kXyOffset);
  const int32_t ofx = static_cast<int32_t>(Bits(off, 0, 16)), ofy = static_cast<int32_t>(Bits(off, 32, 16));
  const uint64_t tex0 = g.Ctx(reg::kTex0);
  const bool fst = (g.reg[reg::kPrim] & kPrimFst) != 0;
  const float tw = static_cast<float>(1u << std::min(Bits(tex0, 26, 4), 10u));
  const float th = static_cast<float>(1u << std::min(Bits(tex0, 30, 4), 10u));
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  for (int i = 0; i < n; ++i) {
    // XYOFFSET is subtracted and the result divided by 16 to get whole pixels.
    const int32_t x = (static_cast<int32_t>(v[i].x) - ofx) / 16, y = (static_cast<int32_t>(v[i].y) - ofy) / 16;
    // With FST, UV is divided by 16. Otherwise S/Q is scaled by the texture width from TEX0,
    // capped at 1024: S = 0.5, Q = 1 with width field 8 gives 128.
    const float u = fst ? v[i].u / 16.0f : v[i].s / v[i].q * tw;
    const float t = fst ? v[i].v / 16.0f : v[i].t / v[i].q * th;
    if (i == 0) {
      x0 = x1 = x, y0 = y1 = y, u0 = u1 = u, v0 = v1 = t;
    } else {
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      u0 = std::min(u0, u), v0 = std::min(v0, t), u1 = std::max(u1, u), v1 = std::max(v1, t);
    }
  }
  Run& r = g_run;
  // The same path, native state and key extend the run: the count grows and the boxes merge.
  if (r.pending && r.path == path && r.native == g_in_native && std::memcmp(r.key, key, sizeof key) == 0) {
    r.count += 1;
    r.x0 = std::min(r.x0, x0), r.y0 = std::min(r.y0, y0), r.x1 = std::max(r.x1, x1), r.y1 = std::max(r.y1, y1);
    r.u0 = std::min(r.u0, u0), r.v0 = std::min(r.v0, v0), r.u1 = std::max(r.u1, u1), r.v1 = std::max(r.v1, v1);
    return;
  }
  // A new state logs the previous run first. The last run of a vsync waits for the next draw or an
  // outside FlushRun call.
  FlushRun();
  r.pending = true;
  r.path = path;
  r.native = g_in_native;
  std::memcpy(r.key, key, sizeof key);
  r.count = 1;
  r.x0 = x0, r.y0 = y0, r.x1 = x1, r.y1 = y1;
  r.u0 = u0, r.v0 = v0, r.u1 = u1, r.v1 = v1;
  r.rgba = n > 0 ? v[n - 1].rgba : 0;
}

void FlushRun() {
  Run& r = g_run;
  if (!r.pending) return;
  // pending is cleared before logging, so a second call logs nothing.
  r.pending = false;
  const uint64_t prim = r.key[0], tex0 = r.key[1], frame = r.key[4], zbuf = r.key[5];
  // DEF marks deferred draws. The rest are NAT inside a native run, otherwise gs.
  const char* kind = (prim >> 20) & 1 ? "DEF" : r.native ? "NAT" : "gs ";
  Log("v%u p%u %s prim %u%s%s%s%s ctx%u x%u | FRAME fbp %#x fbw %u psm %#x msk %08x | ZBUF zbp %#x psm %#x msk %u | "
      "TEST %08x ALPHA %#llx | TEX0 tbp %#x tbw %u psm %#x %ux%u tcc %u tfx %u cbp %#x | CLAMP %#llx TEX1 %#llx | "
      "rect (%d,%d)-(%d,%d) uv (%.1f,%.1f)-(%.1f,%.1f) rgba %08x | FBA %u PABE %u DTHE %u COLCLAMP %u",
      g_game_frame, r.path, kind, Bits(prim, 0, 3), (prim & kPrimTme) ? " TME" : "", (prim & kPrimAbe) ? " ABE" : "",
      (prim & kPrimFst) ? " FST" : "", (prim & kPrimFge) ? " FGE" : "", Bits(prim, 9, 1), r.count,
      Bits(frame, 0, 9), Bits(frame, 16, 6), Bits(frame, 24, 6), static_cast<uint32_t>(frame >> 32), Bits(zbuf, 0, 9),
      Bits(zbuf, 24, 4), Bits(zbuf, 32, 1), static_cast<uint32_t>(r.key[6]),
      static_cast<unsigned long long>(r.key[7]), Bits(tex0, 0, 14), Bits(tex0, 14, 6), Bits(tex0, 20, 6),
      1u << std::min(Bits(tex0, 26, 4), 10u), 1u << std::min(Bits(tex0, 30, 4), 10u), Bits(tex0, 34, 1),
      Bits(tex0, 35, 2), Bits(tex0, 37, 14), static_cast<unsigned long long>(r.key[2]),
      static_cast<unsigned long long>(r.key[3]), r.x0, r.y0, r.x1, r.y1, r.u0, r.v0, r.u1, r.v1, r.rgba,
      Bits(r.key[8], 0, 1), Bits(r.key[9], 0, 1), Bits(r.key[10], 0, 1), Bits(r.key[11], 0, 1));
}

}  // namespace mrvfx
