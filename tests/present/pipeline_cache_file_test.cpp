#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>

#include "host/pipeline_cache_file.h"
#include "temp_dir.h"

namespace mrvhost {
namespace {

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Waits (bounded) until the background save has finished.
void WaitForSave(const PipelineCacheSave& save) {
  for (int i = 0; i < 2000 && save.writing(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_FALSE(save.writing());
}

TEST(PipelineCacheFileTest, PathAndFolders) {
  mrvtest::TempDir dir;
  EXPECT_EQ(PipelineCachePathIn(""), "");
  EXPECT_EQ(PipelineCachePathIn(dir.Path()), dir.Path() + "/mrv/cache/pipeline_cache.bin");
  EXPECT_TRUE(IsFolder(dir.Path() + "/mrv/cache"));
  // Backslashes of a Windows-style value become slashes.
  std::string back = dir.Path() + "\\sub";
  mkdir((dir.Path() + "/sub").c_str(), 0777);
  EXPECT_EQ(PipelineCachePathIn(back), dir.Path() + "/sub/mrv/cache/pipeline_cache.bin");
}

// A new user's home without its cache folder (nor any folder below it): the path's every
// folder is made, and a save lands in the file.
TEST(PipelineCacheFileTest, MissingFoldersOfTheLocalDataFolderAreMade) {
  mrvtest::TempDir dir;
  const std::string local = dir.Path() + "/home/newcomer/.cache";
  const std::string path = PipelineCachePathIn(local);
  EXPECT_EQ(path, local + "/mrv/cache/pipeline_cache.bin");
  EXPECT_TRUE(IsFolder(local + "/mrv/cache"));
  PipelineCacheSave save;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(save.Start({5, 6, 7}, [&] { return path; }));
  WaitForSave(save);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(ReadAll(path), std::string("\x05\x06\x07", 3));
}

TEST(PipelineCacheFileTest, ReadMissingAndPresent) {
  mrvtest::TempDir dir;
  std::vector<uint8_t> bytes{1, 2, 3};
  EXPECT_FALSE(ReadPipelineCacheFile("", &bytes));
  EXPECT_TRUE(bytes.empty());
  EXPECT_FALSE(ReadPipelineCacheFile(dir.File("none.bin"), &bytes));
  // A folder cannot be read as a file.
  EXPECT_FALSE(ReadPipelineCacheFile(dir.Path(), &bytes));
  std::ofstream(dir.File("c.bin"), std::ios::binary) << std::string("\x01\x00\x02", 3);
  ASSERT_TRUE(ReadPipelineCacheFile(dir.File("c.bin"), &bytes));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 0, 2}));
}

TEST(PipelineCacheFileTest, SaveRoundTripReplacesTheFile) {
  mrvtest::TempDir dir;
  const std::string path = dir.File("pipeline_cache.bin");
  PipelineCacheSave save;
  ASSERT_TRUE(save.Start({9, 8, 7, 6}, [&] { return path; }));
  EXPECT_EQ(save.saved(), 4u);
  WaitForSave(save);
  std::vector<uint8_t> back;
  ASSERT_TRUE(ReadPipelineCacheFile(path, &back));
  EXPECT_EQ(back, (std::vector<uint8_t>{9, 8, 7, 6}));
  EXPECT_FALSE(std::ifstream(path + ".tmp").good());

  ASSERT_TRUE(save.Start({1, 2}, [&] { return path; }));
  WaitForSave(save);
  EXPECT_EQ(ReadAll(path), std::string("\x01\x02", 2));
}

TEST(PipelineCacheFileTest, FailedWriteKeepsTheOldFileAndCountsAsSaved) {
  mrvtest::TempDir dir;
  const std::string path = dir.File("pipeline_cache.bin");
  std::ofstream(path, std::ios::binary) << "old";
  mkdir((path + ".tmp").c_str(), 0777);  // the temporary file cannot be created
  PipelineCacheSave save;
  ASSERT_TRUE(save.Start({1, 2, 3, 4, 5}, [&] { return path; }));
  WaitForSave(save);
  EXPECT_EQ(ReadAll(path), "old");
  EXPECT_EQ(save.saved(), 5u);
}

// A cache that cannot be written is told once, with what failed; the saves after it say
// nothing more.
TEST(PipelineCacheFileTest, FailedWritesAreToldOnce) {
  mrvtest::TempDir dir;
  const std::string path = dir.File("pipeline_cache.bin");
  mkdir((path + ".tmp").c_str(), 0777);  // the temporary file cannot be created
  PipelineCacheSave save;
  testing::internal::CaptureStderr();
  for (uint8_t size = 1; size <= 3; ++size) {
    ASSERT_TRUE(save.Start(std::vector<uint8_t>(size, 1), [&] { return path; }));
    WaitForSave(save);
  }
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log, "[mrv-gpu] pipeline cache: create of " + path +
                     ".tmp failed: Is a directory; not saved (pipelines are compiled again at the next start)\n");
}

