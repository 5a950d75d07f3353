#include "menu/setup.h"


#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "config/ini.h"
#include "config/mrvcfg.h"
#include "menu/disc_image.h"
#include "menu/file_dialog.h"
#include "menu/menu_log.h"
#include "menu/mrvmenu.h"
#include "menu/row_rules.h"
#include "platform/os/folders.h"
#include "platform/os/log.h"

namespace mrvmenu {

namespace {

constexpr size_t kMessageBytes = 4400;
// The reply to the game holds the path with its NUL in 4096 bytes.
constexpr size_t kMaxPath = 4095;

constexpr DialogFilter kFilters[] = {
    {"Disc images (*.iso, *.bin, *.img)", "iso;bin;img"},
    {"All files", "*"},
};

SetupState g_setup;

// The dialog's answer, handed over from its thread, with the setup request it was opened
// for: a dialog still showing when its screen ended must not answer a later one.
struct DialogHandOver {
  std::mutex lock;
  bool done = false;
  uintptr_t request = 0;
  std::string path;
  std::string error;
};
DialogHandOver g_dialog;
uintptr_t g_request = 0;  // number of the setup request on screen (main thread)

std::string Format(const char* fmt, ...) MRV_PRINTF(1, 2);
std::string Format(const char* fmt, ...) {
  char text[kMessageBytes];
  va_list args;
  va_start(args, fmt);
  vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  return text;
}

bool HasControl(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

using mrvos::Printable;

std::string FileName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The headline: the verdict around a name (a file's), which is the part the screen shortens
// when the whole does not fit.
void Headline(const std::string& before, const std::string& name = "", const std::string& after = "") {
  g_setup.headline = before + name + after;
  g_setup.name_at = before.size();
  g_setup.name_len = name.size();
}

void NoCandidate() {
  g_setup.path.clear();
  g_setup.state = kDiscNoCandidate;
  Headline("No disc image found");
  // The game's folder text is shown as a path is: printable, and no longer than one.
  g_setup.detail = g_setup.folder.empty()
                       ? std::string("Choose the disc image of Morvane Ardent (SLUS-31852).")
                       : "No .iso file in " + Printable(CutUtf8(g_setup.folder, kMaxPath)) + ".";
}

// The headline and detail of a verdict on `path`.
void Describe(const DiscVerdict& verdict, const std::string& path, bool remembered) {
  const std::string shown = Printable(path);
  const std::string name = FileName(shown);
  std::string detail = shown;
  switch (verdict.code) {
    case kDiscUsable:
      Headline("Found: ", name, " (" + SizeText(verdict.size) + ")");
      break;
    case kDiscNoCandidate:
      Headline("");
      break;
    case kDiscMissing:
      if (remembered) {
        Headline("The disc image set before is gone");
        detail = shown + " was moved or deleted. Choose it again.";
      } else {
        Headline("No such file");
      }
      break;
    case kDiscUnreadable:
      Headline("Cannot read ", name, ": " + verdict.error);
      break;
    case kDiscNotAFile:
      Headline("", name, " is not a file");
      break;
    case kDiscNoVolume:
      Headline("", name, " is not a disc image (no ISO9660 volume)");
      detail = "A disc image is an .iso (or a .bin / .img with 2048-byte sectors) dumped from the game disc.";
      break;
    case kDiscRawSectors:
      Headline("", name, " has raw 2352-byte sectors (.bin/.cue): convert it to an .iso with 2048-byte sectors");
      break;
    case kDiscNotPs2:
      Headline("", name, " is not a PlayStation 2 disc (no SYSTEM.CNF)");
      break;
    case kDiscOtherGame:
      if (verdict.boot.empty()) {
        Headline("This is not Morvane Ardent (SLUS-31852): it boots something else");
      } else {
        Headline("This is not Morvane Ardent (SLUS-31852): it boots ", Printable(verdict.boot));
      }
      break;
    case kDiscIncomplete:
      Headline("", name, " is Morvane Ardent but incomplete (truncated, or a bad dump)");
      break;
  }
  g_setup.detail = Format("%s", detail.c_str());
}

// A path the game's reply or the settings file could not carry as it is.
bool RefusePath(const std::string& path) {
  const std::string shown = Printable(path);
  const char* why = nullptr;
  std::string detail = shown;
  if (HasControl(path)) {
    why = "its path holds a control character";
    detail = shown + "\nRename the file or its folder.";
  } else if (path.size() > kMaxPath) {
    why = "its path is 4096 characters or longer";
    detail = "Move the file to a shorter path.";
  } else {
    return false;
  }
  g_setup.state = kDiscUnreadable;
  Headline("Cannot use ", FileName(shown), std::string(": ") + why);
  g_setup.detail = Format("%s", detail.c_str());
  return true;
}

void CannotStore(const std::string& path) {
  const std::string shown = Printable(path);
  g_setup.state = kDiscUnreadable;
  Headline("Cannot use ", FileName(shown), ": settings.ini cannot keep its path");
  g_setup.detail = Format("%s\nA path with \" #\" in it, or blanks at either end, cannot be stored: "
                          "rename the file or its folder.", shown.c_str());
}

// Where the dialog opens: the candidate's folder, else the user's folder; none unless it
// is an existing folder.
std::string StartFolder() {
  std::string folder;
  size_t slash = g_setup.path.rfind('/');
  if (slash != std::string::npos && slash > 0)
    folder = g_setup.path.substr(0, slash + 1);
  else
    folder = mrvos::UserProfileDir() + "/";
  if (folder == "/") folder.clear();  // no user folder is known
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  std::error_code error;
  if (folder.empty() || !std::filesystem::is_directory(folder, error)) return "";
  return folder;
}

}  // namespace

const SetupState& SetupNow() { return g_setup; }
bool SetupActive() { return g_setup.active; }

void SetupBegin(int reason, const std::string& path, const std::string& folder) {
  g_setup.active = true;
  g_setup.result = 0;
  g_setup.folder = folder;
  g_setup.focus = 0;
  // A dialog of an earlier request that is still showing belongs to that request.
  ++g_request;
  g_setup.dialog_open = false;
  RequestInputReset();
  if (reason != 1 && !path.empty())
    SetupCandidate(path, true);
  else
    NoCandidate();
  Log("setup screen: %s", g_setup.headline.c_str());
}

int SetupResult(std::string* path) {
  if (!g_setup.active) return 0;
  if (!MenuReady()) {
    g_setup.active = false;  // the screen cannot be shown: as if the player quit
    return -1;
  }
  if (g_setup.result == 0) return 0;
  if (g_setup.result > 0) *path = g_setup.path;
  g_setup.active = false;
  RequestInputReset();
  Log("setup screen: %s", g_setup.result > 0 ? "continue" : "quit");
  return g_setup.result;
}

void SetupCandidate(const std::string& path, bool remembered) {
  g_setup.path = path;
  if (path.empty()) {
    NoCandidate();
  } else if (!RefusePath(path)) {
    DiscVerdict verdict = CheckDiscImage(path);
    g_setup.state = verdict.code;
    Describe(verdict, path, remembered);
    if (verdict.code == kDiscUsable && !mrvcfg::ini::ValueFitsLine(path)) CannotStore(path);
  }
  if (g_setup.state == kDiscUsable) g_setup.focus = 1;
  Log("setup: %s -> %s", Printable(path).c_str(), g_setup.headline.c_str());
}

void SetupChoose() {
  if (g_setup.dialog_open) return;
  std::string folder = StartFolder();
  g_setup.dialog_open = true;
  Log("setup: file dialog");
  ShowOpenFileDialog(SetupDialogDone, reinterpret_cast<void*>(g_request), kFilters, 2,
                     folder.empty() ? nullptr : folder.c_str());
}

void SetupDialogDone(void* userdata, const char* const* files, int) {
  std::lock_guard<std::mutex> hold(g_dialog.lock);
  g_dialog.done = true;
  g_dialog.request = reinterpret_cast<uintptr_t>(userdata);
  if (files) {
    g_dialog.path = files[0] ? files[0] : "";
    g_dialog.error.clear();
  } else {
    g_dialog.path.clear();
    g_dialog.error = FileDialogError();
  }
}

void SetupTakeDialog() {
  std::string path, error;
  uintptr_t request = 0;
  {
    std::lock_guard<std::mutex> hold(g_dialog.lock);
    if (!g_dialog.done) return;  // still showing: it stays open
    g_dialog.done = false;
    request = g_dialog.request;
    path.swap(g_dialog.path);
    error.swap(g_dialog.error);
  }
  if (request != g_request) {
    Log("setup: the answer of a file dialog opened for an earlier setup request is dropped");
    return;
  }
  g_setup.dialog_open = false;
  if (!path.empty()) {
    SetupCandidate(path, false);
  } else if (!error.empty()) {
    Log("setup: file dialog failed: %s", error.c_str());
    Headline("The file dialog could not open");
    g_setup.detail = Format("Drop the .iso file on this window instead.  (%s)", Printable(error).c_str());
    g_setup.state = kDiscNoCandidate;
  }
}

void SetupContinue() {
  if (g_setup.state != kDiscUsable) return;
  SetupCandidate(g_setup.path, false);
  if (g_setup.state != kDiscUsable) return;
  if (!mrvcfg::Set("game.iso", g_setup.path)) {
    CannotStore(g_setup.path);
    return;
  }
  // The game gets the image either way; it is asked for again next time if the file
  // could not be written.
  if (!mrvcfg::SaveNow()) Log("setup: the settings file %s could not be written", mrvcfg::Path().c_str());
  g_setup.result = 1;
}

void SetupQuit() { g_setup.result = -1; }

void SetupFocusTaken() { g_setup.focus = -1; }

void SetupFocus(int button) { g_setup.focus = button; }

void SetupAction(const std::string& action) {
  if (!g_setup.active) return;
  if (action == "continue")
    SetupContinue();
  else if (action == "quit")
    SetupQuit();
  else if (action == "choose")
    SetupChoose();
}

}  // namespace mrvmenu
