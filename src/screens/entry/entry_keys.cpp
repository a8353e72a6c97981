/*
 * Holds the editor's key table and the search that turns a key read into its row. A row matches on
 * two things together, the extended flag and a range of codes, and the first match wins, so the
 * order of rows is part of the behaviour. The help lines repeat the wording in EntryHelpData, so a
 * change to one needs the same change in the other.
 */
#include "screens/entry/entry_keys.h"

#include "platform/keyboard.h"

namespace tavir {

const std::vector<EntryKey>& EntryKeys() {
  using A = EntryAction;
  // Built once, at the first call, and never changed afterwards, so references and row pointers
  // handed out stay valid. The last row spans 32 to 126 and so overlaps the digits, the point and
  // the space; it must stay last, or those keys would be found without their own names and help
  // lines.
  static const std::vector<EntryKey> keys = {
      {false, '0', '9', "0 to 9", A::Type, {"0 to 9                Channel and frequency entry."}},
      {false,
       '.',
       '.',
       "Decimal point",
       A::Type,
       {"Decimal               Used for frequency entry.", "  point"}},
      {false,
       scan::Backspace,
       scan::Backspace,
       "BS",
       A::Backspace,
       {"BS                    Backspaces within a field."}},
      {false, ' ', ' ', "SPACE BAR", A::Type, {"SPACE BAR             Blanks on out a key entry."}},
      {true,
       scan::Left,
       scan::Left,
       "<- arrow",
       A::PreviousField,
       {"<- arrow              Moves left through fields."}},
      {true,
       scan::Right,
       scan::Right,
       "-> arrow",
       A::NextField,
       {"-> arrow              Moves right through fields."}},
      {false,
       scan::Tab,
       scan::Tab,
       "TAB",
       A::NextField,
       {"TAB                   Moves right through fields."}},
      {true,
       scan::Up,
       scan::Up,
       "UP arrow",
       A::MoveUp,
       {"UP arrow              Scrolls up through channels."}},
      {true,
       scan::Down,
       scan::Down,
       "DOWN arrow",
       A::MoveDown,
       {"DOWN arrow            Scrolls down thru  channels."}},
      {true,
       scan::PgUp,
       scan::PgUp,
       "Page Up",
       A::PageUp,
       {"Page Up               Scrolls up 20 channels."}},
      {true,
       scan::PgDn,
       scan::PgDn,
       "Page Down",
       A::PageDown,
       {"Page Down             Scrolls down 20 channels."}},
      {false,
       scan::Return,
       scan::Return,
       "RETURN",
       A::NewChannel,
       {"RETURN      Starts a new channel "}},
      {true, scan::Ins, scan::Ins, "INS", A::NewChannel, {"INS         Starts a new channel."}},
      {true, scan::Del, scan::Del, "DEL", A::DeleteChannel, {"DEL         Deletes a channel."}},
      {false, scan::Esc, scan::Esc, "ESC", A::Leave, {"ESC         Exits from channel entry."}},
      // Not on the key pages: F1 is named in the help's own title, the letters in the options'
      // topics.
      {true, scan::F1, scan::F1, "F1", A::Help, {}},
      {false, 32, 126, "a printable character", A::Type, {}},
  };
  return keys;
}

// The flag keeps letters apart from extended keys with the same number: a plain 72 is the letter H
// and finds the printable row. Both ends of a range count, so '0' and '9' belong to the digit row.
// The result is nullptr when no row fits, which the caller must test before using it.
const EntryKey* FindEntryKey(int code, bool extended) {
  for (const EntryKey& k : EntryKeys())
    if (k.extended == extended && code >= k.first && code <= k.last) return &k;
  return nullptr;
}

}  // namespace tavir
