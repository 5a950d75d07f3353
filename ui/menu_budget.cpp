/*
 * Per-redraw counters for the menu. Walk caps the bytes walked against kMenuRunBytes, while Draw
 * and Icon share one count against kMenuGlyphs. OpsCut and fill collect the ops left undrawn.
 * Report logs each kind that was cut through one gate keyed by the Cut bits, so every kind keeps
 * its own once-a-second limit.
 */
#include "ui/menu_budget.h"

#include <algorithm>

#include "platform/os/log_gate.h"
#include "ui/ui_log.h"

namespace mrvui {

namespace {
// A block that overflows every redraw is told once a second per kind.
enum Cut : uint32_t { kCutRuns = 1, kCutTexts = 2, kCutOps = 4, kCutFill = 8 };
mrvos::LogGate g_cuts{kLogPrefix};
}  // namespace

size_t MenuBudget::Walk(size_t size) {
  // For example, with walked_ ten bytes short of kMenuRunBytes and size 25, only 10 bytes are
  // granted and this run is counted as cut. Once the budget is spent, every later run gets 0.
  const size_t take = std::min(size, kMenuRunBytes - walked_);
  walked_ += take;
  if (take < size) ++runs_cut_;
  return take;
}

void MenuBudget::Draw(std::string& text) {
  size_t chars = 0, keep = 0;
  for (; keep < text.size(); ++keep) {
    // UTF-8 continuation bytes (10xxxxxx) do not start a character. The loop stops only at a start
    // byte, so a sequence is never split. Continuation bytes already taken still stay with their
    // character.
    const bool starts = (static_cast<uint8_t>(text[keep]) & 0xC0) != 0x80;
    if (starts && drawn_ + chars == kMenuGlyphs) break;
    chars += starts;
  }
  drawn_ += chars;
  if (keep < text.size()) {
    text.resize(keep);
    ++texts_cut_;
  }
}

bool MenuBudget::Icon() {
  // Icons count against the same total as text characters, so a full budget stops both.
  if (drawn_ == kMenuGlyphs) {
    ++texts_cut_;
    return false;
  }
  ++drawn_;
  return true;
}

void MenuBudget::Report() const {
  if (runs_cut_) g_cuts.Log(kCutRuns, "menu runs past %zu bytes a frame: %u cut short", kMenuRunBytes, runs_cut_);
  if (texts_cut_) {
    g_cuts.Log(kCutTexts, "menu text past %zu characters a frame: %u texts cut short", kMenuGlyphs, texts_cut_);
  }
  if (ops_cut_) g_cuts.Log(kCutOps, "menu past %d vertices a frame: %u ops not drawn", kMenuVertices, ops_cut_);
  if (fill.Cut()) {
    g_cuts.Log(kCutFill, "menu past %d times its area filled a frame: %u ops not drawn", kMenuFill, fill.Cut());
  }
}

}  // namespace mrvui
