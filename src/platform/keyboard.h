// The keyboard as DOS delivered it: a plain key is one code, an extended key two codes,
// 0 and then its scan code (F1 59, F10 68, Home 71, Up 72, PgUp 73, Left 75, Right 77,
// End 79, Down 80, PgDn 81, Ins 82, Del 83). Enter is 13, Backspace 8, Tab 9, ESC 27.
#pragma once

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

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Waits for and returns the next code (0..255). Throws InputClosed at end of input.
  virtual int ReadCode() = 0;
  // True when a code is waiting.
  virtual bool KeyPressed() = 0;
  // Discards every key already typed, including the second code of an extended key.
  virtual void Flush() = 0;
  // For a long wait that asks for no key (a wait on the serial line): takes the keys typed
  // meanwhile and tells whether a plain ESC was among them. Never waits.
  virtual bool EscapeTyped();

  enum class Woken { Key, Line, Time };
  // Waits until a key is typed, a byte waits on the line or the time is up, whichever comes
  // first. A keyboard that cannot wait on both at once looks for a key first and then waits
  // on the line alone.
  virtual Woken WaitKeyOrLine(SerialPort& line, int milliseconds) {
    if (KeyPressed()) return Woken::Key;
    return line.WaitReadable(milliseconds) ? Woken::Line : Woken::Time;
  }
};

inline bool Keyboard::EscapeTyped() {
  bool escape = false;
  while (KeyPressed()) {
    const int code = ReadCode();
    if (code == 0) {
      // An extended key: its scan code is no ESC, whatever its value.
      if (KeyPressed()) ReadCode();
      continue;
    }
    if (code == 27) escape = true;
  }
  return escape;
}

}  // namespace tavir
