// Loading a channel file pair over a list, as SELECT FILE does: the file's records are
// added to the list (a channel of the same number replaced) as far as the model holds them,
// and the companion's two-tone pairs and option SN replace the configuration's. Nothing is
// drawn: the findings say where loading stopped, and each front end shows them its way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "channels/channel_list.h"
#include "channels/configuration.h"
#include "channels/radio.h"

namespace tavir {

enum class LoadStop {
  None,
  ListFull,  // the list held more than the model's channels less 2: no record was taken
  FileFull,  // the model's channels were reached: this record and the later ones are left
};

struct LoadFindings {
  LoadStop stop = LoadStop::None;
  int channelsBefore = 0;  // channels in the list before the load
  int maxChannels = 0;     // the model's channel limit
  size_t stoppedAt = 0;    // FileFull: the index of the first record not loaded
};

// The records of one file, one at a time, into a list: for a reader that takes the file in
// parts and reports its own read errors between them.
class RecordMerge {
 public:
  RecordMerge(ChannelList& list, RadioType type);

  // True when the list takes no record of a file at all (LoadStop::ListFull).
  bool ListFull() const { return findings_.stop == LoadStop::ListFull; }
  // Counts the next record before it is read: false when the list has no room for it
  // (LoadStop::FileFull); it and every later record are then left out.
  bool RoomForNext();
  // Puts the record counted last in the list: it replaces the channel of its number or is
  // inserted where its number belongs. A record numbered 0 (the head's) adds nothing.
  void Take(const ChannelRecord& record);

  const LoadFindings& findings() const { return findings_; }

 private:
  ChannelList& list_;
  RadioType type_;
  ChannelNode* ref_;  // each search starts where the one before stopped
  int count_;
  size_t taken_ = 0;
  LoadFindings findings_;
};

// Every record of a file through RecordMerge; the list is left unsorted, as the reader
// leaves it.
LoadFindings MergeRecords(ChannelList& list, RadioType type,
                          const std::vector<ChannelRecord>& records);

// Takes the two-tone pairs and option SN of the companion bytes; each is a change of the
// configuration (the next programming writes it) when it differs from what c held. A file
// shorter than the bytes a load reads changes nothing and gives false.
bool TakeCompanion(const std::vector<uint8_t>& companion, ConfigurationRecords& c);

// A whole pair over list and c: the records merged, the list sorted, the companion taken.
LoadFindings LoadPairOver(ChannelList& list, ConfigurationRecords& c, RadioType type,
                          const std::vector<ChannelRecord>& records,
                          const std::vector<uint8_t>& companion);

}  // namespace tavir
