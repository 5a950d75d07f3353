// mrv-gpu as the game starts it: start-up, the status word, and every way it ends, with
// the game's side played through the game session (and mrv-gamesim for --play).
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "input/gpu_pad.h"
#include "platform/game/game_session.h"
#include "platform/game/gif_packet.h"
#include "platform/game/stream_file.h"
#include "platform/os/shared_word.h"
#include "temp_dir.h"

namespace {

using mrvgame::GameSession;
using mrvgame::LaunchOptions;

class GpuProcessTest : public ::testing::Test {
protected:
  LaunchOptions Launch() {
    LaunchOptions o;
    o.gpu_path = MRV_GPU_PATH;
    o.headless = true;
    o.env = {"MRV_CONFIG=" + dir.File("settings.ini")};
    o.stderr_path = dir.File("gpu.log");
    return o;
  }
  // Starts mrv-gpu on a fresh mapping and waits for its status word.
  uint32_t StartGpu(const LaunchOptions& o) {
    std::string error;
    EXPECT_TRUE(game.Create(&error)) << error;
    EXPECT_TRUE(game.Start(o, &error)) << error;
    return game.WaitReady();
  }
  // A process that waits until it is killed: the game process the renderer watches.
  static pid_t StandIn() {
    const pid_t pid = fork();
    if (pid == 0) {
      pause();
      _exit(0);
    }
    return pid;
  }
  std::string Log() { return mrvtest::ReadFile(dir.File("gpu.log")); }
  // Whether the log holds line within ms milliseconds.
  bool LogShowsWithin(const std::string& line, int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      if (Log().find(line) != std::string::npos) return true;
      if (std::chrono::steady_clock::now() >= end) return false;
      usleep(2000);
    }
  }

  mrvtest::TempDir dir;
  GameSession game;
};

// docs/settings.md is what --list-settings prints from the key table: a key added, changed or
// dropped without the page written again fails here.
TEST(SettingsList, TheDocsPageIsWhatListSettingsPrints) {
  FILE* out = popen(MRV_GPU_PATH " --list-settings", "r");
  ASSERT_NE(out, nullptr);
  std::string printed;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, out)) > 0;) printed.append(buffer, n);
  EXPECT_EQ(pclose(out), 0);
  EXPECT_NE(printed.find("| `native_scale` | `2` | `1` to `8` | live | `MRV_GPU_NATIVE_SCALE` |"), std::string::npos)
      << printed;
  EXPECT_EQ(printed, mrvtest::ReadFile(MRV_DOCS_DIR "/settings.md"))
      << "write the page again: " MRV_GPU_PATH " --list-settings > docs/settings.md";
}

// --help says what mrv-gpu is and that the game starts it, and ends at once with 0; without
// the game's handle it says so, with 1.
TEST(GpuCommandLine, HelpAndAMissingHandle) {
  const struct {
    const char* args;
    int code;
    const char* starts;
  } cases[] = {
      {" --help", 0, "usage: mrv-gpu HANDLE --parent=PID\nThe renderer of the Morvane Ardent PC port"},
      {" -h", 0, "usage: mrv-gpu HANDLE --parent=PID\n"},
      {"", 1, "[mrv-gpu] mapping of handle 0 failed (mrv-gpu is started by the game)\n"},
  };
  for (const auto& c : cases) {
    FILE* out = popen((std::string(MRV_GPU_PATH) + c.args + " 2>&1").c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string printed;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, out)) > 0;) printed.append(buffer, n);
    const int status = pclose(out);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.code) << c.args << "\n" << printed;
    EXPECT_EQ(printed.rfind(c.starts, 0), 0u) << c.args << "\n" << printed;
  }
}

