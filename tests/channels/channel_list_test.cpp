#include "channels/channel_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "screens/channels/channel_data.h"
#include "support/harness.h"

namespace tavir {
namespace {

// A list with the given channel numbers, in the given order.
void Fill(ChannelList& list, const std::vector<uint16_t>& numbers, RadioType type = Radio7370) {
  ChannelNode* ref = list.head();
  while (ref->next != nullptr) ref = ref->next;
  for (uint16_t n : numbers) {
    InsertAfter(ref, type);
    ref->record.channelNumber = n;
  }
}

std::vector<uint16_t> Numbers(const ChannelList& list) {
  std::vector<uint16_t> out;
  for (const ChannelNode* n = list.first(); n != nullptr; n = n->next)
    out.push_back(n->record.channelNumber);
  return out;
}

ChannelNode* NodeOf(ChannelList& list, uint16_t number) {
  for (ChannelNode* n = list.first(); n != nullptr; n = n->next)
    if (n->record.channelNumber == number) return n;
  return nullptr;
}

TEST(ChannelRecordLayout, DefaultsAndByteImage) {
  const ChannelRecord r370 = ChannelRecord::Default(Radio7370);
  const ChannelBytes b = r370.ToBytes();
  const ChannelBytes expected = {0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                 0xFF, 0xFF, 0,    1,    1,    3,    1,    1,    1,
                                 0,    3,    2,    1,    1,    1,    1,    23,   1};
  EXPECT_EQ(b, expected);
  const ChannelRecord r340 = ChannelRecord::Default(Radio7340S);
  EXPECT_EQ(r340.channelNumber, 255);
  EXPECT_EQ(r340.spare1, 255);
  // Little-endian words at their offsets.
  ChannelRecord r = r370;
  r.channelNumber = 0x1234;
  r.rxKHz = 12345;
  r.rxTenHz = 67;
  const ChannelBytes rb = r.ToBytes();
  EXPECT_EQ(rb[3], 0x34);
  EXPECT_EQ(rb[4], 0x12);
  EXPECT_EQ(rb[5], 12345 & 0xFF);
  EXPECT_EQ(rb[6], 12345 >> 8);
  EXPECT_EQ(rb[7], 67);
  EXPECT_EQ(ChannelRecord::FromBytes(rb.data()), r);
}

TEST(ChannelRecordLayout, RecordsEqualIgnoresOnlySpare1AndOptBit11) {
  const ChannelRecord base = ChannelRecord::Default(Radio7370);
  for (int offset = 0; offset < kChannelRecordSize; ++offset) {
    ChannelBytes b = base.ToBytes();
    b[offset] ^= 0x01;
    const bool ignored = offset == 1 || offset == 2 || offset == 11;
    EXPECT_EQ(RecordsEqual(base, ChannelRecord::FromBytes(b.data())), ignored) << offset;
  }
}

TEST(ChannelListOps, FindChannelWalksEitherWay) {
  ChannelList list;
  Fill(list, {1, 3, 7});
  struct Case {
    int16_t target;
    int start;  // channel number of the start node, 0 = head
    bool found;
    int stop;  // channel number of the stop node, 0 = head
  };
  const Case cases[] = {
      {5, 0, false, 3},  {5, 7, false, 3}, {7, 1, true, 7}, {9, 0, false, 7}, {-1, 0, false, 0},
      {-1, 7, false, 0}, {0, 0, true, 0},  {1, 7, true, 1}, {2, 0, false, 1}, {3, 3, true, 3},
  };
  for (const auto& c : cases) {
    ChannelNode* ref = c.start == 0 ? list.head() : NodeOf(list, static_cast<uint16_t>(c.start));
    bool found = !c.found;
    FindChannel(c.target, ref, found);
    EXPECT_EQ(found, c.found) << "target " << c.target << " from " << c.start;
    EXPECT_EQ(ref->record.channelNumber, c.stop) << "target " << c.target << " from " << c.start;
  }
}

TEST(ChannelListOps, BlankNumbersAreNeverFoundOnTwoByteModelsButAreOrdinaryOnOneByte) {
  ChannelList list;
  Fill(list, {2, 0xFFFF});
  ChannelNode* ref = list.head();
  bool found = true;
  FindChannel(static_cast<int16_t>(0xFFFF), ref, found);
  EXPECT_FALSE(found);
  ChannelList small;
  Fill(small, {2, 255}, Radio7340);
  ref = small.head();
  FindChannel(255, ref, found);
  EXPECT_TRUE(found);
}

TEST(ChannelListOps, RemoveNodeAndClear) {
  ChannelList list;
  Fill(list, {1, 2, 3});
  ChannelNode* ref = list.head();
  bool moved = true;
  RemoveNode(ref, moved);
  EXPECT_EQ(ref, list.head());
  EXPECT_FALSE(moved);
  EXPECT_EQ(CountChannels(list.head()), 3);

  ref = NodeOf(list, 3);
  RemoveNode(ref, moved);
  EXPECT_FALSE(moved);
  EXPECT_EQ(ref->record.channelNumber, 2);
  ref = NodeOf(list, 1);
  RemoveNode(ref, moved);
  EXPECT_TRUE(moved);
  EXPECT_EQ(ref->record.channelNumber, 2);
  EXPECT_EQ(Numbers(list), std::vector<uint16_t>{2});
  EXPECT_EQ(CountChannels(ref), 1);

  list.ClearList();
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(CountChannels(list.head()), 0);
}

TEST(ChannelListOps, InsertAfterLinksBothWaysWithModelDefaults) {
  ChannelList list;
  Fill(list, {1, 5});
  ChannelNode* ref = NodeOf(list, 1);
  InsertAfter(ref, Radio7340);
  EXPECT_EQ(ref->record.channelNumber, 255);
  EXPECT_EQ(ref->prev->record.channelNumber, 1);
  EXPECT_EQ(ref->next->record.channelNumber, 5);
  EXPECT_EQ(ref->next->prev, ref);
}

TEST(ChannelListOps, SortAscendsUnsignedWithBlanksLast) {
  struct Case {
    std::vector<uint16_t> in, out;
  };
  const Case cases[] = {
      {{3, 1, 2}, {1, 2, 3}},
      {{0xFFFF, 9999, 1, 0xFFFF, 40}, {1, 40, 9999, 0xFFFF, 0xFFFF}},
      {{7}, {7}},
      {{}, {}},
      {{5, 5, 1}, {1, 5, 5}},
  };
  for (const auto& c : cases) {
    ChannelList list;
    Fill(list, c.in);
    list.SortList();
    EXPECT_EQ(Numbers(list), c.out);
  }
}

TEST(ChannelListOps, SortMovesWholeRecords) {
  ChannelList list;
  Fill(list, {9, 4});
  NodeOf(list, 9)->record.rxKHz = 9000;
  NodeOf(list, 4)->record.rxKHz = 4000;
  list.SortList();
  EXPECT_EQ(list.first()->record.rxKHz, 4000);
  EXPECT_EQ(list.first()->next->record.rxKHz, 9000);
}

}  // namespace
}  // namespace tavir
