// eprom-tool: the EPROM images, channel file pairs and the MA1000 from the command line,
// over the same cores as programmer (image check and decoding, the channel file format,
// the channel field rules, the link conversation) and never a screen.
//
// Run takes the arguments after the program name and what the program is wired to; each
// subcommand returns 0 on success, 1 on a failed check and 2 on bad usage.
#pragma once

#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/serial_kit.h"

namespace tavir::tool {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

struct ToolContext {
  std::ostream& out;
  std::ostream& err;
  SerialKit& serial;  // COM1 and COM2
  Clock& clock;
  bool outIsTerminal = false;  // a progress bar only on a terminal
  // Opens a device path given with --port (COM1 and COM2 go through serial).
  std::function<std::unique_ptr<SerialPort>(const std::string& path, int& error)> openDevice;
  std::string archiveDir = "archive";  // PROGRAMMER_ARCHIVE, "off" for none
  // The working directory: its serial.437 gives the port and baud rate that --port and
  // --baud do not, as it does for programmer. Empty: COM1 at 9600 baud.
  std::string workDir;
  // Standard input, and whether it is a terminal the program question can be asked on.
  std::istream* in = nullptr;
  bool inIsTerminal = false;
};

int Run(const std::vector<std::string>& args, ToolContext& context);

}  // namespace tavir::tool
