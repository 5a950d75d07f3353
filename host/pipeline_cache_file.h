// The pipeline-cache file: the device's pipeline cache is loaded from it at start-up, saved
// in the background whenever it grew and once more at the end when it grew since, so
// pipelines compiled in one run are not compiled again in the next. The file holds the kit's
// export (device UUID, hash, driver data); the kit checks it on load.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mrvhost {

// <local app data>/mrv/cache/pipeline_cache.bin for the given folder (backslashes turned
// into "/"); every missing folder of that path is created. Empty when the folder is empty.
std::string PipelineCachePathIn(const std::string& local_app_data);

// PipelineCachePathIn of the local application-data folder.
std::string PipelineCachePath();

// The whole file into `bytes`; false (and `bytes` empty) when the path is empty or the
// file cannot be read.
bool ReadPipelineCacheFile(const std::string& path, std::vector<uint8_t>* bytes);

// The line a start-up tells of the cache it took from path: its size when it holds
// pipelines (they need not be compiled again), else nothing (empty): a first run, a discarded
// file, or a driver that keeps no pipelines in its cache (lavapipe keeps a header of its own).
std::string PipelineCacheLoadedLine(uint64_t cache_bytes, const std::string& path);

// Background saves, one at a time, and the last save at the end.
class PipelineCacheSave {
public:
  // Starts a detached thread that writes `blob` to path() through a temporary file and a
  // replace. Dropped (false, `saved` unchanged) while a save still runs. The first write
  // that fails is logged; later failures are not.
  bool Start(std::vector<uint8_t> blob, std::function<std::string()> path);
  // Writes `blob` the same way on the calling thread, once a background save still running
  // has ended (given up, false, after wait_ms).
  bool SaveNow(const std::vector<uint8_t>& blob, const std::function<std::string()>& path, int wait_ms);
  // The cache as the device took it at start-up, from the file: what the file already holds.
  void Loaded(uint64_t size) { saved_ = size; }
  uint64_t saved() const { return saved_; }
  bool writing() const { return writing_.load(std::memory_order_acquire); }

private:
  void Write(const std::vector<uint8_t>& blob, const std::string& target);

  uint64_t saved_ = 0;          // size of the last save started
  std::atomic<bool> writing_{false};
  std::atomic<bool> told_{false};  // a failed write was logged
};

// The periodic check: up to four attempts to take the cache (size() == 0 or the size of
// the last save stops; a failed data() read tries again), then a save of it.
// size(): the export's size; data(buffer, size): fills the export, false on failure.
void AutosavePipelineCache(PipelineCacheSave* save, const std::function<uint64_t()>& size,
                           const std::function<bool(uint8_t*, uint64_t)>& data,
                           std::function<std::string()> path);

// The save at the end of the process: the same check, then the save on the calling thread.
// True when a save was written.
bool SavePipelineCacheAtEnd(PipelineCacheSave* save, const std::function<uint64_t()>& size,
                            const std::function<bool(uint8_t*, uint64_t)>& data,
                            const std::function<std::string()>& path);

}  // namespace mrvhost
