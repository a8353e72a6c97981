// The key decoder against the bytes that real terminals sent for every key (the recordings in
// terminal_keys/, one file per terminal, its TERM on the first line), each decoded with the
// key strings of that TERM's terminfo entry and the grammar, as the program reads them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/terminal.h"

namespace tavir {
namespace {

using Codes = std::vector<int>;

std::string Shown(const Codes& codes) {
  std::string s;
  for (int c : codes) s += std::to_string(c) + " ";
  return s;
}

Codes Decode(const KeyStrings& keys, const std::string& bytes, bool keypadTransmit = true) {
  KeyDecoder d(keys);
  d.SetKeypadTransmit(keypadTransmit);
  d.Feed(bytes);
  d.Expire();
  Codes codes;
  while (d.HasCode()) codes.push_back(d.TakeCode());
  return codes;
}

struct Row {
  std::string key, bytes;
  bool sent = true;  // false: the terminal keeps the key and sends nothing
  Codes expected;
};

struct Recording {
  std::string file, term;
  std::vector<Row> rows;
};

// "ESC [1;5D", "^I", "DEL", "\xc3 \xa6", "1": the bytes as the recorder wrote them.
std::string Bytes(const std::string& text) {
  std::string out;
  std::istringstream in(text);
  std::string token;
  while (in >> token) {
    if (token == "ESC")
      out += '\x1b';
    else if (token == "DEL")
      out += '\x7f';
    else if (token.size() == 2 && token[0] == '^')
      out += static_cast<char>(token[1] == '?' ? 0x7f : token[1] & 0x1f);
    else if (token.size() == 4 && token.compare(0, 2, "\\x") == 0)
      out += static_cast<char>(std::stoi(token.substr(2), nullptr, 16));
    else
      out += token;
  }
  return out;
}

Codes Expected(const std::string& text) {
  Codes codes;
  std::istringstream in(text);
  std::string n;
  while (std::getline(in, n, ',')) codes.push_back(std::stoi(n));
  return codes;
}

std::vector<std::string> Columns(const std::string& line) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < line.size()) {
    size_t gap = line.find("  ", at);
    if (gap == std::string::npos) gap = line.size();
    out.push_back(line.substr(at, gap - at));
    at = line.find_first_not_of(' ', gap);
    if (at == std::string::npos) break;
  }
  return out;
}

std::vector<Recording> Recordings() {
  const std::filesystem::path dir = std::filesystem::path(__FILE__).parent_path() / "terminal_keys";
  std::vector<Recording> all;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".txt") continue;
    Recording r;
    r.file = entry.path().filename().string();
    std::ifstream in(entry.path());
    std::string line;
    std::getline(in, line);
    if (line.rfind("TERM=", 0) == 0) r.term = line.substr(5);
    // key, bytes, the old decoder's codes, the expected codes, ok or MISMATCH; the columns
    // are set apart by two blanks or more.
    while (std::getline(in, line)) {
      const std::vector<std::string> m = Columns(line);
      if (m.size() != 5 || (m[4] != "ok" && m[4] != "MISMATCH")) continue;
      Row row;
      row.key = m[0];
      row.sent = m[1] != "(nothing)";
      if (row.sent) row.bytes = Bytes(m[1]);
      row.expected = Expected(m[3]);
      r.rows.push_back(row);
    }
    all.push_back(r);
  }
  std::sort(all.begin(), all.end(),
            [](const Recording& a, const Recording& b) { return a.file < b.file; });
  return all;
}

// st sends the same bytes for Ctrl+Home as for Home (ESC [H without keypad transmit, ESC [1~
// with it): no reader can tell the two apart, so such a row reads as the plain key, the one
// the terminal made of both.
const std::map<std::string, std::string> kIndistinguishable = {
    {"st.txt:ctrl+Home", "Home"},
    {"st-keypad-transmit.txt:ctrl+Home", "Home"},
};

