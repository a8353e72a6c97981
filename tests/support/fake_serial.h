// An MA1000 in process: a scripted peer behind SerialPort on the virtual clock.
//
// The peer answers the bytes the program writes as the MA1000 does: the exact echo of each
// character of a command line (after echoDelayMs), when the line ends its acknowledgement,
// '=' for a command that takes a parameter line (I1, IA, I2, I5, I9) and '.' for any other,
// then after a delay its '+' prompt or whatever text the script gives the command; '+' to
// the wake-up ESC. It takes its command table, its acknowledgements and the settings it
// checks from the device's own rules (tools/ma1000-sim/ma1000_core.h): a command it does
// not know and a setting it would not take get the device's error text, unless the script
// answers them; an empty line gets nothing. It is the device with a part in its socket (a
// blank 27C512, as in the simulator, until a test inserts another: InsertPart), its buffer and
// its window: LB loads the part into the buffer, R sends the buffer, W fills the buffer's
// window, DB tests the part, PB programs the window into the part, clearing bits only; a
// command the script answers with an error text does none of that work. An acknowledgement
// is '.' or '=' and nothing else: a script that asks for another throws
// std::invalid_argument. After "R" it sends the buffer by XMODEM in the mode the program
// asks for; after "W" it receives a file by XMODEM into the buffer's window and decides the
// mode itself, as the MA1000 does: it asks with 'C' (CRC-16) three times, 3 s apart, then
// with NAK (checksum). A script that gives "R" or "W" a text is a refusal: the text is sent
// and no transfer starts. The peer can also be silent, echo nothing or garbled, acknowledge
// nothing, or spray noise.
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
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/serial_kit.h"
#include "support/harness.h"
#include "tools/ma1000-sim/ma1000_core.h"

namespace tavir::test {

struct PeerTimeLimit : std::runtime_error {
  PeerTimeLimit() : std::runtime_error("the conversation ran past the virtual time limit") {}
};

// The acknowledgement the MA1000 gives the command: '=' or '.'.
inline constexpr char kDeviceAck = 0;

// How the peer answers one command line.
struct PeerReply {
  bool acknowledge = true;    // false: no acknowledgement, only the text (if any) comes
  char ackChar = kDeviceAck;  // '.', '=' or kDeviceAck
  std::string text = "+";     // sent after the acknowledgement; "" sends nothing more
  int delayMs = 20;           // from the acknowledgement to the text
};

inline PeerReply Prompt(int delayMs = 20) {
  return PeerReply{true, kDeviceAck, "+", delayMs};
}
inline PeerReply ErrorText(const std::string& message) {
  return PeerReply{true, kDeviceAck, "\r\n'" + message + "'\r\n+", 20};
}
inline PeerReply NoAcknowledge() {
  return PeerReply{false, kDeviceAck, "", 0};
}
// The acknowledgement is lost on the line (a corrupted '.'); the text behind it still comes.
inline PeerReply LostAcknowledge(const std::string& text) {
  return PeerReply{false, kDeviceAck, text, 20};
}
inline PeerReply NoPrompt() {
  return PeerReply{true, kDeviceAck, "", 0};
}

class FakeMa1000 {
 public:
  explicit FakeMa1000(VirtualClock& clock);
  FakeMa1000(const FakeMa1000&) = delete;
  FakeMa1000& operator=(const FakeMa1000&) = delete;

  // Every port the kit opens is a line to this peer.
  void Install(TestSerialKit& kit);

  // --- behaviour -------------------------------------------------------------------------
  bool silent = false;     // answers nothing at all
  bool answerWake = true;  // '+' to ESC
  int wakeDelayMs = 2;
  bool echo = true;
  int echoDelayMs = 1;
  int garbledEchoes = 0;  // so many echoes, from the next one, come back with a bit flipped
  int openError = 0;      // the kit cannot open the port (this number); a second open
                          // while one is open is refused with 16, as a locked port is
  int writeError = 0;     // every write fails with this number
  // For every line without a reply of its own; unset: the device's own answer (the prompt,
  // or its error text for a line it does not take).
  std::optional<PeerReply> reply;
  void On(const std::string& command, PeerReply r);
  // The next time only; queued ahead of On.
  void Once(const std::string& command, PeerReply r);
  // Called with each command line as it is taken, before it is answered.
  std::function<void(const std::string&)> onCommand;

  // Noise: a random byte every noiseEveryMs from the start (0: none), drawn from the
  // alphabet (empty: any byte); it replaces every other answer.
  int noiseEveryMs = 0;
  std::string noiseAlphabet;
  void Seed(uint32_t seed) { rng_.seed(seed); }
  // The noise starts only once this command has been acknowledged (empty: from the start).
  std::string noiseAfter;