TEST(PipelineCacheFileTest, NoPathWritesNothing) {
  // An empty path must not turn into a file of the working folder (".tmp" or the like).
  mrvtest::TempDir dir;
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  PipelineCacheSave save;
  ASSERT_TRUE(save.Start({1}, [] { return std::string(); }));
  WaitForSave(save);
  std::filesystem::current_path(before);
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(PipelineCacheFileTest, SaveWhileWritingIsDropped) {
  mrvtest::TempDir dir;
  const std::string path = dir.File("pipeline_cache.bin");
  PipelineCacheSave save;
  std::atomic<bool> release{false};
  // The first save's thread waits in its path callback until released.
  ASSERT_TRUE(save.Start({1, 1, 1}, [&] {
    while (!release.load()) std::this_thread::yield();
    return path;
  }));
  EXPECT_FALSE(save.Start({2, 2, 2, 2}, [&] { return path; }));
  EXPECT_EQ(save.saved(), 3u);
  release = true;
  WaitForSave(save);
  EXPECT_EQ(ReadAll(path), std::string("\x01\x01\x01", 3));
}

TEST(PipelineCacheFileTest, AutosaveAttempts) {
  mrvtest::TempDir dir;
  const std::string path = dir.File("pipeline_cache.bin");
  auto where = [&] { return path; };
  PipelineCacheSave save;
  int reads = 0;
  uint64_t size = 0;
  auto size_fn = [&] { return size; };
  auto failing = [&](uint8_t*, uint64_t) {
    ++reads;
    return false;
  };
  // Empty cache: nothing read.
  AutosavePipelineCache(&save, size_fn, failing, where);
  EXPECT_EQ(reads, 0);
  // Reads that keep failing: four attempts, no save.
  size = 30;
  AutosavePipelineCache(&save, size_fn, failing, where);
  EXPECT_EQ(reads, 4);
  EXPECT_EQ(save.saved(), 0u);
  // The second attempt succeeds.
  reads = 0;
  auto second = [&](uint8_t* p, uint64_t n) {
    memset(p, 0xAB, n);
    return ++reads == 2;
  };
  AutosavePipelineCache(&save, size_fn, second, where);
  EXPECT_EQ(reads, 2);
  EXPECT_EQ(save.saved(), 30u);
  WaitForSave(save);
  EXPECT_EQ(ReadAll(path), std::string(30, '\xAB'));
  // Same size as the last save: nothing read.
  reads = 0;
  AutosavePipelineCache(&save, size_fn, second, where);
  EXPECT_EQ(reads, 0);
}

// The save at the end: written on the calling thread, at once when it returns, only when the
// cache changed size since the last save (or since the file it was loaded from), after a
// background save still writing an older cache has ended.
TEST(PipelineCacheFileTest, SaveAtTheEnd) {
  mrvtest::TempDir dir;
  const std::string path = dir.File("pipeline_cache.bin");
  auto where = [&] { return path; };
  uint64_t size = 40;
  auto size_fn = [&] { return size; };
  uint8_t fill = 0x11;
  auto data = [&](uint8_t* p, uint64_t n) {
    memset(p, fill, n);
    return true;
  };
  PipelineCacheSave save;
  save.Loaded(40);  // the file held this cache
  EXPECT_FALSE(SavePipelineCacheAtEnd(&save, size_fn, data, where));
  EXPECT_FALSE(std::filesystem::exists(path));

  // A background save of an older cache is still writing: the end's save follows it.
  std::atomic<bool> release{false};
  ASSERT_TRUE(save.Start(std::vector<uint8_t>(50, 0x22), [&] {
    while (!release.load()) std::this_thread::yield();
    return path;
  }));
  size = 60;
  fill = 0x33;
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    release = true;
  });
  EXPECT_TRUE(SavePipelineCacheAtEnd(&save, size_fn, data, where));
  releaser.join();
  EXPECT_FALSE(save.writing());
  EXPECT_EQ(ReadAll(path), std::string(60, '\x33'));
  EXPECT_EQ(save.saved(), 60u);
  EXPECT_FALSE(SavePipelineCacheAtEnd(&save, size_fn, data, where));  // unchanged since
}

// The start-up line tells a cache of pipelines, with its size; a cache that holds a driver's
// header alone (lavapipe's, or a fresh one) is not worth a line on every start.
TEST(PipelineCacheFileTest, OnlyACacheOfPipelinesIsTold) {
  const struct {
    uint64_t bytes;
    const char* line;
  } cases[] = {
      {0, ""},
      {56, ""},
      {1023, ""},
      {1024, "pipeline cache: 1 KB from /c/p.bin"},
      {812 * 1024 + 5, "pipeline cache: 812 KB from /c/p.bin"},
  };
  for (const auto& c : cases) EXPECT_EQ(PipelineCacheLoadedLine(c.bytes, "/c/p.bin"), c.line) << c.bytes;
}

}  // namespace
}  // namespace mrvhost
