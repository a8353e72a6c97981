/*
 * Builds a ChannelEditor on the caller's state and services and runs it once.
 */
#include "screens/entry/channel_entry.h"

#include "screens/entry/channel_editor.h"

namespace tavir {

void ChannelEntry(ProgramState& s, Services& sv) {
  ChannelEditor editor(s, sv);
  editor.Run();
}

}  // namespace tavir
