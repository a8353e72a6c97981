#include "platform/serial_posix.h"

#include <cerrno>
#include <cstdlib>

namespace tavir {

PosixSerialKit::PosixSerialKit(std::string com1, std::string com2)
    : com1_(std::move(com1)), com2_(std::move(com2)) {}

PosixSerialKit PosixSerialKit::FromEnvironment() {
  const char* c1 = std::getenv("PROGRAMMER_COM1");
  const char* c2 = std::getenv("PROGRAMMER_COM2");
  return PosixSerialKit(c1 != nullptr && *c1 ? c1 : "/dev/ttyS0",
                        c2 != nullptr && *c2 ? c2 : "/dev/ttyS1");
}

// Placeholder until the termios port lands: no port opens.
std::unique_ptr<SerialPort> PosixSerialKit::Open(int, int, int, int& error) {
  error = ENODEV;
  return nullptr;
}

}  // namespace tavir
