// Loading a channel file pair over a list, without a screen: what is loaded, where loading
// stops, what the companion changes.
#include "chanfile/pair_loading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/channel_file_fixtures.h"

namespace tavir {
namespace {

using test::Channel;
using test::CompanionBytes;
using test::Numbers;

// Both ends are included, and first above last gives an empty vector. last has to stay below
// 65535, where the uint16_t counter would wrap to 0 and the loop would not end.
std::vector<uint16_t> Range(uint16_t first, uint16_t last) {
  std::vector<uint16_t> n;
  for (uint16_t i = first; i <= last; ++i) n.push_back(i);
  return n;
}

std::vector<uint16_t> Join(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(MergeRecords, AddsReplacesAndStopsWhereTheModelIsFull) {
  struct Case {
    const char* name;
    RadioType type;
    std::vector<uint16_t> inList, inFile, after;
    LoadStop stop;
    // Index in the file of the first record not loaded, compared only for FileFull.
    size_t stoppedAt;
  };
  // The 7340 shows two limits: a list that already holds 98 channels takes nothing from a file,
  // yet loading can bring a list to 99. From 97 channels, 98 and 99 go in and the record at index
  // 2 stops the load, even when its number 5 would only replace a channel. With 5 first, it
  // replaces and both new ones still fit.
  const Case cases[] = {
      {"into an empty list", Radio7340, {}, {3, 1, 2}, {1, 2, 3}, LoadStop::None, 0},
      {"numbers there are replaced",
       Radio7340,
       {1, 2, 3},
       {2, 3, 4},
       {1, 2, 3, 4},
       LoadStop::None,
       0},
      {"number 0 adds nothing", Radio7340, {}, {0, 5, 0}, {5}, LoadStop::None, 0},
      {"7340: 97 in the list, 5 new", Radio7340, Range(1, 97), Range(98, 102), Range(1, 99),
       LoadStop::FileFull, 2},
      {"7340: 97 in the list, 2 new then one there",
       Radio7340,
       Range(1, 97),
       {98, 99, 5},
       Range(1, 99),
       LoadStop::FileFull,
       2},
      {"7340: 97 in the list, one there then 2 new",
       Radio7340,
       Range(1, 97),
       {5, 98, 99},
       Range(1, 99),
       LoadStop::None,
       0},
      {"7340: 98 in the list", Radio7340, Range(1, 98), {99}, Range(1, 98), LoadStop::ListFull, 0},
      {"7340B: 98 in the list",
       Radio7340B,
       Range(1, 98),
       {99},
       Range(1, 98),
       LoadStop::ListFull,
       0},
      {"7340S: 99 of a file", Radio7340S, {}, Range(1, 99), Range(1, 99), LoadStop::None, 0},
      {"7370: 499 in the list, 3 new", Radio7370, Range(1, 499), Range(500, 502), Range(1, 501),
       LoadStop::FileFull, 2},
      {"7370S: 500 in the list",
       Radio7370S,
       Range(1, 500),
       {501},
       Range(1, 500),
       LoadStop::ListFull,
       0},
      {"7370: 1 in the list, 501 of a file",
       Radio7370,
       {9000},
       Range(1, 501),
       Join(Range(1, 500), {9000}),
       LoadStop::FileFull,
       500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChannelList list;
    ChannelNode* ref = list.head();
    for (uint16_t n : c.inList) {
      // InsertAfter moves ref on to the node it adds, so the next line fills that node and the
      // next pass appends behind it.
      InsertAfter(ref, c.type);
      ref->record = Channel(n, 2000);
    }
    const ChannelBytes head = list.head()->record.ToBytes();
    std::vector<ChannelRecord> file;
    // 3000 kHz marks a record of the file and 2000 one of the list, which is how the loop at the
    // end tells where a channel came from.
    for (uint16_t n : c.inFile) file.push_back(Channel(n, 3000));
    const LoadFindings found = MergeRecords(list, c.type, file);
    // The expected numbers are ascending, and the test does not rely on MergeRecords to keep that
    // order.
    list.SortList();
    EXPECT_EQ(Numbers(list), c.after);
    EXPECT_EQ(found.stop, c.stop);
    EXPECT_EQ(found.channelsBefore, static_cast<int>(c.inList.size()));
    EXPECT_EQ(found.maxChannels, LimitsFor(c.type, false).maxChannels);
    if (c.stop == LoadStop::FileFull) {
      EXPECT_EQ(found.stoppedAt, c.stoppedAt);
    }
    // Every record loaded is the file's, the others the list's; the head keeps number 0.
    const size_t loaded = c.stop == LoadStop::None       ? file.size()
                          : c.stop == LoadStop::FileFull ? c.stoppedAt
                                                         : 0;
    // For 97 channels and a file of 98 to 102, loaded is 2 and only 98 and 99 count as taken.
    // Number 0 may be in this vector too but matches no listed channel.
    std::vector<uint16_t> fromFile(c.inFile.begin(), c.inFile.begin() + loaded);
    for (const ChannelNode* p = list.first(); p != nullptr; p = p->next) {
      const bool taken =
          std::find(fromFile.begin(), fromFile.end(), p->record.channelNumber) != fromFile.end();
      EXPECT_EQ(p->record.rxKHz, taken ? 3000 : 2000) << p->record.channelNumber;
    }
    EXPECT_EQ(list.head()->record.ToBytes(), head);
  }
}

TEST(TakeCompanion, ReplacesThePairsAndOptionSnAndMarksWhatChanged) {
  ConfigurationRecords given;
  // Differs from the default in the third pair alone, so one changed pair is enough to set
  // twoToneChanged.
  given.twoTonePairs[2] = TonePair{0x0600, 0x0700};
  ConfigurationRecords snOn;
  snOn.optionSN = true;
  ConfigurationRecords optionH;
  optionH.optionH = true;  // byte 17 is not read back
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool taken, twoToneChanged, generalChanged;
    TwoTonePairs pairs;
    bool optionSN;
  };
  const ConfigurationRecords defaults;
  // Kept in a variable because the 16-byte case needs both iterators from one vector. Those 16
  // bytes hold the changed pair, so the case shows that a short companion leaves the pairs alone.
  const std::vector<uint8_t> givenBytes = CompanionBytes(given);
  const Case cases[] = {
      {"the same", CompanionBytes(defaults), true, false, false, defaults.twoTonePairs, false},
      {"a pair", CompanionBytes(given), true, true, false, given.twoTonePairs, false},
      {"option SN", CompanionBytes(snOn), true, false, true, defaults.twoTonePairs, true},
      {"option H", CompanionBytes(optionH), true, false, false, defaults.twoTonePairs, false},
      {"16 bytes", std::vector<uint8_t>(givenBytes.begin(), givenBytes.begin() + 16), false, false,
       false, defaults.twoTonePairs, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigurationRecords config;
    EXPECT_EQ(TakeCompanion(c.bytes, config), c.taken);
    EXPECT_EQ(config.twoToneChanged, c.twoToneChanged);
    EXPECT_EQ(config.generalChanged, c.generalChanged);
    EXPECT_EQ(config.twoTonePairs, c.pairs);
    EXPECT_EQ(config.optionSN, c.optionSN);
    EXPECT_FALSE(config.optionH);
  }
}

TEST(LoadPairOver, LeavesTheListSortedAndTakesTheCompanionEvenWhenLoadingStopped) {
  ChannelList list;
  ChannelNode* ref = list.head();
  // 98 channels is the count at which a 7340 takes no more from a file, so channel 99 is refused
  // while the companion is still applied.
  for (uint16_t n = 1; n <= 98; ++n) {
    InsertAfter(ref, Radio7340);
    ref->record = Channel(n);
  }
  ConfigurationRecords given;
  given.optionSN = true;
  ConfigurationRecords config;
  const LoadFindings full =
      LoadPairOver(list, config, Radio7340, {Channel(99)}, CompanionBytes(given));
  EXPECT_EQ(full.stop, LoadStop::ListFull);
  EXPECT_TRUE(config.optionSN);
  EXPECT_TRUE(config.generalChanged);

  // A list out of order (as a list may be between its sorts) comes back sorted.
  ChannelList other;
  test::AddChannels(other, {Channel(30), Channel(7)});
  // config still has option SN on from the first load; the default companion has byte 16 at 0 and
  // switches it off again.
  const LoadFindings found =
      LoadPairOver(other, config, Radio7370, {Channel(12)}, CompanionBytes(ConfigurationRecords{}));
  EXPECT_EQ(found.stop, LoadStop::None);
  EXPECT_EQ(Numbers(other), (std::vector<uint16_t>{7, 12, 30}));
  EXPECT_FALSE(config.optionSN);
}

}  // namespace
}  // namespace tavir
