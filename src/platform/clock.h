// Time: a monotonic count of hundredths of a second, pauses, and the local date and time.
#pragma once

#include <cstdint>

namespace tavir {

struct DateTime {
  int year = 1990, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Hundredths of a second since an arbitrary start; never runs backwards.
  virtual uint32_t NowCs() = 0;
  // Milliseconds since an arbitrary start, for records finer than the hundredths (the
  // serial trace); never runs backwards. A clock without them counts the hundredths.
  virtual uint64_t MonotonicMs() { return uint64_t{NowCs()} * 10; }
  virtual void Pause(int milliseconds) = 0;
  // The local date and time.
  virtual DateTime Now() = 0;
};

class SystemClock : public Clock {
 public:
  uint32_t NowCs() override;
  uint64_t MonotonicMs() override;
  void Pause(int milliseconds) override;
  DateTime Now() override;
};

// Advances only when the program pauses (or a test moves it), so time-outs pass at once.
class VirtualClock : public Clock {
 public:
  uint32_t NowCs() override { return static_cast<uint32_t>(nowMs_ / 10); }
  uint64_t MonotonicMs() override { return nowMs_; }
  void Pause(int milliseconds) override { nowMs_ += milliseconds > 0 ? milliseconds : 0; }
  DateTime Now() override { return date_; }
  void Advance(int milliseconds) { Pause(milliseconds); }
  uint64_t NowMs() const { return nowMs_; }
  void SetDate(const DateTime& d) { date_ = d; }

 private:
  uint64_t nowMs_ = 0;
  DateTime date_{1990, 3, 15, 10, 20, 30};
};

}  // namespace tavir
