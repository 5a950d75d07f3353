// mrv-gpu started headless or in a window for the hostile tests and benchmark, and what
// they read of it: its peak memory and its log lines.
#pragma once
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/gpu_shm.h"
#include "platform/game/game_session.h"
#include "platform/game/hostile_scene.h"
#include "platform/os/shared_word.h"
#include "temp_dir.h"

namespace mrvtest {

// What mrv-gpu wrote to its standard error: dir's "gpu.log".
inline std::string Log(const TempDir& dir) { return ReadFile(dir.File("gpu.log")); }

// Starts the mrv-gpu at gpu_path on game, in a window on the X display DISPLAY names (a
// private Xvfb in tests) or headless, with the settings (INI text) as its settings file in
// dir and its log in dir's "gpu.log", plus extra environment; false with *error when it did
// not come up.
inline bool StartGpu(mrvgame::GameSession& game, const TempDir& dir, const char* gpu_path, const std::string& settings,
                     std::string* error, const std::vector<std::string>& env, bool window) {
  std::ofstream(dir.File("settings.ini")) << settings;
  mrvgame::LaunchOptions o;
  o.gpu_path = gpu_path;
  o.headless = !window;
  o.env = {"MRV_CONFIG=" + dir.File("settings.ini"), "APPDATA=" + dir.File("data")};
  if (window) o.env.insert(o.env.end(), {"LOCALAPPDATA=" + dir.Path(), "SDL_AUDIODRIVER=dummy"});
  o.env.insert(o.env.end(), env.begin(), env.end());
  o.stderr_path = dir.File("gpu.log");
  if (!game.Create(error) || !game.Start(o, error)) return false;
  if (game.WaitReady() == kGpuStatusReady) return true;
  *error = "not ready: " + Log(dir);
  return false;
}
inline bool StartHeadless(mrvgame::GameSession& game, const TempDir& dir, const char* gpu_path,
                          const std::string& settings, std::string* error,
                          const std::vector<std::string>& env = {}) {
  return StartGpu(game, dir, gpu_path, settings, error, env, false);
}
inline bool StartInWindow(mrvgame::GameSession& game, const TempDir& dir, const char* gpu_path,
                          const std::string& settings, std::string* error,
                          const std::vector<std::string>& env = {}) {
  return StartGpu(game, dir, gpu_path, settings, error, env, true);
}

// Ends the mrv-gpu of game when it goes out of scope, if it still runs: a failed check must
// not leave mrv-gpu running behind the test.
class EndGpuAtExit {
 public:
  explicit EndGpuAtExit(mrvgame::GameSession& game) : game_(game) {}
  EndGpuAtExit(const EndGpuAtExit&) = delete;
  EndGpuAtExit& operator=(const EndGpuAtExit&) = delete;
  ~EndGpuAtExit() {
    if (game_.GpuPid() > 0 && game_.Alive()) {
      kill(game_.GpuPid(), SIGKILL);
      game_.WaitExitFor(5000);
    }
  }

