#include "platform/os/file_dialog.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace mrvos {

namespace {

constexpr size_t kMaxOutput = 64 * 1024;
constexpr size_t kKeptErrors = 4096;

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

std::vector<std::string> ZenityArgs(const FileFilter* filters, int count, const std::string& folder) {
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

// The program `name` as a search of PATH finds it (PATH unset: /bin and /usr/bin); empty with
// *error set when there is none to run.
std::string FindProgram(const std::string& name, int* error) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = getenv("PATH");
  std::string dirs = path ? path : "/bin:/usr/bin";
  *error = ENOENT;
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    start = end + 1;
    const std::string file = (dir.empty() ? std::string(".") : dir) + "/" + name;
    struct stat st;
    if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (access(file.c_str(), X_OK) == 0) return file;
    *error = EACCES;
  }
  return "";
}

// Starts the dialog with its standard output and error on these pipes and nothing else of
// this process (the game's mapping above all). It is killed when this process ends, however
// it ends (a quit, the window closed, the game gone, a signal, a crash): the thread that
// started it waits for it until then. The process id, or -1 with *error.
pid_t StartDialog(const std::string& program, const std::vector<std::string>& args, int out, int err, int* error) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The child reports a failed exec through this pipe, which the exec itself closes.
  int status[2];
  if (pipe2(status, O_CLOEXEC) != 0) {
    *error = errno;
    return -1;
  }
  const int null_in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // Only calls that are safe in the child of a threaded process, up to the exec.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);  // this process ended before the line above
    if (null_in >= 0) dup2(null_in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    dup2(status[1], 3);
    fcntl(3, F_SETFD, FD_CLOEXEC);
    closefrom(4);
    execv(program.c_str(), argv.data());
    const int failed = errno;
    ssize_t ignored = write(3, &failed, sizeof failed);
    (void)ignored;
    _exit(127);
  }
  const int forked = errno;
  close(status[1]);
  if (null_in >= 0) close(null_in);
  if (pid < 0) {
    close(status[0]);
    *error = forked;
    return -1;
  }
  int failed = 0;
  ssize_t n;
  while ((n = read(status[0], &failed, sizeof failed)) < 0 && errno == EINTR) {
  }
  close(status[0]);
  if (n == static_cast<ssize_t>(sizeof failed)) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    *error = failed;
    return -1;
  }
  return pid;
}

FileDialogAnswer RunZenity(const std::vector<std::string>& args) {
  FileDialogAnswer answer;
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
  int spawned = 0;
  pid_t pid = -1;
  const std::string program = FindProgram(args[0], &spawned);
  if (!program.empty()) {
    pid = StartDialog(program, args, out[1], err[1], &spawned);
    if (pid >= 0) spawned = 0;
  }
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

}  // namespace

void ShowOpenFileDialog(const FileFilter* filters, int count, const std::string& folder,
                        std::function<void(const FileDialogAnswer&)> done) {
  std::vector<std::string> args = ZenityArgs(filters, count, folder);
  std::thread([done = std::move(done), args] { done(RunZenity(args)); }).detach();
}

}  // namespace mrvos
