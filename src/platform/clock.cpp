#include "platform/clock.h"

#include <ctime>

namespace tavir {

uint32_t SystemClock::NowCs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // For example, 12 s and 345,678,900 ns give 1200 + 34 = 1234.
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 100 +
                               static_cast<uint64_t>(ts.tv_nsec) / 10'000'000);
}

uint64_t SystemClock::MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1'000'000;
}

void SystemClock::Pause(int milliseconds) {
  if (milliseconds <= 0) return;
  timespec ts{milliseconds / 1000, (milliseconds % 1000) * 1'000'000L};
  // nanosleep writes the time left into ts, so an interrupted pause resumes with the remainder.
  while (nanosleep(&ts, &ts) != 0) {
  }
}

DateTime SystemClock::Now() {
  const time_t t = time(nullptr);
  tm local{};
  localtime_r(&t, &local);
  return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour,        local.tm_min,     local.tm_sec};
}

}  // namespace tavir
