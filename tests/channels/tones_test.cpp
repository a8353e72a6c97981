#include "channels/tones.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tavir {
namespace {

TEST(ToneConversion, HertzToDivisorAndBack) {
  struct Case {
    int hz;
    uint16_t divisor;
    int back;
  };
  const Case cases[] = {
      {880, 1894, 880}, {1240, 1344, 1240}, {1320, 1262, 1320},
      {300, 5554, 300}, {2800, 595, 2801},  {600, 2777, 600},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HzToDivisor(c.hz), c.divisor) << c.hz << " Hz";
    EXPECT_EQ(DivisorToHz(c.divisor), c.back) << "divisor " << c.divisor;
  }
}

TEST(ToneConversion, StoredDivisorsReadAsTheNearestWholeFrequency) {
  struct Case {
    uint16_t divisor;
    int hz;
  };
  // 5555 is 299.97 Hz; the defaults read 879.8 and 1239.8 Hz as 880 and 1240.
  const Case cases[] = {{5555, 300},  {1894, 880},  {1344, 1240}, {1262, 1320},
                        {1, 1666333}, {0xFFFE, 25}, {0xFFFF, 0},  {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(DivisorToHz(c.divisor), c.hz) << c.divisor;
  EXPECT_EQ(HzToDivisor(DivisorToHz(5555)), 5554);
}

TEST(ToneConversion, NoToneBothWays) {
  EXPECT_EQ(HzToDivisor(0), kNoTone);
  EXPECT_EQ(HzToDivisor(-5), kNoTone);
  EXPECT_EQ(DivisorToHz(kNoTone), 0);
  EXPECT_EQ(DivisorToHz(0), 0);  // never divided by
}

TEST(ToneConversion, EveryEditableFrequencyComesBackWithinTwoHertz) {
  for (int hz = 300; hz <= 2800; ++hz) {
    const uint16_t d = HzToDivisor(hz);
    ASSERT_NE(d, kNoTone) << hz;
    ASSERT_LE(std::abs(DivisorToHz(d) - hz), 2) << hz;
  }
}

TEST(ToneConversion, EveryStoredToneStaysAToneOnItsWayBack) {
  // A divisor read from an EPROM goes through the editor to hertz and back: it must stay
  // a tone (never 0 or 0xFFFF) and must not wrap around 16 bits.
  for (uint32_t d = 1; d < 0xFFFF; ++d) {
    const int hz = DivisorToHz(static_cast<uint16_t>(d));
    ASSERT_GT(hz, 0) << d;
    const uint16_t back = HzToDivisor(hz);
    ASSERT_NE(back, 0) << d;
    ASSERT_NE(back, kNoTone) << d;
    // Within one hertz step of the stored divisor's own tone.
    ASSERT_LE(std::abs(DivisorToHz(back) - hz), 1) << d;
  }
}

TEST(ToneConversion, TonesWithoutADivisorTakeTheNearestOne) {
  EXPECT_EQ(HzToDivisor(25), 0xFFFE);  // 66653 does not fit in 16 bits
  EXPECT_EQ(HzToDivisor(1), 0xFFFE);
  EXPECT_EQ(HzToDivisor(1666333), 1);
  EXPECT_EQ(HzToDivisor(3000000), 1);
  EXPECT_EQ(HzToDivisor(9000000), 1);
}

TEST(ToneConversion, PairInUseLooksAtTwoToneOnAndThePairCode) {
  ChannelList list;
  ChannelNode* ref = list.head();
  InsertAfter(ref, Radio7370);
  ref->record.channelNumber = 5;
  ref->record.twoTonePair = 1;  // T3
  ref->record.twoToneOff = 1;
  EXPECT_FALSE(PairInUse(list, 2));
  ref->record.twoToneOff = 0;
  EXPECT_TRUE(PairInUse(list, 2));
  EXPECT_FALSE(PairInUse(list, 0));
  EXPECT_FALSE(PairInUse(list, 3));
  EXPECT_EQ(TonePairCode(0), 3);
  EXPECT_EQ(TonePairCode(3), 0);
}

TEST(ChannelsWithoutTones, NamesEachCallerOfAPairWithoutTonesInListOrder) {
  TwoTonePairs pairs = DefaultTwoTonePairs();  // T3 and T4 without tones
  pairs[3] = TonePair{0, 0xFFFF};              // a 0 is no tone either
  pairs[1] = TonePair{0xFFFF, 1894};           // a single tone is a tone
  ChannelList list;
  ChannelNode* at = list.head();
  const struct {
    uint16_t number;
    uint8_t off, code;
  } channels[] = {{9, 0, 1}, {2, 0, 0}, {3, 1, 1}, {4, 0, 2}, {5, 0, 3}};
  for (const auto& c : channels) {
    InsertAfter(at, Radio7370);
    at->record.channelNumber = c.number;
    at->record.twoToneOff = c.off;
    at->record.twoTonePair = c.code;
  }
  const auto found = ChannelsWithoutTones(list, pairs);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].channel, 9);  // T3
  EXPECT_EQ(found[0].pair, 2);
  EXPECT_EQ(found[1].channel, 2);  // T4
  EXPECT_EQ(found[1].pair, 3);
  EXPECT_FALSE(PairHasTones(TonePair{0, 0}));
  EXPECT_TRUE(PairHasTones(TonePair{595, 0xFFFF}));
}

}  // namespace
}  // namespace tavir
