// PRINT CHANNELS and CONFIGURATION in a real terminal against the simulator: the sheet of
// the EPROM's channels lands on a file printer, and a tone pair changed in the two-tone
// editor is programmed and read back.
#include <gtest/gtest.h>

#include <filesystem>

#include "channels/radio.h"
#include "channels/record_sheet.h"
#include "channels/tones.h"
#include "eprom/image_decoder.h"
#include "sim_rig.h"
#include "support/harness.h"
#include "tmux_session.h"

namespace tavir::test {
namespace {

struct Decoded {
  ChannelList list;
  ChannelList epromList;
  ConfigurationRecords configuration;
};

// Decodes the image in the upper half of a 64 KiB part.
void DecodeUpperHalf(const std::vector<uint8_t>& part, Decoded& d) {
  ASSERT_EQ(part.size(), 65536u);
  std::vector<uint8_t> image(part.begin() + 32768, part.end());
  d.list.NewList();
  d.epromList.NewList();
  std::string id;
  DecodeImage(image, Radio7370, false, {d.list, d.epromList, d.configuration, id});
}

class PrintAndConfigure : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    WriteSerialSettings(work_.str());
  }
  void ReadEprom(TmuxSession& t, const std::string& expect) {
    t.Literal("r");
    t.Keys("Enter");
    ASSERT_TRUE(t.WaitFor("Hit Return when ready..")) << t.Screen();
    t.Keys("Enter");
    ASSERT_TRUE(t.WaitFor("EPROM Information.")) << t.Screen();
    EXPECT_NE(t.Screen().find(expect), std::string::npos) << t.Screen();
    t.Keys("Enter");
    ASSERT_TRUE(t.WaitFor("SELECT FUNCTION")) << t.Screen();
  }
  // CONFIGURATION (below READ EPROM), then TWO TONE; the editor's screen.
  std::string OpenTwoTone(TmuxSession& t) {
    t.Literal("r");
    t.Keys("Down Enter");
    if (!t.WaitFor("SELECT CONFIGURATION SETTING TO EDIT")) return t.Screen();
    t.Keys("Right Enter");
    if (!t.WaitFor("Two Tone Frequency Pairs")) return t.Screen();
    return t.Screen();
  }
  void LeaveTwoTone(TmuxSession& t) {
    t.Keys("Escape");
    // Channels of the image may use a pair without tones: the warning, and ESC leaves.
    for (int i = 0; i < 4 && !t.WaitFor("SELECT CONFIGURATION SETTING TO EDIT",
                                        std::chrono::milliseconds(1500));
         ++i)
      t.Keys("Escape");
    ASSERT_TRUE(t.WaitFor("SELECT CONFIGURATION SETTING TO EDIT")) << t.Screen();
    t.Keys("Escape");
    ASSERT_TRUE(t.WaitFor("SELECT FUNCTION")) << t.Screen();
  }
  TempDir work_;
};

TEST_F(PrintAndConfigure, TheSheetIsPrintedAndAChangedToneIsProgrammed) {
  // Channels with every option bit, so the sheet shows option A and T4 as well.
  SimRig sim(work_.str(), "7370", {"--channels", "5", "--runs", "1", "--any-options"});
  ASSERT_TRUE(sim.Started()) << ReadText(work_.str() + "/ma1000-sim.out");
  Decoded before;
  DecodeUpperHalf(sim.Eprom(), before);
  TmuxSession t(BuildDir() + "/programmer", work_.str(), sim.ProgrammerEnv());
  ASSERT_TRUE(t.ToMainMenu("Right Right Enter")) << t.Screen();  // 7370
  ReadEprom(t, "No. of Channels  :   5");

  // PRINT CHANNELS: order and serial numbers, then the sheet goes to the printer.
  t.Literal("p");
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("Order")) << t.Screen();
  t.Literal("ord7");
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("Serial")) << t.Screen();
  t.Literal("s99");
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("SELECT FUNCTION")) << t.Screen();
  const std::string sheet = ReadText(sim.PrinterPath());
  // The simulator's five channels (transmit / receive kHz, options on):
  //   1: 23318.63 / 2100.39, A            2: 5056.16 / 2101.02, A S O W, T4
  //   3: 4449.37 / 2102.96, S W           4: inhibited / 2548.98, LU S O W
  //   5: 7240.13 / 21749.99, S O
  // T4 has no tones, so no tone line names a pair; SN is off.
  const std::string heading = "Chan TxRxFreq  RxFreq  Options Enabled  ";
  const std::string expected =
      "\r\n"
      "TAVIR 7370 - OPTION 437HX EPROM PROGRAMMER     Selective call option\r\n"
      "             52-83417-1XX Iss 3.22             Self ident:\r\n"
      "Tcvr Serial No : S99                           Called Address:\r\n"
      "Order Number   : ORD7                \r\n" +
      std::string(24, ' ') + "\r\n" + std::string(61, ' ') + "\r\n" + heading + heading +
      "\r\n"
      "   1 23318.63  2100.39 A                \r\n"
      "   2  5056.16  2101.02 A     S O W T4   \r\n"
      "   3  4449.37  2102.96       S   W      \r\n"
      "   4  INHIBIT  2548.98    LU S O W      \r\n"
      "   5  7240.13 21749.99       S O        \r\n"
      "\f\r\n";
  EXPECT_EQ(sheet, expected);
  EXPECT_FALSE(std::filesystem::exists(work_.path() / kReportFileName));

  // T1's first tone becomes 1000 Hz.
  const std::string editor = OpenTwoTone(t);
  ASSERT_NE(editor.find("T1 = 880   1240"), std::string::npos) << editor;
  t.Keys("BSpace BSpace BSpace");
  t.Literal("1000");
  ASSERT_TRUE(t.WaitFor("T1 = 1000  1240")) << t.Screen();
  LeaveTwoTone(t);

  t.Literal("r");
  t.Keys("Right Enter");  // PROGRAM EPROM
  ASSERT_TRUE(t.WaitFor("Hit Return when ready..")) << t.Screen();
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("Programming Completed Successfully !", std::chrono::seconds(30)))
      << t.Screen();
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("SELECT FUNCTION")) << t.Screen();

  Decoded after;
  DecodeUpperHalf(sim.Eprom(), after);
  // The pair keeps its higher tone (the lower divisor) first: 1240 Hz stays, 880 became 1000.
  EXPECT_EQ(after.configuration.twoTonePairs[0].toneA, before.configuration.twoTonePairs[0].toneA);
  EXPECT_EQ(after.configuration.twoTonePairs[0].toneB, HzToDivisor(1000));
  EXPECT_EQ(before.configuration.twoTonePairs[0].toneB, HzToDivisor(880));

  // Read back: the editor shows the programmed pair.
  ReadEprom(t, "No. of Channels  :   5");
  EXPECT_NE(OpenTwoTone(t).find("T1 = 1000  1240"), std::string::npos) << t.Screen();
  LeaveTwoTone(t);
  t.Keys("Escape");
  EXPECT_EQ(t.WaitExit(), 0) << t.Screen();
}

}  // namespace
}  // namespace tavir::test
