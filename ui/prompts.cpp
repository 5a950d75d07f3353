#include "ui/prompts.h"

#include <SDL.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "config/mrvcfg.h"
#include "input/bindings.h"
#include "input/targets.h"
#include "menu/menu_render.h"
#include "ui/png_read.h"
#include "ui/texture_upload.h"

namespace mrvui {
namespace {

constexpr const char* kFamily[] = {"xbox", "playstation", "nintendo", "keyboard"};
constexpr const char* kButton[] = {"south", "east", "west", "north", "lb", "rb", "lt", "rt", "back", "start"};
constexpr int kKinds = 10;

// The pad button of each kind (SDL's numbering; -1 for the analog triggers) and the PS2
// button it presses unless the player bound it otherwise.
struct PadButton {
  int sdl;
  uint32_t ps2;
};
constexpr PadButton kPadButton[kKinds] = {
    {SDL_CONTROLLER_BUTTON_A, mrvinput::target::kCross},
    {SDL_CONTROLLER_BUTTON_B, mrvinput::target::kCircle},
    {SDL_CONTROLLER_BUTTON_X, mrvinput::target::kSquare},
    {SDL_CONTROLLER_BUTTON_Y, mrvinput::target::kTriangle},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, mrvinput::target::kL1},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, mrvinput::target::kR1},
    {-1, mrvinput::target::kL2},
    {-1, mrvinput::target::kR2},
    {SDL_CONTROLLER_BUTTON_BACK, mrvinput::target::kSelect},
    {SDL_CONTROLLER_BUTTON_START, mrvinput::target::kStart},
};

// The labels on each pad's buttons, by kind: xbox, playstation, nintendo.
const char* const kPadLabel[kKinds][3] = {
    {"A", "\xC3\x97", "B"},         {"B", "\xE2\x97\x8B", "A"}, {"X", "\xE2\x96\xA1", "Y"},
    {"Y", "\xE2\x96\xB3", "X"},     {"LB", "L1", "L"},            {"RB", "R1", "R"},
    {"LT", "L2", "ZL"},              {"RT", "R2", "ZR"},           {"VIEW", "SHARE", "\xE2\x88\x92"},
    {"MENU", "OPTIONS", "+"},
};

// Short names for the keys whose own names would not fit a tag.
struct ShortName {
  const char* sdl;
  const char* tag;
};
constexpr ShortName kShortNames[] = {
    {"Return", "ENTER"},     {"Keypad Enter", "ENTER"}, {"Backspace", "BKSP"},  {"Escape", "ESC"},
    {"Left Shift", "LSHIFT"}, {"Right Shift", "RSHIFT"}, {"Left Ctrl", "LCTRL"}, {"Right Ctrl", "RCTRL"},
    {"Left Alt", "LALT"},    {"Right Alt", "RALT"},     {"Delete", "DEL"},      {"Insert", "INS"},
    {"PageUp", "PGUP"},      {"PageDown", "PGDN"},      {"CapsLock", "CAPS"},
};

bool g_have_pad = false;
std::unordered_map<std::string, uint64_t> g_cache;  // relative name -> texture id, misses too
bool g_dir_found = false;
std::string g_dir;

bool Exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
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

// A key's name as a tag shows it: short where SDL's name is long, "KP" for the keypad,
// upper case.
std::string KeyLabel(int scancode) {
  const std::string name = SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode));
  for (const ShortName& s : kShortNames) {
    if (name == s.sdl) return s.tag;
  }
  constexpr std::string_view kKeypad = "Keypad ";
  std::string label = name.rfind(kKeypad, 0) == 0 ? "KP" + name.substr(kKeypad.size()) : name;
  for (char& c : label) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return label.empty() ? "?" : label;
}

// What the pad button of a kind presses under the player's bindings (its own PS2 button when
// the player left it unbound).
uint32_t PadTargets(int kind) {
  const PadButton& b = kPadButton[kind];
  uint32_t mask = 0;
  if (b.sdl < 0) {
    mask = kind == kPromptLt ? mrvinput::LeftTriggerTargets() : mrvinput::RightTriggerTargets();
  } else if (auto it = mrvinput::PadMap().find(b.sdl); it != mrvinput::PadMap().end()) {
    mask = it->second;
  }
  return mask ? mask : b.ps2;
}

// The first key (in scancode order) bound to exactly those targets, else the first whose
// binding includes them all; -1 when none is.
int KeyFor(uint32_t mask) {
  int covering = -1;
  for (const auto& [scancode, bound] : mrvinput::KeyMap()) {
    if (bound == mask) return scancode;
    if (covering < 0 && (bound & mask) == mask) covering = scancode;
  }
  return covering;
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
  if (family == kPromptKeyboard) return 0;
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

std::string PromptTag(int kind) {
  if (kind < 0 || kind >= kKinds) return "?";
  const int family = PromptFamily();
  if (family != kPromptKeyboard) return kPadLabel[kind][family];
  const int key = KeyFor(PadTargets(kind));
  return key < 0 ? "?" : KeyLabel(key);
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
