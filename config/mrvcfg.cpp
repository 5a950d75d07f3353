#include "config/mrvcfg.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>

#include "config/ini.h"
#include "config/key_table.h"
#include "config/mrvcfg_test.h"
#include "platform/os/atomic_file.h"
#include "platform/os/log.h"
#include "platform/os/read_file.h"

extern char** environ;

namespace mrvcfg {
namespace {

constexpr int64_t kSaveDelayNs = 600'000'000;     // a change waits this long before a save
constexpr int64_t kMigrationAgeNs = 10'000'000'000;  // migrations are saved at the first tick

// Write order of the known sections; other sections follow in first-seen order.
const std::vector<std::string_view> kOrder = {"display", "renderer", "game",     "audio",
                                              "gamepad", "overlay",  "keyboard", "debug"};

constexpr const char* kHeader =
    "# Morvane Ardent settings, written by the in-game menu (F1).\n"
    "# The only environment variable read is MRV_CONFIG (another settings file); every key is "
    "explained in the menu.\n";

// Environment entries of our prefix that are read after all, so never listed as ignored.
constexpr std::string_view kReadEnv[] = {"MRV_CONFIG", "MRV_MOUSE_LOG", "MRV_FX_OVLOG"};

ini::Store g_ini;
std::string g_path;
uint32_t g_version = 1;
bool g_dirty = false;
int64_t g_dirty_at = 0;
bool g_save_ok = true;
// Set when the settings file exists but could not be read: it is kept as it is for the run.
bool g_save_blocked = false;
std::vector<std::string> g_ignored_env;
// Every text CStr handed out. Entries are never removed, so the pointers stay valid for the
// whole run whatever later happens to the key.
std::set<std::string, std::less<>> g_cstr;
bool g_fixed_clock = false;
int64_t g_clock_ns = 0;

void Log(const char* fmt, ...) MRV_PRINTF(1, 2);
void Log(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  mrvos::LogV("[mrv-gpu] cfg: ", fmt, args);
  va_end(args);
}

int64_t Now() {
  if (g_fixed_clock) return g_clock_ns;
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

void MarkChanged() {
  ++g_version;
  g_dirty = true;
  g_dirty_at = Now();
}

// A migration leaves the store dirty as if changed long ago, so the first tick saves it.
void MarkMigrated() {
  g_dirty = true;
  g_dirty_at = Now() - kMigrationAgeNs;
}

struct KeyParts {
  std::string section;  // lower case
  std::string_view name;
};

KeyParts Split(std::string_view key) {
  size_t dot = key.find('.');
  if (dot == std::string_view::npos) return {"", key};
  return {ini::Lower(key.substr(0, dot)), key.substr(dot + 1)};
}

// The stored value of a key, or null; never creates a section.
const std::string* Lookup(std::string_view key) {
  KeyParts parts = Split(key);
  Section* section = ini::FindSection(g_ini, parts.section);
  if (!section) return nullptr;
  auto it = ini::FindEntry(*section, parts.name);
  return it == section->end() ? nullptr : &it->second;
}

// strtoll with automatic or fixed base, clamped to 32 bits; false when no digit parses.
bool ParseInt(const char* text, int base, int* out) {
  char* end = nullptr;
  long long v = strtoll(text, &end, base);
  if (end == text) return false;
  *out = static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
  return true;
}

const char* Env(const char* name) {
  const char* v = getenv(name);
  return v && *v ? v : nullptr;
}

std::string ConfigDir() {
  if (const char* appdata = Env("APPDATA")) {
    std::string dir(appdata);
    std::replace(dir.begin(), dir.end(), '\\', '/');
    return dir + "/mrv";
  }
  if (const char* xdg = Env("XDG_CONFIG_HOME")) return std::string(xdg) + "/mrv";
  if (const char* home = Env("HOME")) return std::string(home) + "/.config/mrv";
  return ".";
}

// Reads an INI file into the store. Returns the number of entry lines, -1 when the file does
// not exist, -2 when it exists but could not be read (the store is then untouched).
int ReadInto(const std::string& path) {
  std::string text;
  mrvos::ReadResult r = mrvos::ReadWholeFile(path, &text);
  if (r.status == mrvos::ReadStatus::Missing) return -1;
  if (r.status == mrvos::ReadStatus::Failed) {
    Log("cannot read %s: %s", path.c_str(), strerror(r.error));
    return -2;
  }
  return ini::Parse(text, g_ini);
}

void MoveVideoToDisplay() {
  Section* video = ini::FindSection(g_ini, "video");
  if (!video) return;
  Section moved = std::move(*video);
  ini::Drop(g_ini, "video");
  Section& display = ini::Open(g_ini, "display");
  for (const auto& [name, value] : moved) {
    if (ini::FindEntry(display, name) == display.end()) display.emplace(name, value);
  }
  Log("moved [video] to [display]");
  MarkMigrated();
}

void CollectIgnoredEnv() {
  g_ignored_env.clear();
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    if (!entry.starts_with("MRV_")) continue;
    std::string_view name = entry.substr(0, entry.find('='));
    if (std::find(std::begin(kReadEnv), std::end(kReadEnv), name) != std::end(kReadEnv)) continue;
    g_ignored_env.emplace_back(entry);
  }
  std::sort(g_ignored_env.begin(), g_ignored_env.end());
}

}  // namespace

std::string FilePath() {
  const char* config = Env("MRV_CONFIG");
  return config ? std::string(config) : ConfigDir() + "/settings.ini";
}

void Load() {
  g_path = FilePath();
  const std::string legacy = ConfigDir() + "/input.ini";

  int entries = ReadInto(g_path);
  if (entries >= 0) {
    Log("%s: %d entries", g_path.c_str(), entries);
  } else if (entries == -2) {
    // Writing defaults over a file we could not read would lose the player's settings.
    g_save_blocked = true;
    Log("keeping %s as it is: settings will not be saved this run", g_path.c_str());
  } else {
    int migrated = ReadInto(legacy);
    if (migrated >= 0) {
      Log("migrating %s (%d entries) into %s", legacy.c_str(), migrated, g_path.c_str());
      MarkMigrated();
    }
  }
  MoveVideoToDisplay();
  CollectIgnoredEnv();
}

const KeyInfo* Find(std::string_view key) {
  for (const KeyInfo& row : kTable) {
    if (key == row.key) return &row;
  }
  return nullptr;
}

const KeyInfo* At(int i) { return i >= 0 && i < kKeyCount ? &kTable[i] : nullptr; }

std::string Get(std::string_view key) {
  if (const std::string* v = Lookup(key); v && !v->empty()) return *v;
  if (const KeyInfo* row = Find(key)) return row->def;
  return {};
}

int GetInt(std::string_view key) {
  int v = 0;
  if (ParseInt(Get(key).c_str(), 0, &v)) return v;
  const KeyInfo* row = Find(key);
  return row && ParseInt(row->def, 10, &v) ? v : 0;
}

bool GetBool(std::string_view key) {
  std::string v = Get(key);
  return !(v.empty() || v == "0" || v == "off" || v == "false");
}

const char* CStr(std::string_view key) {
  std::string v = Get(key);
  if (v.empty()) return nullptr;
  return g_cstr.insert(std::move(v)).first->c_str();
}

const char* Refusal(std::string_view value) { return ini::WhyValueDoesNotFit(value); }

bool Set(std::string_view key, std::string_view value) {
  if (const char* why = ini::WhyValueDoesNotFit(value)) {
    Log("not storing %.*s: %s", static_cast<int>(key.size()), key.data(), why);
    return false;
  }
  KeyParts parts = Split(key);
  ini::Put(ini::Open(g_ini, parts.section), parts.name, value);
  MarkChanged();
  return true;
}

Section& Raw(std::string_view section) { return ini::Open(g_ini, ini::Lower(section)); }

void RawChanged() { MarkChanged(); }

uint32_t Version() { return g_version; }

std::string Path() { return g_path; }

bool LastSaveOk() { return g_save_ok; }

const std::vector<std::string>& IgnoredEnv() { return g_ignored_env; }

bool SaveNow() {
  g_dirty = false;  // a failed save waits for the next change
  if (g_save_blocked) {
    Log("FAILED to save %s: it could not be read at start", g_path.c_str());
    g_save_ok = false;
    return false;
  }
  mrvos::MakeParentFolders(g_path);
  mrvos::ReplaceResult r = mrvos::ReplaceFile(g_path, ini::Format(g_ini, kOrder, kHeader));
  if (r.failed == mrvos::ReplaceStep::Create) {
    Log("cannot write %s.tmp: %s", g_path.c_str(), strerror(r.error));
  } else if (!r.Ok()) {
    Log("%s of %s.tmp failed: %s", mrvos::ReplaceStepName(r.failed), g_path.c_str(),
        strerror(r.error));
  }
  Log("%s %s", r.Ok() ? "saved" : "FAILED to save", g_path.c_str());
  g_save_ok = r.Ok();
  return g_save_ok;
}

bool SaveTick(bool force) {
  if (!g_dirty) return false;
  if (force || Now() - g_dirty_at > kSaveDelayNs) SaveNow();
  return g_dirty;
}

namespace test {

void Reset() {
  g_ini = {};
  g_path.clear();
  g_version = 1;
  g_dirty = false;
  g_dirty_at = 0;
  g_save_ok = true;
  g_save_blocked = false;
  g_ignored_env.clear();
  g_fixed_clock = false;
  g_clock_ns = 0;
}

void SetClock(int64_t now_ns) {
  g_fixed_clock = true;
  g_clock_ns = now_ns;
}

bool Dirty() { return g_dirty; }

}  // namespace test
}  // namespace mrvcfg
