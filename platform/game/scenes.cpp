#include "platform/game/scenes.h"

#include <algorithm>
#include <cstring>

namespace mrvgame {

namespace {

std::vector<Scene>& Registry() {
  static std::vector<Scene> scenes;
  return scenes;
}

}  // namespace

SceneRegistration::SceneRegistration(const char* name, const char* help, SceneFn run,
                                     SceneCheck check, SceneDetails details) {
  std::vector<Scene>& scenes = Registry();
  scenes.push_back({name, help, run, check, details});
  std::sort(scenes.begin(), scenes.end(),
            [](const Scene& a, const Scene& b) { return strcmp(a.name, b.name) < 0; });
}

const std::vector<Scene>& Scenes() { return Registry(); }

const Scene* FindScene(const std::string& name) {
  for (const Scene& s : Registry()) {
    if (name == s.name) return &s;
  }
  return nullptr;
}

}  // namespace mrvgame
