#include "platform/serial_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace tavir {
namespace {

// A write that makes no progress for this long has failed.
constexpr int kWriteStallMs = 10000;

// Deadlines use the monotonic clock, so setting the system time neither stretches nor cuts a wait.
uint64_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

}  // namespace

LowLatency AskLowLatency(const SerialSettingsIo& io) {
  serial_struct settings{};
  if (io.get(settings) != 0) return LowLatency::Refused;
  if ((settings.flags & ASYNC_LOW_LATENCY) != 0) return LowLatency::Already;
  settings.flags |= ASYNC_LOW_LATENCY;
  return io.set(settings) == 0 ? LowLatency::Set : LowLatency::Refused;
}

unsigned BaudConstant(long baudRate) {
  switch (baudRate) {
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    default:
      // No supported rate maps to 0, so SetOptions can take it as a refusal and return EINVAL.
      return 0;
  }
}

// The port closes fd in either case; owned only tells the destructor whether there are locks to
// undo.
PosixSerialPort::PosixSerialPort(int fd, bool owned) : fd_(fd), exclusive_(owned) {}

std::unique_ptr<PosixSerialPort> PosixSerialPort::OpenDevice(const std::string& path, int& error) {
  error = 0;
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  if (!::isatty(fd)) {
    ::close(fd);
    error = ENOTTY;
    return nullptr;
  }
  // flock keeps out every other program that locks, root included; TIOCEXCL refuses any
  // later open of the device by programs that do not.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = (errno == EWOULDBLOCK) ? EBUSY : errno;
    ::close(fd);
    return nullptr;
  }
  if (::ioctl(fd, TIOCEXCL) != 0) {
    error = errno;
    ::close(fd);
    return nullptr;
  }
  std::unique_ptr<PosixSerialPort> port(new PosixSerialPort(fd, true));
  port->lowLatency_ =
      AskLowLatency({[fd](serial_struct& s) { return ::ioctl(fd, TIOCGSERIAL, &s); },
                     [fd](const serial_struct& s) { return ::ioctl(fd, TIOCSSERIAL, &s); }});
  LineOptions defaults;
  error = port->SetOptions(defaults);
  if (error != 0) return nullptr;
  port->FlushInput();
  return port;
}

std::unique_ptr<PosixSerialPort> PosixSerialPort::Adopt(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  return std::unique_ptr<PosixSerialPort>(new PosixSerialPort(fd, false));
}

PosixSerialPort::~PosixSerialPort() {
  if (exclusive_) {
    ::ioctl(fd_, TIOCNXCL);
    ::flock(fd_, LOCK_UN);
  }
  ::close(fd_);
}

int PosixSerialPort::GetOptions(LineOptions& options) {
  options = options_;
  return 0;
}

// options_ changes only after the device has taken the settings, so GetOptions keeps giving the
// last set that succeeded.
int PosixSerialPort::SetOptions(const LineOptions& options) {
  const unsigned speed = BaudConstant(options.baudRate);
  if (speed == 0 || (options.dataBits != 7 && options.dataBits != 8) ||
      (options.stopBits != 1 && options.stopBits != 2) || options.parity < 0 ||
      options.parity > 2) {
    return EINVAL;
  }
  termios tio{};
  if (::tcgetattr(fd_, &tio) != 0) return errno;
  ::cfmakeraw(&tio);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  tio.c_cflag |= CLOCAL | CREAD | (options.dataBits == 7 ? CS7 : CS8);
  if (options.stopBits == 2) tio.c_cflag |= CSTOPB;
  if (options.parity == 1) tio.c_cflag |= PARENB | PARODD;
  if (options.parity == 2) tio.c_cflag |= PARENB;
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  // With both at zero a read returns at once with whatever has arrived, possibly nothing.
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0) return errno;
  if (::tcsetattr(fd_, TCSANOW, &tio) != 0) return errno;
  options_ = options;
  return 0;
}

int PosixSerialPort::FlushInput() {
  // Bytes already buffered here are beyond the reach of tcflush; kept, they would be read as fresh
  // input.
  head_ = tail_ = 0;
  if (::tcflush(fd_, TCIFLUSH) != 0 && errno != ENOTTY) return errno;
  // A pseudo-terminal master has no input queue of its own to flush: read it empty.
  uint8_t scrap[256];
  while (::read(fd_, scrap, sizeof scrap) > 0) {
  }
  return 0;
}

