// The game's side of the shared mapping: creates it, starts mrv-gpu on it, writes
// messages into the ring and reads the replies.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "host/gpu_shm.h"
#include "platform/game/ring_writer.h"

namespace mrvgame {

struct LaunchOptions {
  std::string gpu_path;           // the mrv-gpu program
  std::vector<std::string> args;  // more arguments after the handle and "--parent="
  bool headless = false;          // start it without a display (no window can open)
  bool pass_handle = true;        // the mapping's descriptor as the first argument
  pid_t parent = 0;               // the id given with "--parent=": 0 = this process, -1 = none
  std::vector<std::string> env;   // "NAME=value" entries set for mrv-gpu alone
  std::string stderr_path;        // mrv-gpu's standard error into this file (tests)
};

class GameSession {
public:
  // Sees every message after it was written (extensions: shots, audio, pad read-back).
  using Observer = std::function<void(GameSession&, const GpuMsg&, const uint8_t* payload)>;

  GameSession() = default;
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;
  ~GameSession();

  // Creates the mapping (size bytes; kGpuShmSize for a real game) and writes the header.
  bool Create(std::string* error, uint64_t size = kGpuShmSize);
  GpuHeader* Header() { return header_; }
  uint8_t* Base() { return base_; }
  const uint8_t* Reply() const { return base_ + kGpuReplyOffset; }
  int Descriptor() const { return fd_; }

  // Starts mrv-gpu with the mapping's descriptor.
  bool Start(const LaunchOptions& options, std::string* error);
  pid_t GpuPid() const { return pid_; }

  // Waits for the status word: kGpuStatusReady, kGpuStatusFailed, or 0 when mrv-gpu ended
  // without setting it.
  uint32_t WaitReady();

  // Writes one message (and, for Vsync, the game's vsync number first). False when mrv-gpu
  // has ended or the message cannot fit the ring.
  bool Send(uint32_t type, uint32_t a, uint32_t b, const void* payload = nullptr,
            uint32_t size = 0);
  // Waits until the reply token equals token. False when mrv-gpu ended first.
  bool WaitReply(uint32_t token);
  // A token for a request of the game's own, different from the one last answered.
  uint32_t NewToken();

  void AddObserver(Observer observer) { observers_.push_back(std::move(observer)); }

  // A buggy or hostile game: the vsync word written this many vsyncs ahead of the number
  // each Vsync message carries (0, the default: the same number).
  void SetVsyncWordLead(uint32_t lead) { vsync_word_lead_ = lead; }
  // A buggy game: never wakes mrv-gpu when it finds it asleep on the ring (after Create).
  void SetWakesReader(bool wakes) {
    if (writer_) writer_->SetWakesReader(wakes);
  }

  // True while mrv-gpu runs (reaps it once it has ended).
  bool Alive();
  // Waits for mrv-gpu to end: its exit code, or 128 + the signal that ended it.
  int WaitExit();
  // Waits at most timeout_ms; -1 when it still runs.
  int WaitExitFor(int timeout_ms);

private:
  void Reaped(int status);

  int fd_ = -1;
  uint64_t size_ = 0;
  uint8_t* base_ = nullptr;
  GpuHeader* header_ = nullptr;
  std::unique_ptr<RingWriter> writer_;
  pid_t pid_ = -1;
  bool ended_ = false;
  int exit_code_ = -1;
  uint32_t next_token_ = 0;
  uint32_t vsync_word_lead_ = 0;
  std::vector<Observer> observers_;
};

// The mrv-gpu program next to this one in the build tree (host/mrv-gpu), or "mrv-gpu".
std::string DefaultGpuPath();

}  // namespace mrvgame
