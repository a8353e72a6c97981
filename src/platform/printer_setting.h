// The printer that PROGRAMMER_PRINTER names:
// - "|COMMAND": a spooler command the sheet is piped to (CommandPrinter), e.g. "|lp -d
//   workshop", "|lpr";
// - anything else: a device, a file or a FIFO (DevicePrinter);
// - not set, or empty: /dev/lp0 when it exists, else "|lp" when lp is on the PATH, else
//   /dev/lp0 (a printer that is not connected).
#pragma once

#include <memory>
#include <string>

#include "platform/printer.h"
#include "platform/printer_command.h"

namespace tavir {

inline constexpr char kDefaultPrinterDevice[] = "/dev/lp0";

// The setting in force: the one given, or the default as above (device: the parallel port
// looked for, path: PATH's value).
std::string PrinterSetting(const char* given, const char* device, const char* path);
std::unique_ptr<Printer> OpenPrinter(const std::string& setting, CommandOutput output);
// PROGRAMMER_PRINTER of the environment.
std::unique_ptr<Printer> PrinterFromEnvironment(CommandOutput output);

}  // namespace tavir
