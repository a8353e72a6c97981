// The text console: an 80x25 grid of cells (CP437 code + attribute) with a DOS-style output
// window, a cursor and a cursor shape. This model is the single truth of what the screen
// shows; a renderer (ncurses in the program, nothing in tests) draws it on demand.
//
// Coordinates given to GotoXY and returned by WhereX/WhereY are window-relative and start
// at 1. Text written through Write behaves as the DOS console did: BEL sounds the bell,
// BS moves back one column, LF goes down one row, CR goes to column 1; every other byte is
// stored as its CP437 glyph. Text that runs past the window's right edge continues on the
// next row, and writing past the end of the last row scrolls the window up one row.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tavir {

inline constexpr int kScreenCols = 80;
inline constexpr int kScreenRows = 25;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x0F;  // low nibble foreground, high nibble background
  bool operator==(const Cell&) const = default;
};

class Console {
 public:
  Console();

  // Window in screen coordinates (1-based, inclusive).
  void SetWindow(int left, int top, int right, int bottom);
  int WindowLeft() const { return left_; }
  int WindowTop() const { return top_; }
  int WindowWidth() const { return right_ - left_ + 1; }
  int WindowHeight() const { return bottom_ - top_ + 1; }

  void GotoXY(int col, int row);
  int WhereX() const { return curX_; }
  int WhereY() const { return curY_; }

  void SetTextColor(int colour) { attr_ = static_cast<uint8_t>((attr_ & 0xF0) | (colour & 0x0F)); }
  void SetBackground(int colour) {
    attr_ = static_cast<uint8_t>((attr_ & 0x0F) | ((colour & 0x07) << 4));
  }
  uint8_t Attribute() const { return attr_; }

  // Writes bytes as the DOS console did (see the file comment).
  void Write(std::string_view text);
  // Writes bytes as glyphs only: control codes are drawn, never acted upon.
  void WriteGlyphs(std::string_view text);

  void ClrScr();   // clear the window, cursor to 1,1
  void ClrEol();   // clear from the cursor to the end of its window row
  void InsLine();  // insert a blank row at the cursor row; rows below move down
  void DelLine();  // delete the cursor row; rows below move up

  // Cursor shape as start and end scan lines; a start line above 7 hides the cursor.
  void SetCursorShape(int start, int end) {
    cursorStart_ = start;
    cursorEnd_ = end;
  }
  bool CursorVisible() const { return cursorStart_ <= 7; }

  // Absolute screen cell (1-based).
  const Cell& At(int col, int row) const { return cells_[(row - 1) * kScreenCols + (col - 1)]; }
  // Text of a screen row (1-based) as CP437 bytes, or of a window row when windowed is set.
  std::string RowText(int row) const;
  std::string WindowRowText(int row) const;
  // Text of window columns [col, col+len) on a window row.
  std::string WindowText(int col, int row, int len) const;
  uint8_t WindowAttr(int col, int row) const;

  // Called for BEL.
  void SetBell(std::function<void()> bell) { bell_ = std::move(bell); }
  // Incremented by every change, so a renderer can tell whether to redraw.
  uint64_t Version() const { return version_; }

 private:
  void PutGlyph(uint8_t ch);
  void ScrollUp();
  Cell& WinCell(int col, int row) {
    return cells_[(top_ + row - 2) * kScreenCols + (left_ + col - 2)];
  }
  const Cell& WinCell(int col, int row) const {
    return cells_[(top_ + row - 2) * kScreenCols + (left_ + col - 2)];
  }

  std::array<Cell, kScreenCols * kScreenRows> cells_{};
  int left_ = 1, top_ = 1, right_ = kScreenCols, bottom_ = kScreenRows;
  int curX_ = 1, curY_ = 1;
  uint8_t attr_ = 0x0F;
  int cursorStart_ = 6, cursorEnd_ = 7;
  std::function<void()> bell_;
  uint64_t version_ = 0;
};

// Unicode text of a CP437 code, for renderers and for readable test output.
const char* Cp437ToUtf8(uint8_t code);
std::string Cp437String(std::string_view bytes);

}  // namespace tavir
