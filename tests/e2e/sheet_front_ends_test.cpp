// eprom-tool sheet against the programmer itself: the same bytes as PRINT CHANNELS puts on
// paper after READ EPROM of the part, its numbers as PRINT CHANNELS takes them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "channels/record_sheet.h"
#include "eprom_tool/sheet_fixture.h"
#include "shell/shell.h"

namespace tavir::tool::testing {
namespace {

class SheetTest : public SheetFixture {
 protected:
  // What PRINT CHANNELS puts on paper after READ EPROM of the part, with the numbers typed.
  std::string ProgrammerPaper(RadioType type, const std::vector<uint8_t>& part,
                              const std::string& order, const std::string& serial) {
    test::Harness h;
    h.PrepareState(type);
    test::FakeMa1000 ma1000{h.clock};
    ma1000.Install(h.serial);
    ma1000.InsertPart(part);
    h.state.flow.menuChoice = 3;
    h.keys.Enter();              // READ EPROM
    h.keys.Enter();              // the EPROM is in its socket
    h.keys.Key(' ');             // the EPROM information
    h.keys.Type("p\r");          // PRINT CHANNELS
    h.keys.Type(order + "\r");   // order number
    h.keys.Type(serial + "\r");  // serial number
    h.keys.Esc();                // leave the program
    MainLoop(h.state, h.sv());
    EXPECT_EQ(h.keys.Remaining(), 0u) << h.Dump();
    return h.printer.printed;
  }
};

TEST_F(SheetTest, BothFrontEndsGiveTheSameBytesForEveryModelAndSize) {
  for (RadioType type : {Radio7340, Radio7340S, Radio7340B, Radio7370, Radio7370S}) {
    for (int n : {1, 40, 41, 99, 100, 501}) {
      if (n > LimitsFor(type, false).maxChannels) continue;
      const std::string what = std::string(ModelName(type)) + " " + std::to_string(n);
      const std::vector<uint8_t> part = Part(type, n);
      WriteBytes(Path("part.bin"), part);
      const std::string paper = ProgrammerPaper(type, part, "wk52a", "sn0042");
      ASSERT_NE(paper.find("Order Number   : WK52A"), std::string::npos) << what;
      if (n > 1) {  // the last channel, which the run left alone
        ASSERT_NE(paper.find(ChannelCell(mkimage::SampleChannels(type, n, 7).back())),
                  std::string::npos)
            << what;
      }
      const ToolRun r = Run({"sheet", Path("part.bin"), "--order", "wk52a", "--serial", "sn0042"});
      EXPECT_EQ(r.status, 0) << what << r.err;
      EXPECT_EQ(r.err, "") << what;
      EXPECT_EQ(r.out, paper) << what;
    }
  }
}

TEST_F(SheetTest, TheNumbersTakeWhatPrintChannelsLetsBeTyped) {
  const std::vector<uint8_t> part = Part(Radio7370, 3);
  WriteBytes(Path("part.bin"), part);
  struct Case {
    std::string order, serial;
    bool taken;
    const char* why;  // in the message of a refused one
  };
  const Case cases[] = {
      {"", "", true, ""},
      {"abc:;<=>?@[\\]^_`xyz", "0123456789", true, ""},  // the ends of "0" to "z"
      {"12345678901234567890", "ABCDEFGHIJ", true, ""},
      {"123456789012345678901", "S", false, "at most 20 characters, not 21"},
      {"O", "ABCDEFGHIJK", false, "at most 10 characters, not 11"},
      {"AB-1", "S", false, "\"-\" cannot be typed in the order number"},
      {"AB 1", "S", false, "\" \" cannot be typed in the order number"},
      {"A", "S{", false, "\"{\" cannot be typed in the serial number"},
      {"A", "S/1", false, "\"/\" cannot be typed in the serial number"},
  };
  for (const Case& c : cases) {
    const ToolRun r = Run({"sheet", Path("part.bin"), "--order", c.order, "--serial", c.serial});
    EXPECT_EQ(r.status, c.taken ? 0 : 2) << c.order << " " << c.serial;
    if (c.taken) {
      // The programmer types the characters one by one; backslash and friends as well.
      EXPECT_EQ(r.out, ProgrammerPaper(Radio7370, part, c.order, c.serial)) << c.order;
    } else {
      EXPECT_EQ(r.out, "") << c.order;
      EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
    }
  }
}

}  // namespace
}  // namespace tavir::tool::testing
