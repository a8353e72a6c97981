/*
 * Queues each write with the time it falls due and hands the batches to the inner port in order
 * once that time has come. There is no thread or timer: held bytes reach the inner port only
 * through Deliver, which Write, ReadByte and WaitReadable call. An inner write error stays in
 * error_ until a Write reports it. With zero latency Write bypasses the queue.
 */
#include "latency_port.h"

#include <algorithm>
#include <chrono>

namespace tavir::sim {

uint64_t SteadyClockMs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

LatencyPort::LatencyPort(SerialPort& inner, std::function<uint64_t()> nowMs, int latencyMs)
    : inner_(inner), nowMs_(std::move(nowMs)), latencyMs_(std::max(latencyMs, 0)) {}

int LatencyPort::FlushOutput() {
  held_.clear();
  return inner_.FlushOutput();
}

int LatencyPort::Write(const uint8_t* data, size_t length) {
  if (latencyMs_ == 0) return inner_.Write(data, length);
  held_.push_back({nowMs_() + static_cast<uint64_t>(latencyMs_), {data, data + length}});
  const int error = Deliver();
  // A write the line refused earlier is told with the next one.
  const int told = error != 0 ? error : error_;
  error_ = 0;
  return told;
}

int LatencyPort::Deliver() {
  int error = 0;
  const uint64_t now = nowMs_();
  while (!held_.empty() && held_.front().dueMs <= now) {
    const Batch& b = held_.front();
    if (const int e = inner_.Write(b.bytes.data(), b.bytes.size()); e != 0) error = e;
    held_.pop_front();
  }
  if (error != 0) error_ = error;
  return error;
}

bool LatencyPort::ReadByte(uint8_t& byte) {
  Deliver();
  return inner_.ReadByte(byte);
}

bool LatencyPort::WaitReadable(int milliseconds) {
  const uint64_t end = nowMs_() + static_cast<uint64_t>(std::max(milliseconds, 0));
  for (;;) {
    Deliver();
    const uint64_t now = nowMs_();
    uint64_t until = end;
    // Sleeps no longer than until the front batch is due. In a wait of 50 ms with a batch due
    // after 16, the inner port waits 16, the batch goes out, and the loop waits the other 34.
    if (!held_.empty()) until = std::min(until, std::max(held_.front().dueMs, now));
    if (inner_.WaitReadable(static_cast<int>(until > now ? until - now : 0))) return true;
    if (nowMs_() >= end) {
      Deliver();
      return false;
    }
  }
}

size_t LatencyPort::Held() const {
  size_t n = 0;
  for (const Batch& b : held_) n += b.bytes.size();
  return n;
}

}  // namespace tavir::sim
