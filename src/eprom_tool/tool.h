// eprom-tool: the EPROM images, channel file pairs and the MA1000 from the command line,
// over the same cores as programmer (image check and decoding, the channel file format,
// the channel field rules, the link conversation) and never a screen.
//
// Run takes the arguments after the program name and what the program is wired to; each
// subcommand returns as diff(1) and cmp(1) do: 0 the same or done, 1 different or a check
// failed, 2 trouble (bad usage, a file that cannot be read or written, the link failing).
#pragma once

#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/serial_kit.h"
#include "platform/serial_trace.h"

namespace tavir::tool {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;   // differences, or a check failed
inline constexpr int kExitUsage = 2;    // bad usage
inline constexpr int kExitTrouble = 2;  // a file or the link failed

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
  // Standard input, read where "-" is given as the one file a command reads, and whether it
  // is a terminal the program question can be asked on.
  std::istream* in = nullptr;
  bool inIsTerminal = false;
  // Ctrl+C for the commands that run until it: catchInterrupt is called as such a command
  // starts to wait (from then on Ctrl+C no longer ends the program), interrupted says
  // whether it was pressed since. Without them nothing interrupts.
  std::function<void()> catchInterrupt{};
  std::function<bool()> interrupted{};

  // Set by the link options of the command that runs (-q, --trace FILE).
  bool quiet = false;  // no progress bar, no notes
  // The trace of --trace FILE, once opened (the file before the trace that writes to it).
  std::string tracePath{};
  std::unique_ptr<std::ostream> traceFile{};
  std::unique_ptr<SerialTrace> trace{};
  // Where the notes go: standard output, or nowhere with -q.
  std::ostream& Notes() { return quiet ? nowhere_ : out; }
  // Whether a progress bar is drawn.
  bool Bar() const { return outIsTerminal && !quiet; }

  std::ostream nowhere_{nullptr};
};

int Run(const std::vector<std::string>& args, ToolContext& context);

}  // namespace tavir::tool
