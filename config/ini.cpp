#include "config/ini.h"

#include <algorithm>

namespace mrvcfg::ini {
namespace {

constexpr std::string_view kBlanks = " \t\r\n";

std::string_view Trim(std::string_view s) {
  size_t b = s.find_first_not_of(kBlanks);
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(kBlanks);
  return s.substr(b, e - b + 1);
}

char LowerByte(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerByte(c);
  return out;
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return LowerByte(x) == LowerByte(y); });
}

Section& Open(Store& store, std::string_view name) {
  auto it = store.sections.find(name);
  if (it != store.sections.end()) return it->second;
  store.order.emplace_back(name);
  return store.sections.emplace(std::string(name), Section{}).first->second;
}

Section* FindSection(Store& store, std::string_view name) {
  auto it = store.sections.find(name);
  return it == store.sections.end() ? nullptr : &it->second;
}

Section::iterator FindEntry(Section& section, std::string_view name) {
  return std::find_if(section.begin(), section.end(),
                      [&](const auto& entry) { return SameName(entry.first, name); });
}

void Put(Section& section, std::string_view name, std::string_view value) {
  std::erase_if(section, [&](const auto& entry) { return SameName(entry.first, name); });
  section.emplace(std::string(name), std::string(value));
}

void Drop(Store& store, std::string_view name) {
  if (auto it = store.sections.find(name); it != store.sections.end()) store.sections.erase(it);
  std::erase(store.order, name);
}

const char* WhyValueDoesNotFit(std::string_view value) {
  constexpr auto npos = std::string_view::npos;
  if (value.find_first_of("\r\n") != npos) return "a line break would end its line in settings.ini";
  if (value.find('\0') != npos) return "settings.ini cannot hold a NUL byte";
  if (value.find(" #") != npos) return "settings.ini reads \" #\" as the start of a comment";
  if (Trim(value).size() != value.size()) return "settings.ini drops blanks at the start and end of a value";
  return nullptr;
}

bool ValueFitsLine(std::string_view value) { return WhyValueDoesNotFit(value) == nullptr; }

int Parse(std::string_view text, Store& store) {
  int entries = 0;
  std::string section;  // entries before any header belong to the empty section
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = Trim(text.substr(pos, end - pos));
    pos = end + 1;

    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      std::string_view name = line.substr(1);
      name = Trim(name.substr(0, name.find(']')));
      section = Lower(name);
      Open(store, section);
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view name = Trim(line.substr(0, eq));
    std::string_view value = Trim(line.substr(eq + 1));
    if (size_t cut = value.find(" #"); cut != std::string_view::npos) value = Trim(value.substr(0, cut));
    Put(Open(store, section), name, value);
    ++entries;
  }
  return entries;
}

std::string Format(const Store& store, const std::vector<std::string_view>& first,
                   std::string_view header) {
  std::string out(header);
  auto write_section = [&](std::string_view name) {
    auto it = store.sections.find(name);
    if (it == store.sections.end() || it->second.empty()) return;
    out += "\n[";
    out += name;
    out += "]\n";
    for (const auto& [key, value] : it->second) {
      out += key;
      out += " = ";
      out += value;
      out += '\n';
    }
  };
  for (std::string_view name : first) write_section(name);
  for (const std::string& name : store.order) {
    if (std::find(first.begin(), first.end(), name) == first.end()) write_section(name);
  }
  return out;
}

}  // namespace mrvcfg::ini
