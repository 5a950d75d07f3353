/*
 * Pure helpers for the menu's option rows. SliderStep and IndexStep turn a row result (kRowLeft
 * -1, kRowRight 1, kRowActivate) into a new value or index. DomainOptions and TrackFill feed the
 * choice and slider display, and DescText builds a row's description from the settings store.
 * CutUtf8, FitMiddle and EditShown shorten text on UTF-8 character boundaries, all through the
 * shared continuation-byte test.
 */
#include "menu/row_rules.h"

#include <algorithm>

#include "config/mrvcfg.h"

namespace mrvmenu {

namespace {

// A UTF-8 continuation byte has the bit pattern 10xxxxxx; every other byte starts a character.
bool Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Characters (UTF-8 sequences) in text.
size_t CountChars(std::string_view text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return !Continuation(c); }));
}

}  // namespace

int SliderStep(int value, int lo, int hi, int step, int result, bool held) {
  if (step <= 0) step = 1;
  // Example: value 7 with step 5 gives base 5, and activation then yields 10; at value 20 with hi
  // 20, activation wraps to lo. Using long long keeps base + step from overflowing.
  const long long base = static_cast<long long>(value) - value % step;
  long long next = value;
  if (result == kRowActivate) {
    next = base + step > hi ? lo : base + step;
  } else if (result == kRowLeft || result == kRowRight) {
    const long long fast = held && static_cast<long long>(hi) - lo > 40LL * step ? 5 : 1;
    next = base + result * step * fast;
  }
  // std::max(lo, hi) keeps the clamp's bounds ordered when hi is below lo.
  return static_cast<int>(std::clamp<long long>(next, lo, std::max(lo, hi)));
}

int IndexStep(int index, int count, int result) {
  if (count <= 0) return index;
  if (result == kRowActivate) return (index + 1) % count;
  if (result == kRowLeft || result == kRowRight) return std::clamp(index + result, 0, count - 1);
  return index;
}

std::vector<std::string> DomainOptions(const char* domain) {
  std::vector<std::string> options;
  if (!domain) return options;
  std::string_view d(domain);
  // A domain without any bar yields no options, so a single name counts as none; empty pieces
  // between or after bars are kept as empty options.
  if (d.find('|') == std::string_view::npos) return options;
  size_t start = 0;
  for (;;) {
    const size_t bar = d.find('|', start);
    options.emplace_back(d.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    if (bar == std::string_view::npos) return options;
    start = bar + 1;
  }
}

float TrackFill(int value, int lo, int hi) {
  if (hi <= lo) return 0.0f;
  const float f = static_cast<float>(static_cast<long long>(value) - lo) / static_cast<float>(static_cast<long long>(hi) - lo);
  return std::clamp(f, 0.0f, 1.0f);
}

std::string DescText(const char* help, const char* key, const char* note) {
  std::string desc = help ? help : "";
  if (note) {
    desc += "\n\n";
    desc += note;
  }
  const mrvcfg::KeyInfo* info = key ? mrvcfg::Find(key) : nullptr;
  if (!info) return desc;
  // The restart hint is added only when there is no disable note and the key is not live.
  if (!note && !info->live) desc += "\n\nApplies after a restart (Restart now, below).";
  const std::string_view k(key);
  const size_t dot = k.find('.');
  desc += "\n\nsettings.ini   [";
  desc += k.substr(0, dot);
  desc += "] ";
  if (dot != std::string_view::npos) desc += k.substr(dot + 1);
  if (info->env) {
    desc += "\nreplaces   ";
    desc += info->env;
    desc += " (the environment is ignored)";
  }
  return desc;
}

std::string CutUtf8(std::string_view text, size_t max_bytes) {
  if (text.size() <= max_bytes) return std::string(text);
  // Backs up from the cut point while it falls inside a sequence, so the kept prefix ends just
  // before a character's first byte.
  size_t end = max_bytes;
  while (end > 0 && Continuation(text[end])) --end;
  return std::string(text.substr(0, end));
}

std::string FitMiddle(std::string_view text, float max_width, const std::function<float(std::string_view)>& width) {
  if (width(text) <= max_width) return std::string(text);
  std::vector<size_t> starts;  // byte offset of each character
  for (size_t i = 0; i < text.size(); ++i) {
    if (!Continuation(text[i])) starts.push_back(i);
  }
  const size_t chars = starts.size();
  // For example, kept 5 puts two characters before the ellipsis and three after it.
  const auto shorten = [&](size_t kept) {
    const size_t head = kept / 2, tail = kept - head;
    const size_t head_end = head < chars ? starts[head] : text.size();
    const size_t tail_start = tail == 0 ? text.size() : starts[chars - tail];
    return std::string(text.substr(0, head_end)) + "\xE2\x80\xA6" + std::string(text.substr(tail_start));
  };
  // The most characters that fit, searched between none and all but one.
  size_t lo = 0, hi = chars > 0 ? chars - 1 : 0;
  while (lo < hi) {
    const size_t mid = (lo + hi + 1) / 2;
    if (width(shorten(mid)) <= max_width) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return shorten(lo);
}

std::string EditShown(std::string_view value) {
  if (value.empty()) return "(empty)";
  if (CountChars(value) <= 40) return std::string(value);
  // The start of the 37th character from the end.
  size_t start = value.size();
  // Walks back until 37 character starts are counted, so with the three dots a long value shows 40
  // characters.
  for (size_t chars = 0; chars < 37 && start > 0;) {
    --start;
    if (!Continuation(value[start])) ++chars;
  }
  return "..." + std::string(value.substr(start));
}

}  // namespace mrvmenu
