#include "platform/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace tavir {
namespace {

// The process that the lock file names (written by the holder once it had the lock).
pid_t HolderNamedInFile(int fd) {
  char buf[32] = {};
  const ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
  if (n <= 0) return 0;
  char* end = nullptr;
  const long pid = std::strtol(buf, &end, 10);
  return pid > 0 && end != buf ? static_cast<pid_t>(pid) : 0;
}

// The process the kernel lists with a flock on the file (for a holder that could not write
// its number: one that opened the file read-only).
pid_t HolderListedByTheKernel(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return 0;
  char file[64];
  std::snprintf(file, sizeof file, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"
    char kind[16] = {}, device[64] = {};
    long pid = 0;
    if (std::sscanf(line.c_str(), "%*d: %15s %*s %*s %ld %63s", kind, &pid, device) == 3 &&
        std::string(kind) == "FLOCK" && std::string(device) == file && pid > 0)
      return static_cast<pid_t>(pid);
  }
  return 0;
}

}  // namespace

DirectoryLock::~DirectoryLock() {
  if (fd_ >= 0) close(fd_);
}

DirectoryLock::Outcome DirectoryLock::Take(const std::string& path) {
  holder_ = 0;
  bool writable = true;
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0 && (errno == EACCES || errno == EROFS)) {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    writable = false;
  }
  if (fd < 0) return Outcome::NotPossible;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool busy = errno == EWOULDBLOCK;
    if (busy) {
      holder_ = HolderNamedInFile(fd);
      if (holder_ == 0) holder_ = HolderListedByTheKernel(fd);
    }
    close(fd);
    return busy ? Outcome::Busy : Outcome::NotPossible;
  }
  if (writable) {
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(fd, 0) == 0) {
      const ssize_t written = pwrite(fd, pid.data(), pid.size(), 0);
      (void)written;
    }
  }
  if (fd_ >= 0) close(fd_);
  fd_ = fd;
  return Outcome::Held;
}

}  // namespace tavir