int PosixSerialPort::FlushOutput() {
  if (::tcflush(fd_, TCOFLUSH) != 0 && errno != ENOTTY) return errno;
  return 0;
}

int PosixSerialPort::Write(const uint8_t* data, size_t length) {
  // The limit is on a stall, not on the whole write: each accepted piece restarts it. After 4000
  // ms without progress, poll gets the remaining 6000.
  uint64_t lastProgress = MonotonicMs();
  while (length > 0) {
    ssize_t n = ::write(fd_, data, length);
    if (n > 0) {
      data += n;
      length -= static_cast<size_t>(n);
      lastProgress = MonotonicMs();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return errno;
    const uint64_t waited = MonotonicMs() - lastProgress;
    if (waited >= static_cast<uint64_t>(kWriteStallMs)) return ETIMEDOUT;
    pollfd pfd{fd_, POLLOUT, 0};
    int r = ::poll(&pfd, 1, static_cast<int>(kWriteStallMs - waited));
    if (r < 0 && errno != EINTR) return errno;
    if (r > 0 && (pfd.revents & (POLLERR | POLLNVAL))) return EIO;
  }
  return 0;
}

bool PosixSerialPort::Fill() {
  ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
  if (n > 0) {
    head_ = 0;
    tail_ = static_cast<size_t>(n);
    return true;
  }
  // The other end has gone: a pty whose other side closed, an adapter pulled out. A device
  // read raw without a minimum reads nothing at all on a quiet line as well: only the line's
  // own hang-up tells the two apart.
  if (n < 0 && errno == EIO) {
    hungUp_ = true;
  } else if (n == 0) {
    pollfd pfd{fd_, POLLIN, 0};
    hungUp_ = ::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR)) != 0;
  }
  return false;
}

bool PosixSerialPort::ReadByte(uint8_t& byte) {
  if (head_ == tail_ && !Fill()) return false;
  byte = buffer_[head_++];
  return true;
}

bool PosixSerialPort::WaitReadable(int milliseconds) {
  if (head_ != tail_) return true;
  const uint64_t end = MonotonicMs() + static_cast<uint64_t>(milliseconds > 0 ? milliseconds : 0);
  for (;;) {
    const uint64_t now = MonotonicMs();
    const int left = now >= end ? 0 : static_cast<int>(end - now);
    pollfd pfd{fd_, POLLIN, 0};
    int r = ::poll(&pfd, 1, left);
    if (r < 0 && errno == EINTR) continue;
    if (r > 0 && (pfd.revents & POLLIN) && (pfd.revents & (POLLHUP | POLLERR)) == 0) {
      hungUp_ = false;
      return true;
    }
    // A hung-up line polls readable for ever; it is readable only while bytes are left.
    if (r > 0 && (pfd.revents & POLLIN) && Fill()) return true;
    if (r > 0) {
      // Hung up or in error: nothing will arrive; let the time pass instead of spinning.
      hungUp_ = hungUp_ || (pfd.revents & POLLHUP) != 0;
      if (left > 0) deadLineClock_->Pause(left);
    }
    return false;
  }
}

PosixSerialKit::PosixSerialKit(std::string com1, std::string com2)
    : com1_(std::move(com1)), com2_(std::move(com2)) {}

PosixSerialKit PosixSerialKit::FromEnvironment() {
  const char* c1 = std::getenv("PROGRAMMER_COM1");
  const char* c2 = std::getenv("PROGRAMMER_COM2");
  // A variable that is set but empty counts as unset and gives the default device.
  return PosixSerialKit(c1 != nullptr && *c1 ? c1 : "/dev/ttyS0",
                        c2 != nullptr && *c2 ? c2 : "/dev/ttyS1");
}

// The queue sizes are the kernel's business on POSIX; they are accepted and not used.
std::unique_ptr<SerialPort> PosixSerialKit::Open(int comPort, int, int, int& error) {
  if (comPort != 1 && comPort != 2) {
    error = ENODEV;
    return nullptr;
  }
  return PosixSerialPort::OpenDevice(comPort == 1 ? com1_ : com2_, error);
}

}  // namespace tavir
