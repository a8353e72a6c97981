#include "screens/link/operation_screens.h"

#include "screens/link/link_screens.h"

namespace tavir {

namespace {

// Where the link's operations draw: the line of reading and the one of loading below it, the
// notice of the programming and copying steps (one line below the other from kNoticeRow).
constexpr int kStatusColumn = 30, kReadingRow = 12, kLoadingRow = 20;
constexpr int kNoticeColumn = 12, kNoticeRow = 10;

}  // namespace

void ShowReadingEprom(Ui& ui) {
  ui.ClearWindow();
  ui.ShowAt(" Reading EPROM ! ", kStatusColumn, kReadingRow, true);
}

void ShowLoadingEprom(Ui& ui) {
  ui.ClearWindow();
  ui.CursorOff();
  ui.ShowAt(" Reading EPROM ! ", kStatusColumn, kReadingRow, true);
  ui.ShowAt(" Loading EPROM  !  ", kStatusColumn, kLoadingRow, true);
}

void ShowDownloading(Ui& ui) {
  ui.ShowAt("   Downloading  !  ", kStatusColumn, kLoadingRow, true);
}

void EndLinkScreen(Ui& ui) {
  ui.CursorOn();
}

void ShowLinkPleaseWait(Ui& ui) {
  ui.ShowPleaseWait();
}

void ShowSendingData(Ui& ui, int sizeKiB) {
  ui.CursorOff();
  ui.ShowAt(
      sizeKiB == 64 ? "  Sending 64k data to MA1000...   " : "  Sending 32k data to MA1000...   ",
      kNoticeColumn, kNoticeRow, true);
}

void ShowProgrammingEprom(Ui& ui) {
  ui.ClearWindow();
  ui.ShowAt("       Programming EPROM...     ", kNoticeColumn, kNoticeRow, true);
}

void ShowWholeDeviceNeeded(Ui& ui) {
  ui.ErrorBeep();
  ui.ClearWindow();
  ui.ShowAt(" A blank 64k EPROM needs the whole device read first ! ", kNoticeColumn, kNoticeRow,
            true);
  ui.ShowAt(" Nothing was programmed. Hit a key to continue...      ", kNoticeColumn,
            kNoticeRow + 1, true);
  ui.WaitKey();
}

bool AskForMasterEprom(Ui& ui) {
  ui.ClearWindow();
  ui.ShowAt("       Insert the master EPROM to COPY       ", kNoticeColumn, kNoticeRow, true);
  ui.ShowAt("    Hit a key to continue ESCape to exit...  ", kNoticeColumn, kNoticeRow + 1, true);
  int first = 0;
  bool firstExtended = false;
  ui.ReadKeyCode(first, firstExtended);
  return !(first == 27 && !firstExtended);
}

void ShowCopyTypeSelection(Ui& ui) {
  ui.ClearWindow();
}

void ShowLoadingToCopy(Ui& ui) {
  ui.ClearWindow();
  ui.ShowAt("       Loading EPROM to copy...   ", kNoticeColumn, kNoticeRow, true);
}

std::optional<int> CopyMonitorKey(Ui& ui, SerialPort* port, Clock& clock) {
  // One wait on the keyboard and the line together, with no time-out: the monitor sleeps
  // until either has something, as the menus do.
  if (port != nullptr)
    ui.keyboard().WaitKeyOrLine(*port, kWaitWithoutLimit);
  else
    clock.Pause(kCopyIdleWaitMs / 10);
  if (!ui.KeyPressed()) return std::nullopt;
  int key = 0;
  bool extended = false;
  ui.ReadKeyCode(key, extended);
  return extended ? 0 : key;
}

}  // namespace tavir
