/*
 * Builds the game tab: speed, movies, audio, memory card and game file groups of settings rows
 * between opt_begin and opt_end. Settings gate one another in chains: movies gates the uncensored
 * toggle, which with movies gates the subtitle and folder rows; audio.enabled gates the four
 * volume sliders; the memory card toggle gates its folder. Each gate is read after the row that
 * sets it, so a change this frame shows in the rows below at once.
 */
#include <string>

#include "menu/menu_core.h"
#include "menu/tabs.h"

namespace mrvmenu {

void TabGame(float scale) {
  // Labels for the FPS limit choice, from normal speed to uncapped.
  static const char* const kFps[] = {"60 (normal)", "30 (half speed)", "120 (double speed)", "Uncapped"};

  opt_begin("##game", scale);
  opt_group("SPEED");
  Choice("game.fps_limit", "FPS limit", kFps,
         "The game's vblank rate. The game logic runs per vblank, so this is also the game "
         "speed: 60 is normal, uncapped runs as fast as the PC allows (fast-forward). Applied "
         "live by the game process.");

  opt_group("MOVIES");
  opt_toggle("game.movies", "Play movies", "The FMV cutscenes. Off skips them.");
  // Read after the movie toggle, so turning movies off disables the uncensored toggle in the same
  // frame.
  const bool movies = mrvcfg::GetBool("game.movies");
  if (!movies) opt_disable_next("Movies are off.");
  opt_toggle("game.uncensored", "Uncensored 2618F",
             "Censored / uncensored version of the 2618F scene. On plays 2618F_un.pss from the "
             "uncensored folder (the Japanese release's uncut picture with the English voices) in "
             "place of the disc's 2618F.pss (no file: the disc's). Applies the next time the scene "
             "plays.");
  // Needs movies as well, so with movies off the subtitle and folder rows give the uncensored
  // reason, while the uncensored toggle itself gives the movies one.
  const bool uncensored = movies && mrvcfg::GetBool("game.uncensored");
  const char* const kUncensoredOff = "Uncensored is off.";
  if (!uncensored) opt_disable_next(kUncensoredOff);
  opt_toggle("game.uncensored_subs", "English subtitles (2618F)",
             "The uncensored 2618F is the Japanese release's picture (Japanese subtitles burned "
             "in) with the US release's English voices. On shows the English subtitles at the top "
             "of the screen (uncensored/2618F_un.cap).");
  if (!uncensored) opt_disable_next(kUncensoredOff);
  opt_edit("game.uncensored_dir", "Uncensored folder",
           "Where 2618F_un.pss and 2618F_un.cap are looked for. Empty: the uncensored folder in "
           "the install root (next to mrv.exe, or in the AppImage), else uncensored in the game "
           "folder.");

  opt_group("AUDIO");
  opt_toggle("audio.enabled", "Audio",
             "Mutes or unmutes the game's sound output (live). Off at start opens no audio device "
             "at all.");
  opt_toggle("audio.sound_driver", "Sound driver",
             "Runs the game's IOP sound driver (KVAD). Off: no music, effects or voices are "
             "produced at all.");
  // Only audio.enabled gates the volume sliders; the sound driver toggle leaves them usable.
  const bool muted = !mrvcfg::GetBool("audio.enabled");
  const char* const kMuted = "Audio is muted.";
  if (muted) opt_disable_next(kMuted);
  // Volumes run 0 to 100 in steps of 5; "%%" in the format shows a literal percent sign after the
  // number.
  opt_slider("audio.master", "Master volume", 0, 100, 5, "%d %%", "The whole mix, after the SPU2.", nullptr);
  if (muted) opt_disable_next(kMuted);
  opt_slider("audio.music", "Music", 0, 100, 5, "%d %%",
             "Sequenced music: the voices the sound driver plays on SPU2 core 0 (field and battle "
             "BGM).",
             nullptr);
  if (muted) opt_disable_next(kMuted);
  opt_slider("audio.effects", "Effects", 0, 100, 5, "%d %%", "Sound effects: SPU2 core 1 voices 0-19.", nullptr);
  if (muted) opt_disable_next(kMuted);
  opt_slider("audio.voice", "Voice and movies", 0, 100, 5, "%d %%",
             "The streamed audio: scene voice and movie soundtracks (SPU2 core 1 stream voices and "
             "AutoDMA). Scenes mix their background music into the same stream.",
             nullptr);

  opt_group("MEMORY CARD");
  opt_toggle("game.memcard", "Memory card", "A memory card in slot 1. Off: the game sees no card.");
  // A function-local static, built on the first call, so the help keeps the value g_mc_dir had at
  // that moment for the rest of the run.
  static const std::string kMemcardHelp = "Where slot 1's saves are kept. Empty: " + g_mc_dir + ".";
  // The memory card toggle is read after it is drawn, so turning the card off disables the folder
  // row at once.
  if (!mrvcfg::GetBool("game.memcard")) opt_disable_next("No memory card.");
  opt_edit("game.memcard_dir", "Memory card folder", kMemcardHelp.c_str());

  opt_group("GAME FILES");
  // The three game file rows are never disabled; each empty value falls back as its help text
  // says.
  opt_edit("game.game_dir", "Game folder",
           "The folder with iso/ (the disc image) and, optionally, extracted-iso/ (SLUS_318.52). "
           "Empty: the folder the port was built with.");
  opt_edit("game.iso", "Disc image", "The disc image. Empty: the first image in <game folder>/iso.");
  opt_edit("game.elf", "Main executable",
           "SLUS_318.52. Empty: <game folder>/extracted-iso/SLUS_318.52, else the copy on the disc "
           "image.");
  opt_end();
}

}  // namespace mrvmenu
