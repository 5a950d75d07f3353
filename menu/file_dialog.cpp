#include "menu/file_dialog.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace mrvmenu {

namespace {

constexpr size_t kMaxOutput = 64 * 1024;
constexpr size_t kKeptErrors = 4096;

DialogRunner g_runner;
thread_local std::string g_error;

struct Answer {
  bool failed = false;
  std::string path;   // empty: cancelled
  std::string error;  // when failed
};

// "iso;bin;img" as zenity's patterns, in both cases since its matching is case-sensitive.
std::string Patterns(const char* pattern) {
  std::string out;
  std::string list = pattern ? pattern : "*";
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    std::string ext = list.substr(start, end - start);
    start = end + 1;
    if (ext.empty()) continue;
    if (!out.empty()) out += ' ';
    if (ext == "*") {
      out += '*';
      continue;
    }
    std::string upper = ext;
    for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    out += "*." + ext;
    if (upper != ext) out += " *." + upper;
  }
  return out;
}

std::vector<std::string> ZenityArgs(const DialogFilter* filters, int count, const std::string& folder) {
  std::vector<std::string> args = {"zenity", "--file-selection"};
  for (int i = 0; i < count; ++i)
    args.push_back(std::string("--file-filter=") + filters[i].name + " | " + Patterns(filters[i].pattern));
  if (!folder.empty()) args.push_back("--filename=" + folder + (folder.back() == '/' ? "" : "/"));
  return args;
}

// The last line of zenity's complaints that says why it could not show itself.
std::string DisplayError(const std::string& errors) {
  size_t at = errors.find("cannot open display");
  if (at == std::string::npos) return "";
  size_t end = errors.find('\n', at);
  return errors.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

Answer RunZenity(const std::vector<std::string>& args) {
  Answer answer;
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    answer.failed = true;
    answer.error = std::string("cannot run zenity: ") + strerror(errno);
    return answer;
  }
  if (pipe2(err, O_CLOEXEC) != 0) {
    answer.failed = true;
    answer.error = std::string("cannot run zenity: ") + strerror(errno);
    close(out[0]);
    close(out[1]);
    return answer;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  // Nothing else of this process (the game's mapping above all) reaches the dialog.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  close(err[1]);

  std::string output, errors;
  if (spawned == 0) {
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open_pipes = 2;
    char buffer[4096];
    while (open_pipes > 0) {
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      for (pollfd& p : fds) {
        if (p.fd < 0 || p.revents == 0) continue;
        ssize_t n = read(p.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          p.fd = -1;
          --open_pipes;
          continue;
        }
        std::string& into = &p == &fds[0] ? output : errors;
        into.append(buffer, static_cast<size_t>(n));
        if (&p == &fds[0] && output.size() > kMaxOutput) output.resize(kMaxOutput);
        if (&p == &fds[1] && errors.size() > kKeptErrors) errors.erase(0, errors.size() - kKeptErrors);
      }
    }
  }
  close(out[0]);
  close(err[0]);
  if (spawned != 0) {
    answer.failed = true;
    answer.error = std::string("cannot run zenity: ") + strerror(spawned);
    return answer;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (code == 0) {
    answer.path = output.substr(0, output.find('\n'));
  } else if (code == 1 && DisplayError(errors).empty()) {
    // Cancelled or closed.
  } else {
    answer.failed = true;
    std::string why = DisplayError(errors);
    if (why.empty())
      why = WIFEXITED(status) ? "ended with code " + std::to_string(code)
                              : "ended by signal " + std::to_string(WTERMSIG(status));
    answer.error = "zenity: " + why;
  }
  return answer;
}

void ShowZenity(DialogCallback callback, void* userdata, const DialogFilter* filters, int count,
                const char* folder) {
  std::vector<std::string> args = ZenityArgs(filters, count, folder ? folder : "");
  std::thread([callback, userdata, args] {
    Answer answer = RunZenity(args);
    if (answer.failed) {
      SetFileDialogError(answer.error);
      callback(userdata, nullptr, -1);
      return;
    }
    const char* files[2] = {answer.path.empty() ? nullptr : answer.path.c_str(), nullptr};
    callback(userdata, files, -1);
  }).detach();
}

}  // namespace

void ShowOpenFileDialog(DialogCallback callback, void* userdata, const DialogFilter* filters,
                        int filter_count, const char* folder) {
  if (g_runner)
    g_runner(callback, userdata, filters, filter_count, folder);
  else
    ShowZenity(callback, userdata, filters, filter_count, folder);
}

void SetDialogRunner(DialogRunner runner) { g_runner = std::move(runner); }

const char* FileDialogError() { return g_error.c_str(); }

void SetFileDialogError(const std::string& error) { g_error = error; }

}  // namespace mrvmenu