 private:
  mrvgame::GameSession& game_;
};

// Waits until mrv-gpu has done vsync, for as long as it keeps doing vsyncs: a loaded machine
// slows it down without stopping it. Gives up when it ended or did none for stall_ms; whether
// it has done vsync.
inline bool WaitForVsyncDone(mrvgame::GameSession& game, uint32_t vsync, int stall_ms) {
  using Clock = std::chrono::steady_clock;
  uint32_t done = mrvos::LoadAcquire(&game.Header()->renderer_vsync);
  Clock::time_point moved = Clock::now();
  while (done < vsync && game.Alive() && Clock::now() - moved < std::chrono::milliseconds(stall_ms)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const uint32_t now = mrvos::LoadAcquire(&game.Header()->renderer_vsync);
    if (now != done) moved = Clock::now();
    done = now;
  }
  return mrvos::LoadAcquire(&game.Header()->renderer_vsync) >= vsync;
}

// Waits for mrv-gpu's end while it keeps doing vsyncs (the ones still in the ring before a
// quit): gives up when it did none for stall_ms. Its exit code, -1 while it still runs.
inline int WaitExitWhileGoing(mrvgame::GameSession& game, int stall_ms) {
  for (;;) {
    const uint32_t before = mrvos::LoadAcquire(&game.Header()->renderer_vsync);
    const int code = game.WaitExitFor(stall_ms);
    if (code >= 0 || mrvos::LoadAcquire(&game.Header()->renderer_vsync) == before) return code;
  }
}

// How long the window tests let mrv-gpu stand still before they give up on it.
constexpr int kStallMs = 60000;

// Keeps the game in step with mrv-gpu: after each Vsync message the game waits (up to 6 s)
// until mrv-gpu has done that vsync. The UI blocks live in the mapping, not the ring, so a
// block is otherwise rewritten many times before mrv-gpu draws one of them.
inline void KeepInStep(mrvgame::GameSession& game) {
  game.AddObserver([](mrvgame::GameSession& g, const GpuMsg& msg, const uint8_t*) {
    if (msg.type == kGpuMsgVsync) WaitForVsyncDone(g, msg.a, 6000);
  });
}

// Under AddressSanitizer a process's resident memory also holds the allocator's quarantine,
// redzones and shadow: bounds on it are checked only in builds without it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentBoundsHold = false;
#else
constexpr bool kResidentBoundsHold = true;
#endif

// A field of the process's status file in KiB ("VmHWM:" and the like); 0 when it cannot be
// read.
inline uint64_t StatusKiB(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stoull(line.substr(field.size()));
  }
  return 0;
}

// The process's peak resident memory (VmHWM) in KiB; 0 when it cannot be read.
inline uint64_t PeakKiB(pid_t pid) { return StatusKiB(pid, "VmHWM:"); }

// The process's own resident memory now (RssAnon) in KiB: without the pages of the shared
// mapping, which fill in as the game's messages reach further into the ring; 0 when it cannot
// be read.
inline uint64_t OwnResidentKiB(pid_t pid) { return StatusKiB(pid, "RssAnon:"); }

// The CPU time used so far as a /proc stat file tells it, in milliseconds; 0 when it cannot
// be read.
inline double StatCpuMs(const std::string& path) {
  std::ifstream stat(path);
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t end = text.rfind(')');  // the name may hold blanks
  if (end == std::string::npos) return 0;
  std::istringstream fields(text.substr(end + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  // From the state (field 3) on: utime and stime are fields 14 and 15.
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The CPU time the process has used so far, all its threads (the software driver's too), in
// milliseconds; 0 when it cannot be read.
inline double CpuMs(pid_t pid) { return StatCpuMs("/proc/" + std::to_string(pid) + "/stat"); }

// The same for its main thread alone, which reads the stream's messages.
inline double MainThreadCpuMs(pid_t pid) {
  return StatCpuMs("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/stat");
}

// What a headless mrv-gpu left behind after playing a hostile case to its quit.
struct HostileRun {
  uint64_t peak_kib = 0;  // its peak resident memory
  int exit_status = -1;
  std::string log;
};

// Plays vsyncs vsyncs of the case against the mrv-gpu at gpu_path started headless with the
// settings in dir, then quits it; false with *error when it did not come up or the play
// failed or the quit could not be sent. paced: at 60 vsyncs a second; in_step: the game waits
// for each vsync to be done (KeepInStep).
inline bool PlayHostileHeadless(const mrvgame::hostile::Case* c, uint32_t vsyncs, const char* gpu_path,
                                const std::string& settings, const TempDir& dir, HostileRun* run, std::string* error,
                                bool paced = false, bool in_step = false) {
  mrvgame::GameSession game;
  if (in_step) KeepInStep(game);
  if (!StartHeadless(game, dir, gpu_path, settings, error)) return false;
  if (!mrvgame::hostile::Play(game, c, vsyncs, paced)) {
    *error = "the case was not played: " + Log(dir);
    return false;
  }
  run->peak_kib = PeakKiB(game.GpuPid());
  if (!game.Send(kGpuMsgQuit, 0, 0)) {
    *error = "the quit was not sent";
    return false;
  }
  run->exit_status = game.WaitExit();
  run->log = Log(dir);
  return true;
}

inline std::vector<std::string> LinesWith(const std::string& log, const std::string& what) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(start, end - start);
    if (line.find(what) != std::string::npos) out.push_back(line);
    start = end + 1;
  }
  return out;
}

}  // namespace mrvtest
