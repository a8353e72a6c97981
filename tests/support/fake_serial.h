// An MA1000 in process: a scripted peer behind SerialPort on the virtual clock.
//
// The peer answers the bytes the program writes: the echo of each character of a command
// line, '.' (or '=') when the line ends, then after a delay its '+' prompt or whatever text
// the script gives the command; '+' to the wake-up ESC. After "R" it sends its EPROM
// contents by XMODEM, after "W" it receives a file by XMODEM. It can also be silent, echo
// nothing, acknowledge nothing, or spray noise.
//
// Every byte it sends arrives at a virtual time. ReadByte sees a byte once the clock has
// reached it; WaitReadable moves the clock on to the next arrival (or by the whole wait when
// nothing comes), so a 1000 s time-out takes microseconds. A program that would wait on the
// line past timeLimitMs of virtual time throws PeerTimeLimit: a test that would hang fails.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/serial_kit.h"
#include "support/harness.h"

namespace tavir::test {

struct PeerTimeLimit : std::runtime_error {
  PeerTimeLimit() : std::runtime_error("the conversation ran past the virtual time limit") {}
};

// How the peer answers one command line.
struct PeerReply {
  bool acknowledge = true;
  char ackChar = '.';
  std::string text = "+";  // sent after the acknowledgement; "" sends nothing more
  int delayMs = 20;        // from the acknowledgement to the text
};

inline PeerReply Prompt(int delayMs = 20) {
  return PeerReply{true, '.', "+", delayMs};
}
inline PeerReply ErrorText(const std::string& message) {
  return PeerReply{true, '.', "\r\n'" + message + "'\r\n+", 20};
}
inline PeerReply NoAcknowledge() {
  return PeerReply{false, '.', "", 0};
}
inline PeerReply NoPrompt() {
  return PeerReply{true, '.', "", 0};
}

class FakeMa1000 {
 public:
  explicit FakeMa1000(VirtualClock& clock);

  // Every port the kit opens is a line to this peer.
  void Install(TestSerialKit& kit);

  // --- behaviour -------------------------------------------------------------------------
  bool silent = false;     // answers nothing at all
  bool answerWake = true;  // '+' to ESC
  int wakeDelayMs = 2;
  bool echo = true;
  int echoDelayMs = 1;
  int openError = 0;   // the kit cannot open the port (this number)
  int writeError = 0;  // every write fails with this number
  PeerReply reply;     // for a command without a reply of its own
  void On(const std::string& command, PeerReply r) { replies_[command] = std::move(r); }
  // The next time only; queued ahead of On.
  void Once(const std::string& command, PeerReply r) { once_[command].push_back(std::move(r)); }

  // Noise: a random byte every noiseEveryMs from the start (0: none), drawn from the
  // alphabet (empty: any byte); it replaces every other answer.
  int noiseEveryMs = 0;
  std::string noiseAlphabet;
  void Seed(uint32_t seed) { rng_.seed(seed); }
  // The noise starts only once this command has been acknowledged (empty: from the start).
  std::string noiseAfter;

  // The EPROM read by "R" and the shape of that transfer.
  std::vector<uint8_t> eprom;
  int sendBlocks = -1;       // blocks sent before EOT (-1: the whole contents)
  int cancelSendAfter = -1;  // CAN CAN instead of this block number (-1: never)
  int corruptBlock = -1;     // this block goes out once with a wrong check byte

  // The file received after "W" and the shape of that transfer.
  bool requestCrc = false;
  int cancelReceiveAfter = -1;  // CAN CAN after so many blocks (-1: never)
  std::vector<uint8_t> received;
  bool receiveCompleted = false;
  // Called as each new block of that transfer is taken, with its number (from 1).
  std::function<void(int)> onBlockReceived;

  uint64_t timeLimitMs = 4ull * 3600 * 1000;

  // --- observations ------------------------------------------------------------------------
  std::string written;                // every byte the program wrote
  std::vector<std::string> commands;  // each command line up to its CR
  int opens = 0;
  int closes = 0;
  LineOptions options;  // as the program last set them
  int flushes = 0;
  size_t CountWritten(char c) const;
  // The commands from index first on, joined with blanks: "DS I2 8000 ...".
  std::string CommandTrail(size_t first = 0) const;

  // Schedules bytes to arrive delayMs from now, behind what is already on the way.
  void Emit(std::string_view bytes, int delayMs = 0);

  // --- the line, as the port sees it ----------------------------------------------------
  int Write(const uint8_t* data, size_t length);
  bool ReadByte(uint8_t& byte);
  bool WaitReadable(int milliseconds);
  int FlushInput();

 private:
  enum class Mode { Command, SendAwaitStart, Sending, SendAwaitEotAck, Receiving };
  struct Pending {
    uint64_t at;
    uint8_t byte;
  };

  void OnByte(uint8_t byte);
  void OnCommand(const std::string& line);
  void SendBlock();
  void OnReceiveByte(uint8_t byte);
  void Tick();
  uint64_t NextEvent() const;
  uint64_t Now() const { return clock_.NowMs(); }
  bool NoiseOn() const { return noiseEveryMs > 0 && (noiseAfter.empty() || noiseOn_); }
  void GuardTime() const;

  VirtualClock& clock_;
  std::map<std::string, PeerReply> replies_;
  std::map<std::string, std::deque<PeerReply>> once_;
  std::deque<Pending> queue_;
  std::string line_;
  Mode mode_ = Mode::Command;
  bool crc_ = false;
  int block_ = 0;  // block being sent (1-based)
  int totalBlocks_ = 0;
  bool corrupted_ = false;
  std::vector<uint8_t> rx_;
  int expected_ = 1;
  uint64_t nextRequestMs_ = 0;
  uint64_t nextNoiseMs_ = 0;
  bool noiseOn_ = false;
  std::mt19937 rng_{12345};
};

}  // namespace tavir::test
