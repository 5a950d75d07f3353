// The parts of start-up that decide from text alone: the command line, the environment
// for the Vulkan loader, the header check, the main GS's options; and the watch on the
// game process.
#pragma once
#include <cstdint>
#include <string>

#include "host/gpu_shm.h"

namespace mrvhost {

struct CommandLine {
  uint64_t handle = 0;  // the mapping's descriptor; the last bare number wins
  uint32_t parent = 0;  // the game's process id from "--parent=", 0 when none
  std::string stream;   // "--stream=" (not supported)
  bool list_settings = false;  // "--list-settings": print the settings keys and end
  bool help = false;           // "--help" or "-h": say what mrv-gpu is and end
};

// What --help prints.
extern const char* const kHelpText;

// Numbers take an automatic base (decimal, "0x" hexadecimal, leading "0" octal).
CommandLine ParseCommandLine(int argc, const char* const* argv);

// Switches a screen recorder's implicit Vulkan layer off (VK_LOADER_LAYERS_DISABLE only
// when it is not set already).
void PrepareLoaderEnvironment();

bool HeaderValid(const GpuHeader& header);
// What is wrong with the header, for the log line after "bad shm header": the first word
// that differs, what it holds and what it must hold. Empty when the header is valid.
std::string HeaderFault(const GpuHeader& header);

struct GsStartOptions {
  uint32_t rate = 1;      // super-sampling: 1, 2, 4, 8 or 16
  bool textures = false;  // texture super-sampling (rates of 2 and more)
  int hires = 0;          // high-resolution scan-out (rates of 4 and more)
};

// From renderer.ssaa (decimal; anything but 2, 4, 8, 16 is 1), renderer.ssaa_textures and
// renderer.hires_scanout.
GsStartOptions ChooseGsOptions(const char* ssaa, bool ssaa_textures, bool hires_scanout);

// The watch on the game process, opened once at start (no watch for pid 0 or a process
// that cannot be opened).
void WatchGame(uint32_t pid);
int GameWatch();
// True once the watched game process has ended.
bool GameGone();

}  // namespace mrvhost
