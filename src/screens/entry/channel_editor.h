// The CHANNEL ENTRY editor: up to 20 channels of workingList as rows of four cells (Chan,
// TxRxFreq, RxFreq, Options Enabled) on window rows 4 to 23, a highlighted cell that the
// operator moves through fields and channels and types into, insertion, deletion and leaving
// with ESC. A channel is left only when its four fields are valid, it has a frequency, its
// number is unique and the list is within maxChannels.
//
// Window of rows: row 4 shows the record currentRow - 4 places before currentChannel, rows
// below show the records that follow. The current channel never goes below row 22, so the
// row under it shows the next channel when there is one.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "channels/channel_fields.h"
#include "screen/services.h"
#include "screens/entry/entry_keys.h"
#include "state/program_state.h"

namespace tavir {

struct EntryState {
  ChannelNode* currentChannel = nullptr;  // the list head while the list is empty
  int currentRow = 4;
  EntryField currentField = ChanField;
  std::array<int, 4> fieldCursor{1, 1, 1, 1};
  std::string editBuffer;
  int channelCount = 0;
  bool messageShown = false;
  bool actionOk = true;
  bool leaveRequested = false;
};

class ChannelEditor {
 public:
  ChannelEditor(ProgramState& s, Services& sv);

  // The whole editor: screen, key cycle until a successful ESC, sort.
  void Run();

  // The parts of the editor, each as one key does it.
  void Start();
  // One key read and done as the key table says (entry_keys.h).
  void KeyCycle();
  // What a key of the table does; false when it could not (the assistance message follows).
  bool Act(EntryAction action, int code);
  void Finish();
  bool CheckChannel();
  bool MoveUp();
  bool MoveDown();
  bool PageUp();
  bool PageDown();
  bool NextField();
  bool PreviousField();
  bool LeaveField(bool forward);
  bool ReadyToMove();
  bool StopsAtEnd(bool up);
  bool NewChannel();
  bool DeleteChannel();
  bool LeaveEditor();
  void RedrawWindow();
  void Help();

  // The field layer on the screen: reads text into the record, or redraws the text in
  // reverse video, places the field's cursor and shows the message, if the failure has one.
  bool ValidateField(std::string_view text, EntryField field, int row, ChannelRecord& record);
  // A two-tone pair without frequencies is reported and waits for a key.
  bool CheckTonePair(int n);
  void TypeCharacter(char c);
  void Backspace();

  const EntryState& state() const { return e_; }
  bool ListEmpty() const { return s_.work.workingList.empty(); }

 private:
  FieldRules Rules();
  std::string Text(const ChannelNode* node, EntryField field) const;
  void DrawCell(const ChannelNode* node, EntryField field, int row, bool reverse);
  void DrawRow(const ChannelNode* node, int row);
  void DrawRowsFrom(const ChannelNode* first);
  void DrawEditBuffer();
  void ShowEmptyRow();
  void PlaceCursor();
  void ShowMessage(std::string_view text);
  void ShowCount();
  void DrawHeading();
  void ShowModelLabel();
  void LoadCurrentCell();  // draws the current cell reverse, loads editBuffer, cursor 1
  void ForgetDeletionsKeptInList();

  ProgramState& s_;
  Ui& ui_;
  EntryState e_;
};

// The title-line file name: the part of currentFileName before its first "." (at most 14
// characters), "Not Named Yet " for a name shorter than 4 characters.
std::string EntryFileNameText(const std::string& currentFileName);
// The first column of a field's cell in the channel rows: 2, 8, 17, 26.
int CellColumn(EntryField field);
// The model label of the editor's title line (" RADIO 7340S" has no trailing blank here).
std::string EntryModelLabel(RadioType type);

}  // namespace tavir
