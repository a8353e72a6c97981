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
// a stall after a number of bytes, and a part whose cells from an address on take no
// programming (PB fails at the first of them it would change, "PROG FAIL AT xxxx"). Lost and
// corrupted bytes and the stall touch every byte the device sends, XMODEM transfers included; the
// same seed gives the same faults. With lost or corrupted bytes the log tells after each transfer
// how many bytes it put on the line and how many of them were lost or corrupted, so that repeated
// blocks show.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ma1000_core.h"
#include "platform/clock.h"
#include "platform/serial_kit.h"

namespace tavir::sim {

class Ma1000Device {
 public:
  // eprom: the socket's contents (32768 or 65536 bytes), changed by programming.
  Ma1000Device(std::vector<uint8_t>& eprom, Faults faults, Clock& clock);

  // Handles every byte waiting on the port; returns false when nothing was waiting.
  bool Serve(SerialPort& port);
  // GO on the front panel, in copy mode: programs the next copy.
  void PressGo(SerialPort& port);

  bool CopyMode() const { return core_.CopyMode(); }
  // Every command line the device took.
  const CommandLog& Commands() const { return core_.Log(); }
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
  void Reply(SerialPort& port, const std::string& error);
  void Line(SerialPort& port, const std::string& line);
  bool Transfer(SerialPort& port, bool send, std::vector<uint8_t>& data);
  void DropLineEnd(SerialPort& port);
  void LetFirstRequestGoBy(SerialPort& port);

  DeviceCore core_;
  const Faults& faults_;
  Clock& clock_;
  std::mt19937 rng_;
  std::string line_;
  bool muted_ = false;  // the reply of the command under way is lost
  int goPresses_ = 0;
  long sent_ = 0;
  long lost_ = 0;       // bytes the line lost
  long corrupted_ = 0;  // bytes that went with a bit flipped
  std::vector<std::vector<uint8_t>> copies_;
  std::function<void(const std::string&)> log_;
  std::function<void()> onProgrammed_;
};

}  // namespace tavir::sim
