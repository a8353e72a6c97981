// A pseudo-terminal pair for tests of the real serial port, and a child process on its
// slave side (lrzsz, the simulator).
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace tavir::testing {

class PtyPair {
 public:
  PtyPair() {
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) == 0) {
      slaveName_ = name;
      termios tio{};
      ::tcgetattr(slave_, &tio);
      ::cfmakeraw(&tio);
      ::tcsetattr(slave_, TCSANOW, &tio);
    }
  }
  ~PtyPair() {
    CloseMaster();
    CloseSlave();
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool ok() const { return master_ >= 0 && slave_ >= 0; }
  int master() const { return master_; }
  int slave() const { return slave_; }
  const std::string& slaveName() const { return slaveName_; }
  // Hands the master over (to a port that closes it).
  int ReleaseMaster() {
    int fd = master_;
    master_ = -1;
    return fd;
  }
  void CloseMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }
  void CloseSlave() {
    if (slave_ >= 0) ::close(slave_);
    slave_ = -1;
  }

 private:
  int master_ = -1, slave_ = -1;
  std::string slaveName_;
};

// A program run with the given descriptor as its standard input and output.
class Child {
 public:
  Child(const std::vector<std::string>& argv, int stdio, const std::string& errFile = "") {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();
      ::dup2(stdio, 0);
      ::dup2(stdio, 1);
      int err = ::open(errFile.empty() ? "/dev/null" : errFile.c_str(),
                       O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (err >= 0) ::dup2(err, 2);
      for (int fd = 3; fd < 256; ++fd) ::close(fd);
      std::vector<char*> args;
      for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::execvp(args[0], args.data());
      ::_exit(127);
    }
  }
  // The exit status, waiting at most the given time; -1 when still running (then killed).
  int Wait(int milliseconds) {
    if (pid_ <= 0) return -1;
    for (int waited = 0;; waited += 10) {
      int status = 0;
      pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (waited >= milliseconds) break;
      timespec ts{0, 10 * 1000000L};
      ::nanosleep(&ts, nullptr);
    }
    Kill();
    return -1;
  }
  void Kill() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
  ~Child() { Kill(); }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

}  // namespace tavir::testing
