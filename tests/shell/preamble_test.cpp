// The preamble of the main loop decodes an image once per acquisition.
#include <gtest/gtest.h>

#include "support/eprom_fixtures.h"
#include "shell/shell.h"
#include "support/harness.h"

namespace tavir {
namespace {

class Preamble : public ::testing::Test {
 protected:
  test::Harness h;
  void LoadOlder() {
    h.PrepareState(Radio7340);
    mkimage::OlderSpec plan;
    ChannelRecord r = ChannelRecord::Default(Radio7340);
    r.channelNumber = 4;
    r.rxKHz = 3000;
    r.rxTenHz = 0;
    plan.channels = {r};
    h.state.image = mkimage::BuildOlderImage(plan);
    h.state.imageLoaded = true;  // read by an earlier operation, not decoded yet
  }
};

TEST_F(Preamble, AFailingImageIsReportedEachTimeButDecodedOnlyOnce) {
  LoadOlder();
  h.keys.Key(' ');  // the verification report of the first call
  EnsureEpromKnown(h.state, h.sv());
  ASSERT_TRUE(h.state.linkOk);
  EXPECT_FALSE(h.state.epromVerified);
  EXPECT_TRUE(h.state.olderFormatDecoded);
  ASSERT_EQ(test::Numbers(h.state.workingList), std::vector<uint16_t>({4}));

  // The operator edits the channel in CHANNEL ENTRY, then comes back through the preamble.
  h.state.workingList.first()->record.rxKHz = 4321;
  h.state.operationFailed = false;
  h.keys.Key(' ');  // the report again
  EnsureEpromKnown(h.state, h.sv());
  EXPECT_EQ(h.keys.Remaining(), 0u);
  EXPECT_EQ(h.Text(1, 8, 17), " Verify Error : 1");
  EXPECT_TRUE(h.state.olderFormatDecoded);
  EXPECT_FALSE(h.state.epromVerified);
  EXPECT_EQ(h.state.workingList.first()->record.rxKHz, 4321);
}

TEST_F(Preamble, ANewAcquisitionDecodesAgain) {
  LoadOlder();
  h.keys.Key(' ');
  EnsureEpromKnown(h.state, h.sv());
  h.state.workingList.first()->record.rxKHz = 4321;
  // READ EPROM reads anew and decodes anew.
  h.keys.Key(' ');
  VerifyAndDecode(h.state, h.sv(), false, false);
  EXPECT_EQ(h.state.workingList.first()->record.rxKHz, 3000);
  EXPECT_TRUE(h.state.imageDecoded);
}

TEST_F(Preamble, AVerifiedImageIsNotReadOrVerifiedAgain) {
  h.PrepareState(Radio7370);
  h.state.image = mkimage::BuildFactoryImage(test::FactoryOf(Radio7370));
  h.state.imageLoaded = true;
  EnsureEpromKnown(h.state, h.sv());
  EXPECT_TRUE(h.state.epromVerified);
  EXPECT_TRUE(h.state.configuration.epromDecoded);
  h.state.image[kFormatByte] = 0;  // would fail now
  EnsureEpromKnown(h.state, h.sv());
  EXPECT_TRUE(h.state.epromVerified);
}

}  // namespace
}  // namespace tavir
