// Splitting a text at every separator, the pieces kept as they stand (scripts where blanks
// are part of a value).
#pragma once
#include <string>
#include <vector>

namespace mrvos {

// An empty text gives one empty piece; n separators give n + 1 pieces.
inline std::vector<std::string> SplitText(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return pieces;
    start = end + 1;
  }
}

}  // namespace mrvos
