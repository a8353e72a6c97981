#include "ma1000_device.h"

#include <algorithm>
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

// The port as a transfer sees it: what the transfer sends goes through the device's fault
// injection like every other byte.
class Ma1000Device::FaultyPort : public SerialPort {
 public:
  FaultyPort(Ma1000Device& device, SerialPort& inner) : device_(device), inner_(inner) {}
  int GetOptions(LineOptions& o) override { return inner_.GetOptions(o); }
  int SetOptions(const LineOptions& o) override { return inner_.SetOptions(o); }
  int FlushInput() override { return inner_.FlushInput(); }
  int FlushOutput() override { return inner_.FlushOutput(); }
  int Write(const uint8_t* data, size_t length) override {
    return device_.Send(inner_, data, length);
  }
  bool ReadByte(uint8_t& byte) override { return inner_.ReadByte(byte); }
  bool WaitReadable(int ms) override { return inner_.WaitReadable(ms); }

 private:
  Ma1000Device& device_;
  SerialPort& inner_;
};

// The faults are decided byte by byte; what survives goes to the line in one write, as the
// bytes were handed over, so that a paced line takes its time once for them and not once
// for every byte (each pause overshoots a little, and on a block of 132 bytes that adds up).
int Ma1000Device::Send(SerialPort& port, const uint8_t* data, size_t length) {
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  std::vector<uint8_t> out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    if (Stalled()) break;
    ++sent_;
    if (faults_.dropRate > 0 && chance(rng_) < faults_.dropRate) {
      ++lost_;
      continue;
    }
    uint8_t b = data[i];
    if (faults_.corruptRate > 0 && chance(rng_) < faults_.corruptRate) {
      b ^= static_cast<uint8_t>(1u << (rng_() % 8));
      ++corrupted_;
    }
    out.push_back(b);
  }
  return out.empty() ? 0 : port.Write(out.data(), out.size());
}

void Ma1000Device::Send(SerialPort& port, const std::string& bytes) {
  Send(port, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void Ma1000Device::Reply(SerialPort& port, const std::string& command, const std::string& error) {
  if (muted_) {
    muted_ = false;
    if (log_) log_("  (reply lost)");
    return;
  }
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
    if (Stalled()) continue;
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
  muted_ = faults_.muteOnce.erase(line) != 0;
  if (auto once = faults_.failOnce.find(line); once != faults_.failOnce.end()) {
    // This time the command fails before it does anything; the next time it works.
    const std::string text = once->second;
    faults_.failOnce.erase(once);
    Reply(port, line, text);
  } else if (faults_.errorFor.count(line) != 0) {
    // The command fails before it does anything.
    Reply(port, line, "");
  } else if (line == "DS") {
    Reply(port, line, faults_.noSignature ? "NO SIGNATURE" : "");
  } else if (line == "LB") {
    buffer_ = eprom_;
    Reply(port, line, "");
  } else if (line == "R") {
    std::vector<uint8_t> data = buffer_;
    Reply(port, line, Transfer(port, true, data) ? "" : "TRANSFER FAILED");
  } else if (line == "W") {
    std::vector<uint8_t> data;
    DropLineEnd(port);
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
  if (faults_.errorFor.count(command) != 0) {
    // The setting fails and is not taken.
  } else if (command == "I1") {
    if (!DeviceNameFits(line, eprom_.size())) error = "WRONG DEVICE";
  } else if (command == "IA") {
    if (line != "QP" && line != "NS") error = "BAD ALGORITHM";
  } else if (command == "I9") {
    if (line != "N" && line != "Y") error = "BAD SETTING";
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

// The host ends the W line with CR LF; the LF must not reach the receiver, which would take
// it for a broken block, wait for a quiet line and ask again. Nothing else is due before
// the receiver's first request, so whatever comes in that short while goes.
void Ma1000Device::DropLineEnd(SerialPort& port) {
  uint8_t b = 0;
  if (!port.ReadByte(b) && port.WaitReadable(20)) port.ReadByte(b);
}

// A device still busy when the host first asks: the first request (NAK or 'C') goes by
// unanswered and the transfer starts on the next one, at most a minute later.
void Ma1000Device::LetFirstRequestGoBy(SerialPort& port) {
  constexpr uint32_t kLimitCs = 6000;
  const uint32_t start = clock_.NowCs();
  uint8_t b = 0;
  while (clock_.NowCs() - start < kLimitCs) {
    if (!port.ReadByte(b) && !(port.WaitReadable(50) && port.ReadByte(b))) continue;
    if (b == 0x15 || b == 'C') {
      if (log_) log_("  (first request let go by)");
      return;
    }
  }
}

bool Ma1000Device::Transfer(SerialPort& port, bool send, std::vector<uint8_t>& data) {
  if (send && faults_.slowStart) LetFirstRequestGoBy(port);
  FaultyPort line(*this, port);
  auto t =
      MakeMemoryTransfer(line, clock_, send ? XferDirection::Send : XferDirection::Receive, data);
  if (!t) return false;
  if (!send) t->SetCheckMode(XferCheck::Crc16);
  const long sentBefore = sent_, lostBefore = lost_, corruptedBefore = corrupted_;
  XferState state = XferState::Running;
  while ((state = t->Step()) == XferState::Running) {
  }
  if (log_)
    log_(std::string("  ") + (send ? "sent " : "received ") + std::to_string(data.size()) +
         " bytes, " + (state == XferState::Completed ? "completed" : "aborted"));
  // On a noisy line: what the transfer put on it, so that repeated blocks can be told.
  if (log_ && (faults_.dropRate > 0 || faults_.corruptRate > 0))
    log_("  line: " + std::to_string(sent_ - sentBefore) + " bytes, " +
         std::to_string(corrupted_ - corruptedBefore) + " corrupted, " +
         std::to_string(lost_ - lostBefore) + " lost");
  return state == XferState::Completed;
}

// Byte by byte, as the programmer pulses and verifies a part: each byte takes the bits it
// can clear; the first one that does not read back as the buffer ends the run.
std::string Ma1000Device::Program() {
  const size_t end = std::min<size_t>(firstAddress_ + size_t{lastBlockAddress_} + 1, eprom_.size());
  bool changed = false;
  std::string error;
  for (size_t a = firstAddress_; a < end; ++a) {
    const uint8_t programmed = eprom_[a] & buffer_[a];
    changed = changed || programmed != eprom_[a];
    eprom_[a] = programmed;
    if (programmed != buffer_[a]) {
      char text[40];
      std::snprintf(text, sizeof text, "PROG FAIL AT %04zX", a);
      error = text;
      break;
    }
  }
  if (changed && onProgrammed_) onProgrammed_();
  return error;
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
