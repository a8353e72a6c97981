// The screen is brought up to date whenever the program waits: for a key (the terminal does
// that itself), for time to pass, or for the serial line. These wrappers add the last two to
// a clock and a serial kit, so that progress bars and notices appear while a conversation
// with the programmer runs.
#pragma once

#include <functional>
#include <memory>

#include "platform/clock.h"
#include "platform/serial_kit.h"

namespace tavir {

class PresentingClock : public Clock {
 public:
  PresentingClock(Clock& inner, std::function<void()> present)
      : inner_(inner), present_(std::move(present)) {}
  uint32_t NowCs() override { return inner_.NowCs(); }
  uint64_t MonotonicMs() override { return inner_.MonotonicMs(); }
  void Pause(int milliseconds) override {
    present_();
    inner_.Pause(milliseconds);
  }
  DateTime Now() override { return inner_.Now(); }

 private:
  Clock& inner_;
  std::function<void()> present_;
};

class PresentingSerialKit : public SerialKit {
 public:
  PresentingSerialKit(SerialKit& inner, std::function<void()> present)
      : inner_(inner), present_(std::move(present)) {}
  std::unique_ptr<SerialPort> Open(int comPort, int inQueue, int outQueue, int& error) override;

 private:
  SerialKit& inner_;
  std::function<void()> present_;
};

}  // namespace tavir
