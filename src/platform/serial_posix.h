// The serial kit on POSIX termios: COM1 and COM2 are the devices named by
// PROGRAMMER_COM1 (default /dev/ttyS0) and PROGRAMMER_COM2 (default /dev/ttyS1).
#pragma once

#include <string>

#include "platform/clock.h"
#include "platform/serial_kit.h"

namespace tavir {

class PosixSerialKit : public SerialKit {
 public:
  PosixSerialKit(std::string com1, std::string com2);
  static PosixSerialKit FromEnvironment();
  std::unique_ptr<SerialPort> Open(int comPort, int inQueue, int outQueue, int& error) override;

 private:
  std::string com1_, com2_;
};

}  // namespace tavir
