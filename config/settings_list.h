// The settings file's keys as a Markdown page for people wiring or tuning the port: one table
// per section, made from the key table itself (mrv-gpu --list-settings prints it).
#pragma once
#include <string>

namespace mrvcfg {

std::string SettingsListMarkdown();

}  // namespace mrvcfg
