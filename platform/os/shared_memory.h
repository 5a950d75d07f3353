// The shared mapping between the game process and the renderer: a memfd that the game
// creates and hands to the renderer as an inherited descriptor. Also the private mapping of
// zero pages that a sparse memory image is made of.
#pragma once
#include <cstdint>
#include <string>

namespace mrvos {

// Creates an anonymous shared-memory file of size bytes (close-on-exec; whoever starts a
// child with it clears that flag for the child alone). -1 on failure, with *error set.
int CreateSharedMemory(const char* name, uint64_t size, std::string* error);

// Maps size bytes of the shared-memory file behind fd for reading and writing. Null,
// with *error set, when fd is no open descriptor, the file holds fewer than size bytes,
// or the mapping fails.
void* MapSharedMemory(uint64_t fd, uint64_t size, std::string* error);

void UnmapSharedMemory(void* base, uint64_t size);

// Private memory of size bytes that reads as zero and takes no memory until written: pages
// never written are the system's shared zero page. Null when the address space cannot be
// had. Freed with UnmapZeroPages.
uint8_t* MapZeroPages(uint64_t size);
void UnmapZeroPages(uint8_t* base, uint64_t size);

}  // namespace mrvos
