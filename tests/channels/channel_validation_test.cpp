// The findings of the check before programming, over a table of lists.
#include <gtest/gtest.h>

#include <vector>

#include "channels/validation.h"

namespace tavir {
namespace {

// The defaults describe a channel that gives no finding when its number is within limits, so a row
// names only what it changes. The rows are filled by position: {5, 5000, 0xFFFF, 2, 1, 2} is
// channel 5 with two-tone on and pair index 2, which is T3.
struct Channel {
  uint16_t number;
  uint16_t rx = 5000;
  uint16_t tx = 0xFFFF;
  uint8_t sideband = 2;  // 0: LU
  uint8_t optO = 1;      // 0: O on
  int tonePair = -1;     // 0..3: two-tone on with T1..T4
};

// One expected pair without tones: the channel that uses it and the pair's index from 0 to 3.
struct Without {
  uint16_t channel;
  int pair;
};

struct Case {
  const char* name;
  RadioType type;
  bool optionH;
  std::vector<Channel> channels;
  std::vector<FaultyChannel> faults;
  std::vector<Without> withoutTones;  // with the default pairs: T3 and T4 have no tones
};

constexpr ChannelFault kLimits = ChannelFault::OutsideLimits;
constexpr ChannelFault kMarine = ChannelFault::MarineOptions;

// The rows stand on both sides of each limit: number 99 passes and 100 fails on the 7340, and
// receive 250 passes and 249 fails on the 7370, while 0 passes. Option H changes the answer for
// the 7340B, where transmit 23500 fails only with it.
TEST(CheckChannels, FindsEachChannelOutsideTheLimitsEachMarineOptionAndEachPairWithoutTones) {
  const Case cases[] = {
      {"an empty list", Radio7370S, false, {}, {}, {}},
      {"7340 number 100 and 99", Radio7340, false, {{100}, {99}}, {{100, kLimits}}, {}},
      {"7340 blank number", Radio7340, false, {{255}}, {{255, kLimits}}, {}},
      {"7370 receive 249 and 250", Radio7370, false, {{1, 249}, {2, 250}}, {{1, kLimits}}, {}},
      {"7370 receive 0 and transmit 0", Radio7370, false, {{1, 0}, {2, 5000, 0}}, {}, {}},
      {"7340 receive 18001", Radio7340, false, {{1, 18001}}, {{1, kLimits}}, {}},
      {"7340B option H, transmit 23500", Radio7340B, true, {{1, 5000, 23500}}, {{1, kLimits}}, {}},
      {"7340B without option H", Radio7340B, false, {{1, 5000, 23500}}, {}, {}},
      {"7370S option H, transmit 23000", Radio7370S, true, {{1, 5000, 23000}}, {}, {}},
      {"7370S LU, O, clean",
       Radio7370S,
       false,
       {{1, 5000, 0xFFFF, 0}, {2}, {3, 5000, 0xFFFF, 2, 0}},
       {{1, kMarine}, {3, kMarine}},
       {}},
      {"7370 LU and O on a land model", Radio7370, false, {{1, 5000, 0xFFFF, 0, 0}}, {}, {}},
      {"7340S LU outside the limits: limits first",
       Radio7340S,
       false,
       {{100, 5000, 0xFFFF, 0}},
       {{100, kLimits}, {100, kMarine}},
       {}},
      {"7340 LU on a land model", Radio7340, false, {{1, 5000, 0xFFFF, 0}}, {}, {}},
      {"7370 pairs with and without tones",
       Radio7370,
       false,
       {{5, 5000, 0xFFFF, 2, 1, 2}, {6, 5000, 0xFFFF, 2, 1, 0}, {7}, {8, 5000, 0xFFFF, 2, 1, 3}},
       {},
       {{5, 2}, {8, 3}}},
      {"7370S LU and a pair without tones",
       Radio7370S,
       false,
       {{9, 5000, 0xFFFF, 0, 1, 3}},
       {{9, kMarine}},
       {{9, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChannelList list;
    ChannelNode* ref = list.head();
    // The findings are compared in order, and the channels are appended in the order of the row,
    // so the expected faults must follow that order too.
    for (const Channel& ch : c.channels) {
      InsertAfter(ref, c.type);
      ChannelRecord& r = ref->record;
      r.channelNumber = ch.number;
      r.rxKHz = ch.rx;
      r.txKHz = ch.tx;
      r.sideband = ch.sideband;
      r.optO = ch.optO;
      // The record's flag is inverted: 1 means two-tone is off. The pair is written only for a
      // channel that uses one.
      r.twoToneOff = ch.tonePair < 0 ? 1 : 0;
      if (ch.tonePair >= 0) r.twoTonePair = TonePairCode(ch.tonePair);
    }
    ConfigurationRecords config;
    config.optionH = c.optionH;
    const ChannelFindings found = CheckChannels(list, c.type, config);
    EXPECT_EQ(found.faults, c.faults);
    // This has to stop the test on a mismatch, because the loop below indexes both vectors with
    // one counter.
    ASSERT_EQ(found.withoutTones.size(), c.withoutTones.size());
    for (size_t i = 0; i < c.withoutTones.size(); ++i) {
      EXPECT_EQ(found.withoutTones[i].channel, c.withoutTones[i].channel);
      EXPECT_EQ(found.withoutTones[i].pair, c.withoutTones[i].pair);
    }
    // The programmer refuses a fault, never a pair without tones alone.
    EXPECT_EQ(found.RefusedByProgrammer(), !c.faults.empty());
    // The totals are worked out from the expected faults. Channel 100 of the 7340S row has both
    // kinds, so it gives one marine option and also a limit fault.
    int marine = 0;
    bool limits = false;
    for (const FaultyChannel& f : c.faults) {
      marine += f.fault == kMarine;
      limits = limits || f.fault == kLimits;
    }
    EXPECT_EQ(found.MarineOptionCount(), marine);
    EXPECT_EQ(found.AnyOutsideLimits(), limits);
  }
}

TEST(CheckChannels, APairGivenTonesHasNoFinding) {
  ChannelList list;
  ChannelNode* ref = list.head();
  InsertAfter(ref, Radio7370);
  ref->record.channelNumber = 5;
  ref->record.rxKHz = 5000;
  ref->record.twoToneOff = 0;
  ref->record.twoTonePair = TonePairCode(2);
  ConfigurationRecords config;
  // The finding must be there first; otherwise the empty result below would prove nothing about
  // the tones given in between.
  ASSERT_EQ(CheckChannels(list, Radio7370, config).withoutTones.size(), 1u);
  // 0xFFFF marks a missing tone, so this pair has just its first one.
  config.twoTonePairs[2] = TonePair{0x0600, 0xFFFF};  // one tone is enough
  EXPECT_TRUE(CheckChannels(list, Radio7370, config).withoutTones.empty());
}

}  // namespace
}  // namespace tavir
