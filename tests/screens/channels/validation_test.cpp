/*
 * Checks the limits of the radio models and the validation of a loaded channel list. The fixture
 * appends channels to the harness's working list, and Validate then runs the check, which returns
 * true when something is wrong. A failed check draws a warning and waits for a key, so keys are
 * queued before the call, and an empty queue afterwards shows that the waits took place.
 * PrepareState opens a round with an empty list, so a bad channel does not carry over into the
 * next case.
 */
#include <gtest/gtest.h>

#include "channels/tones.h"
#include "screens/channels/channel_validation.h"
#include "support/harness.h"

namespace tavir {
namespace {

TEST(Limits, TableByModelAndOptionH) {
  struct Case {
    RadioType type;
    bool optionH;
    RadioLimits l;
  };
  // Option H takes the transmit top of the 7340B and 7370S from 24000 to 23000 kHz, but the 7340S
  // row has it on and still expects 18000.
  const Case cases[] = {
      {Radio7340, false, {99, 99, 2000, 18000, 1600, 18000, 0x7340}},
      {Radio7340S, true, {99, 99, 2000, 18000, 1600, 18000, 0x7340}},
      {Radio7340B, false, {99, 99, 2000, 24000, 250, 30000, 0xB340}},
      {Radio7340B, true, {99, 99, 2000, 23000, 250, 30000, 0xB340}},
      {Radio7370, false, {501, 9999, 2000, 24000, 250, 30000, 0x7370}},
      {Radio7370S, true, {501, 9999, 2000, 23000, 250, 30000, 0xC370}},
  };
  for (const auto& c : cases) {
    const RadioLimits l = LimitsFor(c.type, c.optionH);
    EXPECT_EQ(l.maxChannels, c.l.maxChannels) << c.type;
    EXPECT_EQ(l.maxChannelNumber, c.l.maxChannelNumber) << c.type;
    EXPECT_EQ(l.txMinKHz, c.l.txMinKHz) << c.type;
    EXPECT_EQ(l.txMaxKHz, c.l.txMaxKHz) << c.type << " H " << c.optionH;
    EXPECT_EQ(l.rxMinKHz, c.l.rxMinKHz) << c.type;
    EXPECT_EQ(l.rxMaxKHz, c.l.rxMaxKHz) << c.type;
    EXPECT_EQ(l.modelId, c.l.modelId) << c.type;
  }
}

class ValidationTest : public ::testing::Test {
 protected:
  test::Harness h;
  // Walks to the last node so that channels stand in call order. InsertAfter moves ref on to the
  // new node; the assignments below rely on that, as they would otherwise write into the old one.
  // The returned reference lets a test change further fields in place.
  ChannelRecord& Add(uint16_t number, uint16_t rx, uint16_t tx = 0xFFFF) {
    ChannelNode* ref = h.state.work.workingList.head();
    while (ref->next != nullptr) ref = ref->next;
    InsertAfter(ref, h.state.work.radioType);
    ref->record.channelNumber = number;
    ref->record.rxKHz = rx;
    ref->record.txKHz = tx;
    return ref->record;
  }
  bool Validate() { return ChannelsFailValidation(h.state.work, h.sv(), h.state.work.workingList); }
};

TEST_F(ValidationTest, ChannelLimits) {
  struct Case {
    RadioType type;
    bool optionH;
    uint16_t number, rx, tx;
    bool bad;
  };
  // The rows sit in pairs around a bound: 250 passes and 249 fails on the 7370, and a transmit
  // value of 23500 fails on the 7340B only with option H.
  const Case cases[] = {
      {Radio7340, false, 100, 5000, 0xFFFF, true},
      {Radio7340, false, 99, 5000, 0xFFFF, false},
      {Radio7340, false, 0, 5000, 0xFFFF, false},
      {Radio7340, false, 255, 5000, 0xFFFF, true},  // blank number
      {Radio7370, false, 0xFFFF, 5000, 0xFFFF, true},
      {Radio7370, false, 1, 250, 0xFFFF, false},
      {Radio7370, false, 1, 249, 0xFFFF, true},
      {Radio7340B, true, 1, 5000, 23500, true},
      {Radio7340B, false, 1, 5000, 23500, false},
      {Radio7370, false, 1, 0, 0xFFFF, false},  // receive 0 passes both tests
      {Radio7370, false, 1, 5000, 0, false},
      {Radio7370, false, 1, 5000, 1999, true},
      {Radio7340, false, 1, 18001, 0xFFFF, true},
      {Radio7340, false, 1, 1599, 0xFFFF, true},
  };
  for (const auto& c : cases) {
    h.PrepareState(c.type);
    h.state.work.configuration.optionH = c.optionH;
    ApplyLimits(h.state.work);
    Add(c.number, c.rx, c.tx);
    // Queued for bad rows only, so a missing warning leaves the key behind and fails the Remaining
    // check.
    if (c.bad) h.keys.Key(' ');
    EXPECT_EQ(Validate(), c.bad) << "model " << c.type << " number " << c.number << " rx " << c.rx
                                 << " tx " << c.tx;
    EXPECT_EQ(h.keys.Remaining(), 0u);
    if (c.bad) {
      EXPECT_EQ(h.Text(2, 11, 73),
                " WARNING invalid channel frequencies or channel numbers have been loaded ");
      EXPECT_EQ(h.Text(2, 13, 73),
                "                        Hit a key to continue...                         ");
      EXPECT_TRUE(h.IsReverse(2, 12));
    }
  }
}

TEST_F(ValidationTest, ValidationAppliesOptionHEvenWithoutApplyLimits) {
  h.PrepareState(Radio7370);
  h.state.work.configuration.optionH = true;  // limits still say 24000
  // 23500 lies between the top with option H, 23000, and the one still held in the limits, 24000,
  // so it is refused only if the check looks at optionH itself.
  Add(1, 5000, 23500);
  h.keys.Key(' ');
  EXPECT_TRUE(Validate());
  EXPECT_EQ(h.state.work.limits.txMaxKHz, 24000);  // the state's limits are only read
}

TEST_F(ValidationTest, MarineOptionsWarnOncePerChannel) {
  h.PrepareState(Radio7370S);
  Add(1, 5000).sideband = 0;
  Add(2, 5000).sideband = 0;
  Add(3, 5000).optO = 0;
  Add(4, 5000);
  int warnings = 0;
  // Counts at the key reads because each warning is on the screen while its key is awaited.
  // Channels 1 to 3 carry one bad option each and channel 4 none, which gives three.
  h.keys.OnRead([&](int) {
    if (h.Text(2, 11, 72) ==
        " WARNING invalid options have been loaded for a MARINE transceiver,     ")
      ++warnings;
  });
  h.keys.Codes({' ', ' ', ' '});
  EXPECT_TRUE(Validate());
  EXPECT_EQ(warnings, 3);
  EXPECT_EQ(h.Text(2, 14, 73),
            "                        Hit any key to continue...                       ");
  EXPECT_EQ(h.keys.Remaining(), 0u);
}

TEST_F(ValidationTest, LandModelsAcceptLuAndOAndAnEmptyListPasses) {
  h.PrepareState(Radio7370);
  EXPECT_FALSE(Validate());
  Add(1, 5000).sideband = 0;
  EXPECT_FALSE(Validate());
}

// The programmer checks a channel's two-tone pair where it is typed and in the two-tone
// editor, not here: such a channel is neither warned about nor refused (eprom-tool refuses it).
TEST_F(ValidationTest, AChannelWhosePairHasNoTonesIsNotRefused) {
  for (RadioType type : {Radio7370, Radio7340S}) {
    h.PrepareState(type);
    ChannelRecord& r = Add(5, 5000);
    // The option fields are active low: 0 switches the two-tone call on.
    r.twoToneOff = 0;
    r.twoTonePair = TonePairCode(2);  // T3, which has no tones by default
    // Guards the premise: if T3 had default tones, the test would pass without testing anything.
    ASSERT_FALSE(PairHasTones(h.state.work.configuration.twoTonePairs[2]));
    EXPECT_FALSE(Validate()) << type;
    EXPECT_EQ(h.keys.Remaining(), 0u);
  }
}

}  // namespace
}  // namespace tavir
