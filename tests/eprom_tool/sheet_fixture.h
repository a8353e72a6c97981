// The parts eprom-tool sheet is run on.
#pragma once

#include <vector>

#include "tool_fixture.h"

namespace tavir::tool::testing {

class SheetFixture : public ToolTest {
 protected:
  // A part of n channels: tones in use, inhibited and receive-only channels (the sample's
  // mix), option SN on the 7370s, a long version text, one programming run that changed
  // channel 1.
  std::vector<uint8_t> Part(RadioType type, int n) {
    mkimage::FactoryPlan plan;
    plan.type = type;
    plan.channels = mkimage::SampleChannels(type, n, 7);
    plan.configuration.optionSN = type == Radio7370 || type == Radio7370S;
    plan.version = "V3.22 B4";  // longer than the 6 characters the programmer keeps
    mkimage::ProgrammingRun run;
    run.channels = mkimage::SampleChannels(type, 1, 11, 1);
    run.date = DateTime{2001, 3, 4, 5, 6, 7};
    plan.runs.push_back(run);
    return mkimage::DataFile(mkimage::BuildFactoryImage(plan), EpromSizeKiB(type));
  }
};

}  // namespace tavir::tool::testing
