#include "host/pipeline_cache_file.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string_view>
#include <thread>

#include "platform/os/atomic_file.h"
#include "platform/os/folders.h"
#include "platform/os/log.h"
#include "platform/os/read_file.h"

namespace mrvhost {

namespace {
constexpr int kAutosaveAttempts = 4;
}

std::string PipelineCachePathIn(const std::string& local_app_data) {
  if (local_app_data.empty()) return {};
  std::string path = local_app_data;
  std::replace(path.begin(), path.end(), '\\', '/');
  // Every folder on the way: a new user's home may not even have its cache folder yet.
  path += "/mrv/cache/pipeline_cache.bin";
  mrvos::MakeParentFolders(path);
  return path;
}

std::string PipelineCachePath() { return PipelineCachePathIn(mrvos::LocalAppDataDir()); }

bool ReadPipelineCacheFile(const std::string& path, std::vector<uint8_t>* bytes) {
  bytes->clear();
  if (path.empty()) return false;
  std::string content;
  if (mrvos::ReadWholeFile(path, &content).status != mrvos::ReadStatus::Ok) return false;
  bytes->assign(content.begin(), content.end());
  return true;
}

std::string PipelineCacheLoadedLine(uint64_t cache_bytes, const std::string& path) {
  // A cache of pipelines is counted in KiB; a header alone stays under one.
  if (cache_bytes < 1024) return "";
  return "pipeline cache: " + std::to_string(cache_bytes / 1024) + " KB from " + path;
}

void PipelineCacheSave::Write(const std::vector<uint8_t>& blob, const std::string& target) {
  if (target.empty()) return;
  const mrvos::ReplaceResult r =
      mrvos::ReplaceFile(target, std::string_view(reinterpret_cast<const char*>(blob.data()), blob.size()));
  // Told once: the next saves would only repeat it every few seconds.
  if (!r.Ok() && !told_.exchange(true, std::memory_order_acq_rel)) {
    mrvos::LogF("[mrv-gpu] ",
                "pipeline cache: %s of %s.tmp failed: %s; not saved (pipelines are compiled "
                "again at the next start)",
                mrvos::ReplaceStepName(r.failed), mrvos::Printable(target).c_str(), strerror(r.error));
  }
}

bool PipelineCacheSave::Start(std::vector<uint8_t> blob, std::function<std::string()> path) {
  if (writing_.exchange(true, std::memory_order_acq_rel)) return false;
  saved_ = blob.size();
  std::thread([this, blob = std::move(blob), path = std::move(path)]() {
    Write(blob, path());
    writing_.exchange(false, std::memory_order_acq_rel);
  }).detach();
  return true;
}

bool PipelineCacheSave::SaveNow(const std::vector<uint8_t>& blob, const std::function<std::string()>& path,
                                int wait_ms) {
  for (int waited = 0; writing_.exchange(true, std::memory_order_acq_rel); ++waited) {
    if (waited >= wait_ms) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  saved_ = blob.size();
  Write(blob, path());
  writing_.exchange(false, std::memory_order_acq_rel);
  return true;
}

namespace {

// The cache when its size differs from the last save's: up to four attempts to take it.
bool TakeChangedCache(const PipelineCacheSave& save, const std::function<uint64_t()>& size,
                      const std::function<bool(uint8_t*, uint64_t)>& data, std::vector<uint8_t>* buffer) {
  for (int attempt = 0; attempt < kAutosaveAttempts; ++attempt) {
    const uint64_t n = size();
    if (n == 0 || n == save.saved()) return false;
    buffer->resize(n);
    if (data(buffer->data(), n)) return true;
  }
  return false;
}

}  // namespace

void AutosavePipelineCache(PipelineCacheSave* save, const std::function<uint64_t()>& size,
                           const std::function<bool(uint8_t*, uint64_t)>& data,
                           std::function<std::string()> path) {
  std::vector<uint8_t> buffer;
  if (TakeChangedCache(*save, size, data, &buffer)) save->Start(std::move(buffer), std::move(path));
}

bool SavePipelineCacheAtEnd(PipelineCacheSave* save, const std::function<uint64_t()>& size,
                            const std::function<bool(uint8_t*, uint64_t)>& data,
                            const std::function<std::string()>& path) {
  // A background save still writing holds an older cache: the end's save waits for it, a
  // while (a disk that hangs does not hold the end up for long).
  constexpr int kWaitMs = 2000;
  std::vector<uint8_t> buffer;
  return TakeChangedCache(*save, size, data, &buffer) && save->SaveNow(buffer, path, kWaitMs);
}

}  // namespace mrvhost
