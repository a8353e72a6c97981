#include "entry/channel_entry.h"
namespace tavir {
// Placeholder until the channel editor lands.
void ChannelEntry(ProgramState& s, Services&) {
  s.workingList.SortList();
  s.fileDialogMode = 1;
}
}  // namespace tavir
