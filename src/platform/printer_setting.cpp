/*
 * Settles on a setting string first, then builds the printer that its first character calls for.
 */
#include "platform/printer_setting.h"

#include <sys/stat.h>

#include <cstdlib>

#include "platform/printer_device.h"

namespace tavir {

std::string PrinterSetting(const char* given, const char* device, const char* path) {
  if (given != nullptr && *given != '\0') return given;
  struct stat st {};
  if (::stat(device, &st) == 0) return device;
  // Reached only when stat fails; a device that exists but cannot be written still wins over lp.
  if (ProgramOnPath("lp", path)) return "|lp";
  return device;
}

std::unique_ptr<Printer> OpenPrinter(const std::string& setting, CommandOutput output) {
  // "|lpr" gives CommandPrinter "lpr"; an empty setting goes to DevicePrinter.
  if (!setting.empty() && setting[0] == '|')
    return std::make_unique<CommandPrinter>(setting.substr(1), output);
  return std::make_unique<DevicePrinter>(setting);
}

std::unique_ptr<Printer> PrinterFromEnvironment(CommandOutput output) {
  return OpenPrinter(
      PrinterSetting(std::getenv("PROGRAMMER_PRINTER"), kDefaultPrinterDevice, std::getenv("PATH")),
      output);
}

}  // namespace tavir
