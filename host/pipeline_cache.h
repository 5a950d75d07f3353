// The device's pipeline cache and its file: loaded at start-up, saved in the background
// by the per-vsync autosave when it changed size, and at the end of the process when it
// changed size since.
#pragma once
#include "platform/vulkan/device.h"

namespace mrvhost {

// Initialises the device's cache from the file (or empty); the kit checks the file's
// header. The result decides whether autosaves happen.
bool LoadPipelineCache(Vulkan::Device& device);

// Starts a background save of the device's cache when it was initialised at start-up and
// its size differs from the last save's.
void AutosavePipelineCache(Vulkan::Device& device);
// True while a background save is writing.
bool PipelineCacheSaving();

// At an orderly end: saves the cache of the device it was loaded into, on this thread, when
// it was initialised at start-up and its size differs from the last save's.
void SavePipelineCacheAtEnd();

}  // namespace mrvhost