// Headless, the game still reads a pad once a vsync: neutral, counted as any other.
TEST_F(GpuProcessTest, HeadlessStartIsReadyAndQuitEndsWithZero) {
  ASSERT_EQ(StartGpu(Launch()), kGpuStatusReady) << Log();
  const GpuPad* pad = reinterpret_cast<const GpuPad*>(game.Base() + kGpuPadOffset);
  EXPECT_EQ(pad->valid, 0u);
  for (uint32_t n = 1; n <= 3; ++n) ASSERT_TRUE(game.Send(kGpuMsgVsync, n, 0));
  ASSERT_TRUE(game.Send(kGpuMsgQuit, 0, 0));
  EXPECT_EQ(game.WaitExit(), 0);
  std::string log = Log();
  EXPECT_NE(log.find("paraLLEl-GS on \""), std::string::npos) << log;
  EXPECT_NE(log.find(", headless, SSAA 1x\n"), std::string::npos) << log;
  EXPECT_NE(log.find("[mrv-gpu] quit after 3 vsyncs\n"), std::string::npos) << log;
  EXPECT_EQ(game.Header()->renderer_vsync, 3u);
  EXPECT_EQ(pad->valid, 1u);
  EXPECT_EQ(pad->count, 3u);
  EXPECT_EQ(pad->seq, 6u);
  EXPECT_EQ(pad->buttons, 0u);
  EXPECT_EQ(pad->lx, 128u);
  EXPECT_EQ(pad->ry, 128u);
}

TEST_F(GpuProcessTest, NoVulkanDeviceReportsStatusTwoAndExitsWithOne) {
  LaunchOptions o = Launch();
  o.env.push_back("VK_ICD_FILENAMES=" + dir.File("no_such_driver.json"));
  EXPECT_EQ(StartGpu(o), kGpuStatusFailed);
  EXPECT_EQ(game.WaitExit(), 1);
  std::string log = Log();
  EXPECT_TRUE(log.find("no Vulkan device") != std::string::npos ||
              log.find("no Vulkan loader") != std::string::npos)
      << log;
}

TEST_F(GpuProcessTest, GameGoneEndsTheRendererWithZeroWithinASecond) {
  const pid_t stand_in = StandIn();
  ASSERT_GE(stand_in, 0);
  LaunchOptions o = Launch();
  o.parent = stand_in;
  ASSERT_EQ(StartGpu(o), kGpuStatusReady) << Log();
  kill(stand_in, SIGKILL);
  waitpid(stand_in, nullptr, 0);
  // The second counts until the renderer says it is going, not until it is reaped: the
  // kernel ends every thread first, and a low-priority driver thread (Mesa's shader-cache
  // writer runs at nice 19) can be starved for seconds on a loaded machine.
  EXPECT_TRUE(LogShowsWithin("[mrv-gpu] game went away\n", 1000)) << Log();
  int code = game.WaitExitFor(60000);
  EXPECT_EQ(code, 0) << Log();
  if (code < 0) kill(game.GpuPid(), SIGKILL);
  game.WaitExit();
}

