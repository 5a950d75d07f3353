#include "shared_memory.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mrvos {

namespace {

void SetError(std::string* error, const char* what) {
  if (error) *error = std::string(what) + ": " + strerror(errno);
}

}  // namespace

int CreateSharedMemory(const char* name, uint64_t size, std::string* error) {
  int fd = memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) {
    SetError(error, "memfd_create");
    return -1;
  }
  if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
    SetError(error, "ftruncate");
    close(fd);
    return -1;
  }
  return fd;
}

void* MapSharedMemory(uint64_t fd, uint64_t size, std::string* error) {
  if (fd > static_cast<uint64_t>(INT_MAX)) {
    if (error) *error = "not a descriptor";
    return nullptr;
  }
  struct stat st {};
  if (fstat(static_cast<int>(fd), &st) != 0) {
    SetError(error, "fstat");
    return nullptr;
  }
  if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) < size) {
    if (error) {
      *error = "holds " + std::to_string(static_cast<long long>(st.st_size)) + " bytes of " +
               std::to_string(size);
    }
    return nullptr;
  }
  void* base = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, static_cast<int>(fd), 0);
  if (base == MAP_FAILED) {
    SetError(error, "mmap");
    return nullptr;
  }
  return base;
}

void UnmapSharedMemory(void* base, uint64_t size) {
  if (base) munmap(base, size);
}

uint8_t* MapZeroPages(uint64_t size) {
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
}

void UnmapZeroPages(uint8_t* base, uint64_t size) {
  if (base) munmap(base, size);
}

}  // namespace mrvos
