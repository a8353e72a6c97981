// A CHANNEL ENTRY editor on the test console, driven one key cycle at a time, and the check
// that what the window shows agrees with the list.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "channels/channel_fields.h"
#include "screens/entry/channel_editor.h"
#include "support/harness.h"

namespace tavir::test {

inline constexpr int kErrorBeepHz = 1736;

// Appends a channel at the end of the list (list order, not sorted).
inline ChannelRecord& AppendChannel(ProgramState& s, ChannelList& list, uint16_t number,
                                    uint16_t rxKHz, uint16_t txKHz = kBlankKHz) {
  ChannelNode* n = list.head();
  while (n->next != nullptr) n = n->next;
  InsertAfter(n, s.work.radioType);
  n->record.channelNumber = number;
  n->record.rxKHz = rxKHz;
  n->record.rxTenHz = 0;
  if (txKHz != kBlankKHz) {
    n->record.txKHz = txKHz;
    n->record.txTenHz = 0;
  }
  return n->record;
}

// The window row a list node is drawn as.
inline std::string RowTextOf(const ProgramState& s, const ChannelRecord& r) {
  std::string row(77, ' ');
  for (EntryField f : {ChanField, TxRxField, RxField, OptionsField})
    row.replace(CellColumn(f) - 1, CellWidth(f), CellText(r, f, s.work.radioType, s.work.limits));
  return row;
}

// Empty when the list's links hold, the window invariant holds and every row 4..23 shows
// the records it should, with only the current cell in reverse video; else what is wrong.
inline std::string CheckEditorWindow(const Harness& h, const ProgramState& s, const EntryState& e) {
  const ChannelNode* head = s.work.workingList.head();
  int count = 0;
  bool currentFound = e.currentChannel == head;
  int before = 0;
  for (const ChannelNode* n = head; n->next != nullptr; n = n->next) {
    if (n->next->prev != n) return "broken link after node " + std::to_string(count);
    ++count;
    if (n->next == e.currentChannel) {
      currentFound = true;
      before = count - 1;
    }
    if (count > 100000) return "list does not end";
  }
  if (count != CountChannels(head)) return "count differs from CountChannels";
  if (!currentFound) return "current channel is not in the list";
  if (e.currentRow < 4 || e.currentRow > 22) return "current row " + std::to_string(e.currentRow);

  if (count == 0) {
    if (e.currentChannel != head) return "empty list but current is not the head";
    if (e.currentRow != 4) return "empty list not on row 4";
    if (h.Text(2, 4, 4) != "    " || !h.IsReverse(2, 4)) return "empty row 4 not highlighted";
    for (int r = 5; r <= 23; ++r)
      if (h.Row(r) != std::string(77, ' ')) return "row " + std::to_string(r) + " not blank";
    return "";
  }
  if (before < e.currentRow - 4) return "window invariant broken";

  const ChannelNode* n = e.currentChannel;
  for (int r = e.currentRow; r > 4; --r) n = n->prev;
  for (int r = 4; r <= 23; ++r) {
    const std::string shown = h.Row(r);
    if (n == nullptr) {
      if (shown != std::string(77, ' ')) return "row " + std::to_string(r) + " should be blank";
      continue;
    }
    std::string expected = RowTextOf(s, n->record);
    if (r == e.currentRow) {
      const EntryField f = e.currentField;
      std::string cell = e.editBuffer;
      cell.resize(CellWidth(f), ' ');
      expected.replace(CellColumn(f) - 1, CellWidth(f), cell);
    }
    if (shown != expected)
      return "row " + std::to_string(r) + " shows '" + shown + "' instead of '" + expected + "'";
    for (EntryField f : {ChanField, TxRxField, RxField, OptionsField}) {
      const bool want = r == e.currentRow && f == e.currentField;
      for (int c = CellColumn(f); c < CellColumn(f) + CellWidth(f); ++c)
        if (h.IsReverse(c, r) != want)
          return "cell video wrong at column " + std::to_string(c) + " row " + std::to_string(r);
    }
    n = n->next;
  }
  return "";
}

class EditorFixture : public ::testing::Test {
 protected:
  Harness h;
  std::unique_ptr<ChannelEditor> editor;

  void Model(RadioType type, bool optionH = false) {
    h.PrepareState(type);
    h.state.work.configuration.optionH = optionH;
    h.state.work.limits = LimitsFor(type, optionH);
  }
  ChannelRecord& Add(uint16_t number, uint16_t rxKHz = 2000, uint16_t txKHz = kBlankKHz) {
    return AppendChannel(h.state, h.state.work.workingList, number, rxKHz, txKHz);
  }
  // Channels 1..n, receive frequency 2000 + number kHz.
  void AddMany(int n) {
    for (int i = 1; i <= n; ++i) Add(static_cast<uint16_t>(i), static_cast<uint16_t>(2000 + i));
  }
  void Begin() {
    editor = std::make_unique<ChannelEditor>(h.state, h.sv());
    editor->Start();
  }
  // Runs key cycles until the queued keys are used up or the editor is left.
  void RunQueued() {
    while (h.keys.Remaining() > 0 && !editor->state().leaveRequested) editor->KeyCycle();
  }
  void Type(std::string_view text) {
    h.keys.Type(text);
    RunQueued();
  }
  void Key(int code) {
    h.keys.Key(code);
    RunQueued();
  }
  void Ext(int scan, int times = 1) {
    for (int i = 0; i < times; ++i) {
      h.keys.Extended(scan);
      RunQueued();
    }
  }
  const EntryState& st() const { return editor->state(); }
  int CurrentNumber() const { return st().currentChannel->record.channelNumber; }
  std::string Prompt(size_t len = 45) const { return h.Text(1, 2, static_cast<int>(len)); }
  int Beeps() const {
    int n = 0;
    for (const auto& t : h.sound.tones)
      if (t.first == kErrorBeepHz) ++n;
    return n;
  }
  std::string WindowProblem() const { return CheckEditorWindow(h, h.state, st()); }
  std::vector<uint16_t> Numbers() const {
    std::vector<uint16_t> v;
    for (const ChannelNode* n = h.state.work.workingList.first(); n != nullptr; n = n->next)
      v.push_back(n->record.channelNumber);
    return v;
  }
};

}  // namespace tavir::test