// A game that dies with a long stream in the ring: the renderer ends at the next vsync it
// takes, not once the backlog is played.
TEST_F(GpuProcessTest, GameGoneWithABacklogEndsTheRendererAtTheNextVsync) {
  const pid_t stand_in = StandIn();
  ASSERT_GE(stand_in, 0);
  LaunchOptions o = Launch();
  o.parent = stand_in;
  std::string error;
  ASSERT_TRUE(game.Create(&error)) << error;
  ASSERT_TRUE(game.Start(o, &error)) << error;
  // The renderer held before it reads the ring while the game writes frames of a small
  // upload and a vsync (seconds of work for the renderer) and dies (not reaped yet, so the
  // renderer can still open its watch on it); let go, it finds the backlog and a dead game.
  ASSERT_EQ(kill(game.GpuPid(), SIGSTOP), 0);
  ASSERT_EQ(mrvos::LoadAcquire(&game.Header()->status), 0u);
  constexpr uint32_t kFrames = 20000;
  uint32_t pixels[16 * 16];
  for (uint32_t i = 0; i < 256; ++i) pixels[i] = 0x80000000u | (i * 0x00010203u);
  const mrvgame::GifPacket up = mrvgame::UploadPacket(0, 1, 0, 0, 0, 16, 16, pixels, sizeof pixels);
  for (uint32_t n = 1; n <= kFrames; ++n) {
    ASSERT_TRUE(game.Send(kGpuMsgGif, 2, 0, up.Bytes().data(), up.Size()));
    ASSERT_TRUE(game.Send(kGpuMsgVsync, n, n & 1));
  }
  kill(stand_in, SIGKILL);
  ASSERT_EQ(kill(game.GpuPid(), SIGCONT), 0);
  ASSERT_EQ(game.WaitReady(), kGpuStatusReady) << Log();
  const auto ready = std::chrono::steady_clock::now();
  EXPECT_TRUE(LogShowsWithin("[mrv-gpu] game went away\n", 1000)) << Log();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - ready).count();
  waitpid(stand_in, nullptr, 0);
  int code = game.WaitExitFor(60000);
  EXPECT_EQ(code, 0) << Log();
  if (code < 0) kill(game.GpuPid(), SIGKILL);
  game.WaitExit();
  const GpuHeader* h = game.Header();
  const uint32_t unread = mrvos::LoadAcquire(&h->write_pos) - mrvos::LoadAcquire(&h->read_pos);
  EXPECT_GT(unread, 0u) << "the dead game's backlog was played to its end";
  EXPECT_LE(mrvos::LoadAcquire(&h->renderer_vsync), 2u) << "a vsync or two";
  std::printf("gone told %.2f s after ready, %u of %u vsyncs done\n", seconds,
              mrvos::LoadAcquire(&h->renderer_vsync), kFrames);
}

