// The serial communications kit: a COM port opened for one conversation, read without
// waiting, written, flushed and closed. Error results are non-zero numbers (the system's
// error number where one exists); the link shows them after its own texts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tavir {

struct LineOptions {
  long baudRate = 9600;
  int parity = 0;  // 0 none
  int dataBits = 8;
  int stopBits = 1;
  bool switches[5] = {false, false, false, false, false};
};

class SerialPort {
 public:
  virtual ~SerialPort() = default;
  virtual int GetOptions(LineOptions& options) = 0;
  virtual int SetOptions(const LineOptions& options) = 0;
  virtual int FlushInput() = 0;
  virtual int FlushOutput() = 0;
  // Sends bytes; returns 0 or an error number.
  virtual int Write(const uint8_t* data, size_t length) = 0;
  // Takes one waiting byte without waiting; false when none is there.
  virtual bool ReadByte(uint8_t& byte) = 0;
  // Waits at most the given time for a byte to arrive (on the program's clock); true when
  // one is waiting. Used by the file transfer so that it never spins.
  virtual bool WaitReadable(int milliseconds) = 0;
  // A descriptor that polls readable when bytes arrive, for waiting on the line and the
  // keyboard together; -1 when the port has none. Bytes the port already holds are seen
  // with WaitReadable(0), not on the descriptor.
  virtual int Descriptor() const { return -1; }
  // True once the other end of the line has gone (a pseudo-terminal closed, an adapter
  // pulled out): nothing more will arrive. A line that cannot tell says false.
  virtual bool HungUp() const { return false; }
};

class SerialKit {
 public:
  virtual ~SerialKit() = default;
  // Opens COM1 or COM2 with the queue sizes asked; on failure returns null and sets error.
  virtual std::unique_ptr<SerialPort> Open(int comPort, int inQueue, int outQueue, int& error) = 0;
};

}  // namespace tavir
