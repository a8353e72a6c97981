// The key table of CHANNEL ENTRY against its "Usable keys" help pages, and the editor acting
// as the table says.
#include "screens/entry/entry_keys.h"

#include <gtest/gtest.h>

#include "platform/keyboard.h"
#include "screens/entry/entry_help.h"

namespace tavir {
namespace {

// The lines of the "Usable keys" pages that describe a key, page after page: the headings,
// the blank lines and the lines that point to the next page left out.
std::vector<std::string> KeyLinesOfTheHelpPages(const MenuData& help) {
  std::vector<std::string> lines;
  int pages = 0;
  for (int i = 0; i < help.itemCount; ++i) {
    if (help.items[i].rfind(" Usable keys", 0) != 0) continue;
    ++pages;
    for (const std::string& line : help.helpLines[i]) {
      if (line.rfind("__K_E_Y", 0) == 0 || line == " " ||
          line == "Hit down arrow for more key explanations" || line == "End of key explanations. ")
        continue;
      lines.push_back(line);
    }
  }
  EXPECT_EQ(pages, 5);
  return lines;
}

TEST(EntryKeys, TheUsableKeysPagesDescribeTheKeysOfTheTableInItsOrder) {
  std::vector<std::string> fromTable;
  for (const EntryKey& k : EntryKeys())
    fromTable.insert(fromTable.end(), k.helpLines.begin(), k.helpLines.end());
  ASSERT_EQ(fromTable.size(), 16u);
  for (RadioType type : {Radio7340, Radio7340S, Radio7340B, Radio7370, Radio7370S}) {
    for (bool optionH : {false, true}) {
      SCOPED_TRACE(std::string(ModelName(type)) + (optionH ? " H" : ""));
      EXPECT_EQ(KeyLinesOfTheHelpPages(EntryHelpData(type, optionH)), fromTable);
    }
  }
}

// Each key the pages name is found in the table under the code the keyboard gives it, and
// each line of a page starts with the name of its key.
TEST(EntryKeys, EachKeyIsFoundByItsCode) {
  struct Key {
    int code;
    bool extended;
    EntryAction action;
    const char* page;  // how its help line begins
  };
  const Key keys[] = {
      {'5', false, EntryAction::Type, "0 to 9"},
      {'.', false, EntryAction::Type, "Decimal"},
      {scan::Backspace, false, EntryAction::Backspace, "BS "},
      {' ', false, EntryAction::Type, "SPACE BAR"},
      {scan::Left, true, EntryAction::PreviousField, "<- arrow"},
      {scan::Right, true, EntryAction::NextField, "-> arrow"},
      {scan::Tab, false, EntryAction::NextField, "TAB"},
      {scan::Up, true, EntryAction::MoveUp, "UP arrow"},
      {scan::Down, true, EntryAction::MoveDown, "DOWN arrow"},
      {scan::PgUp, true, EntryAction::PageUp, "Page Up"},
      {scan::PgDn, true, EntryAction::PageDown, "Page Down"},
      {scan::Return, false, EntryAction::NewChannel, "RETURN"},
      {scan::Ins, true, EntryAction::NewChannel, "INS"},
      {scan::Del, true, EntryAction::DeleteChannel, "DEL"},
      {scan::Esc, false, EntryAction::Leave, "ESC"},
  };
  for (const Key& k : keys) {
    SCOPED_TRACE(k.page);
    const EntryKey* row = FindEntryKey(k.code, k.extended);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->action, k.action);
    ASSERT_FALSE(row->helpLines.empty());
    EXPECT_EQ(row->helpLines[0].rfind(k.page, 0), 0u) << row->helpLines[0];
  }
  // F1 opens the help, the letters are typed into the field (the option letters).
  ASSERT_NE(FindEntryKey(scan::F1, true), nullptr);
  EXPECT_EQ(FindEntryKey(scan::F1, true)->action, EntryAction::Help);
  ASSERT_NE(FindEntryKey('t', false), nullptr);
  EXPECT_EQ(FindEntryKey('t', false)->action, EntryAction::Type);
  // A plain code with the number of an extended key is that character, and the other way
  // round: ';' (59, F1's code) is typed, an extended 13 or 27 is no key of the editor.
  EXPECT_EQ(FindEntryKey(';', false)->action, EntryAction::Type);
  EXPECT_EQ(FindEntryKey(scan::Return, true), nullptr);
  EXPECT_EQ(FindEntryKey(scan::Esc, true), nullptr);
  EXPECT_EQ(FindEntryKey(scan::Home, true), nullptr);
  EXPECT_EQ(FindEntryKey(scan::End, true), nullptr);
  EXPECT_EQ(FindEntryKey(1, false), nullptr);
  EXPECT_EQ(FindEntryKey(127, false), nullptr);
}

}  // namespace
}  // namespace tavir
