// mkimage's channels in CHANNEL ENTRY: every channel of its default images, as READ EPROM
// decodes them, is one the editor shows, reads back unchanged and lets the operator leave,
// for every model, with and without option H, and in the image the demo starts with.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "editor_fixture.h"
#include "eprom/image_decoder.h"
#include "screens/channels/channel_validation.h"
#include "tools/mkimage/mkimage.h"

namespace tavir {
namespace {

namespace fs = std::filesystem;

std::vector<ChannelRecord> Records(const ChannelList& list) {
  std::vector<ChannelRecord> out;
  for (const ChannelNode* n = list.first(); n != nullptr; n = n->next) out.push_back(n->record);
  return out;
}

class MkimageChannels : public test::EditorFixture {
 protected:
  // The image into the lists and the configuration as READ EPROM leaves them.
  void Read(RadioType type, EpromImage image) {
    h.PrepareState(type);
    DecodeImage(ImageSpan(image.data(), kImageSize), type, false,
                DecodeTarget{h.state.work.workingList, h.state.eprom.epromList,
                             h.state.work.configuration, h.state.eprom.epromId});
    h.state.work.workingList.SortList();
    h.state.eprom.epromList.SortList();
    ApplyLimits(h.state.work);
  }

  // Down through every channel, then ESC: the editor never holds the operator on one and
  // leaves; empty when it did, else the channel it stopped on and what it showed.
  std::string WalkAndLeave() {
    Begin();
    const int count = CountChannels(h.state.work.workingList.head());
    const int beeps = Beeps();
    for (int i = 1; i < count; ++i) {
      const ChannelNode* before = st().currentChannel;
      Ext(scan::Down);
      if (st().currentChannel == before || Beeps() != beeps)
        return "held on channel " + std::to_string(before->record.channelNumber) + ": " +
               h.Row(st().currentRow) + " / " + Prompt();
    }
    Key(27);
    if (!st().leaveRequested || Beeps() != beeps)
      return "ESC refused on channel " + std::to_string(CurrentNumber()) + ": " +
             h.Row(st().currentRow) + " / " + Prompt();
    return "";
  }
};

TEST_F(MkimageChannels, EveryDefaultChannelOfEachModelIsLeftAsItIs) {
  for (RadioType type : {Radio7340, Radio7340S, Radio7340B, Radio7370, Radio7370S}) {
    for (bool optionH : {false, true}) {
      for (uint32_t seed = 1; seed <= 8; ++seed) {
        mkimage::FactoryPlan plan;
        plan.type = type;
        plan.configuration.optionH = optionH;
        const int count = std::min<int>(LimitsFor(type, optionH).maxChannels, 150);
        plan.channels = mkimage::SampleChannels(type, count, seed);
        Read(type, mkimage::BuildFactoryImage(plan));
        ASSERT_EQ(h.state.work.configuration.optionH, optionH);
        const std::string what =
            std::string(ModelName(type)) + (optionH ? " H" : "") + " seed " + std::to_string(seed);
        EXPECT_FALSE(ChannelsFailValidation(h.state.work, h.sv(), h.state.work.workingList))
            << what;
        EXPECT_EQ(WalkAndLeave(), "") << what;
        EXPECT_TRUE(Records(h.state.work.workingList) == plan.channels)
            << what << ": changed in the editor";
      }
    }
  }
}

// The mkimage program as the demo runs it (channels, programming runs, the model's part
// size) and in the older layout; with --any-options it makes the refused channels that
// some tests need, and says so.
TEST_F(MkimageChannels, TheProgramsImagesAsTheDemoMakesThem) {
  struct Case {
    const char* model;
    RadioType type;
    const char* extra;
    bool refused;
  };
  const Case cases[] = {
      {"7340", Radio7340, "--channels 24 --runs 3", false},
      {"7340S", Radio7340S, "--channels 24 --runs 3", false},
      {"7340B", Radio7340B, "--channels 24 --runs 3", false},
      {"7370", Radio7370, "--channels 24 --runs 3", false},
      {"7370S", Radio7370S, "--channels 24 --runs 3", false},
      {"7370", Radio7370, "--channels 60 --runs 40 --seed 9", false},
      {"7340", Radio7340, "--channels 40 --older", false},
      {"7370", Radio7370, "--channels 24 --any-options", true},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    const fs::path out = dir.path() / "eprom.bin";
    const std::string command = std::string("'") + MKIMAGE_PROGRAM + "' --model " + c.model +
                                " --out '" + out.string() + "' " + c.extra + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<uint8_t> file = test::ReadFile(out);
    ASSERT_GE(file.size(), static_cast<size_t>(kImageSize)) << c.extra;
    EpromImage image(file.end() - kImageSize, file.end());
    image.resize(kImageBufferSize, 0xFF);
    Read(c.type, image);
    ASSERT_GT(CountChannels(h.state.work.workingList.head()), 0) << c.extra;
    const std::string problem = WalkAndLeave();
    if (c.refused) {
      EXPECT_NE(problem, "") << c.model << " " << c.extra;
    } else {
      EXPECT_EQ(problem, "") << c.model << " " << c.extra;
    }
  }
}

}  // namespace
}  // namespace tavir