TEST(RecordedKeys, EveryRecordedKeyOfEveryTerminalGivesItsDosCode) {
  const std::vector<Recording> recordings = Recordings();
  ASSERT_GE(recordings.size(), 14u);
  int rows = 0, unsent = 0;
  for (const Recording& r : recordings) {
    SCOPED_TRACE(r.file + " TERM=" + r.term);
    ASSERT_FALSE(r.term.empty());
    ASSERT_GE(r.rows.size(), 45u);
    const std::optional<KeyStrings> keys = TerminfoKeyStrings(r.term);
    ASSERT_TRUE(keys.has_value()) << "no terminfo entry " << r.term
                                  << " (scripts/install-deps installs ncurses-term)";
    for (size_t i = 0; i < r.rows.size(); ++i) {
      const Row& row = r.rows[i];
      SCOPED_TRACE(row.key);
      if (!row.sent) {
        ++unsent;  // nothing to read
        continue;
      }
      Codes expected = row.expected;
      // tmux and screen hold an ESC and send it with the key that follows: the recorder saw
      // nothing for Escape and ESC with the next key. That row is ESC and then the key.
      if (i > 0 && !r.rows[i - 1].sent && r.rows[i - 1].key == "Escape") {
        ASSERT_EQ(row.bytes[0], '\x1b');
        expected.insert(expected.begin(), 27);
      }
      const auto same = kIndistinguishable.find(r.file + ":" + row.key);
      if (same != kIndistinguishable.end()) {
        const auto plain = std::find_if(r.rows.begin(), r.rows.end(),
                                        [&](const Row& o) { return o.key == same->second; });
        ASSERT_NE(plain, r.rows.end());
        ASSERT_EQ(plain->bytes, row.bytes) << "the terminal does tell these keys apart";
        expected = plain->expected;
      }
      // Each file in the keypad mode it was recorded in.
      const bool transmit = r.file.find("keypad-transmit") != std::string::npos;
      EXPECT_EQ(Shown(Decode(*keys, row.bytes, transmit)), Shown(expected));
      ++rows;
    }
  }
  EXPECT_GE(rows, 650);
  RecordProperty("rows", rows);
  RecordProperty("unsent", unsent);
}

// The key strings of the entries of the common terminals: each gives its key, and the
// entries hold the forms the grammar alone would read otherwise.
TEST(RecordedKeys, TheKeyStringsOfTerminfoEntriesAreTakenFirst) {
  for (const char* term :
       {"xterm", "xterm-256color", "st-256color", "rxvt-unicode-256color", "linux", "screen",
        "screen-256color", "tmux-256color", "putty", "konsole", "vte", "mlterm"}) {
    SCOPED_TRACE(term);
    const std::optional<KeyStrings> keys = TerminfoKeyStrings(term);
    ASSERT_TRUE(keys.has_value()) << "no terminfo entry (scripts/install-deps)";
    EXPECT_GE(keys->size(), 20u);
    for (const KeyString& k : *keys) {
      // A keypad corner sent as the keypad's own ESC O j .. y is the key printed on the
      // keypad (see KeypadFormsAreTheKeysPrintedOnTheKeypad), which the grammar reads.
      const bool keypadForm = k.keypadCorner && k.bytes.size() == 3 && k.bytes[1] == 'O' &&
                              k.bytes[2] >= 'j' && k.bytes[2] <= 'y';
      EXPECT_EQ(Shown(Decode(*keys, k.bytes)), Shown(keypadForm ? Decode({}, k.bytes) : k.codes))
          << Shown(Decode({}, k.bytes));
    }
  }
  EXPECT_FALSE(TerminfoKeyStrings("no-such-terminal-here").has_value());

  // Under TERM=linux ESC TAB is the entry's back tab (Shift+Tab), elsewhere ESC and Tab.
  EXPECT_EQ(Shown(Decode(*TerminfoKeyStrings("linux"), "\x1b\t")), Shown({0, 15}));
  EXPECT_EQ(Shown(Decode(*TerminfoKeyStrings("xterm"), "\x1b\t")), Shown({27, 9}));
  // putty's entry names ESC O q ka1 (the upper left key, Home), but PuTTY sends it for the
  // keypad's 1 / End, as xterm does.
  EXPECT_EQ(Shown(Decode(*TerminfoKeyStrings("putty"), "\x1bOq")), Shown({0, 79}));
  EXPECT_EQ(Shown(Decode(*TerminfoKeyStrings("xterm"), "\x1bOq")), Shown({0, 79}));
  // Out of transmit mode ESC O D is PuTTY's Ctrl+Left, not the entry's Left.
  EXPECT_EQ(Shown(Decode(*TerminfoKeyStrings("xterm"), "\x1bOD", false)), Shown({0, 115}));
  EXPECT_EQ(Shown(Decode(*TerminfoKeyStrings("xterm"), "\x1bOD")), Shown({0, 75}));
}

