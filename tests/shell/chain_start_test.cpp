// The chain start the verification found belongs to its image: the state reset and a new
// model in the program search the signature area again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "operations/chain_start_fixture.h"
#include "operations/data_file.h"
#include "operations/decode_eprom.h"
#include "operations/verify.h"
#include "shell/shell.h"
#include "support/eprom_fixtures.h"
#include "support/harness.h"

namespace tavir {
namespace {

using chain_test::Decode;
using chain_test::Plan;
using test::Records;

// A start belongs to the image it was found in: once the image may have changed (a read, the
// state reset, a new model), the next decode searches the signature area again, even
// without a verification in between.
TEST(ChainStartInTheProgram, AnImageChangedSinceIsSearchedAgain) {
  const RadioType type = Radio7370;
  mkimage::FactoryLayout firstLayout, secondLayout;
  const EpromImage first = mkimage::BuildFactoryImage(Plan({type, false, 1}), &firstLayout);
  mkimage::FactoryPlan later = Plan({type, true, 255});
  later.chainStart = 0x2400;  // the chain of the second image starts elsewhere
  const EpromImage second = mkimage::BuildFactoryImage(later, &secondLayout);
  ASSERT_NE(firstLayout.chainStart, secondLayout.chainStart);
  Decode expected(second, type, std::nullopt);
  expected.working.SortList();
  ASSERT_FALSE(Records(expected.working).empty());
  const char* const changes[] = {"read", "reset", "new model"};
  for (const std::string change : changes) {
    SCOPED_TRACE(change);
    test::Harness h;
    h.PrepareState(type);
    h.state.eprom.image = first;
    VerifyEprom(h.state, h.sv(), false);
    ASSERT_FALSE(h.state.flow.operationFailed);
    if (change == "read") {
      test::WriteFile(h.DriveRoot('C') / "eprom.dat",
                      std::vector<uint8_t>(second.begin(), second.begin() + kImageSize));
      ASSERT_TRUE(LoadImageFromDataFile(h.state, h.sv()));
    } else if (change == "reset") {
      h.state.eprom.image = second;
      h.state.flow.skipBanner = true;
      h.state.flow.skipTypeQuestion = true;
      ResetState(h.state, h.sv());
    } else {
      h.state.eprom.image = second;
      h.keys.Extended(77).Extended(77).Enter();  // 7370
      SelectTcvrType(h.state, h.sv());
      ASSERT_EQ(h.state.work.radioType, type);
    }
    DecodeEprom(h.state, h.sv());
    EXPECT_EQ(Records(h.state.work.workingList), Records(expected.working));
  }
}

}  // namespace
}  // namespace tavir
