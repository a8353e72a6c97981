#include "platform/printer_device.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace tavir {

namespace {

// Writes all bytes, without letting a FIFO whose reader went away end the program with
// SIGPIPE: the signal is held back during the write and a SIGPIPE it raised is taken.
bool WriteAll(int fd, std::string_view bytes) {
  sigset_t pipeOnly, previous;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  sigset_t pendingBefore;
  sigpending(&pendingBefore);
  const bool wasPending = sigismember(&pendingBefore, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous);

  int err = 0;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : EIO;
      break;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }

  if (err == EPIPE && !wasPending) {
    const timespec zero{0, 0};
    while (sigtimedwait(&pipeOnly, nullptr, &zero) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return err == 0;
}

// A missing printer path that may be created as a file: its directory exists and is not
// the device directory.
bool MayCreateFile(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path parent = std::filesystem::absolute(path, ec).parent_path();
  if (ec) return false;
  const std::filesystem::path dir = std::filesystem::canonical(parent, ec);
  if (ec || !std::filesystem::is_directory(dir, ec)) return false;
  const std::string d = dir.string();
  return d != "/dev" && d.rfind("/dev/", 0) != 0;
}

}  // namespace

DevicePrinter::DevicePrinter(std::string path) : path_(std::move(path)) {}

DevicePrinter::~DevicePrinter() {
  Close();
}

void DevicePrinter::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool DevicePrinter::Open() {
  if (fd_ >= 0) return true;
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0) {
    if (errno != ENOENT || !MayCreateFile(path_)) return false;
    fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    return fd_ >= 0;
  }
  int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY;
  if (S_ISREG(st.st_mode)) {
    flags |= O_APPEND;
  } else if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
    // Never wait in open: a FIFO without a reader fails at once, and a device opens
    // without waiting for the line. Writes then block as a printer's do.
    flags |= O_NONBLOCK;
  } else {
    return false;
  }
  fd_ = ::open(path_.c_str(), flags);
  if (fd_ < 0) return false;
  if (flags & O_NONBLOCK) {
    const int now = ::fcntl(fd_, F_GETFL);
    if (now < 0 || ::fcntl(fd_, F_SETFL, now & ~O_NONBLOCK) < 0) {
      Close();
      return false;
    }
  }
  if (S_ISCHR(st.st_mode)) {
    // A parallel port reports a printer error as a failed write instead of retrying
    // for ever. Devices without the request ignore it.
    ::ioctl(fd_, LPABORT, 1);
  }
  return true;
}

int DevicePrinter::Status() {
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0)
    return errno == ENOENT && MayCreateFile(path_) ? kPrinterReadyStatus : kPrinterUnreachable;
  if (S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode)) return kPrinterReadyStatus;
  if (!S_ISCHR(st.st_mode)) return kPrinterUnreachable;

  // A parallel port allows one opener: ask through the open output when there is one.
  int fd = fd_;
  const bool own = fd < 0;
  if (own) fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return kPrinterUnreachable;
  int port = 0;
  int status = kPrinterReadyStatus;
  if (::ioctl(fd, LPGETSTATUS, &port) == 0)
    status = BiosPrinterStatus(port);
  else if (errno != ENOTTY && errno != EINVAL)
    status = kPrinterUnreachable;
  if (own) ::close(fd);
  return status;
}

bool DevicePrinter::Write(std::string_view bytes) {
  if (!Open()) return false;
  if (WriteAll(fd_, bytes)) return true;
  Close();
  return false;
}

}  // namespace tavir
