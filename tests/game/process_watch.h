// What the hostile tests read of a finished mrv-gpu: its peak memory and its log lines.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace mrvtest {

// The process's peak resident memory (VmHWM) in KiB; 0 when it cannot be read.
inline uint64_t PeakKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6));
  }
  return 0;
}

inline std::vector<std::string> LinesWith(const std::string& log, const std::string& what) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(start, end - start);
    if (line.find(what) != std::string::npos) out.push_back(line);
    start = end + 1;
  }
  return out;
}

}  // namespace mrvtest
