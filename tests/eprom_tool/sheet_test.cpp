// eprom-tool sheet: the record sheet of an image or a pair, to a file, standard output or
// the printer (beside PRINT CHANNELS itself: tests/e2e/sheet_front_ends_test.cpp).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "channels/record_sheet.h"
#include "sheet_fixture.h"

namespace tavir::tool::testing {
namespace {

using SheetTest = SheetFixture;

TEST_F(SheetTest, APairInNumberOrderWithItsTonesAndNoEpromIdentification) {
  // The pair's records out of order, a number twice (the later one counts) and a record
  // numbered 0 (no channel), as SELECT FILE takes them.
  ChannelList list;
  ChannelNode* ref = list.head();
  std::vector<ChannelRecord> records = mkimage::SampleChannels(Radio7370, 4, 3);
  records[0].channelNumber = 30;
  records[1].channelNumber = 7;
  records[2].channelNumber = 30;
  records[3].channelNumber = 0;
  records[1].twoToneOff = 1;
  records[2].twoToneOff = 0;
  records[2].twoTonePair = 3;  // T1, 880/1240 Hz by default
  for (const ChannelRecord& r : records) {
    InsertAfter(ref, Radio7370);
    ref->record = r;
  }
  ConfigurationRecords c;
  c.optionSN = true;
  WriteBytes(Path("site.70"), EncodeChannelFile(list));
  const auto companion = EncodeCompanion(c);
  WriteBytes(Path("site.GL3"), std::vector<uint8_t>(companion.begin(), companion.end()));

  const ToolRun r = Run({"sheet", Path("site.70"), "--serial", "x9"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = ReportLines(r.out);
  ASSERT_EQ(lines.size(), 11u) << r.out;
  EXPECT_EQ(lines[1], "TAVIR 7370 - OPTION 437HX EPROM PROGRAMMER     Selective call option");
  // The labels in their column 48 all the same.
  EXPECT_EQ(lines[2], std::string(21, ' ') + "-1XX Iss" + std::string(18, ' ') + "Self ident:");
  EXPECT_EQ(lines[3], "Tcvr Serial No : X9" + std::string(28, ' ') + "Called Address:");
  EXPECT_EQ(lines[4], "Order Number   :" + std::string(31, ' ') + "SN: Enabled");
  EXPECT_EQ(lines[5].substr(47), "T1: 880/1240 Hz");
  EXPECT_EQ(lines[8], ChannelCell(records[1]) + " ");  // 7 first
  EXPECT_EQ(lines[9], ChannelCell(records[2]) + " ");  // then the later 30
  EXPECT_EQ(lines[10], "\f");

  // A pair of more channels than the model takes gets no sheet.
  ChannelList many;
  ref = many.head();
  for (uint16_t n = 1; n <= 100; ++n) {
    InsertAfter(ref, Radio7340);
    ref->record.channelNumber = n;
  }
  WriteBytes(Path("many.40"), EncodeChannelFile(many));
  WriteBytes(Path("many.GL0"), std::vector<uint8_t>(companion.begin(), companion.end()));
  const ToolRun over = Run({"sheet", Path("many.40")});
  EXPECT_EQ(over.status, 1);
  EXPECT_EQ(over.out, "");
  EXPECT_NE(over.err.find("more than the 99 channels a 7340 takes"), std::string::npos) << over.err;
  EXPECT_NE(over.err.find("SELECT FILE would stop before channel 100"), std::string::npos)
      << over.err;

  // 99 channels and then a record of one of them: SELECT FILE counts it before it looks the
  // number up, and stops there, so this pair gets no sheet either; 99 alone get one.
  ChannelList full;
  ref = full.head();
  for (uint16_t n = 1; n <= 99; ++n) {
    InsertAfter(ref, Radio7340);
    ref->record.channelNumber = n;
  }
  WriteBytes(Path("full.40"), EncodeChannelFile(full));
  WriteBytes(Path("full.GL0"), std::vector<uint8_t>(companion.begin(), companion.end()));
  EXPECT_EQ(Run({"sheet", Path("full.40")}).status, 0);
  InsertAfter(ref, Radio7340);
  ref->record.channelNumber = 5;
  WriteBytes(Path("full.40"), EncodeChannelFile(full));
  const ToolRun repeated = Run({"sheet", Path("full.40")});
  EXPECT_EQ(repeated.status, 1);
  EXPECT_EQ(repeated.out, "");
  EXPECT_NE(repeated.err.find("SELECT FILE would stop before channel 5"), std::string::npos)
      << repeated.err;
}

TEST_F(SheetTest, ToAFileOrStandardOutputAndNothingOfAnImageThatDoesNotVerify) {
  std::vector<uint8_t> part = Part(Radio7340B, 12);
  WriteBytes(Path("part.bin"), part);
  const ToolRun toOut = Run({"sheet", Path("part.bin")});
  ASSERT_EQ(toOut.status, 0);
  EXPECT_EQ(Run({"sheet", Path("part.bin"), "-o", "-"}).out, toOut.out);
  const ToolRun toFile = Run({"sheet", Path("part.bin"), "-o", Path("sheet.prn")});
  EXPECT_EQ(toFile.status, 0);
  EXPECT_EQ(toFile.out, "");
  const std::vector<uint8_t> file = ReadBytes(Path("sheet.prn"));
  EXPECT_EQ(std::string(file.begin(), file.end()), toOut.out);
  EXPECT_NE(toOut.out.find("Order Number   : " + std::string(20, ' ')), std::string::npos);

  part[part.size() - 100] ^= 0x01;  // the checksum no longer holds
  WriteBytes(Path("bad.bin"), part);
  const ToolRun bad = Run({"sheet", Path("bad.bin"), "-o", Path("bad.prn")});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("verification failed at step 2"), std::string::npos) << bad.err;
  EXPECT_FALSE(std::filesystem::exists(Path("bad.prn")));

  const ToolRun both = Run({"sheet", Path("part.bin"), "-o", Path("x"), "--print"});
  EXPECT_EQ(both.status, 2);
  EXPECT_NE(both.err.find("-o and --print exclude each other"), std::string::npos);
}

// --print through the program itself, with PROGRAMMER_PRINTER naming stand-ins for lp.
TEST_F(SheetTest, PrintGoesToTheSpoolerCommandOrSaysWhyNot) {
  WriteBytes(Path("part.bin"), Part(Radio7370, 45));
  const ToolRun expected = Run({"sheet", Path("part.bin"), "--order", "A1"});
  ASSERT_EQ(expected.status, 0);
  const std::string spooled = Path("spooled");
  struct Case {
    std::string printer;
    int status;
    const char* message;
    bool arrives;
  };
  const Case cases[] = {
      {"|cat > '" + spooled + "'", 0, "", true},
      {"|tavir-no-such-spooler -d workshop", 2, "is either disconnected or offline", false},
      {"|cat > '" + spooled + "'; exit 1", 2, "did not reach the printer", true},
      {"|head -c 10 > /dev/null", 2, "did not reach the printer", false},
      {spooled, 0, "", true},  // a file
  };
  for (const Case& c : cases) {
    std::filesystem::remove(spooled);
    const std::string err = Path("err");
    WriteText(Path("printer"), c.printer);
    const std::string command = "PROGRAMMER_PRINTER=\"$(cat '" + Path("printer") + "')\" '" +
                                std::string(EPROM_TOOL_PROGRAM) + "' sheet '" + Path("part.bin") +
                                "' --order A1 --print > '" + Path("out") + "' 2> '" + err + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << c.printer;
    EXPECT_EQ(WEXITSTATUS(status), c.status) << c.printer;
    const std::vector<uint8_t> message = ReadBytes(err);
    const std::string text(message.begin(), message.end());
    if (*c.message == '\0')
      EXPECT_EQ(text, "") << c.printer;
    else
      EXPECT_NE(text.find(c.message), std::string::npos) << c.printer << ": " << text;
    EXPECT_TRUE(ReadBytes(Path("out")).empty()) << c.printer;
    const std::vector<uint8_t> got = ReadBytes(spooled);
    EXPECT_EQ(std::string(got.begin(), got.end()), c.arrives ? expected.out : "") << c.printer;
  }
}

}  // namespace
}  // namespace tavir::tool::testing
