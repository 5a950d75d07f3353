// Command line of mrv-gamesim. Each option is one row of the table in options.cpp; a
// feature adds its field here and its row there.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace mrvgame {

struct GameOptions {
  std::string play;                   // --play FILE: a stream file
  std::string out = ".";              // --out DIR: read-back files of --play
  std::string scene;                  // --scene NAME: a built-in scene
  std::string shots;                  // --shots DIR: displayed frames as PNG
  bool headless = false;              // --headless: mrv-gpu without a display
  bool audio = false;                 // --audio: a test tone in the audio ring
  std::string gpu;                    // --gpu PATH: the mrv-gpu program
  uint32_t vsyncs = 0;                // --vsyncs N: how long a scene plays (0: its own length)
  std::string setup_path;             // --setup-path PATH: the setup scene's unusable image
  std::string setup_folder;           // --setup-folder DIR: the setup scene's searched folder
  std::string input;                  // --input LIST: keys and clicks in mrv-gpu's window
  bool settings = false;              // --settings: log GpuSettings and the settings file
  std::string open_menu;              // --open-menu V[,V...]: the game asks for the menu
  std::string hostile;                // --hostile CASE: the hostile scene's input
  uint32_t silence_ms = 0;            // --silence MS: nothing sent after the scene for MS ms
  std::vector<std::string> gpu_args;  // after "--": more arguments for mrv-gpu
  bool help = false;                  // --help
};

// False with *error set on an unknown option, a missing value or a number out of range.
bool ParseOptions(int argc, char** argv, GameOptions* options, std::string* error);
// False with *error set on an option given without the scene (or --play) it is for.
bool CheckOptions(const GameOptions& options, std::string* error);
void PrintHelp(FILE* out);

}  // namespace mrvgame
