// The work PRINT CHANNELS is tested on: three channels of a 7370 and the EPROM's identity.
#pragma once

#include "support/harness.h"

namespace tavir::print_test {

inline void PrepareThreeChannels(test::Harness& h) {
  h.PrepareState(Radio7370);
  ChannelNode* ref = h.state.work.workingList.head();
  for (uint16_t n = 1; n <= 3; ++n) {
    InsertAfter(ref, h.state.work.radioType);
    ref->record.channelNumber = n;
    ref->record.rxKHz = static_cast<uint16_t>(4000 + n);
    ref->record.rxTenHz = 0;
  }
  h.state.eprom.epromId = "43700123";
  h.state.eprom.epromVersion = "V3.22 ";
}

}  // namespace tavir::print_test
