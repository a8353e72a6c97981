/*
 * Turns the findings of CheckChannels into warning screens and a yes or no for the caller. The
 * whole list is checked before the first warning is drawn, and each warning waits for a key.
 */
#include "screens/channels/channel_validation.h"

#include "channels/validation.h"

namespace tavir {

namespace {

// The lines go on successive rows from 11, so the four-line warning fills rows 11 to 14. The count
// must not exceed the length of the array passed in.
void ShowWarning(Ui& ui, const char* const* lines, int count) {
  ui.ClearWindow();
  for (int i = 0; i < count; ++i) ui.ShowAt(lines[i], 2, 11 + i, true);
  ui.WaitKey();
}

}  // namespace

bool ChannelsFailValidation(const WorkState& s, Services& sv, const ChannelList& list) {
  static const char* const kOptionWarning[] = {
      " WARNING invalid options have been loaded for a MARINE transceiver,      ",
      " Options LU and O are not available on Marine Tcvrs. This must be fixed  ",
      " before programming !                                                    ",
      "                        Hit any key to continue...                       "};
  static const char* const kChannelWarning[] = {
      " WARNING invalid channel frequencies or channel numbers have been loaded ",
      " for this transceiver type. This must be fixed before programming !      ",
      "                        Hit a key to continue...                         "};
  const ChannelFindings found = CheckChannels(list, s.radioType, s.configuration);
  // The option warning for each channel with LU or O, then the channel warning once.
  for (int i = 0; i < found.MarineOptionCount(); ++i) ShowWarning(sv.ui, kOptionWarning, 4);
  if (found.AnyOutsideLimits()) ShowWarning(sv.ui, kChannelWarning, 3);
  // The answer comes from the findings themselves, not from which warnings were drawn.
  return found.RefusedByProgrammer();
}

void ShowGlobalRecordNotFound(Ui& ui, uint8_t id) {
  ui.ClearWindow();
  ui.ShowAt(" Error in Global Configuration File or Record Not Found ", 10, 11, false);
  ui.ShowAt(" Using default settings for Record ID = ", 10, 12, false);
  // Written straight after the label, in decimal: the conversion to text keeps the 8-bit id from
  // being output as a character.
  ui.Write(std::to_string(id));
  ui.WaitKey();
}

}  // namespace tavir
