// The keyboard as DOS delivered it: a plain key is one code, an extended key two codes,
// 0 and then its scan code (F1 59, F10 68, Home 71, Up 72, PgUp 73, Left 75, Right 77,
// End 79, Down 80, PgDn 81, Ins 82, Del 83). Enter is 13, Backspace 8, Tab 9, ESC 27.
#pragma once

#include <deque>
#include <stdexcept>

#include "platform/serial_kit.h"

namespace tavir {

// The names of the keys the program reads: the scan codes of the extended keys and the codes
// of the plain keys Backspace, Tab, RETURN and ESC.
//
// The program's rule: a menu, a browser or a help screen that reads only the code, without
// asking whether the key was extended, takes a plain key of the same code as the extended
// key, so that H (72) moves up, P (80) down, K (75) left, M (77) right, ';' (59) is F1,
// I (73) and Q (81) are Page Up and Down, S (83) is Del and D (68) is F10. CHANNEL ENTRY,
// the file name field and the keys of the shell's start tell the two apart.
namespace scan {
inline constexpr int F1 = 59, F10 = 68, Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77,
                     End = 79, Down = 80, PgDn = 81, Ins = 82, Del = 83;
inline constexpr int Backspace = 8, Tab = 9, Return = 13, Esc = 27;
}  // namespace scan

// Up, Down, Left or Right.
inline constexpr bool IsArrow(int code) {
  return code == scan::Up || code == scan::Down || code == scan::Left || code == scan::Right;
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
    } else if (codes[i] == scan::Esc) {
      escape = true;
    } else {
      kept.push_back(codes[i]);
    }
  }
  codes.swap(kept);
  return escape;
}

}  // namespace tavir
