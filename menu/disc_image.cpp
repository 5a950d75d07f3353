/*
 * Judges a file as an image of the game disc by reading only bounded pieces of it: the primary
 * volume descriptor in sector 16, the root directory it points to, and at most one sector of
 * SYSTEM.CNF. CheckDiscImage opens the file and turns open failures into codes. CheckVolume then
 * goes from the descriptor to the root (WalkRoot) to the boot line (BootName), returning at the
 * first check that fails, so each code names the earliest problem found.
 */
#include "menu/disc_image.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/os/file_reader.h"

namespace mrvmenu {

namespace {

constexpr uint64_t kSector = 2048;
constexpr uint64_t kPvdOffset = 16 * kSector;
// Sector 16 of an image of raw 2352-byte sectors.
constexpr uint64_t kRawPvdOffset = 16 * 2352;
// Caps the root directory's buffer at 1 MiB, whatever length the descriptor gives.
constexpr uint32_t kMaxRootBytes = 0x100000;
constexpr size_t kMaxBootName = 63;

using mrvos::FileReader;

// ASCII letters compared without regard to case.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Stops with true where both strings end together before n characters.
bool SameTextIgnoringCase(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
    if (a[i] == '\0') return true;
  }
  return true;
}

uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool IsVolumeId(const uint8_t* p) { return memcmp(p, "CD001", 5) == 0; }

// A directory record's name is `want`, alone or followed by ";" and a version.
bool NameIs(const uint8_t* name, size_t length, const char* want) {
  size_t n = strlen(want);
  // Example: "SYSTEM.CNF;1" (length 12) matches "SYSTEM.CNF" because byte 10 is ';'; "SYSTEM.CNFX"
  // does not.
  if (length < n || !SameTextIgnoringCase(reinterpret_cast<const char*>(name), want, n)) return false;
  return length == n || name[n] == ';';
}

struct RootFiles {
  uint32_t cnf_extent = 0, cnf_bytes = 0;
  uint32_t boot_bytes = 0;
};

RootFiles WalkRoot(const std::vector<uint8_t>& dir) {
  RootFiles found;
  const uint64_t size = dir.size();
  uint64_t at = 0;
  while (at < size) {
    uint8_t length = dir[at];
    if (length == 0) {
      // Records never straddle a sector: the rest of this one is padding. Always forward,
      // also from a zero byte right at a sector's start.
      at = (at / kSector + 1) * kSector;
      continue;
    }
    // A record too short for its fixed 33 bytes plus a name, or one running past the buffer, ends
    // the walk with what was found so far.
    if (length < 34 || at + length > size) break;
    const uint8_t* record = &dir[at];
    // Bytes 2 and 10 hold the extent and the data length, byte 32 the name length, and the name
    // starts at byte 33. Names under 10 characters can be neither wanted file.
    size_t name_length = record[32];
    if (name_length >= 10 && 33 + name_length <= length) {
      const uint8_t* name = record + 33;
      if (NameIs(name, name_length, "SYSTEM.CNF")) {
        found.cnf_extent = U32(record + 2);
        found.cnf_bytes = U32(record + 10);
      } else if (NameIs(name, name_length, kGameBootFile)) {
        found.boot_bytes = U32(record + 10);
      }
    }
    at += length;
  }
  return found;
}

// The file BOOT2 names: "BOOT2 = cdrom0:\SLUS_318.52;1" gives "SLUS_318.52".
bool BootName(const std::string& cnf, std::string* name) {
  size_t key = cnf.find("BOOT2");
  if (key == std::string::npos) return false;
  size_t eq = cnf.find('=', key);
  if (eq == std::string::npos) return false;
  size_t at = eq + 1;
  while (at < cnf.size() && (cnf[at] == ' ' || cnf[at] == '\t')) ++at;
  if (cnf.size() - at >= 7 && SameTextIgnoringCase(cnf.c_str() + at, "cdrom0:", 7)) at += 7;
  while (at < cnf.size() && (cnf[at] == '\\' || cnf[at] == '/')) ++at;
  name->clear();
  while (at < cnf.size() && name->size() < kMaxBootName) {
    char c = cnf[at++];
    // The name ends at ';', a space, or a control character from tab to carriage return. An empty
    // name still returns true.
    if (c == ';' || c == ' ' || (c >= '\t' && c <= '\r')) break;
    name->push_back(c);
  }
  return true;
}

DiscCode CheckVolume(const FileReader& file, uint64_t file_size, DiscVerdict* verdict) {
  uint8_t pvd[kSector];
  // Type 1 at byte 0, "CD001" and version 1 mark a primary volume descriptor.
  if (file.ReadAt(kPvdOffset, pvd, sizeof pvd) != sizeof pvd || pvd[0] != 1 ||
      !IsVolumeId(pvd + 1) || pvd[6] != 1) {
    uint8_t raw[32] = {};
    size_t got = file.ReadAt(kRawPvdOffset, raw, sizeof raw);
    // Sector 16 of a raw image, after its 16-byte (mode 1) or 24-byte (mode 2) header.
    if ((got >= 22 && raw[16] == 1 && IsVolumeId(raw + 17)) ||
        (got >= 30 && raw[24] == 1 && IsVolumeId(raw + 25)))
      return kDiscRawSectors;
    return kDiscNoVolume;
  }
  // Bytes 80, 158 and 166 give the volume's sector count and the root record's extent and length.
  const uint64_t volume_sectors = U32(pvd + 80);
  const uint32_t root_extent = U32(pvd + 158);
  const uint32_t root_bytes = U32(pvd + 166);
  if (root_extent == 0 || root_extent >= volume_sectors || root_bytes == 0 ||
      root_bytes > kMaxRootBytes)
    return kDiscNotPs2;

  std::vector<uint8_t> root(root_bytes);
  if (file.ReadAt(root_extent * kSector, root.data(), root.size()) != root.size()) return kDiscNotPs2;
  RootFiles files = WalkRoot(root);
  if (files.cnf_extent == 0 || files.cnf_bytes == 0 || files.cnf_extent >= volume_sectors)
    return kDiscNotPs2;

  char cnf[kSector + 1];
  // At most one sector of SYSTEM.CNF is read, so a boot line past its first 2048 bytes is not
  // found. cnf keeps one byte spare for the terminator after a full sector.
  size_t got = file.ReadAt(files.cnf_extent * kSector, cnf, std::min<uint64_t>(files.cnf_bytes, kSector));
  cnf[got] = '\0';
  if (!BootName(cnf, &verdict->boot)) return kDiscNotPs2;
  if (verdict->boot.size() != strlen(kGameBootFile) ||
      !SameTextIgnoringCase(verdict->boot.c_str(), kGameBootFile, verdict->boot.size()))
    return kDiscOtherGame;
  // Example: a volume of 1,000,000 sectors needs a file of at least 2,048,000,000 bytes. A shorter
  // file, or a root with no boot file size, counts as incomplete.
  if (files.boot_bytes == 0 || file_size < volume_sectors * kSector) return kDiscIncomplete;
  return kDiscUsable;
}

}  // namespace

