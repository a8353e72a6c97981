#include "screens/eprom/information.h"

#include <cstdio>
#include <string>

namespace tavir {
namespace {

std::string RightAligned(int value, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%*d", width, value);
  return buf;
}

}  // namespace

void ShowEpromInformation(ProgramState& s, Services& sv, const EpromInfo& info) {
  Ui& ui = sv.ui;
  const std::string suffix =
      HasShortChannelNumbers(s.work.radioType) ? "-XXX" : EpromIdSuffix(s.work.configuration);
  ui.ClearWindow();
  const int channels = CountChannels(s.work.workingList.head());

  ui.ShowAt(" EPROM Information. ", 30, 4, true);
  ui.ShowDataAt(info.headingText, 10, 6, false);
  ui.ShowAt("EPROM ID         : ", 10, 7, false);
  ui.ShowDataAt(s.eprom.epromId.substr(0, 8), 29, 7, false);
  ui.Write(suffix);
  ui.ShowAt("Title            : ", 10, 8, false);
  ui.ShowDataAt(info.titleText, 29, 8, false);
  ui.ShowAt("Version          : ", 10, 9, false);
  ui.ShowDataAt(info.versionText, 29, 9, false);
  ui.ShowDataAt(info.versionNote, 40, 9, false);
  ui.ShowAt("Radio Type       : ", 10, 10, false);
  ui.ShowDataAt(info.radioTypeText, 29, 10, false);
  const bool realNumbers =
      info.orderText != kOrderPlaceholder && info.serialText != kSerialPlaceholder;
  ui.ShowAt("Order Number     : ", 10, 11, false);
  if (realNumbers) ui.ShowDataAt(info.orderText, 29, 11, false);
  ui.ShowAt("Serial Number    : ", 10, 12, false);
  if (realNumbers) ui.ShowDataAt(info.serialText, 29, 12, false);
  ui.ShowAt("No. of Channels  : ", 10, 13, false);
  ui.ShowAt(RightAligned(channels, 3), 29, 13, true);

  if (channels == 0) {
    ui.ShowAt("No channels are in use in this EPROM !", 10, 14, false);
  } else {
    ui.ShowAt("Channels were programmed into the EPROM on the following dates : ", 10, 14, false);
    if (info.dateCount <= 1 && HasShortChannelNumbers(s.work.radioType))
      ui.ShowAt("The programming history is not available for Pre-Issue 3.0 EPROMs.", 12, 17,
                false);
  }

  // The first date is the factory's; the later ones are listed from 1.
  const int entries = static_cast<int>(info.dates.size()) - 1;
  int row = 0;
  for (int i = 1; i <= entries; ++i) {
    ++row;
    ui.ShowAt(RightAligned(i, 2), 25, row + 14, false);
    ui.ShowDataAt(info.dates[i], 29, row + 14, false);
    if (i % 6 == 0 && entries > 6) {
      ui.ShowAt("Hit a key to continue...", 24, 22, true);
      ui.WaitKey();
      row = 0;
      ui.GotoXY(3, 15);
      ui.ClearToBottom();
    }
  }
  ui.ShowAt(" Hit any key to return to main menu. ", 20, 22, true);
  ui.WaitKey();
}

}  // namespace tavir
