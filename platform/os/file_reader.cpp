#include "platform/os/file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace mrvos {

FileReader::~FileReader() { Close(); }

void FileReader::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  size_ = 0;
}

OpenStatus FileReader::Open(const std::string& path) {
  Close();
  error_.clear();
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    const int error = errno;
    error_ = strerror(error);
    return error == ENOENT || error == ENOTDIR ? OpenStatus::kMissing : OpenStatus::kFailed;
  }
  if (!S_ISREG(st.st_mode)) return OpenStatus::kNotAFile;
  // Checked again once open: the path may have been swapped for a FIFO or a device since.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error_ = strerror(errno);
    return OpenStatus::kFailed;
  }
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return OpenStatus::kNotAFile;
  }
  fd_ = fd;
  size_ = static_cast<uint64_t>(st.st_size);
  return OpenStatus::kOk;
}

size_t FileReader::ReadAt(uint64_t offset, void* out, size_t count) const {
  size_t done = 0;
  while (fd_ >= 0 && done < count) {
    const ssize_t n = pread(fd_, static_cast<char*>(out) + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

}  // namespace mrvos
