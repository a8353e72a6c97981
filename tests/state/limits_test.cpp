// The limits of the program state follow the model and option H of the configuration.
#include "state/limits.h"

#include <gtest/gtest.h>

namespace tavir {
namespace {

TEST(ApplyLimits, TakesTheModelAndOptionHOfTheState) {
  for (const RadioModel& m : AllModels()) {
    for (bool optionH : {false, true}) {
      ProgramState s;
      s.work.radioType = m.type;
      s.work.configuration.optionH = optionH;
      ApplyLimits(s.work);
      const RadioLimits want = LimitsFor(m.type, optionH);
      EXPECT_EQ(s.work.limits.maxChannels, want.maxChannels) << m.name;
      EXPECT_EQ(s.work.limits.maxChannelNumber, want.maxChannelNumber) << m.name;
      EXPECT_EQ(s.work.limits.txMinKHz, want.txMinKHz) << m.name;
      EXPECT_EQ(s.work.limits.txMaxKHz, want.txMaxKHz) << m.name << " H " << optionH;
      EXPECT_EQ(s.work.limits.rxMinKHz, want.rxMinKHz) << m.name;
      EXPECT_EQ(s.work.limits.rxMaxKHz, want.rxMaxKHz) << m.name;
      EXPECT_EQ(s.work.limits.modelId, want.modelId) << m.name;
    }
  }
  // Option H lowers the transmit limit of the models that have it: the table above is not
  // the same limits twice.
  ProgramState ps;
  ps.work.radioType = Radio7370;
  ps.work.configuration.optionH = true;
  ApplyLimits(ps.work);
  EXPECT_EQ(ps.work.limits.txMaxKHz, 23000);
}

}  // namespace
}  // namespace tavir
