#include "chanfile/pair_loading.h"

#include "chanfile/channel_file_format.h"

namespace tavir {

RecordMerge::RecordMerge(ChannelList& list, RadioType type)
    : list_(list), type_(type), ref_(list.head()), count_(CountChannels(list.head())) {
  findings_.channelsBefore = count_;
  findings_.maxChannels = LimitsFor(type, false).maxChannels;
  if (count_ > findings_.maxChannels - 2) findings_.stop = LoadStop::ListFull;
}

bool RecordMerge::RoomForNext() {
  if (findings_.stop != LoadStop::None) return false;
  if (++count_ > findings_.maxChannels) {
    findings_.stop = LoadStop::FileFull;
    findings_.stoppedAt = taken_;
    return false;
  }
  return true;
}

void RecordMerge::Take(const ChannelRecord& record) {
  ++taken_;
  bool found = false;
  FindChannel(static_cast<int16_t>(record.channelNumber), ref_, found);
  if (found) {
    --count_;
    // Channel number 0 is the head's own: such a record is no channel, and the head is
    // never overwritten.
    if (ref_ == list_.head()) return;
  } else {
    InsertAfter(ref_, type_);
  }
  ref_->record = record;
}

LoadFindings MergeRecords(ChannelList& list, RadioType type,
                          const std::vector<ChannelRecord>& records) {
  RecordMerge merge(list, type);
  for (const ChannelRecord& r : records) {
    if (!merge.RoomForNext()) break;
    merge.Take(r);
  }
  return merge.findings();
}

bool TakeCompanion(const std::vector<uint8_t>& companion, ConfigurationRecords& c) {
  const auto pairsBefore = c.twoTonePairs;
  const bool optionSnBefore = c.optionSN;
  if (!ApplyCompanion(companion, c)) return false;
  if (c.twoTonePairs != pairsBefore) c.twoToneChanged = true;
  if (c.optionSN != optionSnBefore) c.generalChanged = true;
  return true;
}

LoadFindings LoadPairOver(ChannelList& list, ConfigurationRecords& c, RadioType type,
                          const std::vector<ChannelRecord>& records,
                          const std::vector<uint8_t>& companion) {
  const LoadFindings found = MergeRecords(list, type, records);
  list.SortList();
  TakeCompanion(companion, c);
  return found;
}

}  // namespace tavir
