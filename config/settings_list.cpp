#include "config/settings_list.h"

#include <string_view>

#include "config/key_table.h"

namespace mrvcfg {
namespace {

// Keys of the debug section that the components read by name and the menu does not list:
// what an empty value means belongs to the component that reads it.
struct UnlistedKey {
  const char* key;
  const char* when_empty;
  bool live;
  const char* help;
};
constexpr UnlistedKey kUnlisted[] = {
    {"debug.gs_flush_kb", "512", false,
     "Flush the main GS after every this many KiB of GIF data (0: never between vsyncs)."},
    {"debug.rebar", "from the device's host-visible VRAM heap", false,
     "Native renderer: streamed buffers in VRAM (1) or in host memory (0)."},
    {"debug.art_dump", "no dumps", true,
     "UI art: hexadecimal TEX0 values, one character between them; each is decoded from the snapshot set "
     "and its raw RGBA8 pixels written under mrv/art_dump in the data folder (40 at most)."},
    {"debug.ui_log", "off", true,
     "Rebuilt UI: log the game menu block every 30 vsyncs and the inline icons it cannot place."},
    {"debug.fx_defer", "on", true,
     "Post effects: the game's edge and blended draws over native geometry are deferred and replayed at "
     "the native scale (0: drawn by the GS at 1x)."},
    {"debug.fx_batch", "on", false, "Post-effect replay: non-overlapping draws share one dispatch (0: one each)."},
    {"debug.fx_one_by_one", "4", false,
     "Post-effect replay: segments of more draws than this are batched."},
    {"debug.fx_read_runs", "on", false,
     "Post-effect replay: a run of frame-reading draws with the same state copies the frame once."},
    {"debug.fx_frame_read_box", "on", false,
     "Post effects: a textured draw under the destination-alpha test that reads a copy of the frame made this vsync marks its triangles in the ownership plane (0: not looked for)."},
};

// A table cell: '|' would end it, a line break the row.
std::string Cell(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '|') out += "\\|";
    else if (c == '\n') out += ' ';
    else out += c;
  }
  return out;
}

std::string Code(std::string_view text) { return text.empty() ? std::string() : "`" + Cell(text) + "`"; }

// "a|b|c" as a list, "lo..hi" as a range, no domain as free text.
std::string Values(const char* domain) {
  if (!domain) return "text";
  const std::string_view d = domain;
  if (const size_t dots = d.find(".."); dots != std::string_view::npos && d.find('|') == std::string_view::npos) {
    return Code(d.substr(0, dots)) + " to " + Code(d.substr(dots + 2));
  }
  std::string out;
  size_t start = 0;
  while (start <= d.size()) {
    size_t bar = d.find('|', start);
    if (bar == std::string_view::npos) bar = d.size();
    if (!out.empty()) out += ", ";
    out += Code(d.substr(start, bar - start));
    start = bar + 1;
  }
  return out;
}

std::string_view SectionOf(std::string_view key) { return key.substr(0, key.find('.')); }
std::string_view Name(std::string_view key) { return key.substr(key.find('.') + 1); }

}  // namespace

std::string SettingsListMarkdown(const SectionNotes& notes) {
  std::string out =
      "# Settings keys\n"
      "\n"
      "Every key of the settings file (`settings.ini`; `MRV_CONFIG` names another file), section by\n"
      "section in the order the menu lists them, and the key and button bindings of `[keyboard]`\n"
      "and `[gamepad]`. Made by `mrv-gpu --list-settings` from the key table and the bindings'\n"
      "own names and defaults; a test fails when this page and the program differ.\n"
      "\n"
      "- *Default*: the value an empty or missing entry reads as.\n"
      "- *Values*: the choices, an inclusive range, or free text.\n"
      "- *Applies*: `live` takes effect while the game runs; `restart` is read at start (the menu\n"
      "  offers a restart).\n"
      "- *Replaces*: the environment variable the key took the place of. mrv-gpu reads none of\n"
      "  them (only `MRV_CONFIG`, `MRV_MOUSE_LOG` and `MRV_FX_OVLOG`); one that is set is listed\n"
      "  as ignored on the menu's info tab.\n";
  std::string_view section;
  for (int i = 0; i < kKeyCount; ++i) {
    const KeyInfo& row = kTable[i];
    if (SectionOf(row.key) != section) {
      if (section == "gamepad" && !notes.gamepad.empty()) out += "\n" + notes.gamepad;
      section = SectionOf(row.key);
      if (section == "gamepad" && !notes.keyboard.empty()) out += "\n## [keyboard]\n\n" + notes.keyboard;
      out += "\n## [";
      out += section;
      out += "]\n\n| Key | Default | Values | Applies | Replaces | What it does |\n|---|---|---|---|---|---|\n";
    }
    out += "| " + Code(Name(row.key)) + " | " + Code(row.def) + " | " + Values(row.domain) + " | " +
           (row.live ? "live" : "restart") + " | " + (row.env ? Code(row.env) : std::string()) + " | " +
           Cell(row.help) + " |\n";
  }
  if (section == "gamepad" && !notes.gamepad.empty()) out += "\n" + notes.gamepad;
  out +=
      "\n## [debug], read by name\n"
      "\n"
      "Diagnostic keys the components read by name; the menu does not list them, and the file\n"
      "keeps them as any other entry.\n"
      "\n| Key | When empty | Applies | What it does |\n|---|---|---|---|\n";
  for (const UnlistedKey& k : kUnlisted) {
    out += "| " + Code(Name(k.key)) + " | " + Cell(k.when_empty) + " | " + (k.live ? "live" : "restart") + " | " +
           Cell(k.help) + " |\n";
  }
  return out;
}

}  // namespace mrvcfg
