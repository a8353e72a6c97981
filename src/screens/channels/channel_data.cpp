/*
 * Walks a channel list before programming, shows warnings in the window and tells the caller
 * whether the list must be refused. Both findings go into flags, so one bad channel does not end
 * the walk. Each warning clears the window and holds the program until a key is pressed.
 */
#include "screens/channels/channel_data.h"

#include "channels/channel_fields.h"

namespace tavir {

namespace {

void ShowWarning(Ui& ui, const char* const* lines, int count) {
  ui.ClearWindow();
  for (int i = 0; i < count; ++i) ui.ShowAt(lines[i], 2, 11 + i, true);
  ui.WaitKey();
}

}  // namespace

bool ChannelsFailValidation(WorkState& s, Services& sv, const ChannelList& list) {
  bool badChannel = false;
  bool badOption = false;
  const RadioModel& model = Model(s.radioType);
  // With option H set on a model that has it, the model's own transmit maximum replaces the one in
  // the state before any channel is compared. The new value stays in s.limits after the return.
  if (model.hasOptionH && s.configuration.optionH) s.limits.txMaxKHz = model.optionHTxMaxKHz;
  const RadioLimits& l = s.limits;
  static const char* const kOptionWarning[] = {
      " WARNING invalid options have been loaded for a MARINE transceiver,      ",
      " Options LU and O are not available on Marine Tcvrs. This must be fixed  ",
      " before programming !                                                    ",
      "                        Hit any key to continue...                       "};
  static const char* const kChannelWarning[] = {
      " WARNING invalid channel frequencies or channel numbers have been loaded ",
      " for this transceiver type. This must be fixed before programming !      ",
      "                        Hit a key to continue...                         "};
  for (const ChannelNode* n = list.first(); n != nullptr; n = n->next) {
    const ChannelRecord& r = n->record;
    if (!WithinModelLimits(r, l)) badChannel = true;
    // This warning appears once per offending channel, during the walk: three such channels mean
    // three key presses. The frequency warning waits for the end and appears once.
    if (HasMarineRefusedOptions(r, s.radioType)) {
      ShowWarning(sv.ui, kOptionWarning, 4);
      badOption = true;
    }
  }
  if (badChannel) ShowWarning(sv.ui, kChannelWarning, 3);
  return badChannel || badOption;
}

void ShowGlobalRecordNotFound(Ui& ui, uint8_t id) {
  ui.ClearWindow();
  ui.ShowAt(" Error in Global Configuration File or Record Not Found ", 10, 11, false);
  ui.ShowAt(" Using default settings for Record ID = ", 10, 12, false);
  // std::to_string takes the id as an integer, so record 7 is written as the digit 7 and not as a
  // character code.
  ui.Write(std::to_string(id));
  ui.WaitKey();
}

}  // namespace tavir
