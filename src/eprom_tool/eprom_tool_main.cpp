// eprom-tool: EPROM images, channel file pairs and the MA1000 from the command line.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "eprom_tool/tool.h"
#include "platform/clock.h"
#include "platform/removal_on_signal.h"
#include "platform/serial_posix.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // A write past a file-size limit (ulimit -f) fails with EFBIG and is reported, instead of
  // killing the program with its temporary file left behind.
  std::signal(SIGXFSZ, SIG_IGN);
  // Ended by Ctrl+C, kill or a hang-up, it leaves none of its temporary files behind.
  tavir::RemoveTemporariesOnSignals();
  tavir::SystemClock clock;
  tavir::PosixSerialKit serial = tavir::PosixSerialKit::FromEnvironment();
  tavir::tool::ToolContext context{std::cout, std::cerr, serial, clock, false, {}, "archive", {}};
  context.outIsTerminal = isatty(STDOUT_FILENO) == 1;
  context.in = &std::cin;
  context.inIsTerminal = isatty(STDIN_FILENO) == 1;
  context.openDevice = [](const std::string& path,
                          int& error) -> std::unique_ptr<tavir::SerialPort> {
    return tavir::PosixSerialPort::OpenDevice(path, error);
  };
  // Ctrl+C, for a command that runs until it: held back instead of ending the program, and
  // seen waiting.
  context.catchInterrupt = [] {
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    sigprocmask(SIG_BLOCK, &interrupt, nullptr);
  };
  context.interrupted = [] {
    sigset_t pending;
    sigemptyset(&pending);
    return sigpending(&pending) == 0 && sigismember(&pending, SIGINT) == 1;
  };
  std::error_code ec;
  context.workDir = std::filesystem::current_path(ec).string();
  if (const char* archive = std::getenv("PROGRAMMER_ARCHIVE"); archive && *archive)
    context.archiveDir = archive;
  const int status = tavir::tool::Run(args, context);
  std::cout.flush();
  if (!std::cout) {
    const int err = errno;
    std::cerr << "eprom-tool: the output could not be written: "
              << (err != 0 ? std::strerror(err) : "write error") << "\n";
    return tavir::tool::kExitTrouble;
  }
  return status;
}
