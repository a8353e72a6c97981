#include "platform/console.h"

#include <algorithm>

namespace tavir {

Console::Console() {
  cells_.fill(Cell{' ', 0x0F});
}

void Console::SetWindow(int left, int top, int right, int bottom) {
  left = std::clamp(left, 1, kScreenCols);
  // Clamped against the corrected left, so the window keeps at least one column: left 5 with right
  // 3 gives 5 to 5. Rows work the same way.
  right = std::clamp(right, left, kScreenCols);
  top = std::clamp(top, 1, kScreenRows);
  bottom = std::clamp(bottom, top, kScreenRows);
  left_ = left;
  top_ = top;
  right_ = right;
  bottom_ = bottom;
  curX_ = 1;
  curY_ = 1;
}

void Console::GotoXY(int col, int row) {
  if (col < 1 || row < 1 || col > WindowWidth() || row > WindowHeight()) return;  // as DOS
  curX_ = col;
  curY_ = row;
}

void Console::ScrollUp() {
  // Runs downwards so that each row is read before it is overwritten.
  for (int r = 1; r < WindowHeight(); ++r)
    for (int c = 1; c <= WindowWidth(); ++c) WinCell(c, r) = WinCell(c, r + 1);
  for (int c = 1; c <= WindowWidth(); ++c) WinCell(c, WindowHeight()) = Cell{' ', attr_};
}

void Console::PutGlyph(uint8_t ch) {
  WinCell(curX_, curY_) = Cell{ch, attr_};
  // The wrap happens at once, not at the next character: filling the last cell of the bottom row
  // already scrolls the window.
  if (++curX_ > WindowWidth()) {
    curX_ = 1;
    if (++curY_ > WindowHeight()) {
      ScrollUp();
      curY_ = WindowHeight();
    }
  }
}

void Console::Write(std::string_view text) {
  for (char raw : text) {
    const auto ch = static_cast<uint8_t>(raw);
    switch (ch) {
      case 7:
        if (bell_) bell_();
        break;
      case 8:
        // Moves back without erasing, and stops at the first column.
        if (curX_ > 1) --curX_;
        break;
      case 10:
        // A line feed keeps the column; a new line from the left edge needs code 13 as well.
        if (++curY_ > WindowHeight()) {
          ScrollUp();
          curY_ = WindowHeight();
        }
        break;
      case 13:
        curX_ = 1;
        break;
      default:
        PutGlyph(ch);
    }
  }
  ++version_;
}

void Console::WriteGlyphs(std::string_view text) {
  // Control codes are drawn here: code 7 fills a cell instead of ringing the bell.
  for (char raw : text) PutGlyph(static_cast<uint8_t>(raw));
  ++version_;
}

void Console::ClrScr() {
  for (int r = 1; r <= WindowHeight(); ++r)
    for (int c = 1; c <= WindowWidth(); ++c) WinCell(c, r) = Cell{' ', attr_};
  curX_ = 1;
  curY_ = 1;
  ++version_;
}

void Console::ClrEol() {
  for (int c = curX_; c <= WindowWidth(); ++c) WinCell(c, curY_) = Cell{' ', attr_};
  ++version_;
}

void Console::InsLine() {
  // Runs upwards, the reverse of DelLine, or the cursor's row would be copied into all rows below.
  // The bottom row is lost.
  for (int r = WindowHeight(); r > curY_; --r)
    for (int c = 1; c <= WindowWidth(); ++c) WinCell(c, r) = WinCell(c, r - 1);
  for (int c = 1; c <= WindowWidth(); ++c) WinCell(c, curY_) = Cell{' ', attr_};
  ++version_;
}

void Console::DelLine() {
  for (int r = curY_; r < WindowHeight(); ++r)
    for (int c = 1; c <= WindowWidth(); ++c) WinCell(c, r) = WinCell(c, r + 1);
  for (int c = 1; c <= WindowWidth(); ++c) WinCell(c, WindowHeight()) = Cell{' ', attr_};
  ++version_;
}

std::string Console::RowText(int row) const {
  std::string s;
  // Takes the full screen width whatever the window, as raw code page bytes, not UTF-8.
  for (int c = 1; c <= kScreenCols; ++c) s.push_back(static_cast<char>(At(c, row).ch));
  return s;
}

std::string Console::WindowRowText(int row) const {
  return WindowText(1, row, WindowWidth());
}

std::string Console::WindowText(int col, int row, int len) const {
  std::string s;
  if (row < 1 || row > WindowHeight()) return s;
  // Columns outside the window are skipped, so the result can be shorter than len: col 0 with len
  // 3 gives columns 1 and 2.
  for (int c = col; c < col + len && c <= WindowWidth(); ++c)
    if (c >= 1) s.push_back(static_cast<char>(WinCell(c, row).ch));
  return s;
}

uint8_t Console::WindowAttr(int col, int row) const {
  return WinCell(col, row).attr;
}

const char* Cp437ToUtf8(uint8_t code) {
  static const char* const kLow[32] = {" ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙",
                                       "♂", "♀", "♪", "♫", "☼", "►", "◄", "↕", "‼", "¶", "§",
                                       "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼"};
  static const char* const kHigh[128] = {
      "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å", "É", "æ", "Æ",
      "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ", "á", "í", "ó", "ú", "ñ", "Ñ",
      "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»", "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕",
      "╣", "║", "╗", "╝", "╜", "╛", "┐", "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦",
      "╠", "═", "╬", "╧", "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐",
      "▀", "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩", "≡", "±",
      "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", " "};
  static const std::array<std::string, 96> kAscii = [] {
    std::array<std::string, 96> a;
    for (int i = 0; i < 95; ++i) a[i] = std::string(1, static_cast<char>(32 + i));
    a[95] = "⌂";
    return a;
  }();
  if (code < 32) return kLow[code];
  if (code < 128) return kAscii[code - 32].c_str();
  return kHigh[code - 128];
}

std::string Cp437String(std::string_view bytes) {
  std::string out;
  // One byte can become up to three, so the length of the result is not a column count.
  for (char c : bytes) out += Cp437ToUtf8(static_cast<uint8_t>(c));
  return out;
}

}  // namespace tavir
