// Channel records, lists and files for the tests of the channel file pair.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "chanfile/channel_file_format.h"
#include "channels/channel_list.h"

namespace tavir::test {

// Starts from the 7340 default, so fields not set here keep its values. The number goes into
// spare1 as well as channelNumber, and spare0 is cleared.
inline ChannelRecord Channel(uint16_t number, uint16_t rxKHz = 2182, uint8_t rxTenHz = 0) {
  ChannelRecord r = ChannelRecord::Default(Radio7340);
  r.spare0 = 0;
  r.spare1 = number;
  r.channelNumber = number;
  r.rxKHz = rxKHz;
  r.rxTenHz = rxTenHz;
  return r;
}

// Walks to the last node first, so insertion begins behind what the list already holds. head()
// must not be null, as its next is read at once.
inline void AddChannels(ChannelList& list, std::initializer_list<ChannelRecord> records) {
  ChannelNode* ref = list.head();
  while (ref->next != nullptr) ref = ref->next;
  for (const auto& r : records) {
    InsertAfter(ref, Radio7340);
    ref->record = r;
  }
}

// The records' bytes stand back to back in the order given, with no header or separator. No
// records give an empty file.
inline std::vector<uint8_t> FileOf(std::initializer_list<ChannelRecord> records) {
  std::vector<uint8_t> bytes;
  for (const auto& r : records) {
    const auto b = r.ToBytes();
    bytes.insert(bytes.end(), b.begin(), b.end());
  }
  return bytes;
}

inline std::vector<uint16_t> Numbers(const ChannelList& list) {
  std::vector<uint16_t> n;
  for (const ChannelNode* p = list.first(); p != nullptr; p = p->next)
    n.push_back(p->record.channelNumber);
  return n;
}

inline std::vector<uint8_t> CompanionBytes(const ConfigurationRecords& c) {
  const auto a = EncodeCompanion(c);
  return {a.begin(), a.end()};
}

}  // namespace tavir::test
