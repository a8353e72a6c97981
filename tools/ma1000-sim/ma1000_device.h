// The MA1000 EPROM programmer as the simulator plays it: the device side of the serial
// conversation over any SerialPort, with a socket that holds a 27C256 or 27C512.
//
// What the device does:
// - ESC answers '+' (the ready prompt) and drops any half-typed line.
// - Every character of a command line is echoed; CR ends the line (LF is ignored). A
//   command is acknowledged with '.', or with '=' when it asks for a parameter line
//   (I1 device name, IA algorithm, I2 first device address, I5 last block address, I9
//   setting). When its work is done the device sends '+', or an error text between
//   apostrophes and then '+'.
// - DS reads the device signature (fails with --no-signature); I1 takes a device name of the
//   socket's size (27256, NMC27C256, HN27C256, UPD27C256 for 32 KiB; 27512, MBM27C512,
//   AM27C512, UPD27C512 for 64 KiB); IA takes the algorithm QP or NS; I9 takes N or Y.
// - The buffer is as large as the device. LB loads the device into the buffer. R sends the
//   whole buffer by XMODEM (checksum or CRC-16 as the receiver asks). W receives a file by
//   XMODEM into the buffer from the first device address (I2) on, at most up to the last
//   block address (I5) past it; the LF that closes the W line is taken off the line first,
//   so the receiver starts on a quiet line. A transfer that breaks off ends with an error
//   text. DB tests the whole device for blank (all 0xFF). PB programs the window from the
//   buffer byte by byte and verifies each byte as a real part would: a bit can only go from
//   1 to 0, so a byte that would need a 0 to become 1 keeps the bits it could clear and
//   fails the command with "PROG FAIL AT xxxx" (its address); the bytes after it stay as
//   they were.
// - Y96,F5 puts the device into stand-alone copy mode: each press of GO (PressGo) programs
//   a blank copy EPROM from the buffer; a copy that fails sends an error text.
// Faults can be injected: a slow start of R (the host's first request goes unanswered, the
// transfer starts on the second), no echo, no acknowledgement, no prompt, an error text for a
// command (the command then fails and does none of its work), always or only the first time,
// a reply lost the first time a command is given (its work done), lost or corrupted bytes,
// and a stall after a number of bytes. Lost and corrupted bytes and the stall touch every byte
// the device sends, XMODEM transfers included; the same seed gives the same faults. With lost
// or corrupted bytes the log tells after each transfer how many bytes it put on the line and
// how many of them were lost or corrupted, so that repeated blocks show.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/serial_kit.h"

namespace tavir::sim {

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
  unsigned seed = 1;
};

class Ma1000Device {
 public:
  // eprom: the socket's contents (32768 or 65536 bytes), changed by programming.
  Ma1000Device(std::vector<uint8_t>& eprom, Faults faults, Clock& clock);

  // Handles every byte waiting on the port; returns false when nothing was waiting.
  bool Serve(SerialPort& port);
  // GO on the front panel, in copy mode: programs the next copy.
  void PressGo(SerialPort& port);

  bool CopyMode() const { return copyMode_; }
  const std::vector<std::vector<uint8_t>>& Copies() const { return copies_; }
  // Called with every line of the conversation (">" from the host, "<" from the device).
  void SetLog(std::function<void(const std::string&)> log) { log_ = std::move(log); }
  // Called after the socket's contents changed.
  void OnProgrammed(std::function<void()> f) { onProgrammed_ = std::move(f); }

 private:
  class FaultyPort;

  // Sends through the fault injection; returns the port's last error, 0 when none.
  int Send(SerialPort& port, const uint8_t* data, size_t length);
  void Send(SerialPort& port, const std::string& bytes);
  bool Stalled() const { return faults_.stallAfter >= 0 && sent_ >= faults_.stallAfter; }
  void Reply(SerialPort& port, const std::string& command, const std::string& error);
  void Command(SerialPort& port, const std::string& line);
  void Parameter(SerialPort& port, const std::string& line);
  bool Transfer(SerialPort& port, bool send, std::vector<uint8_t>& data);
  std::string Program();
  void DropLineEnd(SerialPort& port);
  void LetFirstRequestGoBy(SerialPort& port);

  std::vector<uint8_t>& eprom_;
  std::vector<uint8_t> buffer_;
  Faults faults_;
  Clock& clock_;
  std::mt19937 rng_;
  std::string line_;
  std::string pending_;  // the command whose parameter line comes next
  uint32_t firstAddress_ = 0;
  uint32_t lastBlockAddress_;
  bool copyMode_ = false;
  bool muted_ = false;  // the reply of the command under way is lost
  int goPresses_ = 0;
  long sent_ = 0;
  long lost_ = 0;       // bytes the line lost
  long corrupted_ = 0;  // bytes that went with a bit flipped
  std::vector<std::vector<uint8_t>> copies_;
  std::function<void(const std::string&)> log_;
  std::function<void()> onProgrammed_;
};

// Names of devices by size.
bool DeviceNameFits(const std::string& name, size_t size);

}  // namespace tavir::sim
