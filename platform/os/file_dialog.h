// The desktop's open-file dialog, shown without blocking the caller: on Linux zenity's file
// chooser, run on a thread of its own. Like a dialog of the process's own, it does not
// outlive the process: zenity is killed when the process ends, however it ends.
#pragma once
#include <functional>
#include <string>

namespace mrvos {

struct FileFilter {
  const char* name;     // "Disc images (*.iso, *.bin, *.img)"
  const char* pattern;  // extensions separated by ";" ("iso;bin;img"), or "*"
};

struct FileDialogAnswer {
  bool failed = false;  // the dialog could not be shown, or ended in an error
  std::string path;     // the chosen file; empty when the player cancelled
  std::string error;    // why it failed, for the player
};

// Shows the dialog starting in `folder` (empty: wherever the dialog likes); `done` is called
// once, on the dialog's own thread.
void ShowOpenFileDialog(const FileFilter* filters, int count, const std::string& folder,
                        std::function<void(const FileDialogAnswer&)> done);

}  // namespace mrvos
