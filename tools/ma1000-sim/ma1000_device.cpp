#include "ma1000_device.h"

#include <algorithm>
#include <cstdio>

#include "platform/xmodem.h"

namespace tavir::sim {

Ma1000Device::Ma1000Device(std::vector<uint8_t>& eprom, Faults faults, Clock& clock)
    : core_(eprom, std::move(faults)), faults_(core_.faults()), clock_(clock), rng_(faults_.seed) {}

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

void Ma1000Device::Reply(SerialPort& port, const std::string& error) {
  if (muted_) {
    muted_ = false;
    if (log_) log_("  (reply lost)");
    return;
  }
  if (!error.empty()) {
    if (log_) log_("< '" + error + "'");
    Send(port, "'" + error + "'");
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
      core_.Wake();
      core_.LeaveCopyMode();
      Send(port, "+");
      continue;
    }
    if (b == '\n') continue;
    if (b == '\r') {
      const std::string line = line_;
      line_.clear();
      if (log_) log_("> " + line);
      if (!line.empty()) Line(port, line);
      continue;
    }
    if (!faults_.noEcho) Send(port, std::string(1, static_cast<char>(b)));
    if (line_.size() < kLineLimit) line_.push_back(static_cast<char>(b));
  }
  return any;
}

void Ma1000Device::Line(SerialPort& port, const std::string& line) {
  DeviceCore::Answer a = core_.Take(line);
  if (a.ack != 0) Send(port, std::string(1, a.ack));
  if (!a.reply) return;
  muted_ = a.muted;
  if (a.transfer) {
    const bool send = a.command->work == Work::Send;
    std::vector<uint8_t> data;
    if (send)
      data = core_.Outgoing();
    else
      DropLineEnd(port);
    const bool completed = Transfer(port, send, data);
    a.error = core_.Transferred(*a.command, completed, data);
  }
  if (core_.TakeProgrammed() && onProgrammed_) onProgrammed_();
  Reply(port, a.error);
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

void Ma1000Device::PressGo(SerialPort& port) {
  if (!core_.CopyMode()) return;
  ++goPresses_;
  for (int failing : faults_.failingCopies) {
    if (failing == goPresses_) {
      if (log_) log_("  GO " + std::to_string(goPresses_) + ": copy failed");
      Send(port, "'COPY FAILED, EPROM NOT BLANK'");
      return;
    }
  }
  copies_.push_back(core_.Outgoing());
  if (log_) log_("  GO " + std::to_string(goPresses_) + ": copy made");
}

}  // namespace tavir::sim
