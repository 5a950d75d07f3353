/*
 * Parses mrv-gamesim's command line against one table of rows, each holding an option's name, its
 * value's name for the help, its help text and either a setter or a pointer to a count field with
 * its least value. ParseOptions matches each argument by the part before any '=', takes the value
 * after the '=' or from the next argument, and stops at "--", which hands the rest to gpu_args.
 * CheckOptions then refuses options given without the scene or --play they belong to. PrintHelp
 * prints the same table, followed by the scenes from Scenes().
 */
#include "platform/game/options.h"

#include <cstdint>

#include "platform/game/scenes.h"

namespace mrvgame {

namespace {

struct OptionRow {
  const char* name;
  const char* value;  // the value's name in the help, null for a switch
  const char* help;
  void (*set)(GameOptions& o, const char* value);
  // When set, ParseOptions stores through this member pointer with ReadCount instead of calling
  // set; the rows that have it leave set null.
  uint32_t GameOptions::*count = nullptr;  // instead of set: a number read by ReadCount
  // Rows that leave this at 0 take any count, so --silence 0 is accepted, while --vsyncs (least 1)
  // refuses "0" even though ReadCount reads it.
  uint32_t least = 0;                      // the smallest count taken
};

// Decimal digits only: a sign, a blank, another base or a value past 32 bits is refused
// rather than read as something else.
bool ReadCount(const char* text, uint32_t* out) {
  uint64_t v = 0;
  for (const char* c = text; *c; ++c) {
    if (*c < '0' || *c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(*c - '0');
    // Checking after each digit keeps v within 64 bits, since it is at most UINT32_MAX*10+9 here;
    // "4294967296" is refused at its last digit instead of wrapping.
    if (v > UINT32_MAX) return false;
  }
  // An empty value, as from "--vsyncs=", leaves the loop with v at 0, so it is refused here
  // instead of being read as 0.
  if (!*text) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

const OptionRow kOptions[] = {
    {"--play", "FILE", "play a stream file (GpuMsg records as in the ring, no Wrap records)",
     [](GameOptions& o, const char* v) { o.play = v; }},
    {"--out", "DIR", "write the replies of --play as DIR/vram_<token>.bin, fifo_<token>.bin, "
     "setup_<token>.bin (default: .)",
     [](GameOptions& o, const char* v) { o.out = v; }},
    {"--scene", "NAME", "play a built-in scene (listed below)",
     [](GameOptions& o, const char* v) { o.scene = v; }},
    {"--shots", "DIR", "write the displayed frames as PNG into DIR",
     [](GameOptions& o, const char* v) { o.shots = v; }},
    {"--headless", nullptr, "start mrv-gpu without a display (no window)",
     [](GameOptions& o, const char*) { o.headless = true; }},
    {"--audio", nullptr, "keep a test tone in the audio ring, topped up at every vsync",
     [](GameOptions& o, const char*) { o.audio = true; }},
    {"--gpu", "PATH", "the mrv-gpu program (default: the one of this build)",
     [](GameOptions& o, const char* v) { o.gpu = v; }},
    {"--vsyncs", "N", "play a scene for N vsyncs, at least 1 (default: the scene's own length)",
     nullptr, &GameOptions::vsyncs, 1},
    {"--setup-path", "PATH", "scene setup: the disc image the game found unusable",
     [](GameOptions& o, const char* v) { o.setup_path = v; }},
    {"--setup-folder", "DIR", "scene setup: the folder the game searched for an image",
     [](GameOptions& o, const char* v) { o.setup_folder = v; }},
    {"--input", "LIST", "keys and clicks in mrv-gpu's window at given vsyncs, through the X "
     "server: vsync:KEY:name[:held vsyncs], vsync:TYPE:text, vsync:MOVE:x:y, "
     "vsync:CLICK:x:y[:button], vsync:WHEEL:steps, and a window manager's vsync:CLOSE, "
     "vsync:RESIZE:w:h, vsync:EXPOSE, joined by \",\"",
     [](GameOptions& o, const char* v) { o.input = v; }},
    {"--settings", nullptr, "log the settings record (GpuSettings) whenever it changes, and "
     "the settings file (MRV_CONFIG) at the end",
     [](GameOptions& o, const char*) { o.settings = true; }},
    {"--open-menu", "V[,V...]", "at these vsyncs the game asks mrv-gpu to open its menu",
     [](GameOptions& o, const char* v) { o.open_menu = v; }},
    {"--hostile", "CASE", "scene hostile: the hostile input added to its frames (none: the baseline "
     "alone)",
     [](GameOptions& o, const char* v) { o.hostile = v; }},
    {"--silence", "MS", "after the scene (or stream) send nothing for MS milliseconds, as a hung "
     "game or a long load would, then quit; if mrv-gpu ends meanwhile, its status",
     nullptr, &GameOptions::silence_ms},
    {"--help", nullptr, "show this help", [](GameOptions& o, const char*) { o.help = true; }},
};

}  // namespace

bool ParseOptions(int argc, char** argv, GameOptions* options, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Everything after "--" belongs to mrv-gpu, even arguments that look like options, so parsing
    // ends here with success.
    if (arg == "--") {
      options->gpu_args.assign(argv + i + 1, argv + argc);
      return true;
    }
    // Without '=', find gives npos and substr keeps the whole argument, so name != arg marks the
    // "--name=value" form; "--out=x" gives the name "--out".
    std::string name = arg.substr(0, arg.find('='));
    const OptionRow* row = nullptr;
    for (const OptionRow& r : kOptions) {
      if (name == r.name) row = &r;
    }
    if (!row) {
      *error = "unknown option " + arg;
      return false;
    }
    const char* value = nullptr;
    if (!row->value) {
      if (name != arg) {
        *error = name + " takes no value";
        return false;
      }
    } else if (name != arg) {
      // The value points into argv just past the '=', so it may be empty: "--out=" sets out to "".
      value = argv[i] + name.size() + 1;
    } else if (i + 1 < argc) {
      // The next argument is taken as the value even when it starts with "--", so "--play
      // --headless" plays a file named --headless.
      value = argv[++i];
    } else {
      *error = name + " needs " + row->value;
      return false;
    }
    if (!row->count) {
      row->set(*options, value);
    } else if (!ReadCount(value, &(options->*row->count)) || options->*row->count < row->least) {
      *error = name + " " + row->value + ": \"" + value + "\" is not a whole number from " +
               std::to_string(row->least) + " to 4294967295";
      return false;
    }
  }
  return true;
}

// An owned option counts as given only when it differs from its default, so "--out ." without
// --play passes.
bool CheckOptions(const GameOptions& o, std::string* error) {
  // Options of one scene or of --play, each with what it is for.
  const struct {
    bool given;
    const char* option;
    const char* for_what;
  } kOwned[] = {
      {!o.hostile.empty() && o.scene != "hostile", "--hostile CASE", "--scene hostile"},
      {!o.setup_path.empty() && o.scene != "setup", "--setup-path PATH", "--scene setup"},
      {!o.setup_folder.empty() && o.scene != "setup", "--setup-folder DIR", "--scene setup"},
      {o.out != "." && o.play.empty(), "--out DIR", "--play FILE"},
  };
  // Only the first row that applies is reported.
  for (const auto& owned : kOwned) {
    if (owned.given) {
      *error = std::string(owned.option) + " is for " + owned.for_what;
      return false;
    }
  }
  return true;
}

void PrintHelp(FILE* out) {
  fprintf(out,
          "usage: mrv-gamesim (--play FILE | --scene NAME) [options] [-- mrv-gpu arguments]\n"
          "Plays the game process's side of the stream: creates the shared mapping, starts\n"
          "mrv-gpu on it, writes the messages and reads the replies. The exit status is\n"
          "mrv-gpu's, or 2 for a bad command line, 3 for an error of mrv-gamesim itself.\n\n"
          "options:\n");
  for (const OptionRow& r : kOptions) {
    std::string left = std::string(r.name) + (r.value ? std::string(" ") + r.value : "");
    // %-16s pads the option and its value name to 16 columns; a longer one, such as
    // "--setup-folder DIR", pushes its help to the right instead of being cut.
    fprintf(out, "  %-16s %s\n", left.c_str(), r.help);
  }
  fprintf(out, "\nscenes:\n");
  for (const Scene& s : Scenes()) fprintf(out, "  %-16s %s\n", s.name, s.help);
  for (const Scene& s : Scenes()) {
    // Scenes with a details callback append their longer text after the short list, each after a
    // blank line.
    if (s.details) fprintf(out, "\n%s", s.details().c_str());
  }
}

}  // namespace mrvgame
