// A printer behind a spooler command (PROGRAMMER_PRINTER=|COMMAND, e.g. "|lp -d workshop"):
// each printout is piped to the command, which the shell runs (/bin/sh -c COMMAND).
//
// - Ready (status 0x90) when the command's program can be found and run: the first word
//   of the command line, after NAME=value assignments, is a shell builtin or construct, a
//   path to an executable file, or an executable file in a directory of PATH. Otherwise
//   the printer is not connected.
// - The command is started at the first write of a printout and gets the bytes raw on its
//   standard input (CR LF line ends and form feeds unchanged); EndOfJob closes its input
//   and waits for it. The printout arrived whole only when the command exits with status 0
//   and read all of its input; a command that fails, stops reading, or does not finish in
//   time (it is then ended with its whole process group) is a printer that was not ready.
// - The program keeps a reader of the pipe itself, so a command that stops reading can
//   never end the program with SIGPIPE: unread bytes are counted instead.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/printer.h"

namespace tavir {

// Where the command's own output (lp's "request id is ...", its error messages) goes.
enum class CommandOutput {
  Discarded,  // /dev/null: nothing may write over a full-screen program
  Inherited,  // the program's standard output and error
};

// True when the shell could find and run the program a command line starts with; path is
// the search path (PATH's value; the shell's default search path when null).
bool CommandProgramFound(std::string_view command, const char* path);
// True when an executable regular file of that name is in a directory of the search path.
bool ProgramOnPath(std::string_view name, const char* path);

class CommandPrinter : public Printer {
 public:
  // finishMs: how long a command may take to take its input and finish.
  explicit CommandPrinter(std::string command, CommandOutput output = CommandOutput::Discarded,
                          int finishMs = 120000);
  ~CommandPrinter() override;
  CommandPrinter(const CommandPrinter&) = delete;
  CommandPrinter& operator=(const CommandPrinter&) = delete;

  const std::string& command() const { return command_; }

  int Status() override;
  bool Write(std::string_view bytes) override;
  bool EndOfJob() override;

 private:
  bool Start();
  // Waits for the command (ending it when time runs out); true when it exited with 0.
  bool Finish();
  void Stop();  // ends the command's process group and collects it

  std::string command_;
  CommandOutput output_;
  int finishMs_;
  pid_t pid_ = -1;
  int writeFd_ = -1;
  int readFd_ = -1;  // the program's own reader of the pipe
  bool failed_ = false;
  long long startedMs_ = 0;
};

}  // namespace tavir
