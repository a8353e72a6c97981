// READ EPROM through the in-process MA1000, then PRINT CHANNELS from the main menu to the
// real printer device on a file: the paper gets the sheet of the EPROM's channels.
#include <gtest/gtest.h>

#include <filesystem>

#include "channels/record_sheet.h"
#include "platform/printer_device.h"
#include "screens/print/print_channels.h"
#include "shell/shell.h"
#include "support/fake_serial.h"
#include "support/harness.h"
#include "tools/mkimage/mkimage.h"

namespace tavir {
namespace {

ChannelRecord Channel(RadioType type, uint16_t number, uint16_t rxKHz, uint16_t txKHz) {
  ChannelRecord r = ChannelRecord::Default(type);
  r.channelNumber = number;
  r.rxKHz = rxKHz;
  r.rxTenHz = 50;
  r.txKHz = txKHz;
  r.txTenHz = 0;
  return r;
}

TEST(PrintFromEprom, ReadEpromThenPrintChannelsToAFilePrinter) {
  test::Harness h;
  h.PrepareState(Radio7370);
  test::FakeMa1000 peer{h.clock};
  peer.Install(h.serial);
  mkimage::FactoryPlan plan;
  plan.type = Radio7370;
  plan.epromId = "52-83417";
  plan.version = "V3.22";
  ChannelRecord inhibited = Channel(Radio7370, 12, 8291, 8291);
  inhibited.txEnabled = 0;
  ChannelRecord toned = Channel(Radio7370, 300, 16420, 0xFFFF);
  toned.twoToneOff = 0;
  toned.twoTonePair = 3;  // T1
  plan.channels = {Channel(Radio7370, 1, 2182, 2182), inhibited, toned};
  peer.InsertPart(mkimage::DataFile(mkimage::BuildFactoryImage(plan), EpromSizeKiB(Radio7370)));

  test::TempDir paper;
  const auto sheet = paper.path() / "sheet.prn";
  DevicePrinter printer(sheet.string());
  Services sv{*h.ui, h.clock, *h.drives, h.serial, printer};

  h.state.flow.menuChoice = 3;
  h.keys.Enter();         // READ EPROM
  h.keys.Enter();         // the EPROM is in its socket
  h.keys.Key(' ');        // the EPROM information
  h.keys.Type("p\r");     // PRINT CHANNELS
  h.keys.Type("ord7\r");  // order number
  h.keys.Type("s99\r");   // serial number
  h.keys.Esc();           // leave the program
  MainLoop(h.state, sv);
  ASSERT_EQ(h.keys.Remaining(), 0u) << h.Dump();

  ASSERT_EQ(CountChannels(h.state.work.workingList.head()), 3);
  const std::vector<uint8_t> printed = test::ReadFile(sheet);
  const std::string onPaper(printed.begin(), printed.end());
  EXPECT_EQ(onPaper, WriteReport(SheetSourceOf(h.state)));
  EXPECT_NE(onPaper.find(std::string(13, ' ') + "52-83417-1XX Iss 3.22  "), std::string::npos)
      << onPaper;
  EXPECT_NE(onPaper.find("Order Number   : ORD7"), std::string::npos);
  EXPECT_NE(onPaper.find("Tcvr Serial No : S99       "), std::string::npos);
  EXPECT_NE(onPaper.find("   1  2182.0   2182.5 "), std::string::npos) << onPaper;
  EXPECT_NE(onPaper.find("  12  INHIBIT  8291.5 "), std::string::npos) << onPaper;
  EXPECT_NE(onPaper.find(" 300 16420.5          "), std::string::npos) << onPaper;
  EXPECT_NE(onPaper.find(std::string(47, ' ') + "T1: 880/1240 Hz\r\n"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(h.DriveRoot('C') / "isoprint.prn"));
}

}  // namespace
}  // namespace tavir
