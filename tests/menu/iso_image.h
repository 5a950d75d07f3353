// Small ISO 9660 images for the disc-image checks, built by xorriso from files the test
// writes, and the edits that turn one into a broken, raw or oversized image.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace mrvtest {

constexpr uint64_t kIsoSector = 2048;

struct IsoFile {
  std::string name;
  std::string data;
};

inline const char* kGameCnf = "BOOT2 = cdrom0:\\SLUS_318.52;1\r\nVER = 1.00\r\nVMODE = NTSC\r\n";

// The executable's stand-in: 20 KiB of a counting pattern.
inline std::string BootFile() {
  std::string data(20 * 1024, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + 3);
  return data;
}

inline std::vector<IsoFile> GameFiles(const std::string& cnf = kGameCnf) {
  return {{"SYSTEM.CNF", cnf}, {"SLUS_318.52", BootFile()}};
}

inline void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// dir/name built from the files (each in the image's root). Debian's xorriso 1.5.4 now and
// then dies of a segmentation fault of its own ("UNIX-SIGNAL: SIGSEGV", about one run in a
// thousand on a loaded machine), so a failed build is tried again before it counts.
inline std::string BuildIso(const TempDir& dir, const std::string& name, const std::vector<IsoFile>& files) {
  std::string src = dir.File("src-" + name);
  std::filesystem::create_directories(src);
  for (const IsoFile& f : files) WriteFile(src + "/" + f.name, f.data);
  std::string out = dir.File(name);
  std::string log = dir.File("xorriso.log");
  std::string command = "xorriso -as mkisofs -quiet -o '" + out + "' '" + src + "' >'" + log + "' 2>&1";
  int status = -1;
  for (int attempt = 0; attempt < 3 && status != 0; ++attempt) {
    std::error_code ignored;
    std::filesystem::remove(out, ignored);  // what a failed run left
    status = std::system(command.c_str());
  }
  EXPECT_EQ(status, 0) << "xorriso could not build " << name << " (scripts/setup installs it):\n"
                       << ReadBytes(log);
  return out;
}

inline uint32_t GetU32(const std::string& path, uint64_t offset) {
  int fd = open(path.c_str(), O_RDONLY);
  uint8_t b[4] = {};
  EXPECT_EQ(pread(fd, b, 4, static_cast<off_t>(offset)), 4);
  close(fd);
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// An ISO 9660 both-endian field: little-endian at offset, big-endian after it.
inline void PutBothEndian(const std::string& path, uint64_t offset, uint32_t v) {
  uint8_t b[8] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24),
                  uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  int fd = open(path.c_str(), O_WRONLY);
  EXPECT_EQ(pwrite(fd, b, 8, static_cast<off_t>(offset)), 8);
  close(fd);
}

constexpr uint64_t kPvd = 16 * kIsoSector;
constexpr uint64_t kVolumeSectors = kPvd + 80;
constexpr uint64_t kRootExtent = kPvd + 158;
constexpr uint64_t kRootBytes = kPvd + 166;

inline void Resize(const std::string& path, uint64_t bytes) {
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(bytes)), 0);
}

// Moves the root directory to sector `extent` (the file grows, sparse), optionally followed
// by a zero-filled sector that the directory's length takes in, and makes the volume end
// right after it.
inline void MoveRoot(const std::string& path, uint32_t extent, bool zero_sector_after) {
  uint32_t old_extent = GetU32(path, kRootExtent);
  uint32_t bytes = GetU32(path, kRootBytes);
  std::string dir = ReadBytes(path).substr(old_extent * kIsoSector, bytes);
  if (zero_sector_after) dir.append(kIsoSector, '\0');
  int fd = open(path.c_str(), O_WRONLY);
  ASSERT_EQ(pwrite(fd, dir.data(), dir.size(), static_cast<off_t>(extent * kIsoSector)),
            static_cast<ssize_t>(dir.size()));
  close(fd);
  uint32_t sectors = static_cast<uint32_t>(dir.size() / kIsoSector);
  PutBothEndian(path, kRootExtent, extent);
  PutBothEndian(path, kRootBytes, static_cast<uint32_t>(dir.size()));
  PutBothEndian(path, kVolumeSectors, extent + sectors);
  Resize(path, (uint64_t(extent) + sectors) * kIsoSector);
}

// The image as raw CD sectors of 2352 bytes: mode 1 (16-byte header) or mode 2 form 1
// (24 bytes of header and subheader); error-correction bytes left zero.
inline std::string RawCopy(const TempDir& dir, const std::string& iso, int mode) {
  std::string image = ReadBytes(iso), raw;
  const size_t header = mode == 1 ? 16 : 24;
  for (size_t at = 0; at < image.size(); at += kIsoSector) {
    std::string sector(2352, '\0');
    for (int i = 1; i < 11; ++i) sector[i] = '\xFF';
    sector[15] = static_cast<char>(mode);
    sector.replace(header, kIsoSector, image, at, kIsoSector);
    raw += sector;
  }
  std::string out = dir.File(mode == 1 ? "mode1.bin" : "mode2.bin");
  WriteFile(out, raw);
  return out;
}

}  // namespace mrvtest
