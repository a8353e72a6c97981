// A serial line in memory between two ports, on a virtual clock: each byte taken from a
// port costs a millisecond of line time, a wait on an empty port lets its time pass. A
// filter on each direction can lose or alter bytes; each port keeps a log of what it sent
// and when.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/serial_kit.h"
#include "platform/xmodem.h"

namespace tavir::testing {

class MemoryLine {
 public:
  // Decides the fate of the index-th byte sent one way: false loses it; it may alter it.
  using Filter = std::function<bool(size_t index, uint8_t& byte)>;

  class End : public SerialPort {
   public:
    End(VirtualClock& clock) : clock_(clock) {}
    int GetOptions(LineOptions& o) override {
      o = options_;
      return 0;
    }
    int SetOptions(const LineOptions& o) override {
      options_ = o;
      return 0;
    }
    int FlushInput() override {
      inbox.clear();
      return 0;
    }
    int FlushOutput() override { return 0; }
    int Write(const uint8_t* data, size_t length) override {
      for (size_t i = 0; i < length; ++i) {
        uint8_t byte = data[i];
        sent.emplace_back(clock_.NowMs(), byte);
        const size_t index = sentCount_++;
        if (filter && !filter(index, byte)) continue;
        if (peer_ != nullptr) peer_->inbox.push_back(byte);
      }
      return writeError;
    }
    bool ReadByte(uint8_t& byte) override {
      if (inbox.empty() && noise) {
        byte = noise();
        clock_.Advance(1);
        return true;
      }
      if (inbox.empty()) return false;
      byte = inbox.front();
      inbox.pop_front();
      clock_.Advance(1);
      return true;
    }
    bool WaitReadable(int milliseconds) override {
      ++waits;
      if (!inbox.empty() || noise) return true;
      clock_.Advance(milliseconds);
      return !inbox.empty();
    }
    // Bytes for this port to read, as if they came down the line.
    void Inject(std::initializer_list<uint8_t> bytes) { inbox.insert(inbox.end(), bytes); }
    void Inject(const std::vector<uint8_t>& bytes) {
      inbox.insert(inbox.end(), bytes.begin(), bytes.end());
    }
    // The bytes this port sent, without their times.
    std::vector<uint8_t> SentBytes() const {
      std::vector<uint8_t> out;
      for (const auto& s : sent) out.push_back(s.second);
      return out;
    }

    std::deque<uint8_t> inbox;
    std::vector<std::pair<uint64_t, uint8_t>> sent;  // (virtual ms, byte)
    Filter filter;                                   // on the bytes this port sends
    std::function<uint8_t()> noise;                  // endless bytes when the inbox is empty
    int writeError = 0;
    int waits = 0;

   private:
    friend class MemoryLine;
    VirtualClock& clock_;
    End* peer_ = nullptr;
    LineOptions options_;
    size_t sentCount_ = 0;
  };

  explicit MemoryLine(VirtualClock& clock) : a(clock), b(clock) {
    a.peer_ = &b;
    b.peer_ = &a;
  }

  End a, b;
};

// Steps two transfers in turn until neither runs or the step budget is spent; returns the
// steps taken.
inline int RunPair(FileTransfer& one, FileTransfer& other, int maxSteps = 200000) {
  int steps = 0;
  while (steps < maxSteps &&
         (one.State() == XferState::Running || other.State() == XferState::Running)) {
    if (one.State() == XferState::Running) one.Step();
    if (other.State() == XferState::Running) other.Step();
    ++steps;
  }
  return steps;
}

// An XMODEM block as a sender puts it on the line.
inline std::vector<uint8_t> Frame(uint8_t number, const std::vector<uint8_t>& data, bool crc,
                                  bool oneK = false) {
  std::vector<uint8_t> f{static_cast<uint8_t>(oneK ? 0x02 : 0x01), number,
                         static_cast<uint8_t>(~number)};
  std::vector<uint8_t> body = data;
  body.resize(oneK ? 1024 : 128, 0x1A);
  f.insert(f.end(), body.begin(), body.end());
  if (crc) {
    uint16_t c = XmodemCrc16(body.data(), body.size());
    f.push_back(static_cast<uint8_t>(c >> 8));
    f.push_back(static_cast<uint8_t>(c));
  } else {
    f.push_back(XmodemChecksum(body.data(), body.size()));
  }
  return f;
}

}  // namespace tavir::testing
