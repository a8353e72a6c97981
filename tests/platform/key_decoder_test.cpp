// The key decoder against the bytes real terminals send.
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavir {
namespace {

std::vector<int> Decode(const std::string& bytes, bool expireAtEnd = true) {
  KeyDecoder d;
  d.Feed(bytes);
  if (expireAtEnd) d.Expire();
  std::vector<int> codes;
  while (d.HasCode()) codes.push_back(d.TakeCode());
  return codes;
}

std::string Shown(const std::vector<int>& codes) {
  std::string s;
  for (int c : codes) s += std::to_string(c) + " ";
  return s;
}

using Codes = std::vector<int>;
Codes X(int scan) {
  return {0, scan};
}
const Codes kNone{};

struct Case {
  const char* terminal;
  const char* key;
  std::string bytes;
  Codes codes;
};

// What each terminal sends for a key, and the DOS codes the program must read. Several
// terminals share a form; each form is listed once under the first terminal that has it.
const std::vector<Case>& KeyTable() {
  static const std::vector<Case> table = {
      // xterm (and VTE, konsole), normal cursor mode
      {"xterm", "Up", "\x1b[A", X(72)},
      {"xterm", "Down", "\x1b[B", X(80)},
      {"xterm", "Right", "\x1b[C", X(77)},
      {"xterm", "Left", "\x1b[D", X(75)},
      {"xterm", "Home", "\x1b[H", X(71)},
      {"xterm", "End", "\x1b[F", X(79)},
      {"xterm", "Ins", "\x1b[2~", X(82)},
      {"xterm", "Del", "\x1b[3~", X(83)},
      {"xterm", "PgUp", "\x1b[5~", X(73)},
      {"xterm", "PgDn", "\x1b[6~", X(81)},
      {"xterm", "F1", "\x1bOP", X(59)},
      {"xterm", "F2", "\x1bOQ", X(60)},
      {"xterm", "F3", "\x1bOR", X(61)},
      {"xterm", "F4", "\x1bOS", X(62)},
      {"xterm", "F5", "\x1b[15~", X(63)},
      {"xterm", "F6", "\x1b[17~", X(64)},
      {"xterm", "F7", "\x1b[18~", X(65)},
      {"xterm", "F8", "\x1b[19~", X(66)},
      {"xterm", "F9", "\x1b[20~", X(67)},
      {"xterm", "F10", "\x1b[21~", X(68)},
      {"xterm", "F11", "\x1b[23~", X(133)},
      {"xterm", "F12", "\x1b[24~", X(134)},
      // xterm application cursor mode (also tmux and screen with smkx)
      {"xterm app", "Up", "\x1bOA", X(72)},
      {"xterm app", "Down", "\x1bOB", X(80)},
      {"xterm app", "Right", "\x1bOC", X(77)},
      {"xterm app", "Left", "\x1bOD", X(75)},
      {"xterm app", "Home", "\x1bOH", X(71)},
      {"xterm app", "End", "\x1bOF", X(79)},
      // xterm modifiers (VTE, konsole, tmux and PuTTY in xterm mode send the same)
      {"xterm", "Ctrl+Left", "\x1b[1;5D", X(115)},
      {"xterm", "Ctrl+Right", "\x1b[1;5C", X(116)},
      {"xterm", "Ctrl+Up", "\x1b[1;5A", X(141)},
      {"xterm", "Ctrl+Down", "\x1b[1;5B", X(145)},
      {"xterm", "Ctrl+Home", "\x1b[1;5H", X(119)},
      {"xterm", "Ctrl+End", "\x1b[1;5F", X(117)},
      {"xterm", "Ctrl+PgUp", "\x1b[5;5~", X(132)},
      {"xterm", "Ctrl+PgDn", "\x1b[6;5~", X(118)},
      {"xterm", "Ctrl+Ins", "\x1b[2;5~", X(146)},
      {"xterm", "Ctrl+Del", "\x1b[3;5~", X(147)},
      {"xterm", "Shift+Up", "\x1b[1;2A", X(72)},
      {"xterm", "Shift+End", "\x1b[1;2F", X(79)},
      {"xterm", "Alt+Up", "\x1b[1;3A", X(152)},
      {"xterm", "Alt+Left", "\x1b[1;3D", X(155)},
      {"xterm", "Alt+PgDn", "\x1b[6;3~", X(161)},
      {"xterm", "Meta+Right", "\x1b[1;9C", X(157)},
      {"xterm", "Ctrl+Shift+Left", "\x1b[1;6D", X(115)},
      {"xterm", "Ctrl+Alt+Up", "\x1b[1;7A", X(141)},
      {"xterm", "Shift+F1", "\x1b[1;2P", X(84)},
      {"xterm", "Ctrl+F4", "\x1b[1;5S", X(97)},
      {"xterm", "Shift+F5", "\x1b[15;2~", X(88)},
      {"xterm", "Ctrl+F10", "\x1b[21;5~", X(103)},
      {"xterm", "Alt+F9", "\x1b[20;3~", X(112)},
      {"xterm", "Shift+Tab", "\x1b[Z", X(15)},
      {"xterm", "keypad 5 (no NumLock)", "\x1b[E", kNone},
      {"xterm", "focus in", "\x1b[I", kNone},
      {"xterm", "focus out", "\x1b[O", kNone},
      {"xterm", "paste start", "\x1b[200~", kNone},
      {"xterm", "paste end", "\x1b[201~", kNone},
      {"xterm", "SGR mouse", "\x1b[<0;10;5M", kNone},
      {"xterm", "modifyOtherKeys Ctrl+Enter", "\x1b[27;5;13~", kNone},
      {"xterm", "kitty key", "\x1b[97;5u", kNone},
      {"xterm", "window size report", "\x1b[8;25;80t", kNone},
      {"xterm", "F13", "\x1b[25~", kNone},
      {"xterm", "sub-parameters", "\x1b[1;5:1A", X(141)},
      // keypad in application mode (xterm, VTE, konsole, rxvt, Linux console, tmux, PuTTY);
      // the digit forms come with NumLock off (with it on the digits come as digits), so
      // they are the cursor keys printed on the keypad, as terminfo's ka1 .. kc3 say
      {"keypad app", "Enter", "\x1bOM", {13}},
      {"keypad app", "0 / Ins", "\x1bOp", X(82)},
      {"keypad app", "1 / End", "\x1bOq", X(79)},
      {"keypad app", "5", "\x1bOu", kNone},
      {"keypad app", "8 / Up (st)", "\x1bOx", X(72)},
      {"keypad app", "9 / PgUp", "\x1bOy", X(73)},
      {"keypad app", "*", "\x1bOj", {'*'}},
      {"keypad app", "+", "\x1bOk", {'+'}},
      {"keypad app", "-", "\x1bOm", {'-'}},
      {"keypad app", ". / Del", "\x1bOn", X(83)},
      {"keypad app", "/", "\x1bOo", {'/'}},
      {"keypad app", "5 (no NumLock)", "\x1bOE", kNone},
      // VTE (gnome-terminal) and konsole forms not listed above
      {"konsole", "Shift+F1 (KDE 4)", "\x1bO2P", X(84)},
      {"konsole", "Ctrl+F2 (KDE 4)", "\x1bO5Q", X(95)},
      {"VTE", "Ctrl+F3", "\x1bO1;5R", X(96)},
      // VT220, screen and tmux, the Linux console, PuTTY (ESC [ n ~ keys)
      {"VT220", "Home (Find)", "\x1b[1~", X(71)},
      {"VT220", "End (Select)", "\x1b[4~", X(79)},
      {"tmux", "Ctrl+Home", "\x1b[1;5~", X(119)},
      {"tmux", "Ctrl+End", "\x1b[4;5~", X(117)},
      // rxvt and urxvt
      {"rxvt", "Home", "\x1b[7~", X(71)},
      {"rxvt", "End", "\x1b[8~", X(79)},
      {"rxvt", "F1", "\x1b[11~", X(59)},
      {"rxvt", "F2", "\x1b[12~", X(60)},
      {"rxvt", "F3", "\x1b[13~", X(61)},
      {"rxvt", "F4", "\x1b[14~", X(62)},
      {"rxvt", "Ctrl+Up", "\x1bOa", X(141)},
      {"rxvt", "Ctrl+Down", "\x1bOb", X(145)},
      {"rxvt", "Ctrl+Right", "\x1bOc", X(116)},
      {"rxvt", "Ctrl+Left", "\x1bOd", X(115)},
      {"rxvt", "Shift+Up", "\x1b[a", X(72)},
      {"rxvt", "Shift+Left", "\x1b[d", X(75)},
      {"rxvt", "Ctrl+Home", "\x1b[7^", X(119)},
      {"rxvt", "Ctrl+End", "\x1b[8^", X(117)},
      {"rxvt", "Ctrl+PgUp", "\x1b[5^", X(132)},
      {"rxvt", "Ctrl+PgDn", "\x1b[6^", X(118)},
      {"rxvt", "Ctrl+Del", "\x1b[3^", X(147)},
      {"rxvt", "Shift+Home", "\x1b[7$", X(71)},
      {"rxvt", "Shift+PgDn", "\x1b[6$", X(81)},
      {"rxvt", "Ctrl+F1", "\x1b[11^", X(94)},
      {"rxvt", "Ctrl+Shift+F2", "\x1b[12@", X(95)},
      // ESC before a whole key is ESC and that key: tmux and screen pass ESC and the next
      // key so, which outweighs rxvt's Alt with a cursor key (sent the same way)
      {"tmux, screen", "ESC then Up", "\x1b\x1b[A", Codes{27, 0, 72}},
      {"tmux, screen", "ESC then Right", "\x1b\x1bOC", Codes{27, 0, 77}},
      {"tmux, screen", "ESC then Home", "\x1b\x1b[7~", Codes{27, 0, 71}},
      // the Linux console
      {"linux", "F1", "\x1b[[A", X(59)},
      {"linux", "F2", "\x1b[[B", X(60)},
      {"linux", "F3", "\x1b[[C", X(61)},
      {"linux", "F4", "\x1b[[D", X(62)},
      {"linux", "F5", "\x1b[[E", X(63)},
      {"linux", "keypad 5 (no NumLock)", "\x1b[G", kNone},
      {"linux", "ESC then F1", "\x1b\x1b[[A", Codes{27, 0, 59}},
      // st with the keypad out of transmit mode
      {"st", "Delete", "\x1b[P", X(83)},
      {"st", "Insert", "\x1b[4h", X(82)},
      {"st", "Ctrl+End", "\x1b[J", X(117)},
      {"st", "Shift+End", "\x1b[K", X(79)},
      {"st", "Ctrl+Insert", "\x1b[L", X(146)},
      {"st", "Shift+Delete", "\x1b[2K", X(83)},
      // PuTTY's VT100+ function keys
      {"PuTTY VT100+", "F5", "\x1bOT", X(63)},
      {"PuTTY VT100+", "F10", "\x1bOY", X(68)},
      {"PuTTY VT100+", "F11", "\x1bOZ", X(133)},
      {"PuTTY VT100+", "F12", "\x1bO[", X(134)},
      // Alt and a character, as every one of them sends it (ESC prefix)
      {"any", "Alt+Q", "\x1bq", X(16)},
      {"any", "Alt+P", "\x1bp", X(25)},
      {"any", "Alt+A",
       "\x1b"
       "a",
       X(30)},
      {"any", "Alt+L", "\x1bl", X(38)},
      {"any", "Alt+Z", "\x1bz", X(44)},
      {"any", "Alt+M", "\x1bm", X(50)},
      {"any", "Alt+Shift+X", "\x1bX", X(45)},
      {"any", "Alt+1",
       "\x1b"
       "1",
       X(120)},
      {"any", "Alt+0",
       "\x1b"
       "0",
       X(129)},
      {"any", "Alt+=", "\x1b=", X(131)},
      // ESC before a key that is no printable character is ESC and that key
      {"tmux, screen", "ESC then Backspace", "\x1b\x7f", Codes{27, 8}},
      {"tmux, screen", "ESC then Enter", "\x1b\r", Codes{27, 13}},
      {"tmux, screen", "ESC then Tab", "\x1b\t", Codes{27, 9}},
      {"tmux, screen", "ESC then Ctrl+C", "\x1b\x03", Codes{27, 3}},
      {"any", "Alt+!", "\x1b!", kNone},
      {"any", "Alt+] (would be ESC)", "\x1b]", kNone},
      {"any", "Alt+Space", "\x1b ", {32}},
      {"any", "ESC then euro", "\x1b\xe2\x82\xac", {27}},
      // Alt in 8-bit mode, sent as UTF-8 (xterm, mlterm, tmux and screen in xterm)
      {"xterm 8-bit", "Alt+x", "\xc3\xb8", X(45)},
      {"xterm 8-bit", "Alt+f", "\xc3\xa6", X(33)},
      {"xterm 8-bit", "Alt+Space", "\xc2\xa0", {32}},
      {"xterm 8-bit", "Alt+1", "\xc2\xb1", X(120)},
      {"tmux, screen", "ESC pressed twice, passed on in one go", "\x1b\x1b", Codes{27, 27}},
      {"tmux, screen", "ESC pressed three times", "\x1b\x1b\x1b", Codes{27, 27, 27}},
      {"any", "Alt+O alone", "\x1bO", X(24)},
      {"any", "Alt+[ alone", "\x1b[", X(26)},
      // plain keys and control keys
      {"any", "Esc", "\x1b", {27}},
      {"any", "Enter", "\r", {13}},
      {"any", "Ctrl+J", "\n", {13}},
      {"any", "Backspace (DEL)", "\x7f", {8}},
      {"any", "Backspace (BS)", "\x08", {8}},
      {"any", "Tab", "\t", {9}},
      {"any", "Ctrl+Space", std::string(1, '\0'), X(3)},
      {"any", "Ctrl+C", "\x03", {3}},
      {"any", "Ctrl+\\", "\x1c", {28}},
      {"any", "Ctrl+S", "\x13", {19}},
      {"any", "Ctrl+Q", "\x11", {17}},
      {"any", "Ctrl+Z", "\x1a", {26}},
      {"any", "letter", "a", {'a'}},
      {"any", "e acute (UTF-8), as Alt+i in 8-bit mode", "\xc3\xa9", X(23)},
      {"any", "Greek alpha (UTF-8)", "\xce\xb1", kNone},
      {"any", "euro (UTF-8)", "\xe2\x82\xac", kNone},
      {"any", "emoji (UTF-8)", "\xf0\x9f\x98\x80", kNone},
      {"any", "Latin-1 byte", "\xe9", kNone},
      {"any", "stray continuation byte", "\x80", kNone},
  };
  return table;
}

TEST(KeyDecoder, EverySequenceOfTheTableGivesItsDosCodes) {
  for (const Case& c : KeyTable()) {
    SCOPED_TRACE(std::string(c.terminal) + " " + c.key);
    EXPECT_EQ(Shown(Decode(c.bytes)), Shown(c.codes));
  }
}

TEST(KeyDecoder, EverySequenceIsTakenWholeAmongOtherKeys) {
  // Each sequence between two letters, all of the table in one stream, and the stream cut
  // into single bytes: the letters always come through and nothing else leaks.
  std::string stream;
  Codes expected;
  for (const Case& c : KeyTable()) {
    if (c.bytes == "\x1b" || c.bytes == "\x1b\x1b" || c.bytes == "\x1b\x1b\x1b" ||
        c.bytes == "\x1bO" || c.bytes == "\x1b[")
      continue;  // complete only through the escape delay
    stream += "x" + c.bytes + "y";
    expected.push_back('x');
    expected.insert(expected.end(), c.codes.begin(), c.codes.end());
    expected.push_back('y');
    SCOPED_TRACE(std::string(c.terminal) + " " + c.key);
    EXPECT_EQ(Shown(Decode("x" + c.bytes + "y", false)),
              Shown(Codes{'x'}) + Shown(c.codes) + Shown(Codes{'y'}));
  }
  KeyDecoder bytewise;
  for (char ch : stream) {
    bytewise.Feed(static_cast<uint8_t>(ch));
  }
  Codes got;
  while (bytewise.HasCode()) got.push_back(bytewise.TakeCode());
  EXPECT_EQ(Shown(got), Shown(expected));
  EXPECT_FALSE(bytewise.Unfinished());
}

TEST(KeyDecoder, ALoneEscIsEscOnlyWhenTheDelayPassesWithNothingMore) {
  KeyDecoder d;
  d.Feed("\x1b");
  EXPECT_TRUE(d.Unfinished());
  EXPECT_FALSE(d.HasCode()) << "an ESC is held until the delay decides";
  d.Feed("[1;5D");  // the rest came within the delay: Ctrl+Left, no ESC
  EXPECT_EQ(Shown({d.TakeCode(), d.TakeCode()}), Shown(X(115)));
  EXPECT_FALSE(d.HasCode());

  d.Feed("\x1b");
  d.Expire();  // nothing came
  ASSERT_TRUE(d.HasCode());
  EXPECT_EQ(d.TakeCode(), 27);
  EXPECT_FALSE(d.Unfinished());

  // Two ESC keys, each decided by its own delay.
  d.Feed("\x1b");
  d.Expire();
  d.Feed("\x1b");
  d.Expire();
  EXPECT_EQ(Shown({d.TakeCode(), d.TakeCode()}), Shown({27, 27}));
}

// The escape delay on a clock of the test's own: a lone ESC acts well within a keystroke's
// time (200 ms at most), and a sequence whose rest comes within the delay is never cut.
TEST(KeyDecoder, ALoneEscActsWithinTheEscapeDelayAndNotBefore) {
  KeyDecoder d;
  uint64_t now = 50'000;
  EXPECT_EQ(d.MsToExpiry(now), -1) << "nothing to wait for";
  d.Feed("\x1b", now);
  const int wait = d.MsToExpiry(now);
  ASSERT_GT(wait, 0);
  EXPECT_LE(wait, 200) << "a lone ESC must act within about 200 ms";
  // Until the delay is over the ESC is held; a rest that comes then makes a key of it.
  now += static_cast<uint64_t>(wait - 1);
  EXPECT_FALSE(d.ExpireIfDue(now));
  EXPECT_FALSE(d.HasCode());
  EXPECT_EQ(d.MsToExpiry(now), 1);
  d.Feed("[B", now);
  EXPECT_EQ(Shown({d.TakeCode(), d.TakeCode()}), Shown(X(80)));
  EXPECT_FALSE(d.HasCode());
  // The delay runs from the last bytes: ESC [ 1 ; 5 in two reads is one unfinished key.
  d.Feed("\x1b[1", now);
  now += static_cast<uint64_t>(wait - 1);
  d.Feed(";5", now);
  now += static_cast<uint64_t>(wait - 1);
  EXPECT_FALSE(d.ExpireIfDue(now));
  d.Feed("D", now);
  EXPECT_EQ(Shown({d.TakeCode(), d.TakeCode()}), Shown(X(115)));
  // A lone ESC: nothing comes, and once the delay is over it is the ESC key.
  d.Feed("\x1b", now);
  now += static_cast<uint64_t>(wait);
  EXPECT_EQ(d.MsToExpiry(now), 0);
  EXPECT_TRUE(d.ExpireIfDue(now));
  ASSERT_TRUE(d.HasCode());
  EXPECT_EQ(d.TakeCode(), 27);
  EXPECT_EQ(d.MsToExpiry(now), -1);
  EXPECT_FALSE(d.ExpireIfDue(now + 1000));
  EXPECT_FALSE(d.HasCode());
}

TEST(KeyDecoder, ASequenceCutShortIsDroppedWholeNeverDeliveredAsEsc) {
  const char* const cuts[] = {"\x1b[1;5", "\x1b[15", "\x1b[<0;3", "\x1bO2", "\x1b[[", "\xe2\x82"};
  for (const char* cut : cuts) {
    SCOPED_TRACE(Shown(Decode(cut, false)));
    EXPECT_EQ(Shown(Decode(cut)), "") << "cut " << cut + 1;
    // And a key after it comes through as itself.
    KeyDecoder d;
    d.Feed(cut);
    d.Expire();
    d.Feed("q");
    ASSERT_TRUE(d.HasCode());
    EXPECT_EQ(d.TakeCode(), 'q');
  }
  // A control byte inside a sequence ends it, and counts as the key it is.
  EXPECT_EQ(Shown(Decode("\x1b[1;\r")), Shown({13}));
  EXPECT_EQ(Shown(Decode("\x1b[1\x1b[A")), Shown(X(72)));
  // A sequence far too long for a key is dropped, and so is a UTF-8 character cut by a key.
  EXPECT_EQ(Shown(Decode("\x1b[" + std::string(200, '1') + "A")), "");
  EXPECT_EQ(Shown(Decode("\xe2z")), Shown({'z'}));
}

TEST(KeyDecoder, ClearForgetsCodesAndAnUnfinishedSequence) {
  KeyDecoder d;
  d.Feed("ab\x1b[1;");
  d.Clear();
  EXPECT_FALSE(d.HasCode());
  EXPECT_FALSE(d.Unfinished());
  d.Feed("5D");
  EXPECT_EQ(Shown({d.TakeCode(), d.TakeCode()}), Shown({'5', 'D'}));
}

}  // namespace
}  // namespace tavir
