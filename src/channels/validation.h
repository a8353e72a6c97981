// The check of a list before it is programmed: what each front end shows or refuses, found
// once. Plain arguments in, findings out; nothing is drawn and no state is changed.
#pragma once

#include <cstdint>
#include <vector>

#include "channels/channel_list.h"
#include "channels/configuration.h"
#include "channels/radio.h"
#include "channels/tones.h"

namespace tavir {

enum class ChannelFault {
  OutsideLimits,  // the number or a frequency lies outside the model's limits
  MarineOptions,  // LU or O on a marine model
};

struct FaultyChannel {
  uint16_t channel = 0;
  ChannelFault fault = ChannelFault::OutsideLimits;
  bool operator==(const FaultyChannel&) const = default;
};

struct ChannelFindings {
  // In list order; a channel outside the limits with LU or O is named twice, its limits
  // first.
  std::vector<FaultyChannel> faults;
  // Every channel whose two-tone pair has no tones in the configuration, in list order.
  std::vector<ChannelWithoutTones> withoutTones;

  bool AnyOutsideLimits() const;
  int MarineOptionCount() const;
  // What PROGRAM EPROM refuses and SELECT FILE sends to CHANNEL ENTRY: a channel outside
  // the limits or with LU or O on a marine model (a pair without tones is not among them).
  bool RefusedByProgrammer() const { return !faults.empty(); }
};

// Checks every channel of list against the limits of type with the configuration's option
// H, the marine models' options and the configuration's two-tone pairs.
ChannelFindings CheckChannels(const ChannelList& list, RadioType type,
                              const ConfigurationRecords& c);

}  // namespace tavir
