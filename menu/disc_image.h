// Checks that a file is a usable image of the game disc: an ISO 9660 volume with 2048-byte
// sectors whose SYSTEM.CNF boots the game's executable, present and complete. Reads are
// bounded and never block (a FIFO or a device is refused before anything is read).
#pragma once
#include <cstdint>
#include <string>

namespace mrvmenu {

// Validation codes, shown on the setup screen.
enum DiscCode : uint32_t {
  kDiscUsable = 0,
  kDiscNoCandidate = 1,
  kDiscMissing = 2,     // the file or a folder on its path does not exist
  kDiscUnreadable = 3,  // cannot be examined, opened or used
  kDiscNotAFile = 4,
  kDiscNoVolume = 5,
  kDiscRawSectors = 6,  // 2352-byte CD sectors (.bin/.cue)
  kDiscNotPs2 = 7,      // no SYSTEM.CNF, or one without a boot line
  kDiscOtherGame = 8,
  kDiscIncomplete = 9,  // the right game, cut short or without its executable
};

constexpr const char* kGameBootFile = "SLUS_318.52";

struct DiscVerdict {
  DiscCode code = kDiscNoCandidate;
  int64_t size = 0;   // the file's size in bytes (once known)
  std::string boot;   // the boot file SYSTEM.CNF names (codes 0, 8 and 9)
  std::string error;  // the system's error text (code 3)
};

DiscVerdict CheckDiscImage(const std::string& path);

// "489 KB", "12.5 MB", "7.5 GB".
std::string SizeText(int64_t bytes);

}  // namespace mrvmenu
