#include "screens/channels/channel_data.h"

#include "channels/channel_fields.h"

namespace tavir {

bool IsChangedSinceEprom(ProgramState& s, Services& sv, uint16_t channelNumber) {
  const auto target = static_cast<int16_t>(channelNumber);
  ChannelNode* inWorking = s.workingList.head();
  bool found = false;
  FindChannel(target, inWorking, found);
  if (!found) {
    ChannelNode* inEprom = s.epromList.head();
    FindChannel(target, inEprom, found);
    if (!found) return true;
    sv.ui.ClearWindow();
    sv.ui.WriteLine("Error in linked list search has occured or incorrect chan nbr !");
    sv.ui.ReadLine();
  }
  return ChangedSinceEprom(s.epromList, channelNumber, inWorking->record);
}

int CountChangedChannels(ProgramState& s, Services& sv) {
  int count = 0;
  for (ChannelNode* n = s.workingList.first(); n != nullptr; n = n->next)
    if (IsChangedSinceEprom(s, sv, n->record.channelNumber)) ++count;
  return count;
}

namespace {

void ShowWarning(Ui& ui, const char* const* lines, int count) {
  ui.ClearWindow();
  for (int i = 0; i < count; ++i) ui.ShowAt(lines[i], 2, 11 + i, true);
  ui.WaitKey();
}

}  // namespace

bool ValidateChannels(ProgramState& s, Services& sv, const ChannelList& list) {
  bool badChannel = false;
  bool badOption = false;
  const RadioModel& model = Model(s.radioType);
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
    if (HasMarineRefusedOptions(r, s.radioType)) {
      ShowWarning(sv.ui, kOptionWarning, 4);
      badOption = true;
    }
  }
  if (badChannel) ShowWarning(sv.ui, kChannelWarning, 3);
  return badChannel || badOption;
}

void FindGlobalRecord(Services& sv, const std::string& fileName, uint8_t id, EpromRecord& record,
                      int startByte, int& length, bool& found) {
  found = false;
  length = 0;
  if (fileName.empty()) return;
  std::vector<uint8_t> bytes;
  if (sv.drives.ReadAll(fileName, bytes) != 0) return;  // unreadable: silently not found
  found = ScanGlobalRecord(bytes, id, record, startByte, length);
  if (!found) ShowGlobalRecordNotFound(sv.ui, id);
}

void ShowGlobalRecordNotFound(Ui& ui, uint8_t id) {
  ui.ClearWindow();
  ui.ShowAt(" Error in Global Configuration File or Record Not Found ", 10, 11, false);
  ui.ShowAt(" Using default settings for Record ID = ", 10, 12, false);
  ui.Write(std::to_string(id));
  ui.WaitKey();
}

int SelnacLength(ProgramState& s, Services& sv) {
  EpromRecord scratch{};
  int length = 0;
  bool found = false;
  FindGlobalRecord(sv, s.configuration.globalConfigName, 6, scratch, 1, length, found);
  return found ? length : 0;
}

int SelrespLength(ProgramState& s, Services& sv) {
  EpromRecord scratch{};
  int length = 0;
  bool found = false;
  FindGlobalRecord(sv, s.configuration.globalConfigName, 7, scratch, 1, length, found);
  return found ? length : 6;
}

}  // namespace tavir
