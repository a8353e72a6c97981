// CONFIGURATION and PRINT CHANNELS reached from SELECT FUNCTION in the main loop.
#include <gtest/gtest.h>

#include <string>

#include "channels/record_sheet.h"
#include "screens/print/print_channels.h"
#include "screens/print/three_channels.h"
#include "shell/shell.h"
#include "support/harness.h"

namespace tavir {
namespace {

class ConfigurationMenuTest : public ::testing::Test {
 protected:
  ConfigurationMenuTest() { h.PrepareState(Radio7340B); }
  test::Harness h;
};

TEST_F(ConfigurationMenuTest, ReachedFromTheMainMenu) {
  h.state.link.linkOk = true;
  h.state.socket.Verified(true);  // the EPROM is known, no read needed
  h.state.flow.menuChoice = 5;
  h.keys.Enter();          // CONFIGURATION
  h.keys.Type("o\r");      // OPTION SN
  h.keys.Type("s\r\x1b");  // SN ENABLED, then back
  h.keys.Esc();            // configuration menu
  h.keys.Esc();            // main menu: leave the program
  MainLoop(h.state, h.sv());
  EXPECT_EQ(h.keys.Remaining(), 0u);
  EXPECT_TRUE(h.state.work.configuration.optionSN);
}

// Three channels of a 7370 and the EPROM's identity, as PRINT CHANNELS prints them.
class PrintChannelsTest : public ::testing::Test {
 protected:
  PrintChannelsTest() { print_test::PrepareThreeChannels(h); }
  test::Harness h;
};

TEST_F(PrintChannelsTest, ReachedFromTheMainMenu) {
  h.state.link.linkOk = true;
  h.state.socket.Verified(true);  // the EPROM is known, no read needed
  h.state.flow.menuChoice = 9;
  h.keys.Enter();  // PRINT CHANNELS
  h.keys.Type(
      "A1\r"
      "B2\r");   // order and serial numbers
  h.keys.Esc();  // leave the program from the main menu
  MainLoop(h.state, h.sv());
  EXPECT_EQ(h.state.work.configuration.orderNumber.substr(0, 3), "A1 ");
  EXPECT_EQ(h.printer.printed, WriteReport(SheetSourceOf(h.state)));
  // The sheet as it comes off the paper, written out here rather than built by the code it
  // checks: the numbers as typed, the three channels, CR LF and the closing form feed.
  const std::string heading = "Chan TxRxFreq  RxFreq  Options Enabled  ";
  const std::string sheet =
      "\r\n"
      "TAVIR 7370 - OPTION 437HX EPROM PROGRAMMER     Selective call option\r\n"
      "             43700123-1XX Iss 3.22             Self ident:\r\n"
      "Tcvr Serial No : B2                            Called Address:\r\n"
      "Order Number   : A1                  \r\n" +
      std::string(24, ' ') + "\r\n" + std::string(61, ' ') + "\r\n" + heading + heading +
      "\r\n"
      "   1  4001.0                            \r\n"
      "   2  4002.0                            \r\n"
      "   3  4003.0                            \r\n"
      "\f\r\n";
  EXPECT_EQ(h.printer.printed, sheet);
}

}  // namespace
}  // namespace tavir
