#include "host/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/os/process_watch.h"

namespace mrvhost {

namespace {

int g_parent_watch = -1;

uint64_t Number(const char* text) { return strtoull(text, nullptr, 0); }

}  // namespace

const char* const kHelpText =
    "usage: mrv-gpu HANDLE --parent=PID\n"
    "The renderer of the Morvane Ardent PC port: it draws what the game sends through a shared\n"
    "mapping, in a window, with the settings menu (F1). The game starts it, with the mapping's\n"
    "handle and its own process id; started by hand it has nothing to draw.\n"
    "\n"
    "  --list-settings  print every key of the settings file (MRV_CONFIG names the file), as\n"
    "                   Markdown\n"
    "  --help           show this help\n";

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (strncmp(arg, "--stream=", 9) == 0) {
      line.stream = arg + 9;
    } else if (strcmp(arg, "--list-settings") == 0) {
      line.list_settings = true;
    } else if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) {
      line.help = true;
    } else if (strncmp(arg, "--parent=", 9) == 0) {
      uint64_t pid = Number(arg + 9);
      line.parent = pid <= INT32_MAX ? static_cast<uint32_t>(pid) : 0;  // no such process id
    } else {
      line.handle = Number(arg);
    }
  }
  return line;
}

void PrepareLoaderEnvironment() {
  setenv("VK_LOADER_LAYERS_DISABLE", "*bandicam*", 0);
  setenv("VK_LAYER_bandicam_helper_DEBUG_1", "1", 1);
  setenv("DISABLE_VK_LAYER_bandicam_helper_1", "1", 1);
}

bool HeaderValid(const GpuHeader& header) { return HeaderFault(header).empty(); }

std::string HeaderFault(const GpuHeader& header) {
  char text[96] = "";
  if (header.magic != kGpuMagic) {
    snprintf(text, sizeof text, "magic 0x%08X, not 0x%08X (\"MGPU\")", header.magic, kGpuMagic);
  } else if (header.version != kGpuVersion) {
    snprintf(text, sizeof text, "version %u, not %u", header.version, kGpuVersion);
  }
  return text;
}

GsStartOptions ChooseGsOptions(const char* ssaa, bool ssaa_textures, bool hires_scanout) {
  GsStartOptions o;
  long rate = ssaa ? strtol(ssaa, nullptr, 10) : 1;
  if (rate == 2 || rate == 4 || rate == 8 || rate == 16) o.rate = static_cast<uint32_t>(rate);
  o.textures = o.rate >= 2 && ssaa_textures;
  o.hires = o.rate >= 4 && hires_scanout ? 1 : 0;
  return o;
}

void WatchGame(uint32_t pid) {
  if (pid != 0) g_parent_watch = mrvos::WatchProcess(static_cast<pid_t>(pid));
}

int GameWatch() { return g_parent_watch; }

bool GameGone() { return mrvos::ProcessEnded(g_parent_watch); }

}  // namespace mrvhost
