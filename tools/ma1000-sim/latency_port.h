// The line between the simulated MA1000 and the host as a USB serial adapter makes it: what
// the device sends reaches the host only after the adapter's latency (its latency timer,
// 16 ms by default, 1 ms when the driver is asked for low latency), while the device goes on
// reading what the host sends. Every byte is held the whole latency, the worst the timer
// does to an answer too short to fill a USB packet; the host's bytes pass at once.
//
// The port delivers what is due whenever the device writes, reads or waits, so a device
// that waits on the line (in a transfer, or between commands) never holds its answers up.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "platform/serial_kit.h"

namespace tavir::sim {

// Milliseconds of the system's monotonic clock, for the simulator program.
uint64_t SteadyClockMs();

class LatencyPort : public SerialPort {
 public:
  // nowMs: a monotonic count of milliseconds (the clock the waits of inner run on).
  LatencyPort(SerialPort& inner, std::function<uint64_t()> nowMs, int latencyMs);

  int GetOptions(LineOptions& o) override { return inner_.GetOptions(o); }
  int SetOptions(const LineOptions& o) override { return inner_.SetOptions(o); }
  int FlushInput() override { return inner_.FlushInput(); }
  int FlushOutput() override;
  int Write(const uint8_t* data, size_t length) override;
  bool ReadByte(uint8_t& byte) override;
  bool WaitReadable(int milliseconds) override;

  // Bytes written and not yet passed on.
  size_t Held() const;

 private:
  struct Batch {
    uint64_t dueMs;
    std::vector<uint8_t> bytes;
  };
  // Passes on what is due; the last error of the inner port, 0 when none.
  int Deliver();

  SerialPort& inner_;
  std::function<uint64_t()> nowMs_;
  int latencyMs_;
  std::deque<Batch> held_;
  int error_ = 0;
};

}  // namespace tavir::sim
