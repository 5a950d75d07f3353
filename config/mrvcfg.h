// The settings store: every tunable of mrv-gpu is a key "section.name" kept here, read from
// and written back to one INI file. All calls run on the main thread.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace mrvcfg {

// One row of the key table. Rows are constant data that live for the whole run.
struct KeyInfo {
  const char* key;     // "section.name"
  const char* env;     // the environment variable the key replaced, or null
  const char* def;     // default value text, possibly empty
  const char* domain;  // "a|b|c", an inclusive range "lo..hi", or null for free text
  bool live;           // true: a change takes effect while running; false: read at start
  const char* help;    // one sentence for the menu's help panel
};

constexpr int kKeyCount = 142;

// The entries of one section: name to value, in byte-wise name order. Names that differ only
// in ASCII case are the same entry.
using Section = std::map<std::string, std::string, std::less<>>;

// Locates and reads the settings file, merges the older bindings file and the old [video]
// section, and collects the ignored environment entries. Called once at start.
void Load();
// The file Load reads: the one MRV_CONFIG names, else settings.ini in the settings folder.
// The game process reads the same file.
std::string FilePath();

// The row whose key equals `key` exactly (case-sensitive), or null.
const KeyInfo* Find(std::string_view key);
// Row i for 0 <= i < kKeyCount, else null.
const KeyInfo* At(int i);

// The stored value when present and not empty; else the row's default; else "".
std::string Get(std::string_view key);
// Get() as a signed integer with automatic base ("0x" hex, leading "0" octal), clamped to
// 32 bits; the row's default (decimal) when no digit parses.
int GetInt(std::string_view key);
// False exactly for "", "0", "off" and "false" (case-sensitive); true otherwise.
bool GetBool(std::string_view key);
// Null when Get() is empty, else a pointer to a copy of the value. The pointer stays valid
// and its text unchanged for the whole run, also after the key changes.
const char* CStr(std::string_view key);

// Stores `value` under the key; counts as a change even when the value is the same. A value
// the file cannot hold as it is (a line break or NUL, " #", a leading or trailing blank) is
// refused with a log line, the old value stays and the result is false.
bool Set(std::string_view key, std::string_view value);
// Why Set would refuse the value, as a clause for the player ("settings.ini reads \" #\" as
// the start of a comment"); null for a value it stores.
const char* Refusal(std::string_view value);

// The section's entry map (lower-cased name), created when missing. Call RawChanged() after
// editing it.
Section& Raw(std::string_view section);
void RawChanged();

// Change counter: starts at 1, grows on every Set and RawChanged.
uint32_t Version();
std::string Path();
bool LastSaveOk();
// Environment entries "MRV_...=value" that the system does not read, sorted.
const std::vector<std::string>& IgnoredEnv();

// Writes the file now; true when the file was replaced.
bool SaveNow();
// Saves when dirty and either `force` or more than 600 ms passed since the last change.
// Returns whether the store is still dirty afterwards.
bool SaveTick(bool force);

}  // namespace mrvcfg
