/*
 * Lays out one screen of facts about the EPROM just read and then pages through its programming
 * dates. The texts come from info, but the EPROM ID, radio type, configuration and channel count
 * come from the program state, so that state must already describe the same EPROM when the screen
 * is called. The labels go on first, then the dates below them, and the function returns after a
 * last key.
 */
#include "screens/eprom/information.h"

#include <cstdio>
#include <string>

namespace tavir {
namespace {

// Where EPROM Information draws: its heading, the labels and values of one line each, the
// dates below the line that introduces them, and the key prompts.
constexpr int kHeadingColumn = 30, kHeadingRow = 4;
constexpr int kLabelColumn = 10, kValueColumn = 29, kVersionNoteColumn = 40;
constexpr int kHeadingTextRow = 6, kIdRow = 7, kTitleRow = 8, kVersionRow = 9, kRadioTypeRow = 10,
              kOrderRow = 11, kSerialRow = 12, kChannelsRow = 13, kDatesRow = 14;
constexpr int kHistoryNoteColumn = 12, kHistoryNoteRow = 17;
constexpr int kDateNumberColumn = 25, kDatesClearColumn = 3;
constexpr int kKeyPromptRow = 22, kMorePromptColumn = 24, kReturnPromptColumn = 20;

// Pads with blanks on the left, so 7 at width 3 gives "  7". A number wider than the field is
// written in full and pushes the columns out.
std::string RightAligned(int value, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%*d", width, value);
  return buf;
}

}  // namespace

void ShowEpromInformation(ProgramState& s, Services& sv, const EpromInfo& info) {
  Ui& ui = sv.ui;
  // Radios with short channel numbers get a fixed suffix; for the others it is worked out from the
  // configuration.
  const std::string suffix =
      HasShortChannelNumbers(s.work.radioType) ? "-XXX" : EpromIdSuffix(s.work.configuration);
  ui.ClearWindow();
  const int channels = CountChannels(s.work.workingList.head());

  ui.ShowAt(" EPROM Information. ", kHeadingColumn, kHeadingRow, true);
  ui.ShowDataAt(info.headingText, kLabelColumn, kHeadingTextRow, false);
  ui.ShowAt("EPROM ID         : ", kLabelColumn, kIdRow, false);
  ui.ShowDataAt(s.eprom.epromId.substr(0, 8), kValueColumn, kIdRow, false);
  // Written at the cursor, so it must directly follow the ID to join onto it; a draw in between
  // would put the suffix elsewhere.
  ui.Write(suffix);
  ui.ShowAt("Title            : ", kLabelColumn, kTitleRow, false);
  ui.ShowDataAt(info.titleText, kValueColumn, kTitleRow, false);
  ui.ShowAt("Version          : ", kLabelColumn, kVersionRow, false);
  ui.ShowDataAt(info.versionText, kValueColumn, kVersionRow, false);
  ui.ShowDataAt(info.versionNote, kVersionNoteColumn, kVersionRow, false);
  ui.ShowAt("Radio Type       : ", kLabelColumn, kRadioTypeRow, false);
  ui.ShowDataAt(info.radioTypeText, kValueColumn, kRadioTypeRow, false);
  // The two numbers stand or fall together: if either is still its placeholder, both values are
  // left blank beside their labels.
  const bool realNumbers =
      info.orderText != kOrderPlaceholder && info.serialText != kSerialPlaceholder;
  ui.ShowAt("Order Number     : ", kLabelColumn, kOrderRow, false);
  if (realNumbers) ui.ShowDataAt(info.orderText, kValueColumn, kOrderRow, false);
  ui.ShowAt("Serial Number    : ", kLabelColumn, kSerialRow, false);
  if (realNumbers) ui.ShowDataAt(info.serialText, kValueColumn, kSerialRow, false);
  ui.ShowAt("No. of Channels  : ", kLabelColumn, kChannelsRow, false);
  ui.ShowAt(RightAligned(channels, 3), kValueColumn, kChannelsRow, true);

  if (channels == 0) {
    ui.ShowAt("No channels are in use in this EPROM !", kLabelColumn, kDatesRow, false);
  } else {
    ui.ShowAt("Channels were programmed into the EPROM on the following dates : ", kLabelColumn,
              kDatesRow, false);
    if (info.dateCount <= 1 && HasShortChannelNumbers(s.work.radioType))
      ui.ShowAt("The programming history is not available for Pre-Issue 3.0 EPROMs.",
                kHistoryNoteColumn, kHistoryNoteRow, false);
  }

  // The first date is the factory's; the later ones are listed from 1.
  const int entries = static_cast<int>(info.dates.size()) - 1;
  int row = 0;
  for (int i = 1; i <= entries; ++i) {
    ++row;
    ui.ShowAt(RightAligned(i, 2), kDateNumberColumn, kDatesRow + row, false);
    ui.ShowDataAt(info.dates[i], kValueColumn, kDatesRow + row, false);
    // Six dates fill rows 15 to 20. With 13 entries the screen pauses after the 6th and the 12th
    // and shows the 13th on row 15 again; with exactly six there is no pause, as the closing
    // prompt follows at once.
    if (i % 6 == 0 && entries > 6) {
      ui.ShowAt("Hit a key to continue...", kMorePromptColumn, kKeyPromptRow, true);
      ui.WaitKey();
      row = 0;
      // Clearing from the first date row also takes away the continue prompt on row 22, while the
      // labels and the line introducing the dates stay.
      ui.GotoXY(kDatesClearColumn, kDatesRow + 1);
      ui.ClearToBottom();
    }
  }
  ui.ShowAt(" Hit any key to return to main menu. ", kReturnPromptColumn, kKeyPromptRow, true);
  ui.WaitKey();
}

}  // namespace tavir
