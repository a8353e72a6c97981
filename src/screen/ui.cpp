/*
 * Builds the program's drawing and key waits from the console, keyboard and sound primitives.
 * Colours, cursor and window are state of the shared console, so coordinates count from whichever
 * window was set last: DrawFrame narrows it to the inside of the frame, ResetToFullScreen widens
 * it again. The waiting methods loop over ReadKeyCode, which joins the two codes of an extended
 * key.
 */
#include "screen/ui.h"

#include <cmath>

namespace tavir {

Ui::Ui(Console& console, Keyboard& keyboard, Sound& sound)
    : console_(console), keyboard_(keyboard), sound_(sound) {
  // The callback keeps this object's address, so the Ui must stay in place while the console can
  // still ring the bell.
  console_.SetBell([this] { sound_.Bell(); });
}

// Equal-tempered pitch, twelve notes to an octave, cut to whole hertz. ErrorBeep's 9, 3, 2 gives
// 258.1613 * 2^2.75, so 1736 Hz, with a length of 200.
void Ui::Beep(int note, int octave, int tenths) {
  const double hz = 258.1613 * std::pow(2.0, (octave - 1) + note / 12.0);
  sound_.Tone(static_cast<int>(std::trunc(hz)), tenths * 100);
}

void Ui::NormalVideo() {
  console_.SetBackground(0);
  console_.SetTextColor(15);
}

void Ui::ReverseVideo() {
  console_.SetBackground(7);
  console_.SetTextColor(0);
}

void Ui::GotoStyled(int col, int row, bool reverse) {
  if (reverse)
    ReverseVideo();
  else
    NormalVideo();
  console_.GotoXY(col, row);
}

void Ui::ShowAt(std::string_view text, int col, int row, bool reverse) {
  GotoStyled(col, row, reverse);
  console_.Write(text.substr(0, 80));
  NormalVideo();
}

void Ui::ShowNumberAt(int number, int col, int row, bool reverse) {
  // The number is shown as a signed 16-bit value: 40000 appears as -25536.
  ShowAt(std::to_string(static_cast<int16_t>(number)), col, row, reverse);
}

void Ui::ShowDataAt(std::string_view text, int col, int row, bool reverse) {
  GotoStyled(col, row, reverse);
  console_.WriteGlyphs(text.substr(0, 80));
  NormalVideo();
}

void Ui::WriteLine(std::string_view text) {
  console_.Write(text);
  console_.Write("\r\n");
}

// Clears from the cursor on, so text to its left on the same row stays, and puts the cursor back
// where it was.
void Ui::ClearToBottom() {
  const int x = console_.WhereX();
  const int y = console_.WhereY();
  console_.ClrEol();
  for (int r = y + 1; r <= console_.WindowHeight(); ++r) {
    console_.GotoXY(1, r);
    console_.ClrEol();
  }
  console_.GotoXY(x, y);
}

void Ui::ClearWindow() {
  console_.ClrScr();
}

void Ui::ClearPromptLine() {
  ShowAt(std::string(74, ' '), 1, 2, false);
}

void Ui::ClearTitleLine() {
  ShowAt(std::string(75, ' '), 1, 1, false);
}

// The title line is kept. The cursor is left hidden, and a caller that wants it back must call
// CursorOn.
void Ui::ClearWorkArea() {
  GotoStyled(1, 3, false);
  ClearToBottom();
  ClearPromptLine();
  CursorOff();
}

void Ui::ShowPleaseWait() {
  ClearWindow();
  ShowAt(" Please Wait... ", 30, 12, true);
}

void Ui::DrawFrame() {
  console_.SetWindow(1, 1, kScreenCols, kScreenRows);
  NormalVideo();
  console_.ClrScr();
  const std::string top = "\xC9" + std::string(77, '\xCD') + "\xBB";
  const std::string bottom = "\xC8" + std::string(77, '\xCD') + "\xBC";
  console_.GotoXY(1, 1);
  console_.Write(top);
  for (int r = 2; r <= 24; ++r) {
    console_.GotoXY(1, r);
    console_.Write("\xBA");
    console_.GotoXY(79, r);
    console_.Write("\xBA");
  }
  console_.GotoXY(1, 25);
  console_.Write(bottom);
  // The inner window is 77 columns by 23 rows, so later clears and line scrolls inside it leave
  // the frame alone.
  console_.SetWindow(2, 2, 78, 24);
  console_.ClrScr();
}

void Ui::ResetToFullScreen() {
  console_.SetWindow(1, 1, kScreenCols, kScreenRows);
  NormalVideo();
  console_.GotoXY(1, 1);
  console_.ClrScr();
}

int Ui::WaitKey() {
  // Flushing first means only a key pressed from now on counts.
  keyboard_.Flush();
  return keyboard_.ReadCode();
}

void Ui::ReadKeyCode(int& code, bool& extended) {
  code = keyboard_.ReadCode();
  extended = false;
  // A 0 announces an extended key and the scan code follows. Both must be read together, or the
  // second would pass for a plain key on the next read: 0 then 72 is an extended key, 72 alone is
  // 'H'.
  if (code == 0) {
    code = keyboard_.ReadCode();
    extended = true;
  }
}

// Any other key, RETURN and ESC included, is ignored and the wait goes on.
bool Ui::AskYesNo() {
  for (;;) {
    int code = 0;
    bool extended = false;
    ReadKeyCode(code, extended);
    if (code == 'y' || code == 'Y') return true;
    if (code == 'n' || code == 'N') return false;
  }
}

// Only puts up the prompt; WaitReturn does the waiting.
void Ui::WaitReturnPrompt() {
  ClearWorkArea();
  ShowPrompt(" Hit < RETURN > to continue.", false);
}

void Ui::WaitReturn() {
  for (;;) {
    int code = 0;
    bool extended = false;
    ReadKeyCode(code, extended);
    if (code == scan::Return) break;
  }
  // The new text is shorter than the prompt it replaces, so the line is blanked first.
  ClearPromptLine();
  ShowPrompt(" Wait.", false);
}

void Ui::ReadLine() {
  for (;;) {
    int code = 0;
    bool extended = false;
    ReadKeyCode(code, extended);
    if (code == scan::Return && !extended) break;
  }
}

// DelLine works on the cursor's row, so the cursor goes to row 4 and is then put back for the
// caller.
void Ui::DeleteLineAt4() {
  const int x = console_.WhereX(), y = console_.WhereY();
  console_.GotoXY(1, 4);
  console_.DelLine();
  console_.GotoXY(x, y);
}

void Ui::InsertLineAt4() {
  const int x = console_.WhereX(), y = console_.WhereY();
  console_.GotoXY(1, 4);
  console_.InsLine();
  console_.GotoXY(x, y);
}

}  // namespace tavir
