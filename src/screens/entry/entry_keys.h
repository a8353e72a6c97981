// The keys of CHANNEL ENTRY as data: each key (or run of plain codes), its name, what it does
// in the editor and the lines that its "Usable keys" help page gives it. The editor's key
// cycle dispatches from this table; the help pages are checked against it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tavir {

// What a key does in the editor.
enum class EntryAction {
  Help,           // the help pages
  MoveUp,         // the channel above
  MoveDown,       // the channel below
  PageUp,         // 20 channels up
  PageDown,       // 20 channels down
  NextField,      // the field to the right
  PreviousField,  // the field to the left
  NewChannel,     // a new channel after the current one
  DeleteChannel,  // the current channel deleted
  Leave,          // ESC: the editor ends when the channel passes its checks
  Backspace,      // backspaces within a field
  Type,           // the character typed into the field
};

struct EntryKey {
  bool extended;     // an extended key (0 and its scan code), or a plain code
  int first, last;   // the code, or the run of plain codes
  const char* name;  // as the help pages call it
  EntryAction action;
  std::vector<std::string> helpLines;  // its lines on the "Usable keys" pages, or none
};

// Every key the editor acts on, in the order of the help pages; a code is found in the first
// row that holds it. An extended key not in the table does nothing (Home, End, ...); a plain
// code not in it is refused with two beeps.
const std::vector<EntryKey>& EntryKeys();

// The row of the table for a key read, if any.
const EntryKey* FindEntryKey(int code, bool extended);

}  // namespace tavir
