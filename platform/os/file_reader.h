// A file read at offsets: opened only when it is a regular file, without blocking (a FIFO or
// a device that took the file's place is refused before anything is read).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace mrvos {

enum class OpenStatus {
  kOk,
  kMissing,   // the file, or a folder on its path, does not exist
  kFailed,    // it cannot be examined or opened
  kNotAFile,  // it is not a regular file
};

class FileReader {
 public:
  FileReader() = default;
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // Opens path (closing what was open). Error() holds the system's text for kMissing and
  // kFailed.
  OpenStatus Open(const std::string& path);
  uint64_t Size() const { return size_; }
  const std::string& Error() const { return error_; }

  // Bytes read at offset: fewer than count only at the end of the file or on an error.
  size_t ReadAt(uint64_t offset, void* out, size_t count) const;

 private:
  void Close();

  int fd_ = -1;
  uint64_t size_ = 0;
  std::string error_;
};

}  // namespace mrvos
