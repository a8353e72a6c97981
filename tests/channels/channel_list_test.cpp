/*
 * Checks the doubly linked channel list and the byte image of its records. Fill appends channels
 * behind the head node, and the tests read them back through Numbers or NodeOf, which start at
 * first() and so pass over the head. InsertAfter, FindChannel and RemoveNode can move the node
 * pointer they are given, so a test follows that one pointer from call to call. ChangedChannels is
 * compared with a search per channel on random lists, and the last test watches which node
 * addresses the list hands out.
 */
#include "channels/channel_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace tavir {
namespace {

// A list with the given channel numbers, in the given order.
void Fill(ChannelList& list, const std::vector<uint16_t>& numbers, RadioType type = Radio7370) {
  // The head is a node of its own, so this walk also works on an empty list and finds the end of a
  // filled one.
  ChannelNode* ref = list.head();
  while (ref->next != nullptr) ref = ref->next;
  for (uint16_t n : numbers) {
    // InsertAfter moves ref on to the new node. The number below therefore goes into that node,
    // and the next insertion comes behind it, which keeps the given order.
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

// With repeated numbers the first node wins. The tests use the result without a null check, so the
// number must be in the list.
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
  // The blank number depends on the model: 255 here, against 0xFFFF on the 7370, whose bytes 3 and
  // 4 are both 0xFF above.
  EXPECT_EQ(r340.channelNumber, 255);
  EXPECT_EQ(r340.spare1, 255);
  // Little-endian words at their offsets.
  ChannelRecord r = r370;
  r.channelNumber = 0x1234;
  // 12345 is 0x3039, so byte 5 must hold 0x39 and byte 6 0x30.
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
    // The exclusive or changes the byte whatever its default is, so each offset gives a record
    // that differs from base in exactly one bit.
    b[offset] ^= 0x01;
    const bool ignored = offset == 1 || offset == 2 || offset == 11;
    EXPECT_EQ(RecordsEqual(base, ChannelRecord::FromBytes(b.data())), ignored) << offset;
  }
}

// With 1, 3 and 7 in the list, a missing target stops at the last number below it: 5 ends on 3
// from the head as well as back from 7, and 9 ends on 7. Target 0 is found on the head itself,
// whose number is 0, while -1 lies below it and ends there unfound.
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
    // Starts as the opposite of the expected answer, so a call that left the flag unwritten would
    // fail.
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
  // As an int16_t the blank 0xFFFF is -1, below the head's 0, so the search cannot match it. The
  // one-byte blank 255 stays positive and is found like another number.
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
  // The head cannot be removed: the pointer stays, the count stays at 3, and the flag, true before
  // the call, must come back false.
  RemoveNode(ref, moved);
  EXPECT_EQ(ref, list.head());
  EXPECT_FALSE(moved);
  EXPECT_EQ(CountChannels(list.head()), 3);

  // Removing the last node leaves the pointer on the one before it, with the flag false. Removing
  // node 1 below moves it forward to 2, with the flag true.
  ref = NodeOf(list, 3);
  RemoveNode(ref, moved);
  EXPECT_FALSE(moved);
  EXPECT_EQ(ref->record.channelNumber, 2);
  ref = NodeOf(list, 1);
  RemoveNode(ref, moved);
  EXPECT_TRUE(moved);
  EXPECT_EQ(ref->record.channelNumber, 2);
  EXPECT_EQ(Numbers(list), std::vector<uint16_t>{2});
  // The head does not count as a channel: the only node left gives 1, and the head of the cleared
  // list gives 0.
  EXPECT_EQ(CountChannels(ref), 1);

  list.ClearList();
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(CountChannels(list.head()), 0);
}

TEST(ChannelListOps, InsertAfterLinksBothWaysWithModelDefaults) {
  ChannelList list;
  Fill(list, {1, 5});
  ChannelNode* ref = NodeOf(list, 1);
  // The defaults follow the type passed to the call, not the list: the list was filled as a 7370,
  // yet the new node gets the one-byte blank 255.
  InsertAfter(ref, Radio7340);
  EXPECT_EQ(ref->record.channelNumber, 255);
  EXPECT_EQ(ref->prev->record.channelNumber, 1);
  EXPECT_EQ(ref->next->record.channelNumber, 5);
  EXPECT_EQ(ref->next->prev, ref);
}

// A blank sorts last because 0xFFFF is compared as unsigned; as a signed number it would be -1 and
// come first. Repeated numbers are all kept.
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
  // The nodes are looked up again through first() afterwards, so the check holds whether the sort
  // relinks nodes or exchanges their records.
  list.SortList();
  EXPECT_EQ(list.first()->record.rxKHz, 4000);
  EXPECT_EQ(list.first()->next->record.rxKHz, 9000);
}

