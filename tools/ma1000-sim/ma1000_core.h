// The MA1000's own rules, with no line attached: its command table, the part in its socket
// (whose bits programming can only clear), the buffer as large as the device with its window
// (first device address I2, last block address I5), the settings it checks, the faults it
// can be given and the log of the command lines it took. The simulator (ma1000_device.h)
// and the tests' in-process MA1000 (tests/support/fake_serial.h) both answer by these rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tavir::sim {

// What the device does with a command line.
enum class Work { Signature, Load, Send, Receive, Blank, Program, CopyMode, Setting };

struct CommandSpec {
  const char* name;
  Work work;
  bool takesParameter;  // acknowledged with '=', the parameter line follows
};

// Every command the device knows; nullptr for any other line.
const CommandSpec* FindCommand(const std::string& line);
bool TakesParameter(const std::string& command);
// The acknowledgement of a command line: '=' when a parameter line is due, '.' otherwise.
char AcknowledgementOf(const std::string& command);

// The longest command line the device keeps; what comes past it is echoed and dropped.
inline constexpr size_t kLineLimit = 80;
inline constexpr const char* kUnknownCommand = "UNKNOWN COMMAND";
inline constexpr const char* kTransferFailed = "TRANSFER FAILED";

// Names of devices by size (32768 or 65536 bytes).
bool DeviceNameFits(const std::string& name, size_t size);
// The error text the device answers the parameter line of a setting with, "" when it takes
// it, for a part of deviceSize bytes in the socket.
std::string SettingError(const std::string& command, const std::string& value, size_t deviceSize);

// The command lines the device took, in order (parameter lines included).
using CommandLog = std::vector<std::string>;
// The log from index first on, joined with blanks: "DS I2 8000 ...".
std::string Trail(const CommandLog& log, size_t first = 0);

struct Faults {
  bool noEcho = false;
  bool noAck = false;
  bool noPrompt = false;
  std::map<std::string, std::string> errorFor;  // command -> error text (without apostrophes)
  // The first time only: the command fails with the text and does none of its work.
  std::map<std::string, std::string> failOnce;
  // The first time only: the command does its work and its reply is lost (no text, no prompt).
  std::set<std::string> muteOnce;
  double dropRate = 0;     // share of sent bytes that are lost
  double corruptRate = 0;  // share of sent bytes that arrive with a bit flipped
  long stallAfter = -1;    // bytes sent before the device falls silent for good
  bool noSignature = false;
  bool slowStart = false;          // R lets the host's first request go by, still busy, as some do
  std::vector<int> failingCopies;  // GO presses (from 1) whose copy fails
  // The part's cells from this address on take no programming (-1: every cell takes it):
  // PB fails at the first of them it would change and leaves them as they were.
  long deadFrom = -1;
  unsigned seed = 1;
};

// The part in the socket, the buffer and its window.
class DeviceMemory {
 public:
  // part: the socket's contents (32768 or 65536 bytes), changed by programming; its cells
  // from deadFrom on take no programming (-1: all take it).
  explicit DeviceMemory(std::vector<uint8_t>& part, long deadFrom = -1);

  size_t Size() const { return part_.size(); }
  const std::vector<uint8_t>& Part() const { return part_; }
  const std::vector<uint8_t>& Buffer() const { return buffer_; }
  uint32_t FirstAddress() const { return firstAddress_; }
  uint32_t LastBlockAddress() const { return lastBlockAddress_; }

  // The parameter line of a setting: its error text, "" when taken (I2 and I5 move the window).
  std::string Set(const std::string& command, const std::string& value);
  // The cells from this address on take no programming from now on (-1: all take it).
  void SetDeadFrom(long deadFrom);
  // LB: the part into the buffer.
  void Load() { buffer_ = part_; }
  // W: data into the buffer from the first address on, at most up to the last block address
  // past it and never past the buffer's end.
  void Store(const std::vector<uint8_t>& data);
  // DB: every byte of the part 0xFF.
  bool Blank() const;
  // PB: the window programmed from the buffer byte by byte, each byte verified: a byte takes
  // the bits it can clear (a dead cell none); the first that does not read back as the
  // buffer ends the run with "PROG FAIL AT xxxx" (its address). "" when all went in.
  // changed: a bit of the part moved.
  std::string Program(bool& changed);

 private:
  std::vector<uint8_t>& part_;
  std::vector<uint8_t> buffer_;
  uint32_t firstAddress_ = 0;
  uint32_t lastBlockAddress_;
  size_t deadFrom_;
};

// One command line as the device takes it: the acknowledgement, the faults, the work that
// needs no line (the transfers are the caller's, through Transferred) and the error text.
class DeviceCore {
 public:
  DeviceCore(std::vector<uint8_t>& part, Faults faults);

  struct Answer {
    char ack = '.';                        // '.' or '='; 0: none (the noAck fault)
    const CommandSpec* command = nullptr;  // nullptr for a parameter line or an unknown line
    bool reply = true;                     // false: a parameter line is due, nothing more comes now
    bool transfer = false;                 // R or W: the caller runs the transfer, then Transferred
    bool muted = false;                    // the reply is lost (no text, no prompt)
    std::string error;                     // the error text, "" for none
  };
  // A line up to its CR (not empty). Logged.
  Answer Take(const std::string& line);
  // After the transfer an Answer asked for: R sends Outgoing(); W hands what came in.
  // Returns the command's error text, "" for none.
  std::string Transferred(const CommandSpec& command, bool completed,
                          const std::vector<uint8_t>& received);
  const std::vector<uint8_t>& Outgoing() const { return memory_.Buffer(); }
  // The error text the errorFor fault puts in place of an answer, "" for none.
  std::string InjectedError(const std::string& command) const;
  // ESC: the half-typed parameter is dropped.
  void Wake() { pending_.clear(); }
  bool ParameterDue() const { return !pending_.empty(); }
  bool CopyMode() const { return copyMode_; }
  void LeaveCopyMode() { copyMode_ = false; }
  // Called when a bit of the part moved.
  bool TakeProgrammed() { return std::exchange(programmed_, false); }

  const Faults& faults() const { return faults_; }
  DeviceMemory& Memory() { return memory_; }
  const CommandLog& Log() const { return log_; }

 private:
  Answer Command(const std::string& line);
  std::string Parameter(const std::string& line, const std::string& command);

  DeviceMemory memory_;
  Faults faults_;
  std::string pending_;  // the command whose parameter line comes next
  bool copyMode_ = false;
  bool programmed_ = false;
  CommandLog log_;
};

}  // namespace tavir::sim
