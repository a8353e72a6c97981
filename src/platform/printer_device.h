// The printer named by PROGRAMMER_PRINTER (default /dev/lp0): a parallel-port device whose
// status is mapped to the BIOS status byte, or a regular file or FIFO that is always ready.
#pragma once

#include <string>

#include "platform/printer.h"

namespace tavir {

class DevicePrinter : public Printer {
 public:
  explicit DevicePrinter(std::string path);
  static DevicePrinter FromEnvironment();
  int Status() override;
  bool Write(std::string_view bytes) override;

 private:
  std::string path_;
};

}  // namespace tavir
