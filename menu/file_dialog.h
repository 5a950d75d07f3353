// The desktop's open-file dialog, shown without blocking the caller. SDL2 has none, so it is
// zenity's file chooser run on a worker thread; its answer arrives through a completion
// callback with the contract of SDL's file-dialog callback. Like a dialog of the process's
// own, it does not outlive the process: zenity is killed when the process ends.
#pragma once
#include <functional>
#include <string>

namespace mrvmenu {

struct DialogFilter {
  const char* name;     // "Disc images (*.iso, *.bin, *.img)"
  const char* pattern;  // extensions separated by ";" ("iso;bin;img"), or "*"
};

// Called once, on a thread of the dialog's own: `files` is the chosen file list, empty
// (files[0] null) when the player cancelled; null when the dialog failed, with the reason
// in FileDialogError() on that thread. `filter` is -1 (the chosen filter is not reported).
using DialogCallback = void (*)(void* userdata, const char* const* files, int filter);

// The reason of a failed dialog, for its callback; kept per thread, and freed with the
// thread (SDL's error text lives in a per-thread buffer that a short-lived thread leaks).
const char* FileDialogError();
// Sets that reason on the calling thread, before the callback is called.
void SetFileDialogError(const std::string& error);

// `folder` (may be null) is where the dialog starts.
void ShowOpenFileDialog(DialogCallback callback, void* userdata, const DialogFilter* filters,
                        int filter_count, const char* folder);

// Replaces the dialog, for tests; an empty function restores zenity. The runner is
// called on the caller's thread and must answer through the callback exactly once, at once
// or later from any thread.
using DialogRunner = std::function<void(DialogCallback callback, void* userdata,
                                        const DialogFilter* filters, int filter_count,
                                        const char* folder)>;
void SetDialogRunner(DialogRunner runner);

}  // namespace mrvmenu
