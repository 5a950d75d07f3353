// The first-run setup screen's state: the candidate disc image with its validation
// message, the file dialog's hand-over from its own thread, and the player's decision.
// SetupBegin and SetupResult (mrvmenu.h) are the host's side; the rest is called by the
// screen, the menu's event routing and its test hooks, all on the main thread except
// SetupDialogDone.
#pragma once
#include <cstdint>
#include <string>

namespace mrvmenu {

struct SetupState {
  bool active = false;      // between SetupBegin and a decided SetupResult
  int result = 0;           // 0 undecided, 1 continue with `path`, -1 quit
  std::string path;         // the candidate image
  std::string folder;       // the folder the game searched
  uint32_t state = 1;       // DiscCode of the candidate
  std::string headline;     // the STATUS box's line
  size_t name_at = 0;       // where the file name in it starts, and its length (0: none)
  size_t name_len = 0;
  std::string detail;       // the smaller line under it
  int focus = -1;           // button to focus on the next frame: 0 CHOOSE, 1 CONTINUE, 2 QUIT, -1 none
  bool dialog_open = false; // the file dialog is showing
};

const SetupState& SetupNow();
bool SetupActive();

// Validates `path` and makes it the candidate, with its message. `remembered`: the path
// is the one the settings held (a missing file then reads as moved or deleted).
void SetupCandidate(const std::string& path, bool remembered);
// Opens the file dialog unless it is already showing.
void SetupChoose();
// The file dialog's completion callback (any thread).
void SetupDialogDone(void* userdata, const char* const* files, int filter);
// Takes the dialog's answer once it has arrived: a chosen file becomes the candidate, a
// failure shows the drag-and-drop hint, a cancel changes nothing. Once per screen frame.
void SetupTakeDialog();
// CONTINUE: validates the candidate again and, when it is still usable and the settings
// store took the path as `game.iso`, saves the settings and decides to continue.
void SetupContinue();
// QUIT.
void SetupQuit();
// The button named by `focus` took the keyboard focus.
void SetupFocusTaken();
// The button (0 CHOOSE, 1 CONTINUE, 2 QUIT) takes the keyboard focus on the next frame.
void SetupFocus(int button);
// A scripted action of the menu's test hooks: "continue", "quit" or "choose".
void SetupAction(const std::string& action);

// Supplied by the menu core: whether its renderer is up (else the screen cannot be shown),
// and the request that the next frame forgets held keys and buttons.
bool MenuReady();
void RequestInputReset();

}  // namespace mrvmenu
