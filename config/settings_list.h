// The settings file's keys as a Markdown page for people wiring or tuning the port: one table
// per section, made from the key table itself, and the bindings' entries as their reader
// describes them (mrv-gpu --list-settings prints it).
#pragma once
#include <string>

namespace mrvcfg {

// What the components that read a section themselves say of it, in Markdown: the input
// bindings' [keyboard] (a section of its own, before [gamepad]) and the button entries of
// [gamepad] (after its three settings).
struct SectionNotes {
  std::string keyboard;
  std::string gamepad;
};

std::string SettingsListMarkdown(const SectionNotes& notes);

}  // namespace mrvcfg
