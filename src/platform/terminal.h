// The real console, keyboard and speaker on a Linux terminal through ncursesw. The console
// model is drawn at the top left of the terminal whenever the program waits (Present).
//
// Input is raw: no signal, flow-control or line keys, so Ctrl+C, Ctrl+\, Ctrl+S, Ctrl+Q and
// Ctrl+Z are plain codes. The terminal's bytes are read here and decoded by KeyDecoder;
// ncurses only draws. A resize (SIGWINCH) is noticed by every
// wait that presents the screen, key waits and the clock and serial waits alike, and the
// screen is then drawn whole, or the size message shown.
// The keypad is put in transmit mode (smkx) at start, as curses programs do, so that the
// terminal sends the key strings its terminfo entry lists; they are taken first.
// The terminal is restored on every exit path (the keypad out of transmit mode among the
// rest): a normal end, end of input, SIGINT, SIGTERM, SIGHUP and the crash signals.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "platform/console.h"
#include "platform/key_decoder.h"
#include "platform/keyboard.h"
#include "platform/sound.h"

namespace tavir {

// The key strings of the terminfo entry of term and their DOS codes (the cursor, editing,
// function and keypad keys, the back tab and the shifted and Ctrl forms the entry has), for
// KeyDecoder; nothing when there is no such entry.
std::optional<KeyStrings> TerminfoKeyStrings(const std::string& term);

// Why the full-screen program cannot run on this terminal, or nothing: standard input and
// output are no terminal, TERM is not set, names a type the terminfo database does not
// know, or one that cannot place the cursor (TERM=dumb). Touches nothing: for the start,
// before anything is drawn or written.
std::optional<std::string> TerminalProblem();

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
  // Takes in a resize that happened since the last look, then draws the console model when
  // it changed since it was last drawn (the whole screen after a resize).
  void Present();

  int ReadCode() override;
  bool KeyPressed() override;
  void Flush() override;
  bool EscapeTyped() override;
  Woken WaitKeyOrLine(SerialPort& line, int milliseconds) override;

  void Tone(int hertz, int milliseconds) override;
  void Bell() override;

 private:
  // Reads and decodes keyboard bytes until a code is decoded (true), lineFd (when not -1)
  // polls readable or milliseconds pass (-1: no limit). Throws InputClosed at end of input.
  bool Pump(int milliseconds, int lineFd, bool& lineReady);
  bool TooSmall() const;
  int PairFor(uint8_t attr);

  Console& console_;
  KeyDecoder decoder_;
  std::deque<int> held_;  // codes taken from the decoder during a wait, delivered first
  bool started_ = false;
  bool colour_ = false;
  short pairs_[256] = {};
  short nextPair_ = 1;
  uint64_t drawnVersion_ = ~0ULL;
};

}  // namespace tavir
