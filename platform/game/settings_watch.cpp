#include "platform/game/settings_watch.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "config/ini.h"
#include "config/mrvcfg.h"
#include "menu/gpu_settings.h"
#include "platform/game/game_log.h"
#include "platform/os/read_file.h"
#include "platform/os/shared_word.h"

namespace mrvgame {

namespace {

GpuSettings& Record(GameSession& game) {
  return *reinterpret_cast<GpuSettings*>(game.Base() + kGpuSettingsOffset);
}

}  // namespace

void AddSettingsWatch(GameSession& game) {
  auto last = std::make_shared<GpuSettings>();
  game.AddObserver([last](GameSession& g, const GpuMsg& msg, const uint8_t*) {
    if (msg.type != kGpuMsgVsync) return;
    GpuSettings now;
    if (!SnapshotGpuSettings(Record(g), &now) || !now.valid) return;
    // Every field but the sequence word and the game's own word.
    if (memcmp(&now.valid, &last->valid, offsetof(GpuSettings, open_request) - 4) == 0) return;
    *last = now;
    Log("settings at vsync %u: frame_us %d, audio %u, master %d, music %d, effects %d, voice %d, "
        "restart %u, menu_open %u",
        msg.a, now.frame_us, now.audio_enabled, now.master, now.music, now.effects, now.voice,
        now.restart, now.menu_open);
  });
}

void LogSettingsFile() {
  const char* path = getenv("MRV_CONFIG");
  if (!path || !*path) {
    Log("settings file: MRV_CONFIG is not set");
    return;
  }
  std::ifstream in(path);
  if (!in) {
    Log("settings file %s: none", path);
    return;
  }
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] != '#') Log("settings file: %s", line.c_str());
  }
}

std::string SettingsFileValue(const std::string& key, std::string* path) {
  *path = mrvcfg::FilePath();
  std::string text;
  if (mrvos::ReadWholeFile(*path, &text).status != mrvos::ReadStatus::Ok) return {};
  mrvcfg::ini::Store store;
  mrvcfg::ini::Parse(text, store);
  const size_t dot = key.find('.');
  mrvcfg::Section* section = mrvcfg::ini::FindSection(store, mrvcfg::ini::Lower(key.substr(0, dot)));
  if (!section || dot == std::string::npos) return {};
  auto entry = mrvcfg::ini::FindEntry(*section, key.substr(dot + 1));
  return entry == section->end() ? std::string() : entry->second;
}

bool AddOpenRequests(GameSession& game, const std::string& list, std::string* error) {
  auto vsyncs = std::make_shared<std::vector<uint32_t>>();
  std::stringstream in(list);
  std::string item;
  while (std::getline(in, item, ',')) {
    char* end = nullptr;
    const unsigned long v = strtoul(item.c_str(), &end, 10);
    if (item.empty() || *end) {
      *error = "bad --open-menu vsync \"" + item + "\"";
      return false;
    }
    vsyncs->push_back(static_cast<uint32_t>(v));
  }
  game.AddObserver([vsyncs](GameSession& g, const GpuMsg& msg, const uint8_t*) {
    if (msg.type != kGpuMsgVsync) return;
    for (uint32_t v : *vsyncs) {
      if (v != msg.a) continue;
      RequestMenu(g);
      Log("open request at vsync %u", msg.a);
    }
  });
  return true;
}

uint32_t RequestMenu(GameSession& game) {
  uint32_t* word = &Record(game).open_request;
  const uint32_t count = mrvos::LoadRelaxed(word) + 1;
  mrvos::StoreRelease(word, count);
  return count;
}

}  // namespace mrvgame
