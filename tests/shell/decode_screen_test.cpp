// READ EPROM's decode on the test console: the please-wait notice, then the information
// screen, or the notice of an image that cannot be decoded.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "shell/shell.h"
#include "support/eprom_fixtures.h"
#include "support/harness.h"

namespace tavir {
namespace {

using test::FactoryOf;
using test::Numbers;

using test::OlderCh;

// Each test puts a built image straight into the harness state, queues one key and calls
// DecodeAndShowInformation. Screen checks sit in the key hook, which runs while the call is
// waiting for that key; state checks follow the return.
class DecodeScreen : public ::testing::Test {
 protected:
  test::Harness h;
};

TEST_F(DecodeScreen, ReadEpromShowsTheNoticeThenTheInformationAndSetsTheNames) {
  h.PrepareState(Radio7370S);
  mkimage::FactoryPlan plan = FactoryOf(Radio7370S, test::AnyBitChannels(Radio7370S, 3, 9));
  // Longer than what the state keeps: of these eight characters the first six, V3.22A, are
  // expected in epromVersion.
  plan.version = "V3.22A-1";
  h.state.eprom.image = mkimage::BuildFactoryImage(plan);
  h.keys.Key('x');
  h.keys.OnRead([&](int) { EXPECT_TRUE(h.ScreenHas(" EPROM Information. ")); });
  const bool older = DecodeAndShowInformation(h.state, h.sv()).olderFormat;
  // One read also proves that the hook ran, so its screen check was not skipped.
  EXPECT_EQ(h.keys.ReadCount(), 1);
  EXPECT_FALSE(older);
  EXPECT_EQ(h.state.work.currentFileName, "PROMFILE.70S");
  EXPECT_EQ(h.state.eprom.epromVersion, "V3.22A");
  EXPECT_EQ(Numbers(h.state.work.workingList), std::vector<uint16_t>({1, 2, 3}));
}

TEST_F(DecodeScreen, ProgressNoticeWithoutInformationWhenTheOlderLayoutFails) {
  h.PrepareState(Radio7340);
  mkimage::OlderSpec plan;
  plan.channels.assign(100, OlderCh(1, 3000, 0, 0xFFFF, 0xFF));
  h.state.eprom.image = mkimage::BuildOlderImage(plan);
  // A name set beforehand shows whether a failed decode leaves it alone.
  h.state.work.currentFileName = "KEEP.40";
  h.keys.Key('x');
  h.keys.OnRead([&](int) {
    EXPECT_EQ(h.Text(8, 11, 58), "                    File Corrupted !                      ");
    EXPECT_EQ(h.Text(8, 12, 58), " Not able to decode this EPROM. Hit any key to continue...");
    EXPECT_TRUE(h.IsReverse(8, 12));
  });
  // False here as after a factory image, so the result alone does not tell failure from success.
  EXPECT_FALSE(DecodeAndShowInformation(h.state, h.sv()).olderFormat);
  EXPECT_EQ(h.keys.ReadCount(), 1);
  EXPECT_EQ(h.sound.tones.size(), 2u);
  EXPECT_EQ(h.state.work.currentFileName, "KEEP.40");
}

}  // namespace
}  // namespace tavir
