/*
 * Checks a channel list against the model's limits, the marine options and the two-tone pairs, and
 * returns all findings together. CheckChannels fills the two result vectors in list order, and the
 * counting methods only read them.
 */
#include "channels/validation.h"

#include <algorithm>

#include "channels/channel_fields.h"

namespace tavir {

bool ChannelFindings::AnyOutsideLimits() const {
  return std::any_of(faults.begin(), faults.end(),
                     [](const FaultyChannel& f) { return f.fault == ChannelFault::OutsideLimits; });
}

int ChannelFindings::MarineOptionCount() const {
  return static_cast<int>(std::count_if(faults.begin(), faults.end(), [](const FaultyChannel& f) {
    return f.fault == ChannelFault::MarineOptions;
  }));
}

ChannelFindings CheckChannels(const ChannelList& list, RadioType type,
                              const ConfigurationRecords& c) {
  ChannelFindings found;
  const RadioLimits limits = LimitsFor(type, c.optionH);
  for (const ChannelNode* n = list.first(); n != nullptr; n = n->next) {
    const ChannelRecord& r = n->record;
    // The two tests are independent, so faults can hold more entries than the list has channels;
    // count entries by fault, not by size.
    if (!WithinModelLimits(r, limits))
      found.faults.push_back({r.channelNumber, ChannelFault::OutsideLimits});
    if (HasMarineRefusedOptions(r, type))
      found.faults.push_back({r.channelNumber, ChannelFault::MarineOptions});
  }
  found.withoutTones = ChannelsWithoutTones(list, c.twoTonePairs);
  return found;
}

}  // namespace tavir
