// The images of the chain-start tests and one decode of them into fresh lists.
#pragma once

#include <optional>
#include <string>

#include "eprom/image_decoder.h"
#include "support/eprom_fixtures.h"

namespace tavir::chain_test {

// One decode into fresh lists, with or without the chain start handed in.
struct Decode {
  ChannelList working;
  ChannelList eprom;
  ConfigurationRecords configuration;
  std::string epromId = "unset";
  DecodeOutcome out;

  Decode(EpromImage image, RadioType type, std::optional<int> chainStart) {
    out = DecodeImage(ImageSpan(image.data(), kImageSize), type, false,
                      DecodeTarget{working, eprom, configuration, epromId}, chainStart);
  }
};

struct Case {
  RadioType type;
  bool downward;
  int signatureLength;
};

// A factory image of the case's model and layout with one programming run.
inline mkimage::FactoryPlan Plan(const Case& c) {
  mkimage::FactoryPlan plan = test::FactoryOf(c.type, mkimage::SampleChannels(c.type, 24, 11));
  plan.downward = c.downward;
  plan.signatureLength = c.signatureLength;
  mkimage::ProgrammingRun run;
  run.channels = mkimage::SampleChannels(c.type, 3, 12, 5);
  run.deleted = {2};
  plan.runs.push_back(run);
  return plan;
}

}  // namespace tavir::chain_test
