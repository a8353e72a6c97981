/*
 * Checks the text-screen model on its own, then the screen and keyboard helpers that work on top
 * of it. The model tests build a bare Console, place the cursor, write, and read cells back. The
 * helper tests go through a harness whose ui draws on its console, takes keys from a script and
 * leaves its tones in a list. Cursor positions and WindowText count from the window's corner,
 * while At and RowText count from the screen's, so with the window at 2,2 the two differ by one.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include "support/harness.h"

namespace tavir {
namespace {

TEST(ConsoleModel, TextPastTheRightEdgeContinuesAndTheLastRowScrolls) {
  Console c;
  c.SetWindow(2, 2, 78, 24);
  // The window is 78 - 2 + 1 = 77 columns wide, so columns 70 to 77 take eight characters and the
  // other four wrap to columns 1 to 4.
  c.GotoXY(70, 5);
  c.Write("0123456789AB");
  EXPECT_EQ(c.WindowText(70, 5, 8), "01234567");
  EXPECT_EQ(c.WindowText(1, 6, 4), "89AB");
  EXPECT_EQ(c.WhereX(), 5);

  c.GotoXY(1, 1);
  c.Write("top");
  c.GotoXY(76, 23);
  c.Write("xyz");  // the last cell of the window scrolls it up one row
  EXPECT_EQ(c.WindowText(76, 22, 2), "xy");
  EXPECT_EQ(c.WindowText(1, 23, 1), "z");
  EXPECT_EQ(c.WindowText(1, 1, 3), std::string(3, ' '));  // "top" scrolled out... of row 1
  EXPECT_EQ(c.RowText(1)[0], ' ');                        // the frame row is untouched
}

TEST(ConsoleModel, ControlCodesActAsOnTheDosConsoleAndGlyphsStayGlyphs) {
  Console c;
  int bells = 0;
  c.SetBell([&] { ++bells; });
  c.GotoXY(5, 3);
  // The backspace only moves the cursor, so "c" overwrites "b". Code 7 rings without taking a
  // cell, and CR LF leads to column 1 of row 4.
  c.Write("ab\bc\x07\r\nd");
  EXPECT_EQ(c.WindowText(5, 3, 2), "ac");
  EXPECT_EQ(c.WindowText(1, 4, 1), "d");
  EXPECT_EQ(bells, 1);
  c.GotoXY(1, 10);
  c.WriteGlyphs("\x1b[2J\x07");
  EXPECT_EQ(c.WindowText(1, 10, 5), "\x1b[2J\x07");
  EXPECT_EQ(bells, 1);
  EXPECT_STREQ(Cp437ToUtf8(0xC9), "╔");
  EXPECT_STREQ(Cp437ToUtf8(0xB0), "░");
  EXPECT_STREQ(Cp437ToUtf8(0xDB), "█");
  EXPECT_STREQ(Cp437ToUtf8(0x1B), "←");
}

TEST(ConsoleModel, InsertAndDeleteLineMoveOnlyTheRowsBelow) {
  Console c;
  c.SetWindow(2, 2, 78, 24);
  for (int r = 1; r <= 6; ++r) {
    c.GotoXY(1, r);
    c.Write(std::string(1, static_cast<char>('0' + r)));
  }
  // Deleting row 4 pulls "5" up into it and blanks row 23. The cursor stays on row 4, so InsLine
  // then opens a blank row there and pushes "5" back down.
  c.GotoXY(1, 4);
  c.DelLine();
  EXPECT_EQ(c.WindowText(1, 3, 1), "3");
  EXPECT_EQ(c.WindowText(1, 4, 1), "5");
  EXPECT_EQ(c.WindowText(1, 23, 1), " ");
  c.InsLine();
  EXPECT_EQ(c.WindowText(1, 4, 1), " ");
  EXPECT_EQ(c.WindowText(1, 5, 1), "5");
}

TEST(ScreenUtilities, FrameWindowAndPrompts) {
  test::Harness h;  // the harness draws the frame
  EXPECT_EQ(h.console.At(1, 1).ch, 201);
  EXPECT_EQ(h.console.At(79, 1).ch, 187);
  EXPECT_EQ(h.console.At(2, 1).ch, 205);
  EXPECT_EQ(h.console.At(1, 25).ch, 200);
  EXPECT_EQ(h.console.At(79, 25).ch, 188);
  EXPECT_EQ(h.console.At(1, 12).ch, 186);
  EXPECT_EQ(h.console.At(79, 12).ch, 186);
  EXPECT_EQ(h.console.WindowWidth(), 77);
  EXPECT_EQ(h.console.WindowHeight(), 23);

  h.ui->ShowAt("NOTE", 30, 12, true);
  EXPECT_TRUE(h.IsReverse(30, 12));
  EXPECT_EQ(h.console.Attribute(), 0x0F);   // back to normal video
  EXPECT_EQ(h.console.At(31, 13).ch, 'N');  // window 30,12 is screen 31,13

  h.ui->ShowPleaseWait();
  EXPECT_EQ(h.Text(30, 12, 16), " Please Wait... ");
  EXPECT_TRUE(h.IsReverse(30, 12));

  h.ui->CursorOff();
  EXPECT_FALSE(h.console.CursorVisible());
  h.ui->CursorOn();
  EXPECT_TRUE(h.console.CursorVisible());
}

TEST(ScreenUtilities, KeyReadingAndYesNo) {
  test::Harness h;
  // An extended key arrives as a 0 followed by its code, and ReadKeyCode takes both in one call.
  h.keys.Codes({0, 72, 'a'});
  int code = 0;
  bool extended = false;
  h.ui->ReadKeyCode(code, extended);
  EXPECT_EQ(code, 72);
  EXPECT_TRUE(extended);
  h.ui->ReadKeyCode(code, extended);
  EXPECT_EQ(code, 'a');
  EXPECT_FALSE(extended);

  h.keys.Codes({0, 59});
  EXPECT_EQ(h.ui->WaitKey(), 0);  // only the first code of an extended key
  EXPECT_EQ(h.keys.Remaining(), 1u);
  h.keys.Type("xq");  // the scan code, then two ignored keys
  h.keys.Type("Y");
  EXPECT_TRUE(h.ui->AskYesNo());
  h.keys.Type("1n");
  EXPECT_FALSE(h.ui->AskYesNo());

  h.ui->Beep(9, 3, 2);
  EXPECT_EQ(h.sound.tones.back(), (std::pair<int, int>{1736, 200}));
}

}  // namespace
}  // namespace tavir
