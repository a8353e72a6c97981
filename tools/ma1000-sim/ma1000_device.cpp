#include "ma1000_device.h"

#include <cstdio>

#include "platform/xmodem.h"

namespace tavir::sim {

bool DeviceNameFits(const std::string& name, size_t size) {
  static const char* const k256[] = {"27256", "NMC27C256", "HN27C256", "UPD27C256"};
  static const char* const k512[] = {"27512", "MBM27C512", "AM27C512", "UPD27C512"};
  for (const char* n : size == 0x8000 ? k256 : k512)
    if (name == n) return true;
  return false;
}

Ma1000Device::Ma1000Device(std::vector<uint8_t>& eprom, Faults faults, Clock& clock)
    : eprom_(eprom),
      buffer_(eprom.size(), 0xFF),
      faults_(std::move(faults)),
      clock_(clock),
      rng_(faults_.seed),
      lastBlockAddress_(static_cast<uint32_t>(eprom.size() - 1)) {}

void Ma1000Device::Send(SerialPort& port, const std::string& bytes) {
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  for (char c : bytes) {
    if (faults_.stallAfter >= 0 && sent_ >= faults_.stallAfter) return;
    ++sent_;
    if (faults_.dropRate > 0 && chance(rng_) < faults_.dropRate) continue;
    uint8_t b = static_cast<uint8_t>(c);
    if (faults_.corruptRate > 0 && chance(rng_) < faults_.corruptRate)
      b ^= static_cast<uint8_t>(1u << (rng_() % 8));
    port.Write(&b, 1);
  }
}

void Ma1000Device::Reply(SerialPort& port, const std::string& command, const std::string& error) {
  std::string text = error;
  if (auto it = faults_.errorFor.find(command); it != faults_.errorFor.end()) text = it->second;
  if (!text.empty()) {
    if (log_) log_("< '" + text + "'");
    Send(port, "'" + text + "'");
  }
  if (!faults_.noPrompt) Send(port, "+");
}

bool Ma1000Device::Serve(SerialPort& port) {
  bool any = false;
  uint8_t b = 0;
  while (port.ReadByte(b)) {
    any = true;
    if (faults_.stallAfter >= 0 && sent_ >= faults_.stallAfter) continue;
    if (b == 0x1B) {
      line_.clear();
      pending_.clear();
      copyMode_ = false;
      Send(port, "+");
      continue;
    }
    if (b == '\n') continue;
    if (b == '\r') {
      const std::string line = line_;
      line_.clear();
      if (log_) log_("> " + line);
      if (line.empty()) continue;
      if (!pending_.empty())
        Parameter(port, line);
      else
        Command(port, line);
      continue;
    }
    if (!faults_.noEcho) Send(port, std::string(1, static_cast<char>(b)));
    if (line_.size() < 80) line_.push_back(static_cast<char>(b));
  }
  return any;
}

void Ma1000Device::Command(SerialPort& port, const std::string& line) {
  copyMode_ = false;
  static const char* const kWithParameter[] = {"I1", "IA", "I2", "I5", "I9"};
  for (const char* c : kWithParameter) {
    if (line == c) {
      if (!faults_.noAck) Send(port, "=");
      pending_ = line;
      return;
    }
  }
  if (!faults_.noAck) Send(port, ".");
  if (line == "DS") {
    Reply(port, line, faults_.noSignature ? "NO SIGNATURE" : "");
  } else if (line == "LB") {
    buffer_ = eprom_;
    Reply(port, line, "");
  } else if (line == "R") {
    std::vector<uint8_t> data = buffer_;
    Transfer(port, true, data);
    Reply(port, line, "");
  } else if (line == "W") {
    std::vector<uint8_t> data;
    if (Transfer(port, false, data)) {
      const size_t room = std::min<size_t>(lastBlockAddress_ + 1, buffer_.size() - firstAddress_);
      for (size_t i = 0; i < data.size() && i < room; ++i) buffer_[firstAddress_ + i] = data[i];
      Reply(port, line, "");
    } else {
      Reply(port, line, "TRANSFER FAILED");
    }
  } else if (line == "DB") {
    bool blank = true;
    for (uint8_t v : eprom_) blank = blank && v == 0xFF;
    Reply(port, line, blank ? "" : "NOT BLANK");
  } else if (line == "PB") {
    Reply(port, line, Program());
  } else if (line == "Y96,F5") {
    copyMode_ = true;
    Reply(port, line, "");
  } else {
    Reply(port, line, "UNKNOWN COMMAND");
  }
}

void Ma1000Device::Parameter(SerialPort& port, const std::string& line) {
  const std::string command = pending_;
  pending_.clear();
  if (!faults_.noAck) Send(port, ".");
  std::string error;
  if (command == "I1") {
    if (!DeviceNameFits(line, eprom_.size())) error = "WRONG DEVICE";
  } else if (command == "I2" || command == "I5") {
    unsigned value = 0;
    char extra = 0;
    if (std::sscanf(line.c_str(), "%x%c", &value, &extra) != 1 || value >= eprom_.size()) {
      error = "BAD ADDRESS";
    } else if (command == "I2") {
      firstAddress_ = value;
    } else {
      lastBlockAddress_ = value;
    }
  }
  Reply(port, command, error);
}

bool Ma1000Device::Transfer(SerialPort& port, bool send, std::vector<uint8_t>& data) {
  auto t =
      MakeMemoryTransfer(port, clock_, send ? XferDirection::Send : XferDirection::Receive, data);
  if (!t) return false;
  if (!send) t->SetCheckMode(XferCheck::Crc16);
  XferState state = XferState::Running;
  while ((state = t->Step()) == XferState::Running) {
  }
  if (log_)
    log_(std::string("  ") + (send ? "sent " : "received ") + std::to_string(data.size()) +
         " bytes, " + (state == XferState::Completed ? "completed" : "aborted"));
  return state == XferState::Completed;
}

std::string Ma1000Device::Program() {
  const size_t end = std::min<size_t>(firstAddress_ + lastBlockAddress_ + 1, eprom_.size());
  for (size_t a = firstAddress_; a < end; ++a) {
    if ((eprom_[a] & buffer_[a]) != buffer_[a]) {
      char text[40];
      std::snprintf(text, sizeof text, "PROG FAIL AT %04zX", a);
      return text;
    }
  }
  for (size_t a = firstAddress_; a < end; ++a) eprom_[a] = buffer_[a];
  if (onProgrammed_) onProgrammed_();
  return "";
}

void Ma1000Device::PressGo(SerialPort& port) {
  if (!copyMode_) return;
  ++goPresses_;
  for (int failing : faults_.failingCopies) {
    if (failing == goPresses_) {
      if (log_) log_("  GO " + std::to_string(goPresses_) + ": copy failed");
      Send(port, "'COPY FAILED, EPROM NOT BLANK'");
      return;
    }
  }
  copies_.push_back(buffer_);
  if (log_) log_("  GO " + std::to_string(goPresses_) + ": copy made");
}

}  // namespace tavir::sim
