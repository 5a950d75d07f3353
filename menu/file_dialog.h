// The desktop's open-file dialog (platform/os/file_dialog.h), shown without blocking the
// caller; its answer arrives through a completion callback with the contract of SDL's
// file-dialog callback.
#pragma once
#include <functional>
#include <string>

#include "platform/os/file_dialog.h"

namespace mrvmenu {

using DialogFilter = mrvos::FileFilter;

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

// Replaces the dialog, for tests; an empty function restores the desktop's. The runner is
// called on the caller's thread and must answer through the callback exactly once, at once
// or later from any thread.
using DialogRunner = std::function<void(DialogCallback callback, void* userdata,
                                        const DialogFilter* filters, int filter_count,
                                        const char* folder)>;
void SetDialogRunner(DialogRunner runner);

}  // namespace mrvmenu
