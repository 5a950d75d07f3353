/*
 * Sends open-file requests to a test runner when one is set, else to the platform dialog. The
 * platform dialog's single answer is turned into the SDL-style callback contract. The failure text
 * is kept per thread, so each callback reads its own.
 */
#include "menu/file_dialog.h"

#include <utility>

namespace mrvmenu {

namespace {

DialogRunner g_runner;
thread_local std::string g_error;

void ShowDesktopDialog(DialogCallback callback, void* userdata, const DialogFilter* filters, int count,
                       const char* folder) {
  mrvos::ShowOpenFileDialog(filters, count, folder ? folder : "",
                            [callback, userdata](const mrvos::FileDialogAnswer& answer) {
                              // A failure sets the reason on the thread the answer arrives on,
                              // before the callback, and then passes a null list.
                              if (answer.failed) {
                                SetFileDialogError(answer.error);
                                callback(userdata, nullptr, -1);
                                return;
                              }
                              // The list stays null-terminated. An empty path (a cancel) leaves
                              // files[0] null.
                              const char* files[2] = {answer.path.empty() ? nullptr : answer.path.c_str(),
                                                      nullptr};
                              callback(userdata, files, -1);
                            });
}

}  // namespace

void ShowOpenFileDialog(DialogCallback callback, void* userdata, const DialogFilter* filters,
                        int filter_count, const char* folder) {
  if (g_runner)
    g_runner(callback, userdata, filters, filter_count, folder);
  else
    ShowDesktopDialog(callback, userdata, filters, filter_count, folder);
}

void SetDialogRunner(DialogRunner runner) { g_runner = std::move(runner); }

const char* FileDialogError() { return g_error.c_str(); }

void SetFileDialogError(const std::string& error) { g_error = error; }

}  // namespace mrvmenu
