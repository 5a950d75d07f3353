#include "ui/prompts.h"

#include <SDL.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "config/mrvcfg.h"
#include "menu/menu_render.h"
#include "ui/png_read.h"
#include "ui/texture_upload.h"

namespace mrvui {
namespace {

constexpr const char* kFamily[] = {"xbox", "playstation", "nintendo", "keyboard"};
constexpr const char* kButton[] = {"south", "east", "west", "north", "lb", "rb", "lt", "rt", "back", "start"};
constexpr int kKinds = 10;

bool g_have_pad = false;
std::unordered_map<std::string, uint64_t> g_cache;  // relative name -> texture id, misses too
bool g_dir_found = false;
std::string g_dir;

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// APPDIR's share folder when the variable is set; else the first prompts folder beside the
// program that exists; else none.
std::string FindFolder() {
  const char* appdir = std::getenv("APPDIR");
  if (appdir && *appdir) return std::string(appdir) + "/usr/share/mrv/prompts";
  char* base = SDL_GetBasePath();
  if (!base) return {};
  const std::string b = base;
  SDL_free(base);
  if (b.empty()) return {};
  for (const char* sub : {"../share/mrv/prompts", "share/mrv/prompts", "prompts"}) {
    if (Exists(b + sub)) return b + sub;
  }
  return {};
}

// The folder is fixed at the first load for the rest of the run.
const std::string& Folder() {
  if (!g_dir_found) {
    g_dir = FindFolder();
    g_dir_found = true;
  }
  return g_dir;
}

uint64_t Load(const std::string& name) {
  auto hit = g_cache.find(name);
  if (hit != g_cache.end()) return hit->second;
  const std::string& dir = Folder();
  uint64_t id = 0;
  std::vector<uint32_t> pixels;
  uint32_t w = 0, h = 0;
  // Without a folder nothing is looked for (the name alone would point at the root).
  if (!dir.empty() && ReadPng(dir + "/" + name + ".png", &pixels, &w, &h)) {
    id = UploadTexture(0, pixels.data(), w, h);
  }
  g_cache[name] = id;
  return id;
}

// One of the values the settings table allows for the key ("a|b|c").
bool Allowed(std::string_view key, std::string_view value) {
  const mrvcfg::KeyInfo* row = mrvcfg::Find(key);
  if (!row || !row->domain) return false;
  std::string_view domain = row->domain;
  while (!domain.empty()) {
    const size_t bar = domain.find('|');
    if (domain.substr(0, bar) == value) return true;
    if (bar == std::string_view::npos) break;
    domain.remove_prefix(bar + 1);
  }
  return false;
}

}  // namespace

void PromptsFrame(bool pad_in_use) { g_have_pad = pad_in_use; }

int PromptFamily() {
  const std::string v = mrvcfg::Get("display.prompts");
  for (int i = 0; i < 4; ++i) {
    if (v == kFamily[i]) return i;
  }
  if (!g_have_pad) return kPromptKeyboard;
  const std::string layout = mrvcfg::Get("gamepad.layout");
  if (layout == "playstation") return kPromptPlaystation;
  if (layout == "nintendo") return kPromptNintendo;
  return kPromptXbox;
}

uint64_t PromptIcon(int kind) {
  if (kind < 0 || kind >= kKinds) return 0;
  std::string style = mrvcfg::Get("display.prompt_style");
  if (style == "drawn") return 0;
  // The style becomes part of a path: only the table's own values are taken.
  if (!Allowed("display.prompt_style", style)) style = "default";
  const int family = PromptFamily();
  if (family == kPromptPlaystation && (kind == kPromptBack || kind == kPromptStart)) return 0;
  const std::string head = std::string(kFamily[family]) + "/";
  const uint64_t id = Load(head + style + "/" + kButton[kind]);
  return id ? id : Load(head + "default/" + kButton[kind]);
}

bool PromptDraw(ImDrawList* list, int kind, ImVec2 centre, float size, float opacity) {
  const uint64_t id = PromptIcon(kind);
  if (id == 0) return false;
  const float a = opacity < 0 ? 0.0f : (opacity > 1 ? 1.0f : opacity);
  const uint32_t colour = 0x00FFFFFFu | static_cast<uint32_t>(a * 255.0f) << 24;
  const ImVec2 half(size / 2, size / 2);
  list->AddImage(mrvmenu::TextureRef(id), ImVec2(centre.x - half.x, centre.y - half.y),
                 ImVec2(centre.x + half.x, centre.y + half.y), ImVec2(0, 0), ImVec2(1, 1), colour);
  return true;
}

namespace test {

void PromptsReset() {
  g_cache.clear();
  g_dir_found = false;
  g_dir.clear();
  g_have_pad = false;
}

std::string PromptsFolder() { return Folder(); }

}  // namespace test
}  // namespace mrvui
