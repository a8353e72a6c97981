/*
 * Edits the working channel list on a full screen, with one current channel and one current field.
 * Run draws the window, handles one key at a time until leaving is allowed, then sorts the list
 * and sets up the save dialog. Typed characters go only into editBuffer; ValidateField carries the
 * text into the record, and rows are drawn from the records. Operations that move to another
 * channel therefore check the current one first. The list starts with a head node that holds no
 * channel, and the current channel points to it while the list is empty.
 */
#include "screens/entry/channel_editor.h"

#include <algorithm>

#include "channels/record_layout.h"
#include "screens/entry/entry_help.h"
#include "screens/entry/entry_keys.h"

namespace tavir {
namespace {

const char* const kNoChannels = " No channels entered, enter channels.  ";
const char* const kNothingToDelete = " No channels to delete, enter channels.";
const char* const kDoubleChannels = " * WARNING Double channels not allowed.";
const char* const kTooMany = " Too many channels have been entered.";
const char* const kFirstChannel = " Currently at first channel in list.   ";
const char* const kLastChannel = " Currently at last channel in list.    ";
const char* const kAssistance = "Assistance may be gained by the HELP (F1 key)";
const char* const kFreqOutOfRange = "Freq out of range.";
const char* const kNoToneFrequencies =
    " Warning, No Frequencies set for this Two Tone pair ! (Hit A Key)";

// Where CHANNEL ENTRY draws: the title line, the message line, the column heading, the
// channel rows; the columns of what stands on those lines (the cells' columns: CellColumn).
constexpr int kTitleRow = 1;
constexpr int kMessageRow = 2;
constexpr int kHeadingRow = 3;
constexpr int kFirstRow = 4;
constexpr int kLastCurrentRow = 22;  // the current channel never goes below this row
constexpr int kLastRow = 23;
constexpr int kLineStart = 1;
constexpr int kEscColumn = 25;
constexpr int kFileLabelColumn = 38;
constexpr int kFileNameColumn = 49;
constexpr int kModelColumn = 64;       // on the title line
constexpr int kCountColumn = 64;       // on the message line
constexpr int kToneWarningColumn = 2;  // on the message line
constexpr int kChanPadColumn = 4;      // after a two-digit channel number
// The same as the number of channel rows, 4 to 23, so a page step of full length shows a new set
// of rows.
constexpr int kPageSize = 20;

// The head is the one node without a predecessor. A null pointer counts as head too, so callers
// can pass node->prev unchecked: IsHead(node->prev) is true for the first real channel.
bool IsHead(const ChannelNode* node) {
  return node == nullptr || node->prev == nullptr;
}

// Steps through the fields in row order and wraps from Options to Chan. This relies on the enum
// values being 0 to 3 in that order.
EntryField Next(EntryField f) {
  return static_cast<EntryField>((f + 1) % 4);
}
// Adding 3 is one step back modulo 4 and never gives a negative value: Chan (0) becomes Options
// (3).
EntryField Previous(EntryField f) {
  return static_cast<EntryField>((f + 3) % 4);
}

}  // namespace

// Names under four characters count as not named yet. Otherwise the part before the first point is
// shown, cut to 14 characters, so RADIO.DAT gives RADIO; a name without a point gives an empty
// text.
std::string EntryFileNameText(const std::string& currentFileName) {
  if (currentFileName.size() < 4) return "Not Named Yet ";
  const size_t point = currentFileName.find('.');
  if (point == std::string::npos) return "";
  return currentFileName.substr(0, std::min<size_t>(point, 14));
}

int CellColumn(EntryField field) {
  static constexpr int kColumns[] = {2, 8, 17, 26};
  return kColumns[field];
}

std::string EntryModelLabel(RadioType type) {
  return Model(type).entryLabel;
}

ChannelEditor::ChannelEditor(ProgramState& s, Services& sv) : s_(s), ui_(sv.ui) {
  e_.currentChannel = s_.work.workingList.head();
}

void ChannelEditor::Run() {
  Start();
  while (!e_.leaveRequested) KeyCycle();
  Finish();
}

// ---- drawing -------------------------------------------------------------------------------

std::string ChannelEditor::Text(const ChannelNode* node, EntryField field) const {
  if (IsHead(node)) return std::string(CellWidth(field), ' ');
  return CellText(node->record, field, s_.work.radioType, s_.work.limits);
}

// For the head there is no row to draw, so everything from this row down is cleared. Calling it
// with the head in the middle of the window wipes the rows below.
void ChannelEditor::DrawCell(const ChannelNode* node, EntryField field, int row, bool reverse) {
  if (IsHead(node)) {
    ui_.GotoStyled(kLineStart, row, false);
    ui_.ClearToBottom();
    return;
  }
  ui_.ShowAt(Text(node, field), CellColumn(field), row, reverse);
}

void ChannelEditor::DrawRow(const ChannelNode* node, int row) {
  ui_.GotoStyled(kLineStart, row, false);
  ui_.ClrEol();
  for (EntryField f : {ChanField, TxRxField, RxField, OptionsField}) DrawCell(node, f, row, false);
}

void ChannelEditor::DrawRowsFrom(const ChannelNode* first) {
  int row = kFirstRow;
  if (!IsHead(first)) {
    for (const ChannelNode* n = first; n != nullptr && row <= kLastRow; n = n->next, ++row)
      DrawRow(n, row);
  }
  // Clears what a longer list left below the last channel. When all 20 rows are filled, row is 24
  // here and nothing must be cleared.
  if (row <= kLastRow) {
    ui_.GotoStyled(kLineStart, row, false);
    ui_.ClearToBottom();
  }
}

// fieldCursor counts from 1, hence the subtraction: position 3 in Options, which starts at column
// 26, is column 28.
void ChannelEditor::PlaceCursor() {
  const EntryField f = e_.currentField;
  ui_.GotoXY(CellColumn(f) + e_.fieldCursor[f] - 1, e_.currentRow);
}

void ChannelEditor::DrawEditBuffer() {
  const EntryField f = e_.currentField;
  ui_.ShowAt(e_.editBuffer, CellColumn(f), e_.currentRow, true);
  if (f == ChanField && TypingWidth(f, s_.work.radioType) == 2)
    ui_.ShowAt("  ", kChanPadColumn, e_.currentRow, true);
}

// Puts the editor into its state for an empty list. The current channel must be the head here,
// because the next typed character inserts a channel after it.
void ChannelEditor::ShowEmptyRow() {
  e_.currentChannel = s_.work.workingList.head();
  e_.currentRow = kFirstRow;
  e_.currentField = ChanField;
  ui_.GotoStyled(kLineStart, kFirstRow, false);
  ui_.ClearToBottom();
  e_.editBuffer = std::string(CellWidth(ChanField), ' ');
  ui_.ShowAt(e_.editBuffer, CellColumn(ChanField), kFirstRow, true);
  e_.fieldCursor[ChanField] = 1;
  PlaceCursor();
}

// Makes the record's text the starting point for editing and puts the cursor on its first
// character. Whatever editBuffer held is replaced, so text to be kept must have passed
// ValidateField before. Call it after the channel, field and row have been set.
void ChannelEditor::LoadCurrentCell() {
  if (ListEmpty()) {
    ShowEmptyRow();
    return;
  }
  DrawCell(e_.currentChannel, e_.currentField, e_.currentRow, true);
  e_.editBuffer = Text(e_.currentChannel, e_.currentField);
  e_.fieldCursor[e_.currentField] = 1;
  PlaceCursor();
}

void ChannelEditor::ShowMessage(std::string_view text) {
  // A later message replaces an earlier one of the same key whole.
  if (e_.messageShown) ui_.ClearPromptLine();
  ui_.ShowPrompt(text, false);
  // The flag lets the next key clear the message and keeps KeyCycle from putting the general help
  // hint over it.
  e_.messageShown = true;
  PlaceCursor();
}

void ChannelEditor::ShowCount() {
  ui_.ShowAt("Channels:", kCountColumn, kMessageRow, false);
  // The two blanks erase leftover digits when the number gets shorter, as from 10 to 9.
  ui_.Write(std::to_string(e_.channelCount) + "  ");
}

void ChannelEditor::DrawHeading() {
  ui_.ShowTitle("CHANNEL ENTRY       ");
  ui_.ShowAt("ESC to exit  ", kEscColumn, kTitleRow, false);
  ui_.ShowAt("Filename : ", kFileLabelColumn, kTitleRow, true);
  // A file name can come from a directory listing: drawn as glyphs only.
  ui_.ShowDataAt(EntryFileNameText(s_.work.currentFileName), kFileNameColumn, kTitleRow, true);
  ui_.ShowAt(" Chan   TxRxFreq RxFreq  Options Enabled  ", kLineStart, kHeadingRow, false);
}

void ChannelEditor::ShowModelLabel() {
  ui_.ShowAt(EntryModelLabel(s_.work.radioType), kModelColumn, kTitleRow, true);
}

void ChannelEditor::RedrawWindow() {
  if (ListEmpty()) {
    ShowEmptyRow();
    return;
  }
  // Walks back to the channel that belongs on row 4, counting rows on the way. With the current
  // channel on row 10 and only three channels before it, r stops at 7 and the current row becomes
  // 10 - (7 - 4) = 7.
  const ChannelNode* first = e_.currentChannel;
  int r = e_.currentRow;
  while (r > kFirstRow && !IsHead(first->prev)) {
    first = first->prev;
    --r;
  }
  // Fewer records above than rows: the current channel moves up to stay under them.
  e_.currentRow -= r - kFirstRow;
  ui_.GotoStyled(kLineStart, e_.currentRow, false);
  ui_.ClearToBottom();
  DrawRowsFrom(first);
  LoadCurrentCell();
}

// ---- the field layer on the screen ---------------------------------------------------------

FieldRules ChannelEditor::Rules() {
  FieldRules rules;
  rules.radioType = s_.work.radioType;
  rules.limits = s_.work.limits;
  // Checking an Options text can call this, so a validation may draw a warning and wait for a key.
  rules.tonePairOk = [this](int n) { return CheckTonePair(n); };
  return rules;
}

bool ChannelEditor::CheckTonePair(int n) {
  if (n < 1 || n > 4) return false;
  const TonePair& p = s_.work.configuration.twoTonePairs[n - 1];
  // Both the 0xFFFF and the 0 form of no tone are recognised, but only when both halves agree. A
  // pair with a single tone is accepted.
  const bool none = (p.toneA == 0xFFFF && p.toneB == 0xFFFF) || (p.toneA == 0 && p.toneB == 0);
  if (!none) return true;
  ui_.ErrorBeep();
  ui_.ShowAt(kNoToneFrequencies, kToneWarningColumn, kMessageRow, true);
  int code = 0;
  bool extended = false;
  ui_.ReadKeyCode(code, extended);
  // The 65 blanks match the warning's length. It reaches column 66 and so covers the start of the
  // channel count at column 64, which the next KeyCycle writes again.
  ui_.ShowAt(std::string(65, ' '), kToneWarningColumn, kMessageRow, false);
  return false;
}

// Reads a field's text into the record and returns true if it is acceptable. On failure it shows
// the text in reverse and puts the cursor where the check stopped, held within the field. It
// leaves e_.currentField alone, so a caller checking another field must switch to it itself.
bool ChannelEditor::ValidateField(std::string_view text, EntryField field, int row,
                                  ChannelRecord& record) {
  const FieldCheck check = CheckFieldText(text, field, record, Rules());
  if (check.ok) return true;
  if (check.outOfRange) {
    ui_.ShowPrompt(kFreqOutOfRange, false);
    e_.messageShown = true;
  }
  const std::string shown(text.substr(0, CellWidth(field)));
  ui_.ShowAt(shown, CellColumn(field), row, true);
  e_.fieldCursor[field] = std::clamp(check.cursor, 1, MaxCursor(field, s_.work.radioType));
  ui_.GotoXY(CellColumn(field) + e_.fieldCursor[field] - 1, row);
  return false;
}

// Changes only the buffer and the cursor position. The record keeps its old value until the field
// or the channel is left.
void ChannelEditor::TypeCharacter(char c) {
  const EntryField f = e_.currentField;
  TypeIntoField(e_.editBuffer, e_.fieldCursor[f], c, f, s_.work.radioType);
  DrawEditBuffer();
  PlaceCursor();
}

void ChannelEditor::Backspace() {
  const EntryField f = e_.currentField;
  BackspaceInField(e_.editBuffer, e_.fieldCursor[f], f, s_.work.radioType);
  DrawEditBuffer();
  PlaceCursor();
}

// ---- the editor's operations ---------------------------------------------------------------

void ChannelEditor::Start() {
  ui_.ClearWindow();
  ui_.DrawFrame();
  ui_.CursorOn();
  DrawHeading();
  ChannelNode* node = s_.work.workingList.head();
  if (ListEmpty()) {
    // An empty list gets a new channel at once so that there is a row to type in. LeaveEditor
    // removes it again if it stays blank.
    InsertAfter(node, s_.work.radioType);
  } else {
    node = s_.work.workingList.first();
  }
  // Clears what an earlier run left, leaveRequested above all, which would end Run before the
  // first key. It also resets currentChannel, so that is set afterwards.
  e_ = EntryState{};
  e_.currentChannel = node;
  DrawRowsFrom(node);
  e_.currentField = ChanField;
  e_.currentRow = kFirstRow;
  e_.fieldCursor = {1, 1, 1, 1};
  LoadCurrentCell();
  e_.messageShown = false;
  ShowModelLabel();
  e_.channelCount = CountChannels(s_.work.workingList.head());
  ShowCount();
  PlaceCursor();
}

void ChannelEditor::KeyCycle() {
  e_.channelCount = CountChannels(s_.work.workingList.head());
  ShowCount();
  PlaceCursor();
  int code = 0;
  bool extended = false;
  ui_.ReadKeyCode(code, extended);
  ShowCount();
  ui_.CursorOn();
  // The old message stays until a key arrives and is cleared before the action runs, so a message
  // shown afterwards belongs to this key.
  if (e_.messageShown) {
    ui_.ClearPromptLine();
    e_.messageShown = false;
  }

  const EntryKey* key = FindEntryKey(code, extended);
  if (key != nullptr) {
    e_.actionOk = Act(key->action, code);
  } else if (!extended) {
    ui_.ErrorBeep();
    ui_.ErrorBeep();
    e_.actionOk = false;
  }  // an extended key outside the table (Home, End, ...) does nothing

  // A failed key without a message of its own gets the general hint. After a failed key, F1
  // returns that same failure, so the hint appears again when the help closes.
  if (!e_.actionOk && !e_.messageShown) ShowMessage(kAssistance);
}

bool ChannelEditor::Act(EntryAction action, int code) {
  switch (action) {
    case EntryAction::Help:
      Help();
      return e_.actionOk;  // the help leaves the outcome of the last key as it was
    case EntryAction::MoveUp:
      return MoveUp();
    case EntryAction::MoveDown:
      return MoveDown();
    case EntryAction::PageUp:
      return PageUp();
    case EntryAction::PageDown:
      return PageDown();
    case EntryAction::NextField:
      return NextField();
    case EntryAction::PreviousField:
      return PreviousField();
    case EntryAction::NewChannel:
      return NewChannel();
    case EntryAction::DeleteChannel:
      return DeleteChannel();
    case EntryAction::Leave:
      return LeaveEditor();
    case EntryAction::Backspace:
      if (ListEmpty()) {
        ShowMessage(kNoChannels);
        ui_.ErrorBeep();
        return false;
      }
      Backspace();
      return true;
    case EntryAction::Type:
      if (ListEmpty()) {
        InsertAfter(e_.currentChannel, s_.work.radioType);
        e_.currentField = ChanField;
        // Must come before TypeCharacter: the redraw reloads the buffer from the new record and
        // would otherwise drop the character just typed.
        RedrawWindow();
      }
      TypeCharacter(static_cast<char>(code));
      return true;
  }
  return false;
}

void ChannelEditor::Help() {
  ui_.ClearWindow();
  // The last argument follows the current field: 3 for Chan, 5 for TxRxFreq, 7 for RxFreq and 9
  // for Options.
  EntryHelp(ui_, s_.work.radioType, s_.work.configuration.optionH, 2 * e_.currentField + 3);
  ui_.CursorOn();
  ui_.ClearWindow();
  DrawHeading();
  ShowModelLabel();
  RedrawWindow();
}

// Decides whether the current channel may be left, and needs a real channel, not the head. The
// edited text goes into the record first, then all four fields are read back from the record and
// checked. Last come the tests against the rest of the list. On failure the cursor stays on this
// channel, in the field that needs attention where one can be named.
bool ChannelEditor::CheckChannel() {
  ChannelNode* current = e_.currentChannel;
  ChannelRecord& record = current->record;
  const int row = e_.currentRow;
  if (!ValidateField(e_.editBuffer, e_.currentField, row, record)) return false;

  for (EntryField f : {ChanField, TxRxField, RxField, OptionsField}) {
    const std::string text = Text(current, f);
    if (!ValidateField(text, f, row, record)) {
      // The fields read so far may have changed other cells (an empty TxRxFreq reads as
      // INHIBIT): the row is redrawn from the record, then the failing field over it.
      e_.currentField = f;
      e_.editBuffer = text;
      DrawRow(current, row);
      ui_.ShowAt(text, CellColumn(f), row, true);
      e_.fieldCursor[f] = 1;
      PlaceCursor();
      return false;
    }
  }
  DrawRow(current, row);
  // The record may write a value differently from the way it was typed, so the buffer is taken
  // from it again.
  e_.editBuffer = Text(current, e_.currentField);
  DrawCell(current, e_.currentField, row, true);

  // A channel without any frequency cannot be left. The cursor goes to TxRxFreq, where one can be
  // entered.
  if (HasNoFrequency(record)) {
    DrawCell(current, e_.currentField, row, false);
    e_.currentField = TxRxField;
    LoadCurrentCell();
    return false;
  }
  if (e_.currentField == RxField && record.txEnabled == 0) {
    DrawCell(current, TxRxField, row, false);
    e_.fieldCursor[TxRxField] = 1;
  }

  bool ok = true;
  for (const ChannelNode* n = s_.work.workingList.first(); n != nullptr; n = n->next) {
    // The current node is skipped, or each channel would count as its own double. The number stays
    // in the record as typed; only leaving is refused.
    if (n != current && n->record.channelNumber == record.channelNumber) {
      ShowMessage(kDoubleChannels);
      ok = false;
      break;
    }
  }
  // Tested even after a double was found, and its message then replaces the one about doubles.
  if (CountChannels(s_.work.workingList.head()) > s_.work.limits.maxChannels) {
    ShowMessage(kTooMany);
    ok = false;
  }
  PlaceCursor();
  return ok;
}

// The list must hold a channel, and the current one must pass its checks, before the cursor
// goes to another.
bool ChannelEditor::ReadyToMove() {
  if (ListEmpty()) {
    ShowMessage(kNoChannels);
    ui_.ErrorBeep();
    return false;
  }
  if (!CheckChannel()) {
    ui_.ErrorBeep();
    return false;
  }
  return true;
}

// True, with the beep and the message, when no channel lies further up (or down).
bool ChannelEditor::StopsAtEnd(bool up) {
  const ChannelNode* current = e_.currentChannel;
  // Going up, the test looks at whether the node before is the head; going down, the last channel
  // has no next node.
  if (up ? !IsHead(current->prev) : current->next != nullptr) return false;
  LoadCurrentCell();
  ui_.ErrorBeep();
  ShowMessage(up ? kFirstChannel : kLastChannel);
  return true;
}

bool ChannelEditor::MoveUp() {
  if (!ReadyToMove()) return false;
  // A reference to the state's own pointer, so moving it also moves what LoadCurrentCell reads
  // below.
  ChannelNode*& current = e_.currentChannel;
  if (e_.currentRow <= kFirstRow) {
    if (StopsAtEnd(true)) return false;
    DrawCell(current, e_.currentField, e_.currentRow, false);
    // On the top row the window scrolls instead of the cursor: a line is opened at row 4 for the
    // previous channel and currentRow stays.
    ui_.InsertLineAt4();
    current = current->prev;
    DrawRow(current, kFirstRow);
  } else {
    // No end test is needed here, since below row 4 a channel is on the row above. RedrawWindow
    // keeps this true by moving the current row up when too few channels precede it.
    DrawCell(current, e_.currentField, e_.currentRow, false);
    current = current->prev;
    --e_.currentRow;
  }
  LoadCurrentCell();
  return true;
}

bool ChannelEditor::MoveDown() {
  if (!ReadyToMove()) return false;
  ChannelNode*& current = e_.currentChannel;
  if (StopsAtEnd(false)) return false;
  DrawCell(current, e_.currentField, e_.currentRow, false);
  if (e_.currentRow >= kLastCurrentRow) {
    // At row 22 the list scrolls up by one, so the next channel moves from row 23 to 22 without a
    // redraw. Only row 23 needs new content, the channel after that one if it exists.
    ui_.DeleteLineAt4();
    current = current->next;
    if (current->next != nullptr) DrawRow(current->next, kLastRow);
    e_.currentRow = kLastCurrentRow;
  } else {
    current = current->next;
    ++e_.currentRow;
  }
  LoadCurrentCell();
  return true;
}

bool ChannelEditor::PageUp() {
  if (!ReadyToMove()) return false;
  ChannelNode*& current = e_.currentChannel;
  if (StopsAtEnd(true)) return false;
  int steps = 0;
  // At least one step is possible, as StopsAtEnd has just ruled out the first channel. It stops
  // after 20 steps or at the first channel: from the 25th to the 5th, then to the 1st.
  do {
    current = current->prev;
    ++steps;
  } while (!IsHead(current->prev) && steps % kPageSize != 0);
  e_.currentRow = kFirstRow;
  e_.fieldCursor[e_.currentField] = 1;
  DrawRowsFrom(current);
  LoadCurrentCell();
  return true;
}

bool ChannelEditor::PageDown() {
  if (!ReadyToMove()) return false;
  ChannelNode*& current = e_.currentChannel;
  if (StopsAtEnd(false)) return false;
  int steps = 0;
  // Up to 20 channels forward, or to the last one. In a list of 30 the first page step goes from
  // the 1st to the 21st, the next to the 30th, which then stands alone on row 4.
  do {
    current = current->next;
    ++steps;
  } while (current->next != nullptr && steps % kPageSize != 0);
  e_.currentRow = kFirstRow;
  e_.fieldCursor[e_.currentField] = 1;
  DrawRowsFrom(current);
  LoadCurrentCell();
  return true;
}

// Leaving a field checks it first; the frequencies are not left towards the neighbouring
// field outside them (Options after RX, Chan before TX/RX) while the channel has none.
bool ChannelEditor::LeaveField(bool forward) {
  if (ListEmpty()) {
    ShowMessage(kNoChannels);
    ui_.ErrorBeep();
    return false;
  }
  ChannelRecord& record = e_.currentChannel->record;
  // Only the field being left is checked here. The whole channel is checked when the cursor goes
  // to another channel.
  bool ok = ValidateField(e_.editBuffer, e_.currentField, e_.currentRow, record);
  const int edge = forward ? RxField : TxRxField;
  if (ok && e_.currentField == edge) {
    e_.fieldCursor[edge] = 1;
    if (HasNoFrequency(record)) {
      ok = false;
      PlaceCursor();
    }
  }
  if (!ok) {
    ui_.ErrorBeep();
    return false;
  }
  // The whole row is drawn because reading one field can change another cell. It also removes the
  // highlight from the field being left.
  DrawRow(e_.currentChannel, e_.currentRow);
  e_.currentField = forward ? Next(e_.currentField) : Previous(e_.currentField);
  LoadCurrentCell();
  return true;
}

bool ChannelEditor::NextField() {
  return LeaveField(true);
}

bool ChannelEditor::PreviousField() {
  return LeaveField(false);
}

bool ChannelEditor::NewChannel() {
  if (!ListEmpty() && !CheckChannel()) {
    ui_.ErrorBeep();
    return false;
  }
  InsertAfter(e_.currentChannel, s_.work.radioType);
  // The new channel opens one row lower until row 20; from there on the row stays and the list
  // scrolls up. A new first channel has the head before it and remains on row 4.
  if (e_.currentRow < 20 && !IsHead(e_.currentChannel->prev)) ++e_.currentRow;
  e_.currentField = ChanField;
  RedrawWindow();
  return true;
}

// Removes the current channel without checking it, so a channel with invalid fields can be deleted
// as well. The number has to be noted before RemoveNode, while the record still exists.
bool ChannelEditor::DeleteChannel() {
  if (ListEmpty()) {
    ShowMessage(kNothingToDelete);
    ui_.CursorOff();
    ui_.ErrorBeep();
    ShowEmptyRow();
    return false;
  }
  // Every deletion is recorded, however many there are in one run.
  s_.work.configuration.deletedChannels.push_back(e_.currentChannel->record.channelNumber);
  s_.work.configuration.channelsDeleted = true;
  bool movedForward = false;
  RemoveNode(e_.currentChannel, movedForward);
  // When the following channel takes the place, the row stays. Otherwise the previous channel
  // becomes current, and the row goes up with it.
  if (!movedForward && e_.currentRow > kFirstRow) --e_.currentRow;
  RedrawWindow();
  if (ListEmpty()) {
    ShowMessage(kNoChannels);
    ui_.ErrorBeep();
    ui_.CursorOff();
    ShowEmptyRow();
  }
  return true;
}

bool ChannelEditor::LeaveEditor() {
  if (!ListEmpty()) {
    const ChannelRecord& record = e_.currentChannel->record;
    if (e_.currentField == ChanField && e_.editBuffer == "    " &&
        OptionsText(record) == std::string(16, ' ') && HasNoFrequency(record)) {
      // A blank channel that was started and not filled in is dropped, not deleted.
      bool movedForward = false;
      RemoveNode(e_.currentChannel, movedForward);
      if (!movedForward && e_.currentRow > kFirstRow) --e_.currentRow;
      RedrawWindow();
    }
  }
  // After a blank channel is dropped, the check applies to the channel that became current. An
  // empty list may be left at once.
  const bool ok = ListEmpty() || CheckChannel();
  if (!ok) ui_.ErrorBeep();
  e_.leaveRequested = ok;
  return ok;
}

void ChannelEditor::ForgetDeletionsKeptInList() {
  // A number that was deleted and is in the list again, exactly as the EPROM holds it, is
  // not written again by programming; marking it dead there would lose the channel.
  auto& deleted = s_.work.configuration.deletedChannels;
  // True when the working list holds the number and an EPROM record of that number matches it
  // under SameInPart. If channel 12 is deleted and entered again unchanged, its deletion is
  // forgotten; with another frequency that SameInPart compares, it stays recorded.
  auto keptAsInEprom = [this](uint16_t number) {
    const ChannelNode* working = nullptr;
    for (const ChannelNode* n = s_.work.workingList.first(); n != nullptr; n = n->next)
      if (n->record.channelNumber == number) working = n;
    if (working == nullptr) return false;
    for (const ChannelNode* n = s_.eprom.epromList.first(); n != nullptr; n = n->next)
      if (n->record.channelNumber == number &&
          SameInPart(n->record, working->record, s_.work.radioType))
        return true;
    return false;
  };
  deleted.erase(std::remove_if(deleted.begin(), deleted.end(), keptAsInEprom), deleted.end());
  // The flag goes down only with the last number, so it stays in step with the list of deletions.
  if (deleted.empty()) s_.work.configuration.channelsDeleted = false;
}

void ChannelEditor::Finish() {
  ui_.CursorOn();
  ui_.ClearWindow();
  // Sorting waits until the end, so channels keep their places on the screen while they are being
  // edited.
  s_.work.workingList.SortList();
  ForgetDeletionsKeptInList();
  // A decision carried to the next call: the FileDialog the main loop runs right after
  // CHANNEL ENTRY (shell.cpp, MainLoop) reads it and opens SAVE FILE TO.
  s_.flow.fileDialogMode = DialogSaveFile;
}

}  // namespace tavir
