// Random working lists, edits and deletions, programmed run after run until the EPROM is
// full, on images of every model: after every run the image verifies, sums to the model's
// id, differs from the one before only by bits gone from 1 to 0, and reads back as exactly
// the working list and the configuration that were programmed.
#include <gtest/gtest.h>

#include <random>

#include "eprom/image_builder.h"
#include "operations/program_eprom.h"
#include "operations/verified_image.h"
#include "screens/channels/channel_validation.h"
#include "support/eprom_fixtures.h"
#include "support/harness.h"

namespace tavir {
namespace {

class ProgramUntilFull : public ::testing::TestWithParam<RadioType> {
 protected:
  test::Harness h;
  std::mt19937 rng{static_cast<uint32_t>(1234 + GetParam())};
  int Pick(int lo, int hi) {
    return lo + static_cast<int>(rng() % static_cast<uint32_t>(hi - lo + 1));
  }

  // What the main loop does after READ EPROM: a clean state, the image verified and decoded.
  void Acquire(const EpromImage& image) {
    ProgramState& s = h.state;
    s.work.workingList.NewList();
    s.eprom.epromList.NewList();
    ResetConfiguration(s.work.configuration);
    s.work.configuration.deletedChannels.clear();
    s.flow.operationFailed = false;
    s.eprom.image = image;
    s.socket.Read(true);
    s.link.linkOk = true;
    ops_test::VerifiedAndDecoded(h.state, h.sv());
    ApplyLimits(s.work);
  }

  // Edits as CHANNEL ENTRY and CONFIGURATION would make them.
  void Edit(int run) {
    ProgramState& s = h.state;
    const RadioType type = GetParam();
    const RadioLimits l = LimitsFor(type, false);
    // Delete a few.
    for (ChannelNode* n = s.work.workingList.first(); n != nullptr;) {
      if (Pick(0, 9) == 0) {
        s.work.configuration.deletedChannels.push_back(n->record.channelNumber);
        s.work.configuration.channelsDeleted = true;
        bool forward = false;
        RemoveNode(n, forward);
        if (!forward) break;
      } else {
        n = n->next;
      }
    }
    // Retune a few.
    for (ChannelNode* n = s.work.workingList.first(); n != nullptr; n = n->next)
      if (Pick(0, 6) == 0) n->record.rxKHz = static_cast<uint16_t>(Pick(l.rxMinKHz, l.rxMaxKHz));
    // Add a few, some of them numbers that were just deleted.
    const int adds = Pick(0, 25);
    for (int i = 0; i < adds && CountChannels(s.work.workingList.head()) < l.maxChannels; ++i) {
      const auto number = static_cast<uint16_t>(Pick(1, std::min<int>(l.maxChannelNumber, 600)));
      ChannelNode* at = s.work.workingList.head();
      bool found = false;
      FindChannel(static_cast<int16_t>(number), at, found);
      if (found) continue;
      InsertAfter(at, type);
      at->record = test::AnyBitChannels(type, 1, rng(), number)[0];
    }
    s.work.workingList.SortList();
    if (run % 4 == 1) {
      s.work.configuration.twoTonePairs[Pick(0, 3)] =
          TonePair{static_cast<uint16_t>(Pick(900, 2000)), static_cast<uint16_t>(Pick(900, 2000))};
      s.work.configuration.twoToneChanged = true;
    }
    if (run % 5 == 2) {
      s.work.configuration.optionSN = !s.work.configuration.optionSN;
      s.work.configuration.generalChanged = true;
    }
  }
};

TEST_P(ProgramUntilFull, EveryRunIsBurnableAndReadsBackAsProgrammed) {
  const RadioType type = GetParam();
  h.PrepareState(type);
  mkimage::FactoryPlan plan;
  plan.type = type;
  plan.channels = test::AnyBitChannels(type, 30, 99);
  plan.chainStart = 0x4000;  // leaves room for some tens of runs
  EpromImage current = mkimage::BuildFactoryImage(plan);
  Acquire(current);
  ASSERT_TRUE(h.state.socket.epromVerified());

  // The deletion warning is answered yes whenever a run kills a record; the one other key
  // wait is the EPROM FULL notice at the end.
  std::vector<std::string> unscripted;
  h.keys.OnRead([&](int) {
    if (h.keys.Remaining() != 0) return;
    if (h.Text(15, 14, 43) == "        Do you wish to continue ? (Y/N)    ") {
      h.keys.Key('Y');
      return;
    }
    unscripted.push_back(h.Text(15, 12, 41));
    h.keys.Key(' ');
  });
  int runs = 0;
  bool full = false;
  for (int run = 0; run < 400 && !full; ++run) {
    Edit(run);
    const std::vector<ChannelRecord> expected = test::Records(h.state.work.workingList);
    const ConfigurationRecords config = h.state.work.configuration;
    std::vector<EpromImage> sent;
    h.state.flow.operationFailed = false;
    ProgramEpromWith(h.state, h.sv(),
                     ProgrammingCalls{[](ProgramState& s, Services&) { s.flow.fileDialogMode = 0; },
                                      [&](ProgramState& s, Services&) {
                                        sent.push_back(s.eprom.image);
                                        s.flow.operationFailed = false;
                                      }});
    if (h.state.flow.operationFailed) {
      ASSERT_TRUE(h.state.eprom.epromFull) << "run " << run << "\n" << h.Dump();
      EXPECT_TRUE(sent.empty());
      EXPECT_EQ(h.state.eprom.image, current);
      EXPECT_EQ(unscripted, std::vector<std::string>{"      EPROM FULL !  No channels added.   "});
      full = true;
      break;
    }
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_TRUE(unscripted.empty()) << unscripted[0];
    const EpromImage& next = sent[0];
    ASSERT_TRUE(OnlyClearsBits(test::View(current), test::View(next))) << "run " << run;
    ASSERT_EQ(ImageWordSum(test::View(next)), ModelIdOf(type)) << "run " << run;
    ASSERT_EQ(test::Verified(next, type).result.failedStep, 0) << "run " << run;

    current = next;
    Acquire(current);
    ASSERT_TRUE(h.state.socket.epromVerified()) << "run " << run;
    ASSERT_EQ(test::Records(h.state.work.workingList), expected) << "run " << run;
    ASSERT_EQ(test::Records(h.state.eprom.epromList), expected) << "run " << run;
    EXPECT_EQ(h.state.work.configuration.twoTonePairs, config.twoTonePairs) << "run " << run;
    EXPECT_EQ(h.state.work.configuration.optionSN, config.optionSN) << "run " << run;
    ++runs;
  }
  EXPECT_TRUE(full);
  EXPECT_GT(runs, 10);
  RecordProperty("runs", runs);
}

INSTANTIATE_TEST_SUITE_P(EveryModel, ProgramUntilFull, ::testing::ValuesIn(test::kAllModels),
                         [](const auto& info) {
                           return std::string("Model") + ModelName(info.param);
                         });

}  // namespace
}  // namespace tavir
