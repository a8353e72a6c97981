// The preamble of the main loop decodes an image once per acquisition.
#include <gtest/gtest.h>

#include "shell/shell.h"
#include "support/eprom_fixtures.h"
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
    h.state.eprom.image = mkimage::BuildOlderImage(plan);
    h.state.socket.Read(true);  // read by an earlier operation, not decoded yet
  }
};

TEST_F(Preamble, AFailingImageIsReportedEachTimeButDecodedOnlyOnce) {
  LoadOlder();
  h.keys.Key(' ');  // the verification report of the first call
  EnsureEpromKnown(h.state, h.sv(), ItemSelectFile);
  ASSERT_TRUE(h.state.link.linkOk);
  EXPECT_FALSE(h.state.socket.epromVerified());
  EXPECT_TRUE(h.state.eprom.olderFormatDecoded);
  ASSERT_EQ(test::Numbers(h.state.work.workingList), std::vector<uint16_t>({4}));

  // The operator edits the channel in CHANNEL ENTRY, then comes back through the preamble.
  h.state.work.workingList.first()->record.rxKHz = 4321;
  h.state.flow.operationFailed = false;
  h.keys.Key(' ');  // the report again
  EnsureEpromKnown(h.state, h.sv(), ItemSelectFile);
  EXPECT_EQ(h.keys.Remaining(), 0u);
  EXPECT_EQ(h.Text(1, 8, 17), " Verify Error : 1");
  EXPECT_TRUE(h.state.eprom.olderFormatDecoded);
  EXPECT_FALSE(h.state.socket.epromVerified());
  EXPECT_EQ(h.state.work.workingList.first()->record.rxKHz, 4321);
}

TEST_F(Preamble, ANewAcquisitionDecodesAgain) {
  LoadOlder();
  h.keys.Key(' ');
  EnsureEpromKnown(h.state, h.sv(), ItemSelectFile);
  h.state.work.workingList.first()->record.rxKHz = 4321;
  // READ EPROM reads anew and decodes anew.
  h.keys.Key(' ');
  VerifyAndDecode(h.state, h.sv(), false, false);
  EXPECT_EQ(h.state.work.workingList.first()->record.rxKHz, 3000);
  EXPECT_TRUE(h.state.socket.imageDecoded());
}

TEST_F(Preamble, AVerifiedImageIsNotReadOrVerifiedAgain) {
  h.PrepareState(Radio7370);
  h.state.eprom.image = mkimage::BuildFactoryImage(test::FactoryOf(Radio7370));
  h.state.socket.Read(true);
  EnsureEpromKnown(h.state, h.sv(), ItemSelectFile);
  EXPECT_TRUE(h.state.socket.epromVerified());
  EXPECT_TRUE(h.state.work.configuration.epromDecoded);
  h.state.eprom.image[kFormatByte] = 0;  // would fail now
  EnsureEpromKnown(h.state, h.sv(), ItemSelectFile);
  EXPECT_TRUE(h.state.socket.epromVerified());
}

}  // namespace
}  // namespace tavir
