// A technician's session through the whole program on the test console: CHANNEL ENTRY from
// the main menu (the EPROM read through the in-process MA1000 first), three channels typed
// in (duplex, receive only, with options), a fourth deleted again, ESC, SAVE FILE TO as a
// NEW FILE; the channel file holds exactly the three records.
#include <gtest/gtest.h>

#include <filesystem>

#include "shell/shell.h"
#include "support/fake_serial.h"
#include "support/harness.h"
#include "tools/mkimage/mkimage.h"

namespace tavir {
namespace {

TEST(ChannelEntrySession, EnterDeleteLeaveAndSaveAsANewFile) {
  test::Harness h;
  h.PrepareState(Radio7340);
  test::FakeMa1000 peer{h.clock};
  peer.Install(h.serial);
  mkimage::FactoryPlan plan;
  plan.type = Radio7340;
  const auto image = mkimage::BuildFactoryImage(plan);
  peer.InsertPart(mkimage::DataFile(image, EpromSizeKiB(Radio7340)));

  std::vector<std::string> editorTitles;
  h.keys.OnRead([&](int) {
    if (h.Text(1, 1, 13) == "CHANNEL ENTRY") editorTitles.push_back(h.Text(38, 1, 38));
  });
  h.state.flow.menuChoice = 7;
  h.keys.Enter();  // CHANNEL ENTRY
  h.keys.Enter();  // the EPROM is in its socket
  // Duplex: transmit 4125, receive 4420.
  h.keys.Type("10").Key(9).Type("4125").Key(9).Type("4420").Enter();
  // Receive only: TxRxFreq left empty inhibits the transmitter.
  h.keys.Type("20").Key(9).Key(9).Type("6215").Enter();
  // Options E, W and L on 8291.50 kHz.
  h.keys.Type("30").Key(9).Type("8291.5").Key(9).Key(9).Type("e w l").Enter();
  // A fourth channel, deleted again.
  h.keys.Type("40").Key(9).Type("2000").Extended(scan::Del);
  h.keys.Esc();
  // SAVE FILE TO: NEW FILE named site1.
  h.keys.Enter().Type("site1").Enter();
  h.keys.Esc();  // leave the program
  MainLoop(h.state, h.sv());
  ASSERT_EQ(h.keys.Remaining(), 0u) << h.Dump();

  ASSERT_FALSE(editorTitles.empty());
  EXPECT_EQ(editorTitles.front(), "Filename : PROMFILE        RADIO 7340 ");
  EXPECT_EQ(h.state.work.configuration.deletedChannels, std::vector<uint16_t>{40});
  EXPECT_EQ(h.state.work.currentFileName, "site1.40");

  // The records as the channel file holds them: 27 bytes each, words little-endian; the
  // spare word holds the 7340's blank channel number, 255.
  const std::vector<uint8_t> expected = {
      // 10: receive 4420.00 (0x1144), transmit 4125.00 (0x101D)
      0x00,
      0xFF,
      0x00,
      0x0A,
      0x00,
      0x44,
      0x11,
      0x00,
      0x1D,
      0x10,
      0x00,
      0x00,
      0x01,
      0x01,
      0x03,
      0x01,
      0x01,
      0x01,
      0x00,
      0x03,
      0x02,
      0x01,
      0x01,
      0x01,
      0x01,
      0x17,
      0x01,
      // 20: receive 6215.00 (0x1847), no transmit frequency, transmitter inhibited
      0x00,
      0xFF,
      0x00,
      0x14,
      0x00,
      0x47,
      0x18,
      0x00,
      0xFF,
      0xFF,
      0xFF,
      0x00,
      0x01,
      0x01,
      0x03,
      0x00,
      0x01,
      0x01,
      0x00,
      0x03,
      0x02,
      0x01,
      0x01,
      0x01,
      0x01,
      0x17,
      0x01,
      // 30: 8291.50 (0x2063, 50 hundredths), E and W enabled, lower sideband
      0x00,
      0xFF,
      0x00,
      0x1E,
      0x00,
      0x63,
      0x20,
      0x32,
      0xFF,
      0xFF,
      0xFF,
      0x00,
      0x00,
      0x00,
      0x03,
      0x01,
      0x01,
      0x01,
      0x00,
      0x03,
      0x01,
      0x01,
      0x01,
      0x01,
      0x01,
      0x17,
      0x01,
  };
  const auto file = h.DriveRoot('C') / "site1.40";
  ASSERT_TRUE(std::filesystem::exists(file)) << h.Dump();
  const std::vector<uint8_t> bytes = test::ReadFile(file);
  ASSERT_EQ(bytes.size(), expected.size());
  for (size_t i = 0; i < bytes.size(); ++i)
    EXPECT_EQ(bytes[i], expected[i]) << "record " << i / 27 + 1 << " byte " << i % 27;
  EXPECT_TRUE(std::filesystem::exists(h.DriveRoot('C') / "site1.GL0"));
}

}  // namespace
}  // namespace tavir
