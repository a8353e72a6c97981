// The screen utilities every screen is drawn with. Positions are window coordinates
// (column, row from 1) inside the double-line frame: row 1 is the title line, row 2 the
// prompt line, rows 3 and below the work area. Every writer returns to normal video.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/sound.h"
#include "platform/text.h"

namespace tavir {

class ChannelList;

class Ui {
 public:
  Ui(Console& console, Keyboard& keyboard, Sound& sound);

  Console& console() { return console_; }
  Keyboard& keyboard() { return keyboard_; }

  void Beep(int note, int octave, int tenths);
  void ErrorBeep() { Beep(9, 3, 2); }
  void NormalVideo();
  void ReverseVideo();
  void GotoStyled(int col, int row, bool reverse);
  void ShowAt(std::string_view text, int col, int row, bool reverse);
  void ShowNumberAt(int number, int col, int row, bool reverse);
  // Text that came from an EPROM, a file or the serial line: drawn as glyphs only.
  void ShowDataAt(std::string_view text, int col, int row, bool reverse);
  // Writes at the cursor, as the DOS console did.
  void Write(std::string_view text) { console_.Write(text); }
  void WriteLine(std::string_view text = {});
  void GotoXY(int col, int row) { console_.GotoXY(col, row); }
  void ClrEol() { console_.ClrEol(); }

  void ClearToBottom();
  void ClearWindow();
  void ClearPromptLine();
  void ShowPrompt(std::string_view text, bool reverse) { ShowAt(text, 1, 2, reverse); }
  void ClearTitleLine();
  void ShowTitle(std::string_view text) { ShowAt(text, 1, 1, false); }
  void ClearWorkArea();
  void ShowPleaseWait();
  void CursorOff() { console_.SetCursorShape(9, 9); }
  void CursorOn() { console_.SetCursorShape(4, 8); }
  void DrawFrame();
  void ResetToFullScreen();

  // Discards typed keys, then reads one code (only the 0 of an extended key).
  int WaitKey();
  // One key: plain code with extended false, or the scan code with extended true.
  void ReadKeyCode(int& code, bool& extended);
  bool AskYesNo();
  void WaitReturnPrompt();
  void WaitReturn();
  // Reads and discards a line of input (up to the Enter key).
  void ReadLine();
  void DiscardTypedKeys() { keyboard_.Flush(); }
  bool KeyPressed() { return keyboard_.KeyPressed(); }

  void DeleteLineAt4();
  void InsertLineAt4();

 private:
  Console& console_;
  Keyboard& keyboard_;
  Sound& sound_;
};

}  // namespace tavir
