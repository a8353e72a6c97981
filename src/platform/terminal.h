// The real console, keyboard and speaker on a Linux terminal through ncursesw. The console
// model is drawn at the top left of the terminal whenever the program waits for a key.
// The terminal is restored on every exit path: a normal end, end of input, SIGINT, SIGTERM,
// SIGHUP and the crash signals.
#pragma once

#include <deque>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/sound.h"

namespace tavir {

class Terminal : public Keyboard, public Sound {
 public:
  explicit Terminal(Console& console);
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Takes over the terminal; false (with a message on stderr) when there is none.
  bool Start();
  // Gives the terminal back as it was.
  void Stop();
  // Draws the console model now.
  void Render();
  // Draws it when it changed since it was last drawn.
  void RenderIfChanged() {
    if (console_.Version() != drawnVersion_) Render();
  }

  int ReadCode() override;
  bool KeyPressed() override;
  void Flush() override;

  void Tone(int hertz, int milliseconds) override;
  void Bell() override;

 private:
  bool Fetch(bool wait);
  bool TooSmall() const;
  int PairFor(uint8_t attr);

  Console& console_;
  std::deque<int> pending_;
  bool started_ = false;
  bool colour_ = false;
  short pairs_[256] = {};
  short nextPair_ = 1;
  uint64_t drawnVersion_ = ~0ULL;
};

}  // namespace tavir