DiscVerdict CheckDiscImage(const std::string& path) {
  DiscVerdict verdict;
  if (path.empty()) return verdict;
  FileReader file;
  switch (file.Open(path)) {
    case mrvos::OpenStatus::kOk:
      break;
    case mrvos::OpenStatus::kMissing:
      verdict.code = kDiscMissing;
      verdict.error = file.Error();
      return verdict;
    case mrvos::OpenStatus::kFailed:
      verdict.code = kDiscUnreadable;
      verdict.error = file.Error();
      return verdict;
    case mrvos::OpenStatus::kNotAFile:
      verdict.code = kDiscNotAFile;
      return verdict;
  }
  verdict.size = static_cast<int64_t>(file.Size());
  verdict.code = CheckVolume(file, file.Size(), &verdict);
  return verdict;
}

std::string SizeText(int64_t bytes) {
  char text[32];
  // Sizes from 1 GiB (0x40000000 bytes) up show in GB. Sizes below 1 MiB show in KB rounded up, so
  // 500,000 bytes gives 489 KB. 13,107,200 bytes gives 12.5 MB.
  if (bytes > 0x3FFFFFFF)
    snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / (1 << 30));
  else if (bytes < 0x100000)
    snprintf(text, sizeof text, "%lld KB", static_cast<long long>((bytes + 1023) / 1024));
  else
    snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1 << 20));
  return text;
}

}  // namespace mrvmenu
