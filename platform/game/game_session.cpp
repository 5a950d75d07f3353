#include "platform/game/game_session.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "platform/game/exit_status.h"
#include "platform/os/futex.h"
#include "platform/os/shared_memory.h"
#include "platform/os/shared_word.h"

namespace mrvgame {

namespace {

constexpr int64_t kPollNs = 100000000;  // 100 ms between checks that mrv-gpu still runs

int64_t NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// True when entry ("NAME=value") sets the variable name.
bool Sets(std::string_view entry, std::string_view name) {
  return entry.size() > name.size() && entry.substr(0, name.size()) == name &&
         entry[name.size()] == '=';
}

}  // namespace

GameSession::~GameSession() {
  mrvos::UnmapSharedMemory(base_, size_);
  if (fd_ >= 0) close(fd_);
}

bool GameSession::Create(std::string* error, uint64_t size) {
  fd_ = mrvos::CreateSharedMemory("mrv-gpu-stream", size, error);
  if (fd_ < 0) return false;
  base_ = static_cast<uint8_t*>(mrvos::MapSharedMemory(static_cast<uint64_t>(fd_), size, error));
  if (!base_) return false;
  size_ = size;
  if (size >= sizeof(GpuHeader)) {
    header_ = reinterpret_cast<GpuHeader*>(base_);
    header_->magic = kGpuMagic;
    header_->version = kGpuVersion;
  }
  if (size >= kGpuShmSize) {
    writer_ = std::make_unique<RingWriter>(header_, base_ + kGpuRingOffset,
                                           static_cast<uint32_t>(kGpuRingSize));
    writer_->SetIdleCheck([this] { return Alive(); });
  }
  return true;
}

bool GameSession::Start(const LaunchOptions& options, std::string* error) {
  std::vector<std::string> args{options.gpu_path};
  if (options.pass_handle) args.push_back(std::to_string(fd_));
  if (options.parent >= 0) {
    pid_t parent = options.parent == 0 ? getpid() : options.parent;
    args.push_back("--parent=" + std::to_string(parent));
  }
  args.insert(args.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The environment is built before fork: the child only calls what is safe after it.
  std::vector<std::string> extra = options.env;
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e) {
    std::string_view entry(*e);
    std::string_view name = entry.substr(0, entry.find('='));
    bool display = name == "DISPLAY" || name == "WAYLAND_DISPLAY";
    bool replaced = false;
    for (const std::string& x : extra) replaced |= Sets(x, name);
    if (!(options.headless && display) && !replaced) envp.push_back(*e);
  }
  for (std::string& x : extra) envp.push_back(x.data());
  envp.push_back(nullptr);
  int err_fd = -1;
  if (!options.stderr_path.empty()) {
    err_fd = open(options.stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (err_fd < 0) {
      *error = options.stderr_path + ": " + strerror(errno);
      return false;
    }
  }

  // A program that cannot be started: the child sends exec's errno through this pipe, which
  // a successful exec closes unwritten.
  int exec_error[2];
  if (pipe2(exec_error, O_CLOEXEC) != 0) {
    *error = std::string("pipe: ") + strerror(errno);
    if (err_fd >= 0) close(err_fd);
    return false;
  }
  pid_t pid = fork();
  if (pid < 0) {
    *error = std::string("fork: ") + strerror(errno);
    if (err_fd >= 0) close(err_fd);
    close(exec_error[0]);
    close(exec_error[1]);
    return false;
  }
  if (pid == 0) {
    // The child alone inherits the mapping's descriptor.
    fcntl(fd_, F_SETFD, 0);
    if (err_fd >= 0) dup2(err_fd, STDERR_FILENO);
    execvpe(argv[0], argv.data(), envp.data());
    const int e = errno;
    ssize_t ignored = write(exec_error[1], &e, sizeof e);
    (void)ignored;
    _exit(kExitCannotRun);
  }
  if (err_fd >= 0) close(err_fd);
  close(exec_error[1]);
  int exec_errno = 0;
  ssize_t got;
  while ((got = read(exec_error[0], &exec_errno, sizeof exec_errno)) < 0 && errno == EINTR) {
  }
  close(exec_error[0]);
  pid_ = pid;
  ended_ = false;
  if (got == static_cast<ssize_t>(sizeof exec_errno)) {
    WaitExit();
    *error = strerror(exec_errno);
    return false;
  }
  return true;
}

void GameSession::Reaped(int status) {
  ended_ = true;
  exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool GameSession::Alive() {
  if (pid_ <= 0 || ended_) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    Reaped(status);
    return false;
  }
  return true;
}

int GameSession::WaitExit() {
  if (pid_ <= 0) return -1;
  while (!ended_) {
    int status = 0;
    pid_t r = waitpid(pid_, &status, 0);
    if (r == pid_) {
      Reaped(status);
    } else if (r < 0 && errno != EINTR) {
      return -1;
    }
  }
  return exit_code_;
}

int GameSession::WaitExitFor(int timeout_ms) {
  int64_t end = NowMs() + timeout_ms;
  while (Alive()) {
    if (NowMs() >= end) return -1;
    usleep(2000);
  }
  return exit_code_;
}

uint32_t GameSession::WaitReady() {
  for (;;) {
    uint32_t status = mrvos::LoadAcquire(&header_->status);
    if (status != 0) return status;
    if (!Alive()) return mrvos::LoadAcquire(&header_->status);
    mrvos::FutexWait(&header_->status, 0, kPollNs);
  }
}

bool GameSession::Send(uint32_t type, uint32_t a, uint32_t b, const void* payload, uint32_t size) {
  if (!writer_ || !Alive()) return false;
  if (type == kGpuMsgVsync) mrvos::StoreRelease(&header_->game_vsync, a + vsync_word_lead_);
  if (!writer_->Write(type, a, b, payload, size)) return false;
  GpuMsg msg{type, size, a, b};
  for (Observer& o : observers_) o(*this, msg, static_cast<const uint8_t*>(payload));
  return true;
}

bool GameSession::WaitReply(uint32_t token) {
  for (;;) {
    // Acquire: the reply bytes are read after the token was seen.
    uint32_t seen = mrvos::LoadAcquire(&header_->reply_token);
    if (seen == token) return true;
    if (!Alive()) return false;
    mrvos::FutexWait(&header_->reply_token, seen, kPollNs);
  }
}

uint32_t GameSession::NewToken() {
  uint32_t last = mrvos::LoadAcquire(&header_->reply_token);
  do {
    ++next_token_;
  } while (next_token_ == 0 || next_token_ == last);
  return next_token_;
}

std::string DefaultGpuPath() {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    self[n] = 0;
    std::string dir(self);
    dir.erase(dir.find_last_of('/'));
    // build/platform/game/mrv-gamesim -> build/host/mrv-gpu
    std::string candidate = dir + "/../../host/mrv-gpu";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "mrv-gpu";
}

}  // namespace mrvgame