  // The part in the socket: 32768 or 65536 bytes (another size throws std::invalid_argument).
  // A part of the size of the one before keeps the buffer and the window; one of another size
  // is a new device, with a buffer of its size and the whole of it for the window.
  void InsertPart(std::vector<uint8_t> contents);
  const std::vector<uint8_t>& Part() const { return part_; }
  // The part's cells from this address on take no programming (-1: all take it): PB fails
  // at the first of them it would change, with the device's text.
  long deadFrom = -1;
  // The shape of the "R" transfer.
  int sendBlocks = -1;       // blocks sent before EOT (-1: the whole contents)
  int cancelSendAfter = -1;  // CAN CAN instead of this block number (-1: never)
  int corruptBlock = -1;     // this block goes out once with a wrong check byte
  // Called with the number of the "R" transfer (from 1) and the block a request of the
  // program's asks for (1 for its first request, N + 1 for the ACK of block N); true lets
  // that request go by unanswered, as a device still busy does.
  std::function<bool(int, int)> letGoBy;
  // Called with the number of the "R" transfer (from 1), the block number and its 128 data
  // bytes each time a block goes out, before its check bytes are made: a block altered
  // here passes its check. True sends the block with a wrong check byte instead.
  std::function<bool(int, int, uint8_t*)> alterBlock;

  // The file received after "W" and the shape of that transfer.
  bool requestCrc = true;       // false: a receiver that asks with NAK only
  int cancelReceiveAfter = -1;  // CAN CAN after so many blocks (-1: never)
  std::vector<uint8_t> received;
  bool receiveCompleted = false;
  // Called as each new block of that transfer is taken, with its number (from 1).
  std::function<void(int)> onBlockReceived;

  uint64_t timeLimitMs = 4ull * 3600 * 1000;
  // The line hangs up at this virtual time (the programmer unplugged): from then on the
  // port says so.
  uint64_t hangUpAtMs = UINT64_MAX;
  bool HungUp() const { return Now() >= hangUpAtMs; }

  // --- observations ------------------------------------------------------------------------
  std::string written;           // every byte the program wrote
  std::string readRequests;      // what the program sent to start the last "R" transfer
  int reads = 0;                 // "R" transfers started
  bool receivedWithCrc = false;  // the mode of the last "W" transfer
  sim::CommandLog commands;      // each command line up to its CR
  int programmed = 0;            // PB commands that changed a bit of the part
  int opens = 0;
  int closes = 0;
  // The port closed: what was still on its way to it is lost.
  void Closed();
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
  static void CheckAck(const PeerReply& r);
  char AckFor(const std::string& line, const PeerReply& r) const;
  PeerReply Unscripted(const std::string& line, const std::string& command) const;
  void TransferFailed();
  void Work(const std::string& line, const std::string& command, PeerReply& r);

  VirtualClock& clock_;
  std::map<std::string, PeerReply> replies_;
  std::map<std::string, std::deque<PeerReply>> once_;
  std::deque<Pending> queue_;
  std::string line_;
  std::string pending_;  // the command whose parameter line comes next
  std::vector<uint8_t> part_ = std::vector<uint8_t>(0x10000, 0xFF);
  std::optional<sim::DeviceMemory> memory_{std::in_place, part_};  // always engaged, on part_
  std::vector<uint8_t> outgoing_;                                  // what the "R" under way sends
  Mode mode_ = Mode::Command;
  bool crc_ = false;
  int block_ = 0;  // block being sent (1-based)
  int totalBlocks_ = 0;
  bool corrupted_ = false;
  std::vector<uint8_t> rx_;
  int expected_ = 1;
  uint64_t nextRequestMs_ = 0;
  int requests_ = 0;  // requests sent by the receiver before its first block
  bool lastRequestCrc_ = false;
  uint64_t nextNoiseMs_ = 0;
  bool noiseOn_ = false;
  std::mt19937 rng_{12345};
};

// A part of partBytes (32768 or 65536) holding the image (its first 32768 bytes) in its last
// 32 KiB, as every model's part holds it; a 64 KiB part's lower half is lowerFill.
std::vector<uint8_t> PartHolding(const std::vector<uint8_t>& image, size_t partBytes,
                                 uint8_t lowerFill = 0xFF);
// The image a part holds: its last 32 KiB.
std::vector<uint8_t> ImageIn(const std::vector<uint8_t>& part);

// A programmer that sends only the image window 8000-FFFF of the 64 KiB part in its socket:
// each "R" transfer ends after 256 blocks, which carry the part's upper half. then, when
// given, is the alterBlock called after that.
void SendOnlyTheUpperHalf(FakeMa1000& peer, std::function<bool(int, int, uint8_t*)> then = {});

// What each "R" transfer of a peer from now on does to the part, by read (from 1; reads past the
// list are clean): whether block kRetryBlock first goes out with a wrong check byte, so that the
// transfer needs a retry, whether the transfer starts only on the second request or stalls
// once after block kRetryBlock, and which pair of even offsets of block kFlipBlock go out with
// bit 7 flipped (0: none). Two such flips pass both the 8-bit block sum and the image's sum
// of big-endian words: only another read can show them.
struct ReadFault {
  bool retry = false;
  int flips = 0;
  bool slowStart = false;  // the program's first request goes by unanswered
  bool stall = false;      // the ACK of block kRetryBlock goes by once: a time-out
};
inline constexpr int kRetryBlock = 5;
inline constexpr int kFlipBlock = 9;
void ScriptReads(FakeMa1000& peer, std::vector<ReadFault> reads);

}  // namespace tavir::test
