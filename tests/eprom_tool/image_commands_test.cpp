// info, channels and diff on images of every model and the older layout; the usage rules.
#include <gtest/gtest.h>

#include "eprom_tool/tool.h"
#include "tool_fixture.h"

namespace tavir::tool::testing {
namespace {

// Runs the info, channels and usage paths of the tool on images written to files, and judges each
// run by its exit status and by phrases found in its output. Status 0 goes with a decoded image, 1
// with an image that fails verification, and 2 with bad usage or an unreadable file. Which stream
// carries the message matters too: info reports a failed verification in its normal output, while
// channels leaves that empty and uses the error output.
struct ModelCase {
  RadioType type;
  const char* model;
  const char* radio;
};

// TEST_P needs a fixture with a parameter interface, so this joins one to ToolTest and keeps its
// Image and Run helpers.
class InfoOfEveryModel : public ToolTest, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(InfoOfEveryModel, FindsTheModelVerifiesAndDecodes) {
  const ModelCase& c = GetParam();
  const std::string image = Image(c.type, "part.bin", 7, 2);
  const ToolRun r = Run({"info", image, "--blocks"});
  EXPECT_EQ(r.status, 0) << r.err;
  // No --model is passed, so the model has to come from the image. The text after the model name
  // keeps the expected 7340 from matching a 7340S.
  EXPECT_NE(r.out.find(std::string("Model            : ") + c.model + " (from the image)\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(std::string("Radio Type       : ") + c.radio), std::string::npos);
  EXPECT_NE(r.out.find("No. of Channels  : 7\n"), std::string::npos) << r.out;
  // The 2 here follows from the last argument given to Image above, as the 7 channels follow from
  // the one before it.
  EXPECT_NE(r.out.find("Programmed  2    : 01/06/1996   09:00:00"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Verification     : passed"), std::string::npos);
  EXPECT_NE(r.out.find("Runs that fit    : "), std::string::npos);
  EXPECT_NE(r.out.find("  history         at "), std::string::npos) << r.out;

  // The channel table has a row per channel, the CSV a header and a row per channel.
  const ToolRun table = Run({"channels", image});
  EXPECT_EQ(table.status, 0);
  EXPECT_NE(table.out.find(std::string(c.model) + ": 7 channels"), std::string::npos);
  const ToolRun csv = Run({"channels", image, "--csv"});
  // One header and seven rows make 8 newlines, so the last row must end with one as well.
  EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\n'), 8);
  // rfind with position 0 is a starts-with test, so nothing may precede the header, and its line
  // must end in CR LF.
  EXPECT_EQ(
      csv.out.rfind("channel,tx_khz,rx_khz,inhibited,sideband,options,two_tone,reserved\r\n", 0),
      0u);
}

INSTANTIATE_TEST_SUITE_P(Models, InfoOfEveryModel,
                         ::testing::Values(ModelCase{Radio7340, "7340", "Land Mobile"},
                                           ModelCase{Radio7340S, "7340S", "Marine Mobile"},
                                           ModelCase{Radio7340B, "7340B", "Land Mobile"},
                                           ModelCase{Radio7370, "7370", "Land Mobile"},
                                           ModelCase{Radio7370S, "7370S", "Marine Mobile"}));

TEST_F(ToolTest, InfoDecodesTheOlderLayoutAndNamesTheFailedStepOfABrokenImage) {
  mkimage::OlderSpec older;
  older.channels = mkimage::SampleChannels(Radio7340, 4, 5);
  // The remainder keeps numbers within 0 to 98: 98 stays, 100 becomes 1. The loop takes references
  // because the spec itself must change before the image is built from it.
  for (auto& ch : older.channels) ch.channelNumber = static_cast<uint16_t>(ch.channelNumber % 99);
  WriteBytes(Path("older.bin"), mkimage::DataFile(mkimage::BuildOlderImage(older), 32));
  const ToolRun o = Run({"info", Path("older.bin")});
  EXPECT_EQ(o.status, 0) << o.out << o.err;
  EXPECT_NE(o.out.find("Layout           : older (before Issue 3.0)"), std::string::npos);
  EXPECT_NE(o.out.find("No. of Channels  : 4"), std::string::npos) << o.out;
  // Its configuration is not the image's own: said so.
  EXPECT_NE(o.out.find("T4 no tones (the defaults: the image holds no two-tone record)\n"),
            std::string::npos)
      << o.out;

  // A 7370 image checked as a 7340B fails on its checksum, which names the 7370.
  const std::string image = Image(Radio7370, "7370.bin");
  const ToolRun wrong = Run({"info", image, "--model", "7340B"});
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(wrong.out.find("failed at step 2 (checksum): This is not an 7340B EPROM. Checksum "
                           "7370. This is an 7370 EPROM !"),
            std::string::npos)
      << wrong.out;
}

// An image that does not verify has no channel table to trust: channels says so and lists
// nothing, as export writes nothing; an older-layout image, which decodes, is listed.
TEST_F(ToolTest, ChannelsOfAnImageThatDoesNotVerifyListsNothingAndExitsOne) {
  // 32768 bytes is a full 32 KiB, so the file passes the size check and fails in verification,
  // with status 1 and not 2.
  WriteBytes(Path("blank.bin"), std::vector<uint8_t>(32768, 0xFF));
  const std::string image = Image(Radio7370, "7370.bin");
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  // The blank after "step 1" keeps a two-digit step from matching.
  const std::vector<Case> cases = {
      {{Path("blank.bin")}, Path("blank.bin") + ": verification failed at step 1 "},
      {{image, "--model", "7340B"}, image + ": verification failed at step 2 (checksum)"},
  };
  for (const Case& c : cases) {
    // Plain, CSV and JSON forms must all refuse alike. The first element is spelled out as a
    // vector because its type decides what the braces after it become.
    for (const std::vector<std::string>& form :
         {std::vector<std::string>{}, {"--csv"}, {"--json"}}) {
      std::vector<std::string> args = {"channels"};
      args.insert(args.end(), c.args.begin(), c.args.end());
      args.insert(args.end(), form.begin(), form.end());
      const ToolRun r = Run(args);
      EXPECT_EQ(r.status, 1) << c.says << r.out;
      // Standard output stays empty even with --csv or --json, so a redirected file never receives
      // part of a table.
      EXPECT_EQ(r.out, "") << c.says;
      EXPECT_NE(r.err.find("eprom-tool channels: " + c.says), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("; nothing listed\n"), std::string::npos) << r.err;
    }
  }
  mkimage::OlderSpec older;
  older.channels = mkimage::SampleChannels(Radio7340, 4, 5);
  for (auto& ch : older.channels) ch.channelNumber = static_cast<uint16_t>(ch.channelNumber % 99);
  WriteBytes(Path("older.bin"), mkimage::DataFile(mkimage::BuildOlderImage(older), 32));
  const ToolRun o = Run({"channels", Path("older.bin")});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("7340: 4 channels"), std::string::npos) << o.out;
}

struct UsageCase {
  std::vector<std::string> args;
  int status;
  const char* says;  // in the error output
};

TEST_F(ToolTest, BadUsageAndAnUnreadableFileAreExitTwoNamingTheFile) {
  const std::string image = Image(Radio7370, "p.bin");
  // These 12 characters are the size that the short.bin case expects in its message.
  WriteText(Path("short.bin"), "not an image");
  // x.csv is never created, so the import cases also show that a bad option is reported ahead of
  // the missing file. X.40 is refused because that extension belongs to the 7340, not the 7370
  // asked for.
  const std::vector<UsageCase> cases = {
      {{}, 2, "usage: eprom-tool COMMAND"},
      {{"frobnicate"}, 2, "unknown command \"frobnicate\""},
      {{"info"}, 2, "one IMAGE is needed"},
      {{"info", image, "--model", "7390"}, 2, "unknown model 7390"},
      {{"info", image, "--frob"}, 2, "unknown option --frob"},
      {{"import", Path("x.csv"), "-o", "X"}, 2, "--model is needed"},
      {{"import", Path("x.csv"), "--model", "7370", "-o", "X.40"}, 2, "of model 7340"},
      {{"diff", image}, 2, "two inputs"},
      {{"read", "--model", "7370"}, 2, "-o FILE is needed"},
      {{"probe", "--baud", "1234"}, 2, "baud rate 1234"},
      {{"info", Path("none.bin")}, 2, "none.bin: No such file or directory"},
      {{"info", Path("short.bin")}, 2, "short.bin: not an EPROM data file of 32 or 64 KiB (12"},
      {{"export", Path("none.70")}, 2, "none.70: No such file or directory"},
      {{"archive", Path("nowhere")}, 2, "nowhere: "},
  };
  for (const UsageCase& c : cases) {
    const ToolRun r = Run(c.args);
    EXPECT_EQ(r.status, c.status) << ::testing::PrintToString(c.args) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << ::testing::PrintToString(c.args) << r.err;
  }
  // Help is given without the arguments a command otherwise needs, and goes to standard output
  // with status 0, unlike the usage text for an empty command line.
  for (const char* command :
       {"info", "channels", "export", "import", "diff", "probe", "read", "compare", "archive"}) {
    const ToolRun r = Run({command, "--help"});
    EXPECT_EQ(r.status, 0) << command;
    EXPECT_EQ(r.out.rfind(std::string("usage: eprom-tool ") + command, 0), 0u) << r.out;
  }
}

}  // namespace
}  // namespace tavir::tool::testing
