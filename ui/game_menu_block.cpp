// The game menu block's reader: the snapshot under the sequence word, whether a menu is up,
// the screen fade, whether the menu on screen offers the port's settings, and the runs of
// the text pool, each cut to what the copy holds.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "config/mrvcfg.h"
#include "host/gpu_shm.h"
#include "platform/os/shared_word.h"
#include "ui/game_menu.h"
#include "ui/game_text.h"
#include "ui/mrvui.h"
#include "ui/odd_seq_watch.h"
#include "ui/ui_log.h"

namespace mrvui {
namespace {

constexpr int kAttempts = 4;
constexpr int32_t kAhead = 2000, kBehind = 4;  // stamps counted as up, around the vsync
constexpr int32_t kFadeAge = 8;                // vsyncs a fade colour stays in force
constexpr uint32_t kLogEvery = 29;             // vsyncs between two debug lines
constexpr uint32_t kLoggedOps = 40;
constexpr uint32_t kMaxRunOffset = 32767;

constexpr size_t kOpWords = sizeof(GpuUiMenuOp) / 4;
constexpr size_t kOpsWord = offsetof(GpuUiMenu, ops) / 4;
constexpr size_t kTextWord = offsetof(GpuUiMenu, text) / 4;

const GpuUiMenu* g_m = nullptr;
// The accepted copy and the copy an attempt reads into: both allocated once, zero-filled.
std::unique_ptr<GpuUiMenu> g_snap;
std::unique_ptr<GpuUiMenu> g_in;
uint32_t g_last_log = 0;

const uint32_t* Words(const GpuUiMenu* m) { return reinterpret_cast<const uint32_t*>(m); }
uint32_t* Words(GpuUiMenu* m) { return reinterpret_cast<uint32_t*>(m); }

// Up to four attempts at a consistent copy of the ops and text in use.
void Snapshot() {
  const uint32_t* src = Words(g_m);
  uint32_t* in = Words(g_in.get());
  uint32_t count = 0, bytes = 0, stamp = 0, seq = 0;
  const bool ok = mrvos::SeqRead(src, kAttempts, &seq, [&] {
    stamp = mrvos::LoadRelaxed(&g_m->stamp);
    count = std::min(mrvos::LoadRelaxed(&g_m->count), kGpuUiMenuOps);
    bytes = std::min(mrvos::LoadRelaxed(&g_m->text_bytes), kGpuUiMenuTextBytes);
    mrvos::CopySharedWords(src + kOpsWord, in + kOpsWord, size_t{count} * kOpWords);
    mrvos::CopySharedWords(src + kTextWord, in + kTextWord, (size_t{bytes} + 3) / 4);
  });
  static OddSeqWatch odd{"game menu block"};
  odd.SawWord(src);
  if (!ok) return;
  memcpy(g_snap->ops, g_in->ops, size_t{count} * sizeof(GpuUiMenuOp));
  memcpy(g_snap->text, g_in->text, bytes);
  g_snap->seq = seq;
  g_snap->count = count;
  g_snap->text_bytes = bytes;
  g_snap->stamp = stamp;
}

// The first ops of the snapshot as the debug line lists them.
std::string Describe(const GpuUiMenu& m) {
  std::string out;
  char buf[96];
  const uint32_t n = std::min(OpCount(m), kLoggedOps);
  for (uint32_t i = 0; i < n; ++i) {
    const GpuUiMenuOp& op = m.ops[i];
    snprintf(buf, sizeof buf, " %u", op.kind);
    out += buf;
    if (op.kind == kMenuText || op.kind == kMenuLabel) {
      const TextRun run = RunOf(m, op);
      out += " '" + Decode(run.bytes, run.size) + "'";
    } else if (op.kind == kMenuBox) {
      snprintf(buf, sizeof buf, "[%d,%d %dx%d a%u]", op.x, op.y, op.w, op.h, op.colour >> 24);
      out += buf;
    }
  }
  return out;
}

}  // namespace

void MenuInit(void* shm) {
  g_m = shm ? reinterpret_cast<const GpuUiMenu*>(static_cast<const uint8_t*>(shm) + kGpuUiMenuOffset) : nullptr;
  if (!g_snap) g_snap = std::make_unique<GpuUiMenu>();
}

const GpuUiMenu& MenuSnapshot() {
  if (!g_snap) g_snap = std::make_unique<GpuUiMenu>();
  return *g_snap;
}

TextRun RunOf(const GpuUiMenu& m, const GpuUiMenuOp& op) {
  const uint32_t held = std::min(m.text_bytes, kGpuUiMenuTextBytes);
  const uint32_t start = std::min({op.a, kMaxRunOffset, held});
  const uint32_t length = op.length > 0 ? static_cast<uint32_t>(op.length) : 0;
  const uint32_t end = std::min(start + length, held);
  return {reinterpret_cast<const char*>(m.text) + start, end - start};
}

bool RunsContain(const GpuUiMenu& m, const char* s) {
  const std::string_view needle(s);
  for (uint32_t i = 0; i < OpCount(m); ++i) {
    if (m.ops[i].kind != kMenuText) continue;
    const TextRun run = RunOf(m, m.ops[i]);
    if (std::string_view(run.bytes, run.size).find(needle) != std::string_view::npos) return true;
  }
  return false;
}

bool ListShowsMenu(const GpuUiMenu& m) {
  MenuBudget budget;  // runs that decode to nothing are walked only so far
  for (uint32_t i = 0; i < OpCount(m); ++i) {
    const GpuUiMenuOp& op = m.ops[i];
    switch (op.kind) {
      case kMenuText:
      case kMenuLabel: {
        const TextRun run = RunOf(m, op);
        const size_t size = budget.Walk(run.size);
        if (size > 0 && !Decode(run.bytes, size).empty()) return true;
        break;
      }
      case kMenuBar:
      case kMenuClip:
      case kMenuLine:
      case kMenuBox:
        break;
      default:
        return true;
    }
  }
  return false;
}

bool MenuActive(uint32_t vsync) {
  if (!g_m || !g_snap) return false;
  if (!g_in) g_in = std::make_unique<GpuUiMenu>();
  Snapshot();
  const int32_t age = static_cast<int32_t>(vsync - g_snap->stamp);
  if (mrvcfg::GetBool("debug.ui_log") && vsync - g_last_log > kLogEvery) {
    g_last_log = vsync;
    Log("vsync %u: menu list frame %u (age %d), fade %08x at %u, %u ops:%s", vsync, g_snap->stamp, age,
        mrvos::LoadRelaxed(&g_m->fade), mrvos::LoadRelaxed(&g_m->fade_stamp), g_snap->count,
        Describe(*g_snap).c_str());
  }
  if (g_snap->stamp == 0 || age < -kAhead || age > kBehind) return false;
  return ListShowsMenu(*g_snap);
}

uint32_t ScreenFade() {
  if (!g_m || !g_snap) return 0;
  // Read without the sequence word: a torn pair costs one frame's fade at most.
  const uint32_t fade = mrvos::LoadRelaxed(&g_m->fade);
  const uint32_t fade_stamp = mrvos::LoadRelaxed(&g_m->fade_stamp);
  return static_cast<int32_t>(g_snap->stamp - fade_stamp) <= kFadeAge ? fade : 0;
}

bool MenuWantsSettings() {
  if (!g_snap) return false;
  int panels = 0;
  for (uint32_t i = 0; i < OpCount(*g_snap); ++i) {
    const GpuUiMenuOp& op = g_snap->ops[i];
    if (op.kind == kMenuPause) return true;
    if (op.kind == kMenuBox && op.a != 0 && op.w > 99 && ++panels > 1) return true;
  }
  return false;
}

}  // namespace mrvui

namespace mrvui::test {

void MenuReset() {
  if (g_snap) *g_snap = {};
  g_last_log = 0;
}

}  // namespace mrvui::test
