// From the main menu: READ EPROM through the in-process MA1000, then SELECT FILE adds a
// prepared channel file pair, and the menu's channel count is the sum.
#include <gtest/gtest.h>

#include "chanfile/channel_file_format.h"
#include "shell/shell.h"
#include "support/fake_serial.h"
#include "support/harness.h"
#include "tools/mkimage/mkimage.h"

namespace tavir {
namespace {

TEST(SelectAfterRead, FileChannelsAreAddedToTheEpromChannels) {
  test::Harness h;
  h.PrepareState(Radio7370);
  const auto drive = h.AddDrive('A');
  h.state.startup.channelDrive = "a:";
  test::FakeMa1000 peer{h.clock};
  peer.Install(h.serial);
  mkimage::FactoryPlan plan;
  plan.type = Radio7370;
  plan.epromId = "52-83417";
  plan.version = "V3.22";
  plan.channels = {test::SimplexChannel(Radio7370, 1, 2182),
                   test::SimplexChannel(Radio7370, 2, 4125)};
  const auto image = mkimage::BuildFactoryImage(plan);
  peer.InsertPart(mkimage::DataFile(image, EpromSizeKiB(Radio7370)));

  // The pair on the channel drive: one channel the EPROM has too, two new ones.
  std::vector<uint8_t> channels;
  for (const auto& r :
       {test::SimplexChannel(Radio7370, 2, 6215), test::SimplexChannel(Radio7370, 10, 8291),
        test::SimplexChannel(Radio7370, 11, 12290)}) {
    const auto b = r.ToBytes();
    channels.insert(channels.end(), b.begin(), b.end());
  }
  test::WriteFile(drive / "STATION.70", channels);
  ConfigurationRecords fileConfig;
  fileConfig.twoTonePairs[1] = TonePair{0x0600, 0x0700};
  const auto companion = EncodeCompanion(fileConfig);
  test::WriteFile(drive / "STATION.GL3", {companion.begin(), companion.end()});

  std::vector<std::string> menus;
  h.keys.OnRead([&](int) {
    if (h.ScreenHas("SELECT FUNCTION")) menus.push_back(h.Row(11));
  });
  h.state.flow.menuChoice = 3;
  h.keys.Enter();   // READ EPROM
  h.keys.Enter();   // the EPROM is in its socket
  h.keys.Key(' ');  // the EPROM information
  h.keys.Key('s');  // SELECT FILE
  h.keys.Enter();
  h.keys.Enter();   // the model's files
  h.keys.Key(' ');  // the warning screen
  h.keys.Enter();   // STATION
  h.keys.Esc();     // leave the program
  MainLoop(h.state, h.sv());
  ASSERT_EQ(h.keys.Remaining(), 0u) << h.Dump();

  ASSERT_GE(menus.size(), 3u);
  EXPECT_NE(menus[1].find("Channels:2"), std::string::npos) << menus[1];
  EXPECT_NE(menus.back().find("Channels:4"), std::string::npos) << menus.back();
  EXPECT_EQ(h.state.work.currentFileName, "STATION.70");
  std::vector<uint16_t> numbers;
  for (const ChannelNode* n = h.state.work.workingList.first(); n != nullptr; n = n->next)
    numbers.push_back(n->record.channelNumber);
  EXPECT_EQ(numbers, (std::vector<uint16_t>{1, 2, 10, 11}));
  EXPECT_EQ(h.state.work.workingList.first()->next->record.rxKHz, 6215);  // replaced by the file
  EXPECT_EQ(h.state.work.configuration.twoTonePairs[1], (TonePair{0x0600, 0x0700}));
}

}  // namespace
}  // namespace tavir
