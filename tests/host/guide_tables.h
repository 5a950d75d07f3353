// The tables of docs/porting.md as rows of cells, for the tests that hold them against the
// headers and the code.
#pragma once
#include <string>
#include <vector>

#include "temp_dir.h"

namespace mrvtest {

inline std::string PortingGuide() { return ReadFile(MRV_DOCS_DIR "/porting.md"); }

inline std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// The rows of the first table after the first line that contains `after` (its header row
// included, the separator row left out); empty when there is none.
inline std::vector<std::vector<std::string>> GuideTable(const std::string& guide, const std::string& after) {
  std::vector<std::vector<std::string>> rows;
  size_t at = guide.find(after);
  if (at == std::string::npos) return rows;
  at = guide.find("\n|", at);
  while (at != std::string::npos && at + 1 < guide.size() && guide[at + 1] == '|') {
    const size_t end = guide.find('\n', at + 1);
    const std::string line = guide.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    std::vector<std::string> cells;
    std::string cell;
    for (size_t i = 1; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '|') {
        cell += '|';  // a bar inside a cell
        ++i;
      } else if (line[i] == '|') {
        cells.push_back(Trim(cell));
        cell.clear();
      } else {
        cell += line[i];
      }
    }
    if (cells.empty() || cells[0].rfind("---", 0) != 0) rows.push_back(cells);
    at = end;
  }
  return rows;
}

// The row of `table` whose first cell is `key`; empty when there is none.
inline std::vector<std::string> GuideRow(const std::vector<std::vector<std::string>>& table, const std::string& key) {
  for (const auto& row : table) {
    if (!row.empty() && row[0] == key) return row;
  }
  return {};
}

}  // namespace mrvtest