// A stop asked for while start-up is under way (here while the settings are read: a legacy
// settings file that is a pipe the test holds open) ends it at the next stage, as a stop ends
// a running renderer: its line, exit code 0, the settings migrated so far saved. The game is
// told that no renderer is coming (status 2) and never sees ready.
TEST_F(GpuProcessTest, StopDuringStartUpEndsItWithoutReady) {
  ASSERT_EQ(mkdir(dir.File("mrv").c_str(), 0777), 0);
  const std::string legacy = dir.File("mrv/input.ini");
  ASSERT_EQ(mkfifo(legacy.c_str(), 0666), 0);
  LaunchOptions o = Launch();
  o.env.push_back("APPDATA=" + dir.Path());
  std::string error;
  ASSERT_TRUE(game.Create(&error)) << error;
  ASSERT_TRUE(game.Start(o, &error)) << error;
  // Opened for writing once the renderer reads it: its stop handlers are in place by then.
  int fd = -1;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((fd = open(legacy.c_str(), O_WRONLY | O_NONBLOCK)) < 0 && game.Alive() &&
         std::chrono::steady_clock::now() < until) {
    usleep(2000);
  }
  ASSERT_GE(fd, 0) << Log();
  ASSERT_EQ(kill(game.GpuPid(), SIGTERM), 0);
  const std::string text = "[display]\naspect = 16:9\n";
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);

  EXPECT_EQ(game.WaitReady(), kGpuStatusFailed);
  EXPECT_EQ(game.WaitExit(), 0);
  const std::string log = Log();
  EXPECT_NE(log.find("[mrv-gpu] asked to stop (signal 15)\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("paraLLEl-GS on"), std::string::npos) << log;
  EXPECT_NE(mrvtest::ReadFile(dir.File("settings.ini")).find("aspect = 16:9"), std::string::npos) << log;
  EXPECT_EQ(mrvos::LoadAcquire(&game.Header()->status), kGpuStatusFailed);
}

struct EndCase {
  const char* name;
  int code;
  const char* line;
};

// The ends that happen before the ring is read: no status is written.
TEST_F(GpuProcessTest, StartFailuresEndWithOneAndLeaveTheStatusAlone) {
  {  // no handle on the command line
    LaunchOptions o = Launch();
    o.pass_handle = false;
    std::string error;
    ASSERT_TRUE(game.Create(&error));
    ASSERT_TRUE(game.Start(o, &error));
    EXPECT_EQ(game.WaitExit(), 1);
    EXPECT_NE(Log().find("[mrv-gpu] mapping of handle 0 failed (mrv-gpu is started by the game)\n"),
              std::string::npos)
        << Log();
  }
  {  // a mapping smaller than the layout
    GameSession small;
    std::string error;
    ASSERT_TRUE(small.Create(&error, 0x10000));
    ASSERT_TRUE(small.Start(Launch(), &error));
    EXPECT_EQ(small.WaitExit(), 1);
    EXPECT_NE(Log().find("mapping of handle"), std::string::npos) << Log();
    EXPECT_EQ(small.Header()->status, 0u);
  }
  {  // a header of another version; a stream file named, which this system cannot take
    GameSession old;
    std::string error;
    ASSERT_TRUE(old.Create(&error));
    old.Header()->version = 8;
    LaunchOptions o = Launch();
    o.args.push_back("--stream=/tmp/stream.bin");
    ASSERT_TRUE(old.Start(o, &error));
    EXPECT_EQ(old.WaitExit(), 1);
    EXPECT_EQ(Log(),
              "[mrv-gpu] [debug] stream is not supported on Linux\n"
              "[mrv-gpu] bad shm header: version 8, not 9\n");
    EXPECT_EQ(old.Header()->status, 0u);
  }
}

TEST_F(GpuProcessTest, BadMessageTypeEndsWithOne) {
  ASSERT_EQ(StartGpu(Launch()), kGpuStatusReady) << Log();
  ASSERT_TRUE(game.Send(kGpuMsgVsync, 1, 0));
  ASSERT_TRUE(game.Send(11, 0, 0));
  EXPECT_EQ(game.WaitExit(), 1);
  EXPECT_NE(Log().find("[mrv-gpu] bad message type 11 at 16\n"), std::string::npos) << Log();
}

// A header whose payload would pass the ring's end, written by hand (the ring writer
// never makes one).
TEST_F(GpuProcessTest, OversizedMessageEndsWithOne) {
  ASSERT_EQ(StartGpu(Launch()), kGpuStatusReady) << Log();
  GpuMsg m{kGpuMsgGif, 0x7FFFFFF0u, 2, 0};
  memcpy(game.Base() + kGpuRingOffset, &m, sizeof m);
  mrvos::Exchange(&game.Header()->write_pos, 4096);
  EXPECT_EQ(game.WaitExit(), 1);
  EXPECT_NE(Log().find("bad message at 0: type 1 with 2147483632 bytes passes the ring's end"),
            std::string::npos)
      << Log();
}

// The stream file of the done-when check: every message type, requests answered into files.
class PlayTest : public GpuProcessTest {
protected:
  int Play(const std::vector<uint8_t>& stream) {
    std::string file = dir.File("stream.bin");
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
    std::string cmd = std::string(MRV_GAMESIM_PATH) + " --headless --gpu " + MRV_GPU_PATH + " --play " +
                      file + " --out " + dir.File("out") + " 2>" + dir.File("play.log");
    std::string env = "MRV_CONFIG=" + dir.File("settings.ini") + " ";
    int status = system((env + cmd).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

std::vector<uint8_t> EveryMessageType(bool end_with_quit) {
  using namespace mrvgame;
  std::vector<uint8_t> s;
  uint32_t pixels[16 * 16];
  for (uint32_t i = 0; i < 256; ++i) pixels[i] = 0x80000000u | (i * 0x00010203u);
  GifPacket up = UploadPacket(0, 1, 0, 0, 0, 16, 16, pixels, sizeof pixels);
  AppendRecord(&s, kGpuMsgGif, 2, 0, up.Bytes().data(), up.Size());
  // A local-to-host transfer of the top-left 4 x 1 pixels: one quadword for ReadFifo.
  GifPacket down;
  down.AdTag(4, true)
      .Ad(ParallelGS::reg::kBitBltBuf, 0 | (1ull << 16))
      .Ad(ParallelGS::reg::kTrxPos, 0)
      .Ad(ParallelGS::reg::kTrxReg, 4 | (1ull << 32))
      .Ad(ParallelGS::reg::kTrxDir, 1);
  AppendRecord(&s, kGpuMsgGif, 2, 0, down.Bytes().data(), down.Size());
  uint64_t dispfb = 1ull << 9, pmode = 0xFF27;
  AppendRecord(&s, kGpuMsgPrivReg, ParallelGS::priv::kDispfb1, 0, &dispfb, 8);
  AppendRecord(&s, kGpuMsgPrivReg, ParallelGS::priv::kPmode, 0, &pmode, 8);
  AppendRecord(&s, kGpuMsgVsync, 1, 0);
  AppendRecord(&s, kGpuMsgReadVram, 7, 0);
  AppendRecord(&s, kGpuMsgReadFifo, 8, 1);
  AppendRecord(&s, kGpuMsgNativeBatch, kGpuNativeNone, 0);
  AppendRecord(&s, kGpuMsgArtTexset, 0, 0);
  AppendRecord(&s, kGpuMsgArtImageSet, 1, 0);
  GpuSetupRequest request{};
  request.reason = 1;
  AppendRecord(&s, kGpuMsgSetup, 9, 0, &request, sizeof request);
  AppendRecord(&s, kGpuMsgVsync, 2, 1);
  if (end_with_quit) AppendRecord(&s, kGpuMsgQuit, 0, 0);
  return s;
}

TEST_F(PlayTest, EveryMessageTypeIsAnsweredAndQuitEndsWithZero) {
  for (bool quit : {false, true}) {
    ASSERT_EQ(Play(EveryMessageType(quit)), 0) << mrvtest::ReadFile(dir.File("play.log"));
    std::string log = mrvtest::ReadFile(dir.File("play.log"));
    EXPECT_NE(log.find("[mrv-gpu] quit after 2 vsyncs"), std::string::npos) << log;

    std::string vram = mrvtest::ReadFile(dir.File("out/vram_7.bin"));
    ASSERT_EQ(vram.size(), 0x400000u);
    uint32_t first;
    memcpy(&first, vram.data(), 4);
    EXPECT_EQ(first, 0x80000000u);  // pixel (0, 0) of the upload

    std::string fifo = mrvtest::ReadFile(dir.File("out/fifo_8.bin"));
    ASSERT_EQ(fifo.size(), 16u);
    uint32_t px[4];
    memcpy(px, fifo.data(), 16);
    EXPECT_EQ(px[1], 0x80000000u | 0x00010203u);  // pixel (1, 0)

    std::string setup = mrvtest::ReadFile(dir.File("out/setup_9.bin"));
    ASSERT_EQ(setup.size(), sizeof(GpuSetupReply));
    uint32_t result;
    memcpy(&result, setup.data(), 4);
    EXPECT_EQ(result, kGpuSetupHeadless);
  }
}

TEST_F(PlayTest, GamesimEndsWithTheRenderersStatus) {
  std::vector<uint8_t> s;
  mrvgame::AppendRecord(&s, kGpuMsgVsync, 1, 0);
  mrvgame::AppendRecord(&s, 12, 0, 0);
  EXPECT_EQ(Play(s), 1);
  EXPECT_NE(mrvtest::ReadFile(dir.File("play.log")).find("bad message type 12"), std::string::npos);
}

TEST_F(PlayTest, BrokenStreamFilesAreGamesimsOwnError) {
  std::vector<uint8_t> cut;
  mrvgame::AppendRecord(&cut, kGpuMsgGif, 2, 0, "0123456789abcdef", 16);
  cut.resize(cut.size() - 3);
  EXPECT_EQ(Play(cut), 3);
  EXPECT_NE(mrvtest::ReadFile(dir.File("play.log")).find("the payload is cut off"), std::string::npos);

  std::vector<uint8_t> repeated;  // a request whose token the game cannot tell from the last answer
  mrvgame::AppendRecord(&repeated, kGpuMsgReadFifo, 5, 1);
  mrvgame::AppendRecord(&repeated, kGpuMsgReadFifo, 5, 1);
  EXPECT_EQ(Play(repeated), 3);
  EXPECT_NE(mrvtest::ReadFile(dir.File("play.log")).find("equals the last answer's"), std::string::npos);
}

}  // namespace
