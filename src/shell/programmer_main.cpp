// programmer: the channel-EPROM tool for the TAVIR 7340/7370 transceivers.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "eprom/image_archive.h"
#include "platform/archive_directory.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/directory_lock.h"
#include "platform/drives.h"
#include "platform/presenting.h"
#include "platform/printer_setting.h"
#include "platform/serial_posix.h"
#include "platform/serial_trace.h"
#include "platform/terminal.h"
#include "screen/services.h"
#include "screen/ui.h"
#include "shell/shell.h"
#include "state/program_state.h"

namespace {

const char kUsage[] =
    "usage: programmer [DRIVE [DATAFILE [GCFDRIVE]]]\n"
    "       programmer --help | --version\n"
    "\n"
    "  DRIVE     drive that holds the channel files, a: to j: (default: the current directory)\n"
    "  DATAFILE  name of the EPROM data file (default eprom.dat)\n"
    "  GCFDRIVE  its first letter names the drive searched for global configuration files\n"
    "\n"
    "Settings (environment variables):\n"
    "  PROGRAMMER_COM1     device of COM1 (default /dev/ttyS0), e.g. /dev/ttyUSB0\n"
    "  PROGRAMMER_COM2     device of COM2 (default /dev/ttyS1)\n"
    "  PROGRAMMER_DRIVE_A .. PROGRAMMER_DRIVE_J\n"
    "                      directories that stand for the roots of drives A: to J:\n"
    "                      (C: defaults to the working directory)\n"
    "  PROGRAMMER_PRINTER  printer device, file or FIFO, or |COMMAND: the sheet piped\n"
    "                      to a spooler (|lp -d workshop); default /dev/lp0 when it\n"
    "                      exists, else |lp when lp is installed\n"
    "  PROGRAMMER_ARCHIVE  directory that keeps every EPROM image read or burnt\n"
    "                      (default archive in the working directory); off: none kept\n"
    "  PROGRAMMER_TRACE    file that receives every byte sent to and received from the\n"
    "                      MA1000, with its time in ms since the port opened, as text\n"
    "\n"
    "The port and baud rate of the programmer link are kept in serial.437 in the\n"
    "working directory (Change SETUP in SELECT TCVR TYPE).\n";

// The command line's parameters; the exit status when the programmer ends here (help,
// version, too many parameters), -1 when it goes on.
int TakeParameters(int argc, char** argv, std::vector<std::string>& parameters) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("programmer %s\n", tavir::VersionText().substr(0, 4).c_str());
      return 0;
    }
    parameters.emplace_back(argv[i]);
  }
  if (parameters.size() > 3) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  return -1;
}

// The conversation with the programmer, for a bug report, into PROGRAMMER_TRACE when it is
// set; false (said on standard error) when its file cannot be written.
bool OpenTrace(tavir::SystemClock& clock, std::ofstream& traceFile,
               std::optional<tavir::SerialTrace>& trace) {
  const char* path = std::getenv("PROGRAMMER_TRACE");
  if (path == nullptr || *path == 0) return true;
  errno = 0;
  traceFile.open(path, std::ios::out | std::ios::trunc);
  if (!traceFile) {
    std::fprintf(stderr, "programmer: PROGRAMMER_TRACE %s: %s\n", path,
                 errno != 0 ? std::strerror(errno) : "cannot be written");
    return false;
  }
  trace.emplace(traceFile, clock);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> parameters;
  if (const int status = TakeParameters(argc, argv, parameters); status >= 0) return status;

  // Nothing is drawn or written before the terminal is known to take the screens and the
  // working directory is this programmer's alone.
  if (const std::optional<std::string> problem = tavir::TerminalProblem()) {
    std::fprintf(stderr, "programmer: %s\n", problem->c_str());
    return 1;
  }
  tavir::DirectoryLock workingDirectory;
  std::error_code ec;
  const std::string cwd = std::filesystem::current_path(ec).string();
  if (std::string refusal; !ec && !tavir::TakeWorkingDirectory(workingDirectory, cwd, refusal)) {
    std::fputs(refusal.c_str(), stderr);
    return 1;
  }

  // A write past a file-size limit (ulimit -f) fails with EFBIG, which the drives report as a
  // full disk, instead of killing the program in the middle of a save.
  std::signal(SIGXFSZ, SIG_IGN);

  tavir::SystemClock systemClock;
  // Opened before the screens, so that a file that cannot be written is said on the terminal.
  std::ofstream traceFile;
  std::optional<tavir::SerialTrace> trace;
  if (!OpenTrace(systemClock, traceFile, trace)) return 2;

  tavir::Console console;
  tavir::Terminal terminal(console);
  if (!terminal.Start()) return 1;
  const auto present = [&terminal] { terminal.Present(); };
  tavir::PresentingClock clock(systemClock, present);
  tavir::Drives drives = tavir::Drives::FromEnvironment();
  tavir::PosixSerialKit posixSerial = tavir::PosixSerialKit::FromEnvironment();
  std::optional<tavir::TracingSerialKit> tracing;
  if (trace) tracing.emplace(posixSerial, *trace);
  tavir::PresentingSerialKit serial(
      tracing ? static_cast<tavir::SerialKit&>(*tracing) : posixSerial, present);
  // The spooler command's own messages would write over the screens.
  const std::unique_ptr<tavir::Printer> printer =
      tavir::PrinterFromEnvironment(tavir::CommandOutput::Discarded);
  tavir::Ui ui(console, terminal, terminal);
  tavir::Services services{ui, clock, drives, serial, *printer};
  const std::unique_ptr<tavir::HostArchiveDirectory> archiveDirectory =
      tavir::HostArchiveDirectory::FromEnvironment();
  std::optional<tavir::ImageArchive> archive;
  if (archiveDirectory) services.archive = &archive.emplace(*archiveDirectory, systemClock);
  tavir::ProgramState state;

  int code = 0;
  try {
    code = tavir::Main(state, services, parameters);
  } catch (const tavir::InputClosed&) {
    code = 0;  // the terminal went away: end as EXIT PROGRAM does
  }
  terminal.Stop();
  // Said once, after the screens are gone, so that nothing on them changed for it.
  if (archive && !archive->Problem().empty())
    std::fprintf(stderr, "programmer: %s\n", archive->Problem().c_str());
  return code;
}