// With NumLock off and the keypad in transmit mode, mlterm sends the keypad's VT100 forms
// ESC O p .. ESC O y (and ESC O n for the dot), while its entry (like putty's) names five
// of them as other keys: kc1 ESC O p (Ins), ka1 ESC O q (End), kb2 ESC O r (Down), ka3
// ESC O s (PgDn), kc3 ESC O n (Del). The keys printed on the keypad win over those corners;
// every other key string of the entry still comes first.
TEST(RecordedKeys, KeypadFormsAreTheKeysPrintedOnTheKeypad) {
  struct Key {
    const char* bytes;
    Codes codes;
  };
  const Key keypad[] = {{"\x1bOp", {0, 82}}, {"\x1bOq", {0, 79}}, {"\x1bOr", {0, 80}},
                        {"\x1bOs", {0, 81}}, {"\x1bOt", {0, 75}}, {"\x1bOv", {0, 77}},
                        {"\x1bOw", {0, 71}}, {"\x1bOx", {0, 72}}, {"\x1bOy", {0, 73}},
                        {"\x1bOn", {0, 83}}, {"\x1bOu", {}},      {"\x1bOM", {13}}};
  for (const char* term : {"mlterm", "putty", "xterm", "st-256color", "rxvt-unicode-256color"}) {
    SCOPED_TRACE(term);
    const std::optional<KeyStrings> keys = TerminfoKeyStrings(term);
    ASSERT_TRUE(keys.has_value());
    for (const Key& k : keypad)
      EXPECT_EQ(Shown(Decode(*keys, k.bytes)), Shown(k.codes)) << k.bytes + 1;
  }
  // Only the corners give way: a handed-in string of another key in that range still wins.
  const KeyStrings table = {{"\x1bOt", {0, 63}}, {"\x1bOq", {0, 71}, true}};
  EXPECT_EQ(Shown(Decode(table, "\x1bOt")), Shown({0, 63}));
  EXPECT_EQ(Shown(Decode(table, "\x1bOq")), Shown({0, 79}));
  // A corner outside the keypad's forms is the entry's (the grammar would drop ESC [ G).
  const KeyStrings corner = {{"\x1b[G", {0, 79}, true}};
  EXPECT_EQ(Shown(Decode(corner, "\x1b[G")), Shown({0, 79}));
}

// A table handed in directly: its strings win over the grammar, a key without codes is
// dropped whole, and strings that do not begin with ESC are the grammar's.
TEST(RecordedKeys, AHandedInTableComesBeforeTheGrammar) {
  const KeyStrings keys = {{"\x1b[11~", {0, 60}}, {"\x1b[G", {}}, {"\x7f", {0, 83}}};
  EXPECT_EQ(Shown(Decode(keys, "\x1b[11~")), Shown({0, 60}));
  EXPECT_EQ(Shown(Decode({}, "\x1b[11~")), Shown({0, 59}));
  EXPECT_EQ(Shown(Decode(keys, "a\x1b[Gb")), Shown({'a', 'b'}));
  EXPECT_EQ(Shown(Decode(keys, "\x7f")), Shown({8}));
  // ESC and then a whole key of the table, in one read (tmux, screen).
  EXPECT_EQ(Shown(Decode(keys, "\x1b\x1b[11~")), Shown({27, 0, 60}));
}

}  // namespace
}  // namespace tavir