// The walk through both lists against ChangedSinceEprom's search from the head for every
// channel, on random lists: in order and out of it, with repeated numbers, number 0 (the
// head's), numbers above 7FFFh and blanks; records as the part holds them, changed in a
// byte the part keeps, or in one it ignores. An eprom list out of order is answered as the
// sorted part.
TEST(ChangedChannels, AgreeWithTheSearchFromTheHeadForEveryChannel) {
  // The fixed seed gives the same lists on each run, so the round number in a failure message is
  // enough to find them again.
  std::mt19937 rng(18);
  // Both ends are included, so hi must not be below lo; a pick from part needs part not to be
  // empty.
  auto pick = [&rng](int lo, int hi) {
    return lo + static_cast<int>(rng() % static_cast<uint32_t>(hi - lo + 1));
  };
  // Read as int16_t, the type FindChannel takes, 0x7FFF is the highest value and 0x8000 to 0xFFFF
  // are negative.
  const uint16_t odd[] = {0, 0x7FFF, 0x8000, 0x8001, 0xFFFE, 0xFFFF};
  for (int round = 0; round < 400; ++round) {
    const int span = pick(1, 3) == 1 ? 8 : 600;  // a narrow span repeats numbers
    std::vector<uint16_t> part;
    for (int i = pick(0, 40); i > 0; --i) part.push_back(static_cast<uint16_t>(pick(1, span)));
    if (pick(0, 3) == 0) part.push_back(odd[pick(0, 5)]);
    const bool partSorted = pick(0, 4) != 0;
    ChannelList eprom, sortedEprom;
    Fill(eprom, part);
    Fill(sortedEprom, part);
    if (partSorted) eprom.SortList();
    int i = 0;
    // Distinct frequencies tell nodes with the same number apart, so the comparison also shows
    // which of them was used.
    for (ChannelNode* n = eprom.first(); n != nullptr; n = n->next, ++i) n->record.rxKHz = 100 + i;
    // The records are copied node by node while both lists still have the same length, and before
    // the sort. Both then hold the same records and differ at most in order.
    for (ChannelNode *n = eprom.first(), *m = sortedEprom.first(); n != nullptr;
         n = n->next, m = m->next)
      m->record = n->record;
    sortedEprom.SortList();

    ChannelList working;
    ChannelNode* at = working.head();
    for (int k = pick(0, 50); k > 0; --k) {
      InsertAfter(at, Radio7370);
      const int kind = pick(0, 9);
      // Kinds 0 to 5 copy a record of the part, of which 1 and 2 are then altered and the other
      // four stay equal. With an empty part these kinds fall to the branch for new numbers.
      if (kind < 6 && !part.empty()) {
        at->record = NodeOf(eprom, part[pick(0, static_cast<int>(part.size()) - 1)])->record;
        if (kind == 1) at->record.optS ^= 1;    // a byte the part keeps
        if (kind == 2) at->record.spare1 ^= 1;  // a byte it ignores
      } else {
        at->record.channelNumber =
            kind == 9 ? odd[pick(0, 5)] : static_cast<uint16_t>(pick(1, span));
        if (kind == 8) at->record = ChannelRecord::Head();  // as the head is, number 0
      }
    }
    if (pick(0, 2) != 0) working.SortList();

    std::vector<ChannelRecord> expected;
    // The expected records are gathered in the order of the working list, so the comparison covers
    // the order of the result as well as its content.
    for (const ChannelNode* n = working.first(); n != nullptr; n = n->next)
      if (ChangedSinceEprom(sortedEprom, n->record.channelNumber, n->record, Radio7370))
        expected.push_back(n->record);
    const std::vector<ChannelRecord> got = ChangedChannels(working, eprom, Radio7370);
    ASSERT_EQ(got, expected) << "round " << round << (partSorted ? "" : ", part out of order");
  }
}

TEST(ChannelListStorage, NodesStayPutAndRemovedOnesAreTakenAgain) {
  ChannelList list;
  std::vector<ChannelNode*> nodes;
  ChannelNode* at = list.head();
  for (uint16_t n = 1; n <= 600; ++n) {  // over several blocks
    InsertAfter(at, Radio7370);
    at->record.channelNumber = n;
    nodes.push_back(at);
  }
  // The addresses taken during the insertions must still lead to the same channels, so growing the
  // list may not move its nodes.
  for (uint16_t n = 1; n <= 600; ++n) ASSERT_EQ(nodes[n - 1]->record.channelNumber, n);
  // Every other one out, then as many in again: each number once, linked both ways.
  bool forward = false;
  std::set<const ChannelNode*> removed;
  for (size_t k = 0; k < nodes.size(); k += 2) {
    // The address must be noted first, because RemoveNode takes nodes[k] by reference and moves it
    // to a neighbour.
    removed.insert(nodes[k]);
    RemoveNode(nodes[k], forward);
  }
  at = list.head();
  for (uint16_t n = 1001; n <= 1300; ++n) {
    InsertAfter(at, Radio7370);
    at->record.channelNumber = n;
    // Erasing returns 1 only while the address is still in the set, so the 300 insertions must use
    // the 300 removed nodes once each.
    EXPECT_EQ(removed.erase(at), 1u) << n;  // a removed node, not new storage
  }
  std::vector<uint16_t> numbers;
  // The limit on the size ends the walk if the links form a ring; 601 numbers would then fail the
  // size check below.
  for (const ChannelNode* n = list.first(); n != nullptr && numbers.size() <= 600; n = n->next)
    numbers.push_back(n->record.channelNumber);
  ASSERT_EQ(numbers.size(), 600u);
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(std::adjacent_find(numbers.begin(), numbers.end()), numbers.end());
  for (const ChannelNode* n = list.first(); n != nullptr; n = n->next) ASSERT_EQ(n->prev->next, n);
  list.NewList();
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.head()->record.channelNumber, 0);
}

}  // namespace
}  // namespace tavir
