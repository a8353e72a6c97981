// The keyboard as DOS delivered it: a plain key is one code, an extended key two codes,
// 0 and then its scan code (F1 59, F10 68, Home 71, Up 72, PgUp 73, Left 75, Right 77,
// End 79, Down 80, PgDn 81, Ins 82, Del 83). Enter is 13, Backspace 8, Tab 9, ESC 27.
#pragma once

#include <deque>
#include <stdexcept>

#include "platform/serial_kit.h"

namespace tavir {

namespace scan {
inline constexpr int F1 = 59, F10 = 68, Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77,
                     End = 79, Down = 80, PgDn = 81, Ins = 82, Del = 83;
}

// Thrown when the keyboard can deliver no more keys (the terminal closed, stdin ended).
// The program ends cleanly when it sees this.
struct InputClosed : std::runtime_error {
  InputClosed() : std::runtime_error("input closed") {}
};

inline constexpr int kWaitWithoutLimit = -1;

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Waits for and returns the next code (0..255). Throws InputClosed at end of input.
  virtual int ReadCode() = 0;
  // True when a code is waiting.
  virtual bool KeyPressed() = 0;
  // Discards every key already typed, including the second code of an extended key.
  virtual void Flush() = 0;
  // For a long wait that asks for no key (a wait on the serial line): takes the plain ESCs
  // typed meanwhile and tells whether there was one. Every other key stays queued, in its
  // order, for the screen that follows, as the keyboard buffer kept it. Never waits.
  virtual bool EscapeTyped() = 0;

  enum class Woken { Key, Line, Time };
  // Waits until a key is typed, a byte waits on the line or the time is up, whichever comes
  // first; with kWaitWithoutLimit, until a key or a byte comes. A keyboard that cannot wait
  // on both at once looks for a key first and then waits on the line alone, without a limit
  // a short while at a time so that a key is seen.
  virtual Woken WaitKeyOrLine(SerialPort& line, int milliseconds) {
    if (KeyPressed()) return Woken::Key;
    const int wait = milliseconds < 0 ? 100 : milliseconds;
    return line.WaitReadable(wait) ? Woken::Line : Woken::Time;
  }
};

// The rule of EscapeTyped over the codes typed so far: removes every plain ESC and tells
// whether there was one; an extended key stays whole (its scan code is no ESC, whatever its
// value).
inline bool TakePlainEscapes(std::deque<int>& codes) {
  bool escape = false;
  std::deque<int> kept;
  for (size_t i = 0; i < codes.size(); ++i) {
    if (codes[i] == 0) {
      kept.push_back(0);
      if (i + 1 < codes.size()) kept.push_back(codes[++i]);
    } else if (codes[i] == 27) {
      escape = true;
    } else {
      kept.push_back(codes[i]);
    }
  }
  codes.swap(kept);
  return escape;
}

}  // namespace tavir
