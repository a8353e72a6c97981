#include "platform/printer_device.h"

#include <cstdlib>

namespace tavir {

DevicePrinter::DevicePrinter(std::string path) : path_(std::move(path)) {}

DevicePrinter DevicePrinter::FromEnvironment() {
  const char* p = std::getenv("PROGRAMMER_PRINTER");
  return DevicePrinter(p != nullptr && *p ? p : "/dev/lp0");
}

// Placeholder until the printer lands: never ready.
int DevicePrinter::Status() { return 0; }
bool DevicePrinter::Write(std::string_view) { return false; }

}  // namespace tavir
