// The serial kit on POSIX termios: COM1 and COM2 are the devices named by
// PROGRAMMER_COM1 (default /dev/ttyS0) and PROGRAMMER_COM2 (default /dev/ttyS1).
//
// A port is opened raw, 8 data bits, no parity, 1 stop bit, CLOCAL, with no flow control,
// for exclusive use (TIOCEXCL and an flock on the descriptor), and never blocks: a read
// takes a byte that is waiting or returns at once, a write that finds the output full waits
// with poll until the line takes it. Pseudo-terminals open like any serial device.
//
// The driver is asked for low latency (TIOCSSERIAL with ASYNC_LOW_LATENCY): a USB serial
// adapter otherwise holds what the programmer sends for up to its latency timer (16 ms by
// default) before the program sees it, on every echo and every XMODEM turnaround. A device
// or pseudo-terminal that refuses is left as it is.
//
// Error numbers are errno values; the ones an operator meets when opening:
//   ENOENT (2)  the device does not exist (check PROGRAMMER_COM1 / PROGRAMMER_COM2)
//   EACCES (13) no permission (the user is not in the device's group, often dialout)
//   EBUSY (16)  another program has the port open for exclusive use
//   ENOTTY (25) the name is not a serial device
//   EINVAL (22) a line setting the port cannot take (baud rate, data bits, ...)
#pragma once

#include <linux/serial.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/serial_kit.h"

namespace tavir {

// What became of the request for low latency.
enum class LowLatency {
  NotAsked,  // a descriptor taken over (Adopt)
  Set,       // the driver took it
  Already,   // the driver had it already
  Refused,   // the device has no such setting (a pseudo-terminal) or would not take it
};
// The driver's serial settings, read and written (TIOCGSERIAL and TIOCSSERIAL); 0 or -1
// with errno as ioctl answers.
struct SerialSettingsIo {
  std::function<int(serial_struct&)> get;
  std::function<int(const serial_struct&)> set;
};
// Asks for ASYNC_LOW_LATENCY through io, every other flag kept.
LowLatency AskLowLatency(const SerialSettingsIo& io);

class PosixSerialPort : public SerialPort {
 public:
  // Opens a serial device (or pseudo-terminal slave) by path, exclusively, raw 8N1 at
  // 9600 baud; null with the errno value on failure.
  static std::unique_ptr<PosixSerialPort> OpenDevice(const std::string& path, int& error);
  // Takes over a descriptor that is already open (for example a pseudo-terminal master);
  // no line settings are changed and no lock is taken. The descriptor is made non-blocking.
  static std::unique_ptr<PosixSerialPort> Adopt(int fd);
  ~PosixSerialPort() override;

  int GetOptions(LineOptions& options) override;
  int SetOptions(const LineOptions& options) override;
  int FlushInput() override;
  int FlushOutput() override;
  int Write(const uint8_t* data, size_t length) override;
  bool ReadByte(uint8_t& byte) override;
  bool WaitReadable(int milliseconds) override;
  // None once the line has hung up: a wait on the keys and the line together would wake at
  // once for ever on a dead line.
  int Descriptor() const override { return hungUp_ ? -1 : fd_; }

  int Fd() const { return fd_; }
  // False once the other end of the line has hung up (a pseudo-terminal closed).
  bool HungUp() const override { return hungUp_; }
  LowLatency LatencyAsked() const { return lowLatency_; }
  // The clock whose Pause lets the time of a wait pass on a hung-up line, which polls
  // readable at once for ever (the system clock unless set; a test hands in a virtual one).
  void SetDeadLineClock(Clock& clock) { deadLineClock_ = &clock; }

 private:
  PosixSerialPort(int fd, bool owned);
  bool Fill();

  int fd_;
  bool exclusive_;
  bool hungUp_ = false;
  LowLatency lowLatency_ = LowLatency::NotAsked;
  SystemClock systemClock_;
  Clock* deadLineClock_ = &systemClock_;
  LineOptions options_;
  uint8_t buffer_[4096];
  size_t head_ = 0, tail_ = 0;
};

// The termios speed constant of a baud rate, or 0 when the rate is not supported.
unsigned BaudConstant(long baudRate);

class PosixSerialKit : public SerialKit {
 public:
  PosixSerialKit(std::string com1, std::string com2);
  static PosixSerialKit FromEnvironment();
  std::unique_ptr<SerialPort> Open(int comPort, int inQueue, int outQueue, int& error) override;

 private:
  std::string com1_, com2_;
};

}  // namespace tavir
