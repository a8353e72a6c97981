// The real MA1000 simulator for the end-to-end tests: an EPROM made by the real mkimage in a
// work directory, the simulator serving it on a pseudo-terminal linked at <dir>/com1, and the
// environment that points the programmer at it. The simulator is stopped when the rig goes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavir::test {

class SimRig {
 public:
  // Makes <dir>/eprom.bin with mkimage (mkimageArgs after --model and --out) unless
  // mkimageArgs holds "--none" (then the simulator gets a blank part of --size) and starts
  // the simulator with simArgs added.
  SimRig(const std::string& dir, const std::string& model,
         const std::vector<std::string>& mkimageArgs = {},
         const std::vector<std::string>& simArgs = {});
  ~SimRig();
  SimRig(const SimRig&) = delete;
  SimRig& operator=(const SimRig&) = delete;

  bool Started() const { return started_; }
  const std::string& Dir() const { return dir_; }
  std::string EpromPath() const { return dir_ + "/eprom.bin"; }
  std::string LinkPath() const { return dir_ + "/com1"; }
  std::string PrinterPath() const { return dir_ + "/printer.prn"; }
  std::vector<uint8_t> Eprom() const;
  std::string Log() const;
  void KeepLog() const;
  // Presses the GO button once.
  void Go();
  // Pulls the programmer's plug: the simulator ends and its line goes away.
  void Unplug();
  // PROGRAMMER_COM1 on the simulator and PROGRAMMER_PRINTER on a file beside it.
  std::vector<std::string> ProgrammerEnv() const;
  // Restarts the simulator on the same EPROM file with other options.
  bool Restart(const std::vector<std::string>& simArgs = {});

 private:
  bool Start(const std::vector<std::string>& simArgs);
  std::string dir_;
  int pid_ = 0;
  bool started_ = false;
};

// serial.437 in dir: the port number and the baud rate.
void WriteSerialSettings(const std::string& dir, int port = 1, int baud = 9600);
class TmuxSession;
// READ EPROM from the main menu up to the information screen: the screen shown there, or
// what went wrong and the screen then.
std::string ReadEpromToInformation(TmuxSession& t);

std::vector<uint8_t> ReadBytes(const std::string& path);
std::string ReadText(const std::string& path);
// Runs a program of the build with arguments; its exit status (output to <dir>/<name>.out).
int RunTool(const std::string& program, const std::vector<std::string>& args,
            const std::string& dir);
// The same with dir as the program's working directory, as an operator runs it there.
int RunToolIn(const std::string& dir, const std::string& program,
              const std::vector<std::string>& args);

}  // namespace tavir::test
