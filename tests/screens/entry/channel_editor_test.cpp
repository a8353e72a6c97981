/*
 * Tests the channel entry screen, from single keys up to the list left behind. Most tests open the
 * editor with Begin, send keys one at a time through Ext, Key and Type, and look at the screen,
 * the editor's state and the working list after each; WindowProblem then checks the window as a
 * whole. Others queue the keys and call ChannelEntry, which runs the screen from start to finish.
 * Leaving has two stages: ESC sets leaveRequested if the current channel may be left, and Finish
 * then settles the list and the record of deletions.
 */
#include "screens/entry/channel_editor.h"

#include <gtest/gtest.h>

#include "editor_fixture.h"
#include "screens/entry/channel_entry.h"

namespace tavir::test {
namespace {

using scan::Del;
using scan::Down;
using scan::F1;
using scan::Ins;
using scan::Left;
using scan::PgDn;
using scan::PgUp;
using scan::Right;
using scan::Up;

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class ChannelEditorTest : public EditorFixture {};

TEST_F(ChannelEditorTest, EmptyListStartsWithOneHighlightedBlankRow) {
  Model(Radio7340);
  h.state.work.currentFileName = "CHAN01.40";
  Begin();
  EXPECT_EQ(h.Text(1, 1, 20), "CHANNEL ENTRY       ");
  EXPECT_EQ(h.Text(25, 1, 13), "ESC to exit  ");
  EXPECT_EQ(h.Text(38, 1, 17), "Filename : CHAN01");
  EXPECT_TRUE(h.IsReverse(38, 1));
  EXPECT_EQ(h.Text(64, 1, 12), " RADIO 7340 ");
  EXPECT_TRUE(h.IsReverse(75, 1));
  EXPECT_EQ(h.Text(1, 3, 42), " Chan   TxRxFreq RxFreq  Options Enabled  ");
  EXPECT_EQ(h.Text(64, 2, 12), "Channels:1  ");
  EXPECT_EQ(h.Text(2, 4, 4), "    ");
  EXPECT_TRUE(h.IsReverse(2, 4));
  // Only the current field is in reverse video. Chan starts at column 2, TxRxFreq at 8, RxFreq at
  // 17 and the options at 26.
  EXPECT_FALSE(h.IsReverse(8, 4));
  EXPECT_EQ(h.console.WhereX(), 2);
  EXPECT_EQ(h.console.WhereY(), 4);
  // The editor needs a record to stand on, so it adds a blank one to an empty list.
  EXPECT_EQ(CountChannels(h.state.work.workingList.head()), 1);
  EXPECT_EQ(WindowProblem(), "");
}

TEST_F(ChannelEditorTest, TitleLineFileNameAndModelLabel) {
  struct Case {
    const char* fileName;
    const char* shown;
  };
  // The text is the part before the dot. A name of at most one character counts as unnamed, and
  // one without a dot gives an empty text, as for ABCDEFG.
  const Case names[] = {{"CHAN01.40", "CHAN01"},      {"", "Not Named Yet "},
                        {"X", "Not Named Yet "},      {" ", "Not Named Yet "},
                        {"PROMFILE.70S", "PROMFILE"}, {"ABCDEFG", ""}};
  for (const auto& c : names) EXPECT_EQ(EntryFileNameText(c.fileName), c.shown) << c.fileName;

  // Only the 7340S label has no blank after it.
  const char* labels[] = {" RADIO 7340 ", " RADIO 7340S", " RADIO 7340B ", " RADIO 7370 ",
                          " RADIO 7370S "};
  for (int t = 0; t <= 4; ++t) EXPECT_EQ(EntryModelLabel(static_cast<RadioType>(t)), labels[t]);

  Model(Radio7340S);
  h.state.work.currentFileName = "ABCDEFG";
  Begin();
  // Column 49 is where the name starts, 38 plus the 11 characters of \"Filename : \".
  EXPECT_EQ(h.Text(49, 1, 14), std::string(14, ' '));
  EXPECT_EQ(h.Text(64, 1, 12), " RADIO 7340S");
  EXPECT_FALSE(h.IsReverse(76, 1));
}

TEST_F(ChannelEditorTest, EnteringChannelsAndTheSortOnLeaving) {
  Model(Radio7340);
  h.keys.Type("12").Key(9).Type("2000").Key(13);
  h.keys.Type("3").Key(9).Type("3000").Key(9).Type("3100").Key(13);
  // TAB goes from TxRxFreq over RxFreq to the options. RxFreq is passed without typing, so channel
  // 7 receives on the 4000 typed in TxRxFreq.
  h.keys.Type("7").Key(9).Type("4000").Key(9).Key(9).Type("es").Esc();
  ChannelEntry(h.state, h.sv());
  // Entered as 12, 3, 7 and sorted by number on the way out.
  EXPECT_EQ(Numbers(), (std::vector<uint16_t>{3, 7, 12}));
  EXPECT_EQ(h.state.flow.fileDialogMode, DialogSaveFile);
  const ChannelNode* n = h.state.work.workingList.first();
  EXPECT_EQ(n->record.rxKHz, 3100);
  EXPECT_EQ(n->record.txKHz, 3000);
  EXPECT_EQ(n->next->record.rxKHz, 4000);
  // Options are active low, so a typed letter shows as 0 in the record.
  EXPECT_EQ(n->next->record.optE, 0);
  EXPECT_EQ(n->next->record.optS, 0);
  EXPECT_EQ(n->next->next->record.rxKHz, 2000);
  EXPECT_TRUE(h.console.CursorVisible());
  EXPECT_EQ(h.Row(4), std::string(77, ' '));
}

TEST_F(ChannelEditorTest, ANinetyNinthChannelPlusOneIsTooMany) {
  Model(Radio7340);
  AddMany(99);
  Begin();
  // A page is 20 channels: 21, 41, 61, 81, and the fifth press stops at 99, the last.
  Ext(PgDn, 5);
  ASSERT_EQ(CurrentNumber(), 99);
  Key(13);
  // RETURN may go one over the limit of 99; the limit is applied when the channel is to be left.
  EXPECT_EQ(CountChannels(h.state.work.workingList.head()), 100);
  Type("5");  // the count shown is that of the cycle's start
  EXPECT_EQ(h.Text(64, 2, 13), "Channels:100 ");
  Key(9);
  Type("3000");
  const int beeps = Beeps();
  Ext(Down);
  // Both the duplicate and the capacity checks fail; the second message stands.
  EXPECT_EQ(Prompt(), " Too many channels have been entered.        ");
  // One beep for the refused move, although two checks have failed.
  EXPECT_EQ(Beeps(), beeps + 1);
  EXPECT_EQ(st().currentChannel->record.channelNumber, 5);
  EXPECT_EQ(WindowProblem(), "");
  // Deleting the surplus channel is the way out: with 99 left, ESC is accepted.
  Ext(Del);
  EXPECT_EQ(CountChannels(h.state.work.workingList.head()), 99);
  Key(27);
  EXPECT_TRUE(st().leaveRequested);
}

TEST_F(ChannelEditorTest, AnUntouchedBlankChannelIsDroppedByEsc) {
  Model(Radio7340);
  AddMany(99);
  Begin();
  Ext(PgDn, 5);
  Key(13);
  ASSERT_EQ(CountChannels(h.state.work.workingList.head()), 100);
  Key(27);
  EXPECT_TRUE(st().leaveRequested);
  editor->Finish();
  EXPECT_EQ(CountChannels(h.state.work.workingList.head()), 99);
  // The blank was never a real channel, so its removal must not be recorded as a deletion.
  EXPECT_TRUE(h.state.work.configuration.deletedChannels.empty());
}

TEST_F(ChannelEditorTest, DuplicateNumbersCannotBeLeft) {
  Model(Radio7370);
  Add(5);
  Add(5, 3000);
  Begin();
  // The three ways of leaving a channel are tried in turn, and the current channel must stay the
  // first of the two with number 5.
  for (int scanCode : {Down, PgDn, Ins}) {
    Ext(scanCode);
    EXPECT_EQ(Prompt(39), " * WARNING Double channels not allowed.") << scanCode;
    EXPECT_EQ(st().currentChannel, h.state.work.workingList.first()) << scanCode;
  }
  Key(27);
  EXPECT_FALSE(st().leaveRequested);
  EXPECT_EQ(Prompt(39), " * WARNING Double channels not allowed.");
  EXPECT_EQ(WindowProblem(), "");
}

TEST_F(ChannelEditorTest, FirstAndLastChannelMessages) {
  Model(Radio7370);
  AddMany(3);
  Begin();
  struct Step {
    int scanCode;
    int number;
    const char* message;
  };
  const Step steps[] = {
      {Up, 1, " Currently at first channel in list.   "},
      {PgUp, 1, " Currently at first channel in list.   "},
      {Down, 2, "                                       "},
      {Down, 3, "                                       "},
      {Down, 3, " Currently at last channel in list.    "},
      {PgDn, 3, " Currently at last channel in list.    "},
      {Up, 2, "                                       "},
  };
  for (const auto& s : steps) {
    const int beeps = Beeps();
    Ext(s.scanCode);
    EXPECT_EQ(CurrentNumber(), s.number) << s.scanCode;
    EXPECT_EQ(Prompt(39), s.message) << s.scanCode;
    // Both end-of-list messages begin with \" C\", and the blank prompt does not, so a beep is
    // expected exactly where a message is.
    EXPECT_EQ(Beeps(), beeps + (s.message[1] == 'C' ? 1 : 0)) << s.scanCode;
    EXPECT_EQ(WindowProblem(), "");
  }
}

TEST_F(ChannelEditorTest, ScrollingThirtyChannelsDownAndBackUp) {
  Model(Radio7340);
  AddMany(30);
  Begin();
  for (int i = 2; i <= 30; ++i) {
    Ext(Down);
    ASSERT_EQ(CurrentNumber(), i);
    // The cursor goes down to row 22 and the list scrolls from there. Channel 19 is the first on
    // row 22, and at channel 30 the top row shows 30 - 18 = 12.
    ASSERT_EQ(st().currentRow, std::min(4 + i - 1, 22));
    // The row under the current one shows the next channel.
    const std::string below =
        i < 30 ? ChanText(st().currentChannel->next->record, Radio7340, h.state.work.limits)
               : "    ";
    ASSERT_EQ(h.Text(2, st().currentRow + 1, 4), below) << i;
    ASSERT_EQ(WindowProblem(), "") << i;
  }
  EXPECT_EQ(h.Text(2, 4, 4), "  12");
  for (int i = 29; i >= 1; --i) {
    Ext(Up);
    ASSERT_EQ(CurrentNumber(), i);
    // On the way up the cursor climbs first: channel 29 is on row 21 and channel 12 on row 4. From
    // channel 11 on the list scrolls down under it.
    ASSERT_EQ(st().currentRow, std::max(4, 22 - (30 - i)));
    ASSERT_EQ(WindowProblem(), "") << i;
  }
  EXPECT_EQ(h.Text(2, 4, 4), "   1");
  EXPECT_EQ(h.Text(2, 23, 4), "  20");
}

TEST_F(ChannelEditorTest, PageDownThroughFortyFiveChannels) {
  Model(Radio7370);
  AddMany(45);
  Begin();
  for (int expected : {21, 41, 45}) {
    Ext(PgDn);
    EXPECT_EQ(CurrentNumber(), expected);
    // Paging puts the new current channel on the top row, also when the step is cut short at the
    // last channel.
    EXPECT_EQ(st().currentRow, 4);
    EXPECT_EQ(WindowProblem(), "");
  }
  Ext(PgDn);
  EXPECT_EQ(CurrentNumber(), 45);
  EXPECT_EQ(Prompt(39), " Currently at last channel in list.    ");
  // Steps of 20 back from 45, with the last one cut short at channel 1.
  for (int expected : {25, 5, 1}) {
    Ext(PgUp);
    EXPECT_EQ(CurrentNumber(), expected);
    EXPECT_EQ(WindowProblem(), "");
  }
}

TEST_F(ChannelEditorTest, ReturnOnTheLowRowsKeepsTheNewChannelThere) {
  struct Case {
    int downs;
    int row;
    int newRow;
    const char* topRow;  // the Chan cell of row 4 afterwards
  };
  // On row 10 the new channel takes the row below. On rows 20 to 22 it keeps the row and the list
  // moves up by one instead, so channel 2 becomes the top one.
  const Case cases[] = {
      {6, 10, 11, "   1"}, {16, 20, 20, "   2"}, {17, 21, 21, "   2"}, {18, 22, 22, "   2"}};
  for (const auto& c : cases) {
    h.state.work.configuration.deletedChannels.clear();
    Model(Radio7340);
    AddMany(30);
    Begin();
    Ext(Down, c.downs);
    ASSERT_EQ(st().currentRow, c.row);
    const int before = CurrentNumber();
    Key(13);
    EXPECT_EQ(st().currentRow, c.newRow) << c.row;
    EXPECT_EQ(st().currentChannel->prev->record.channelNumber, before);
    EXPECT_EQ(h.Text(2, c.newRow, 4), "    ");
    // The channel RETURN was pressed on must show directly above the new one, whichever of the two
    // moved.
    EXPECT_EQ(h.Text(2, c.newRow - 1, 4),
              ChanText(st().currentChannel->prev->record, Radio7340, h.state.work.limits));
    EXPECT_EQ(h.Text(2, 4, 4), c.topRow) << c.row;
    EXPECT_EQ(WindowProblem(), "") << c.row;
  }
}

TEST_F(ChannelEditorTest, DeleteAtTheEndInTheMiddleAndTheOnlyRecord) {
  Model(Radio7340);
  AddMany(7);
  Begin();
  Ext(Down, 6);
  ASSERT_EQ(st().currentRow, 10);
  Ext(Del);
  // After the last channel is deleted the one before it becomes current, one row higher.
  EXPECT_EQ(CurrentNumber(), 6);
  EXPECT_EQ(st().currentRow, 9);
  EXPECT_EQ(WindowProblem(), "");
  Ext(Up, 3);
  ASSERT_EQ(CurrentNumber(), 3);
  Ext(Del);
  // In the middle the next channel moves up into the gap, so the row stays the same: channel 4 is
  // now on row 6.
  EXPECT_EQ(CurrentNumber(), 4);
  EXPECT_EQ(st().currentRow, 6);
  EXPECT_EQ(WindowProblem(), "");
  EXPECT_EQ(h.state.work.configuration.deletedChannels, (std::vector<uint16_t>{7, 3}));
  EXPECT_TRUE(h.state.work.configuration.channelsDeleted);
  // Starting on 4 with 1, 2, 4, 5 and 6 left, this removes 4, 5 and 6, falls back to 2 at the end
  // of the list, removes that too and leaves 1.
  Ext(Del, 4);
  ASSERT_EQ(Numbers(), (std::vector<uint16_t>{1}));
  const int beeps = Beeps();
  Ext(Del);
  EXPECT_TRUE(editor->ListEmpty());
  EXPECT_EQ(Prompt(39), " No channels entered, enter channels.  ");
  EXPECT_EQ(Beeps(), beeps + 1);
  EXPECT_EQ(WindowProblem(), "");
  Ext(Del);
  EXPECT_EQ(Prompt(39), " No channels to delete, enter channels.");
  // Seven channels were deleted; the last DEL found nothing and must not add an entry.
  EXPECT_EQ(h.state.work.configuration.deletedChannels.size(), 7u);
  EXPECT_EQ(WindowProblem(), "");
  // Moves, TAB and BS on the empty list.
  for (int code : {9, 8}) {
    Key(code);
    EXPECT_EQ(Prompt(39), " No channels entered, enter channels.  ") << code;
  }
  Ext(Down);
  EXPECT_EQ(Prompt(39), " No channels entered, enter channels.  ");
  // ESC with the list empty leaves at once.
  Key(27);
  EXPECT_TRUE(st().leaveRequested);
}

TEST_F(ChannelEditorTest, TypingOnAnEmptyListStartsANewChannel) {
  Model(Radio7370);
  Add(1);
  Begin();
  Ext(Del);
  ASSERT_TRUE(editor->ListEmpty());
  // The first character creates the record it is typed into, so the list is no longer empty.
  Type("42");
  EXPECT_EQ(CountChannels(h.state.work.workingList.head()), 1);
  EXPECT_EQ(h.Text(2, 4, 4), "42  ");
  EXPECT_EQ(WindowProblem(), "");
  Ext(Del);
  Ext(Ins);
  EXPECT_EQ(CountChannels(h.state.work.workingList.head()), 1);
  EXPECT_EQ(st().currentRow, 4);
}

TEST_F(ChannelEditorTest, EscOnTheUntouchedBlankOfAnEmptyStartLeaves) {
  Model(Radio7340B);
  h.keys.Esc();
  ChannelEntry(h.state, h.sv());
  EXPECT_TRUE(h.state.work.workingList.empty());
  EXPECT_TRUE(h.state.work.configuration.deletedChannels.empty());
  // The save dialog is set as the next mode even though nothing was entered.
  EXPECT_EQ(h.state.flow.fileDialogMode, DialogSaveFile);
}

TEST_F(ChannelEditorTest, ANumberWithoutAFrequencyHoldsTheOperatorOnTheChannel) {
  Model(Radio7340);
  Add(1);
  Begin();
  Key(13);
  Type("5");
  Key(27);
  EXPECT_FALSE(st().leaveRequested);
  // The refused ESC also moves the cursor to the field that needs a value.
  EXPECT_EQ(st().currentField, TxRxField);
  EXPECT_EQ(h.console.WhereX(), 8);
  EXPECT_EQ(Prompt(), "Assistance may be gained by the HELP (F1 key)");
  Ext(Left);
  EXPECT_EQ(st().currentField, TxRxField);
  // TAB may go between the two frequency fields, but LEFT from the first and RIGHT from the second
  // would leave them and are refused.
  Key(9);
  ASSERT_EQ(st().currentField, RxField);
  Ext(Right);
  EXPECT_EQ(st().currentField, RxField);
  for (int scanCode : {Up, Down, PgUp, PgDn, Ins}) {
    Ext(scanCode);
    EXPECT_EQ(CurrentNumber(), 5) << scanCode;
    EXPECT_EQ(st().currentField, TxRxField) << scanCode;
  }
  Key(13);
  // RETURN is refused too, so no third channel appears.
  EXPECT_EQ(CountChannels(h.state.work.workingList.head()), 2);
  EXPECT_EQ(WindowProblem(), "");
  // A frequency lets it go.
  Type("2500");
  Ext(Up);
  EXPECT_EQ(CurrentNumber(), 1);
}

TEST_F(ChannelEditorTest, ANewChannelWithoutANumberCannotLeaveItsChanField) {
  Model(Radio7340);
  Add(1);
  Begin();
  Key(13);
  // The record has no valid number yet, so neither a field move nor a channel move is allowed.
  for (int scanCode : {Right, Left, Up, Down}) {
    Ext(scanCode);
    EXPECT_EQ(st().currentField, ChanField) << scanCode;
  }
  Key(9);
  EXPECT_EQ(st().currentField, ChanField);
  // Typing a blank and taking it back is still a change of the Chan cell: ESC keeps it.
  Type(" ");
  Key(8);
  Key(27);
  EXPECT_FALSE(st().leaveRequested);
  EXPECT_EQ(CountChannels(h.state.work.workingList.head()), 2);
}

TEST_F(ChannelEditorTest, TypedDigitsAreDroppedByHelp) {
  Model(Radio7340);
  Add(12);
  Begin();
  Type("34");
  EXPECT_EQ(h.Text(2, 4, 4), "34  ");
  // The help waits for a key of its own, so its ESC is queued together with F1 before anything
  // runs.
  h.keys.Extended(F1).Esc();
  RunQueued();
  // The cell is filled from the record again: a stored number is shown to the right, \"  12\",
  // while typed digits start at the left, \"34  \".
  EXPECT_EQ(h.Text(2, 4, 4), "  12");
  EXPECT_EQ(st().editBuffer, "  12");
  EXPECT_EQ(h.state.work.workingList.first()->record.channelNumber, 12);
  EXPECT_EQ(h.Text(1, 1, 20), "CHANNEL ENTRY       ");
  EXPECT_EQ(h.Text(64, 1, 12), " RADIO 7340 ");
  EXPECT_EQ(WindowProblem(), "");
}

TEST_F(ChannelEditorTest, FieldMovesRingAndRejectTypedMistakes) {
  Model(Radio7340);
  Add(1);
  Begin();
  // The order of TAB; LEFT goes through the same ring backwards.
  const EntryField ring[] = {TxRxField, RxField, OptionsField, ChanField};
  for (EntryField f : ring) {
    Key(9);
    EXPECT_EQ(st().currentField, f);
  }
  for (EntryField f : {OptionsField, RxField, TxRxField, ChanField}) {
    Ext(Left);
    EXPECT_EQ(st().currentField, f);
  }
  Key(9);
  // The two blanks fill the cell to its eight characters, so nothing of the old value remains
  // behind the typed one. 1999.0 is just below the transmit minimum of 2000.
  Type("1999.0  ");
  Key(9);
  EXPECT_EQ(st().currentField, TxRxField);
  EXPECT_EQ(Prompt(18), "Freq out of range.");
  EXPECT_EQ(h.console.WhereX(), 8 + 7);
  EXPECT_EQ(h.Text(8, 4, 8), "1999.0  ");
  EXPECT_TRUE(h.IsReverse(8, 4));
  Type("21 82");  // cursor at 8: each character replaces the last one
  Key(9);
  EXPECT_EQ(Prompt(), "Assistance may be gained by the HELP (F1 key)");
  EXPECT_EQ(h.state.work.workingList.first()->record.rxKHz, 2000);
}

TEST_F(ChannelEditorTest, ClearingTxRxOfASimplexChannelShowsInhibit) {
  Model(Radio7340);
  Add(1, 2000);
  Begin();
  Key(9);
  // Eight blanks clear the whole cell. The channel used one frequency for both directions, so
  // receiving goes with it and RxFreq turns blank.
  Type("        ");
  Key(9);
  EXPECT_EQ(h.Text(8, 4, 8), " INHIBIT");
  EXPECT_EQ(h.Text(17, 4, 8), "        ");
  ASSERT_EQ(st().currentField, RxField);
  Ext(Right);  // no frequency: the frequencies are not left
  EXPECT_EQ(st().currentField, RxField);
  Ext(Left);
  ASSERT_EQ(st().currentField, TxRxField);
  Ext(Left);
  EXPECT_EQ(st().currentField, TxRxField);
  Ext(Down);
  EXPECT_EQ(st().currentField, TxRxField);
  EXPECT_EQ(CurrentNumber(), 1);
  Type("3");
  // The first character typed replaces the whole INHIBIT text and does not merge with it.
  EXPECT_EQ(h.Text(8, 4, 8), "3       ");
  Ext(Down);
  EXPECT_EQ(Prompt(18), "Freq out of range.");
  // The refused 3 stays in the cell and does not reach the record.
  EXPECT_TRUE(HasNoFrequency(h.state.work.workingList.first()->record));
  EXPECT_EQ(WindowProblem(), "");
}

TEST_F(ChannelEditorTest, UnknownKeysBeepTwiceAndHomeDoesNothing) {
  Model(Radio7340);
  Add(1);
  Begin();
  const int beeps = Beeps();
  Key(1);
  EXPECT_EQ(Beeps(), beeps + 2);
  EXPECT_EQ(Prompt(), "Assistance may be gained by the HELP (F1 key)");
  Ext(scan::Home);
  Ext(scan::End);
  // Scan codes the editor does not use are ignored silently, while an unknown plain code such as 1
  // above beeps twice.
  Ext(100);
  EXPECT_EQ(Beeps(), beeps + 2);
  EXPECT_EQ(st().currentField, ChanField);
  EXPECT_EQ(WindowProblem(), "");
}

TEST_F(ChannelEditorTest, TonePairWithoutFrequenciesWarnsAndWaits) {
  Model(Radio7340);
  Add(1);
  Begin();
  h.state.work.configuration.twoTonePairs[2] = TonePair{0xFFFF, 0xFFFF};
  Ext(Left);
  Type("T3");
  const std::string warning = " Warning, No Frequencies set for this Two Tone pair ! (Hit A Key)";
  bool warned = false;
  // The read count runs on from the start of the harness, so the callback compares with a base.
  // Down takes two codes, which makes base + 2 the wait at the warning, and the 'x' is its answer.
  const int base = h.keys.ReadCount();
  h.keys.OnRead([&](int reads) {
    if (reads == base + 2) warned = h.Text(2, 2, 65) == warning && h.IsReverse(2, 2);
  });
  h.keys.Extended(Down).Key('x');
  h.sound.tones.clear();
  RunQueued();
  // The callback refers to locals of this test, so it is removed before they go out of scope.
  h.keys.OnRead(nullptr);
  EXPECT_TRUE(warned);
  // The warning is blanked, then the editor's own assistance line follows.
  EXPECT_EQ(Prompt(), "Assistance may be gained by the HELP (F1 key)");
  EXPECT_EQ(h.Text(47, 2, 20), std::string(20, ' '));
  EXPECT_EQ(Beeps(), 2);  // the warning's and the failed move's
  EXPECT_EQ(st().currentField, OptionsField);
  EXPECT_EQ(st().fieldCursor[OptionsField], 1);
  EXPECT_EQ(CurrentNumber(), 1);
}

TEST_F(ChannelEditorTest, OptionAFromAFileCanBeTypedAway) {
  Model(Radio7340);
  Add(1);
  Add(2).optA = 0;
  Begin();
  Ext(Down);
  // The channel could be entered with option A set but not left: the move is refused and the
  // cursor goes to the options.
  Ext(Up);
  EXPECT_EQ(CurrentNumber(), 2);
  EXPECT_EQ(st().currentField, OptionsField);
  EXPECT_EQ(h.console.WhereX(), 26);
  Type(" ");
  Ext(Up);
  EXPECT_EQ(CurrentNumber(), 1);
  // Blanking the letter turns the option off, which is stored as 1.
  EXPECT_EQ(h.state.work.workingList.first()->next->record.optA, 1);
}

TEST_F(ChannelEditorTest, DeletionsBeyondMaxChannelsAreAllRecorded) {
  Model(Radio7340);
  AddMany(99);
  Begin();
  Ext(Del, 99);
  ASSERT_TRUE(editor->ListEmpty());
  // Each round creates a record on the empty list and deletes it, which adds 30 entries to the 99
  // for a total of 129, more than the model has channels.
  for (int i = 0; i < 30; ++i) {
    Type("1");
    Ext(Del);
  }
  const auto& deleted = h.state.work.configuration.deletedChannels;
  ASSERT_EQ(deleted.size(), 129u);
  for (int i = 0; i < 99; ++i) EXPECT_EQ(deleted[i], i + 1);
  // A record deleted before its number was accepted records the blank number.
  EXPECT_EQ(deleted.back(), 255);
  Key(27);
  editor->Finish();
  // deleted is a reference to the list in the configuration, so this sees what Finish has left
  // there.
  EXPECT_EQ(deleted.size(), 129u);
}

TEST_F(ChannelEditorTest, ARenteredChannelEqualToTheEpromIsNotDeletedThere) {
  struct Case {
    uint16_t reenteredKHz;
    bool stillDeleted;
  };
  for (const Case c : {Case{2005, false}, Case{3000, true}}) {
    h.state.work.configuration.deletedChannels.clear();
    h.state.work.configuration.channelsDeleted = false;
    Model(Radio7340);
    AddMany(6);
    for (int i = 1; i <= 6; ++i)
      AppendChannel(h.state, h.state.eprom.epromList, static_cast<uint16_t>(i),
                    static_cast<uint16_t>(2000 + i));
    Begin();
    Ext(Down, 4);
    ASSERT_EQ(CurrentNumber(), 5);
    Ext(Del);
    // Deleting 5 makes 6 current. UP goes to 4, so that RETURN puts the new channel between 4 and
    // 6.
    Ext(Up);
    Key(13);
    Type("5");
    Key(9);
    Type(std::to_string(c.reenteredKHz));
    Key(27);
    ASSERT_TRUE(st().leaveRequested);
    editor->Finish();
    EXPECT_EQ(Numbers(), (std::vector<uint16_t>{1, 2, 3, 4, 5, 6}));
    // The EPROM holds channel 5 with 2005 kHz. Entered again with 2005 it equals that one, so its
    // deletion is withdrawn and the flag cleared; with 3000 it differs and the entry stays.
    EXPECT_EQ(h.state.work.configuration.deletedChannels.size(), c.stillDeleted ? 1u : 0u);
    EXPECT_EQ(h.state.work.configuration.channelsDeleted, c.stillDeleted);
  }
}

}  // namespace
}  // namespace tavir::test
