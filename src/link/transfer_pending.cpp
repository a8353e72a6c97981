// Stands in for the file transfer until the platform's own is built: no transfer can be
// made. The platform's definition replaces this one.
#include "platform/xmodem.h"

namespace tavir {

__attribute__((weak)) std::unique_ptr<FileTransfer> MakeFT(SerialPort&, Clock&, Drives&,
                                                           XferDirection, const std::string&,
                                                           int& error) {
  error = 1;
  return nullptr;
}

}  // namespace tavir
