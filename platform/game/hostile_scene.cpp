/*
 * Assembles the hostile case tables into one list, finds cases by name, and turns what a case
 * needs into INI settings and help text. Play sends the menus scene's art, runs the case's start
 * hook, then hands demo::Play a run whose per-vsync callback, SendFrame, publishes the baseline
 * menu block, sends the baseline's GS packets and then calls the case's frame hook. The case
 * reaches SendFrame only through the file-level g_case, which Play sets before demo::Play and
 * clears after, so calls to Play must not overlap.
 */
#include "platform/game/hostile_scene.h"

#include <cstdio>

#include "platform/game/demo_play.h"
#include "platform/game/demo_scene.h"
#include "platform/game/menu_list.h"
#include "platform/game/menus_scene.h"

namespace mrvgame::hostile {
namespace {

// The case whose frame hook SendFrame adds. It lives here because SendFrame's signature carries
// only the session and n.
const Case* g_case = nullptr;

// The menus scene's item list, past its fade in and before its fade out, at frame n.
uint32_t BaselineFrame(uint32_t n) {
  // Keeps n inside the menu's steady span and wraps. With F fade vsyncs and S screen vsyncs, n = 0
  // gives F, and n = S - 2F wraps back to F, so the fades are never replayed.
  return menus::kFadeVsyncs + n % (menus::kScreenVsyncs - 2 * menus::kFadeVsyncs);
}

bool SendFrame(GameSession& game, uint32_t n) {
  const menus::Frame f = menus::MenuAt(BaselineFrame(n));
  // Stamp and fade stamp are n + 1, not the baseline frame, so each vsync's block is new even
  // after the baseline frame wraps.
  WriteMenu(game, f.list, n + 1, f.fade, n + 1);
  if (!demo::SendPackets(game, menus::FramePackets(BaselineFrame(n)))) return false;
  // The hook runs only after both baseline steps succeed. A null case or a null frame hook means
  // the baseline alone.
  return !g_case || !g_case->frame || g_case->frame(game, n);
}

}  // namespace

uint32_t ShownPage(uint32_t n) { return demo::DrawBufferPage(n); }  // as demo::Play flips

std::vector<Case> Cases() {
  // The order is UI, native, host, then menu. CaseNames and CasesHelp list cases in this order.
  std::vector<Case> all(UiCases().begin(), UiCases().end());
  all.insert(all.end(), NativeCases().begin(), NativeCases().end());
  all.insert(all.end(), HostCases().begin(), HostCases().end());
  all.insert(all.end(), MenuCases().begin(), MenuCases().end());
  return all;
}

const Case* FindCase(std::string_view name) {
  // Searches the same tables in the same order, so the first of two equal names wins. The pointer
  // refers into the table the span views, not into a copy such as Cases() returns.
  for (std::span<const Case> table : {UiCases(), NativeCases(), HostCases(), MenuCases()}) {
    for (const Case& c : table) {
      if (name == c.name) return &c;
    }
  }
  return nullptr;
}

std::string CaseNames() {
  std::string out;
  for (const Case& c : Cases()) out += (out.empty() ? "" : ", ") + std::string(c.name);
  return out;
}

std::vector<Setting> SettingsNeeded(const Case* c) {
  // Every case, even a null one, needs the rebuilt UI. The kRebuiltUi bit is therefore never
  // consulted.
  std::vector<Setting> needed{{"display", "ui", "rebuilt"}};  // the baseline's menu is redrawn
  if (c && c->needs & kNativeRenderer) needed.push_back({"renderer", "native", "1"});
  return needed;
}

std::string SettingsFor(const Case* c) {
  std::string ini;
  bool native = false;
  for (const Setting& s : SettingsNeeded(c)) {
    ini += std::string("[") + s.section + "]\n" + s.name + " = " + s.value + "\n";
    native |= std::string(s.section) == "renderer" && std::string(s.name) == "native";
  }
  // When no setting turned the native renderer on, the file says native = 0 outright instead of
  // leaving it unstated.
  if (!native) ini += "[renderer]\nnative = 0\n";
  return ini;
}

std::string CasesHelp() {
  std::string out =
      "hostile cases (--scene hostile --hostile CASE), each with the settings it is aimed at, which\n"
      "the settings file (MRV_CONFIG) gives mrv-gpu:\n";
  std::vector<Case> all = Cases();
  // A pseudo-case for the baseline. Its needs are 0, so its settings list shows only display.ui.
  all.insert(all.begin(), Case{"none", "the baseline alone", 0, nullptr, nullptr});
  for (const Case& c : all) {
    std::string settings;
    for (const Setting& s : SettingsNeeded(&c)) {
      settings += std::string(settings.empty() ? "" : ", ") + s.section + "." + s.name + " = " + s.value;
    }
    char line[64];
    // Pads the name to 24 columns; snprintf truncates any name that would overflow the 64-byte
    // buffer.
    std::snprintf(line, sizeof line, "  %-24s ", c.name);
    out += line + std::string(c.help) + " [" + settings + "]\n";
  }
  return out;
}

bool Play(GameSession& game, const Case* c, uint32_t vsyncs, bool paced) {
  if (!menus::SendArt(game)) return false;
  // If SendArt or start fails, Play returns before g_case is set, so nothing needs clearing.
  if (c && c->start && !c->start(game)) return false;
  g_case = c;
  demo::Run run;
  run.vsyncs = vsyncs;
  run.paced = paced;
  run.send_frame = SendFrame;
  // A null case leaves vsync_number null, which means each Vsync message carries n + 1.
  run.vsync_number = c ? c->vsync_number : nullptr;
  const bool ok = demo::Play(game, run);
  g_case = nullptr;
  return ok;
}

}  // namespace mrvgame::hostile
