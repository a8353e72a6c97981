#include "platform/printer_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

extern char** environ;

namespace tavir {

namespace {

// The search path of /bin/sh when PATH is not set.
constexpr char kShellDefaultPath[] = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

// Words the shell runs itself: whether they lead to a program is known only once the
// command has run, and its exit status tells.
constexpr std::string_view kShellWords[] = {
    "!",    "{",      "if",   "while", "until", "for",  "case",   "exec",   "command",
    "eval", ".",      ":",    "true",  "false", "echo", "printf", "read",   "cd",
    "set",  "export", "test", "[",     "time",  "trap", "umask",  "ulimit", "exit",
};

long long NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

bool IsShellSpecial(char c) {
  return c == '|' || c == '&' || c == ';' || c == '<' || c == '>' || c == '(' || c == ')';
}
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

// One word of a command line from pos on, its quotes taken off; pos moves behind it.
std::string NextWord(std::string_view line, size_t& pos) {
  std::string word;
  while (pos < line.size() && IsBlank(line[pos])) ++pos;
  while (pos < line.size() && !IsBlank(line[pos]) && !IsShellSpecial(line[pos])) {
    const char c = line[pos++];
    if (c == '\'') {
      while (pos < line.size() && line[pos] != '\'') word += line[pos++];
      if (pos < line.size()) ++pos;
    } else if (c == '"') {
      while (pos < line.size() && line[pos] != '"') {
        if (line[pos] == '\\' && pos + 1 < line.size()) ++pos;
        word += line[pos++];
      }
      if (pos < line.size()) ++pos;
    } else if (c == '\\' && pos < line.size()) {
      word += line[pos++];
    } else {
      word += c;
    }
  }
  return word;
}

bool IsAssignment(const std::string& word) {
  const size_t eq = word.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  for (size_t i = 0; i < eq; ++i) {
    const char c = word[i];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
  }
  return true;
}

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

bool ProgramOnPath(std::string_view name, const char* path) {
  if (name.empty() || name.find('/') != std::string_view::npos) return false;
  const std::string_view dirs = path != nullptr ? path : kShellDefaultPath;
  size_t start = 0;
  for (;;) {
    const size_t end = dirs.find(':', start);
    std::string dir(dirs.substr(start, end == std::string_view::npos ? end : end - start));
    if (dir.empty()) dir = ".";
    if (IsExecutableFile(dir + "/" + std::string(name))) return true;
    if (end == std::string_view::npos) return false;
    start = end + 1;
  }
}

bool CommandProgramFound(std::string_view command, const char* path) {
  size_t pos = 0;
  std::string word;
  do {
    word = NextWord(command, pos);
  } while (IsAssignment(word));
  if (word.empty()) {
    while (pos < command.size() && IsBlank(command[pos])) ++pos;
    // Nothing at all, or a construct of the shell's own such as a subshell.
    return pos < command.size() && command[pos] == '(';
  }
  for (std::string_view w : kShellWords)
    if (word == w) return true;
  if (word.find('/') != std::string::npos) return IsExecutableFile(word);
  return ProgramOnPath(word, path);
}

CommandPrinter::CommandPrinter(std::string command, CommandOutput output, int finishMs)
    : command_(std::move(command)), output_(output), finishMs_(finishMs) {}

CommandPrinter::~CommandPrinter() {
  if (pid_ > 0 || writeFd_ >= 0) EndOfJob();
}

int CommandPrinter::Status() {
  return CommandProgramFound(command_, std::getenv("PATH")) ? kPrinterReadyStatus
                                                            : kPrinterUnreachable;
}

bool CommandPrinter::Start() {
  failed_ = false;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  readFd_ = fds[0];
  writeFd_ = fds[1];

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_adddup2(&actions, readFd_, 0);
  if (output_ == CommandOutput::Discarded) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  // The command's own process group, so that one that does not finish is ended whole; no
  // signal blocked, and SIGPIPE as a command expects it.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  char sh[] = "/bin/sh", dashC[] = "-c";
  std::string line = command_;
  char* argv[] = {sh, dashC, line.data(), nullptr};
  pid_t pid = -1;
  const int err = posix_spawn(&pid, "/bin/sh", &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (err != 0) {
    CloseFd(readFd_);
    CloseFd(writeFd_);
    return false;
  }
  pid_ = pid;
  startedMs_ = NowMs();
  const int flags = ::fcntl(writeFd_, F_GETFL);
  if (flags < 0 || ::fcntl(writeFd_, F_SETFL, flags | O_NONBLOCK) < 0) {
    Stop();
    return false;
  }
  return true;
}

void CommandPrinter::Stop() {
  CloseFd(writeFd_);
  if (pid_ > 0) {
    ::kill(-pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
  CloseFd(readFd_);
}

bool CommandPrinter::Write(std::string_view bytes) {
  if (failed_) return false;
  if (writeFd_ < 0 && !Start()) {
    failed_ = true;
    return false;
  }
  while (!bytes.empty()) {
    const ssize_t n = ::write(writeFd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      // The pipe is full: the command is still reading, has stopped, or has gone.
      int status = 0;
      const bool gone = ::waitpid(pid_, &status, WNOHANG) == pid_;
      if (gone) pid_ = -1;
      if (gone || NowMs() - startedMs_ > finishMs_) break;
      pollfd p{writeFd_, POLLOUT, 0};
      ::poll(&p, 1, 20);
      continue;
    }
    break;
  }
  if (bytes.empty()) return true;
  failed_ = true;
  return false;
}

bool CommandPrinter::Finish() {
  CloseFd(writeFd_);
  int status = 0;
  for (;;) {
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) break;
    if (r < 0 && errno != EINTR) {
      pid_ = -1;
      return false;
    }
    if (NowMs() - startedMs_ >= finishMs_) {
      Stop();
      return false;
    }
    const timespec step{0, 5 * 1000 * 1000};
    nanosleep(&step, nullptr);
  }
  pid_ = -1;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool CommandPrinter::EndOfJob() {
  const bool started = writeFd_ >= 0 || pid_ > 0 || readFd_ >= 0;
  bool ok = !failed_;
  if (started) {
    // A command that went before its input was all written failed the write already.
    ok = ok && pid_ > 0 && Finish();
    int unread = 0;
    if (ok && ::ioctl(readFd_, FIONREAD, &unread) == 0 && unread > 0) ok = false;
    Stop();
  }
  failed_ = false;
  return ok;
}

}  // namespace tavir
