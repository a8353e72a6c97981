// eprom-tool program, the real binary against the real simulator: with --yes from a script,
// and on a terminal where the question answered n sends nothing and y burns with the
// progress bar (the port held meanwhile); the simulator's EPROM file holds the result.
#include <gtest/gtest.h>

#include <filesystem>

#include "chanfile/channel_file_format.h"
#include "channels/radio.h"
#include "sim_rig.h"
#include "support/harness.h"
#include "tmux_session.h"

namespace tavir::test {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Half(const std::vector<uint8_t>& part, bool upper) {
  return upper ? std::vector<uint8_t>(part.end() - kImageSize, part.end())
               : std::vector<uint8_t>(part.begin(), part.end() - kImageSize);
}

class EpromToolProgramThroughSimulator : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    // Two channels of the station's own: 10 and 11, over the part's three.
    std::vector<uint8_t> channels;
    for (const auto& r :
         {SimplexChannel(Radio7370, 10, 8291), SimplexChannel(Radio7370, 11, 12290)}) {
      const auto b = r.ToBytes();
      channels.insert(channels.end(), b.begin(), b.end());
    }
    WriteFile(work_.path() / "STATION.70", channels);
    const auto companion = EncodeCompanion(ConfigurationRecords{});
    WriteFile(work_.path() / "STATION.GL3", {companion.begin(), companion.end()});
  }
  // What info says of the simulator's part.
  std::string InfoOfPart(const SimRig& sim) {
    RunToolIn(work_.str(), "eprom-tool", {"info", sim.EpromPath()});
    return ReadText(work_.str() + "/eprom-tool.out");
  }
  TempDir work_;
};

TEST_F(EpromToolProgramThroughSimulator, ProgramYesBurnsThePairAndTheSimulatorsPartHoldsIt) {
  SimRig sim(work_.str(), "7370", {"--channels", "3", "--runs", "1"});
  ASSERT_TRUE(sim.Started()) << ReadText(work_.str() + "/ma1000-sim.out");
  const std::vector<uint8_t> before = sim.Eprom();
  ASSERT_EQ(RunToolIn(work_.str(), "eprom-tool",
                      {"program", "--yes", "--port", sim.LinkPath(), "STATION.70"}),
            0)
      << ReadText(work_.str() + "/eprom-tool.out");
  const std::string out = ReadText(work_.str() + "/eprom-tool.out");
  EXPECT_NE(out.find("PROGRAM EPROM would write 2 channel records: 10 11"), std::string::npos)
      << out;
  EXPECT_NE(out.find("; the part reads back as burnt\n"), std::string::npos) << out;
  const std::vector<uint8_t> after = sim.Eprom();
  EXPECT_EQ(Half(after, false), Half(before, false));  // the radio's program untouched
  EXPECT_NE(Half(after, true), Half(before, true));
  const std::string info = InfoOfPart(sim);
  EXPECT_NE(info.find("No. of Channels  : 5"), std::string::npos) << info;
  EXPECT_NE(info.find("Verification     : passed"), std::string::npos) << info;
  // The image burnt is the archive's newest.
  std::vector<std::string> burnt;
  for (const auto& e : fs::directory_iterator(work_.path() / "archive"))
    if (e.path().filename().string().find("-burn") != std::string::npos)
      burnt.push_back(e.path().string());
  ASSERT_EQ(burnt.size(), 1u);
  EXPECT_EQ(ReadBytes(burnt[0]), Half(after, true));
  const std::string log = sim.Log();
  EXPECT_NE(log.find("> W\n  received 32768 bytes, completed\n> I9\n> N\n> PB"), std::string::npos)
      << log;
}

TEST_F(EpromToolProgramThroughSimulator, OnATerminalNoSendsNothingAndYesBurnsWithTheBar) {
  SimRig sim(work_.str(), "7370", {"--channels", "3", "--runs", "1"});
  ASSERT_TRUE(sim.Started()) << ReadText(work_.str() + "/ma1000-sim.out");
  const std::vector<uint8_t> before = sim.Eprom();
  const std::string command =
      BuildDir() + "/eprom-tool program --port " + sim.LinkPath() + " STATION.70";
  {
    TmuxSession t(command, work_.str());
    ASSERT_TRUE(t.WaitFor("Program the EPROM in the MA1000? [y/N]")) << t.Screen();
    EXPECT_NE(t.Screen().find("PROGRAM EPROM would write 2 channel records"), std::string::npos);
    t.Literal("n");
    t.Keys("Enter");
    EXPECT_EQ(t.WaitExit(), 1) << t.Screen();
    EXPECT_TRUE(t.WaitFor("nothing was programmed")) << t.Screen();
  }
  EXPECT_EQ(sim.Eprom(), before);
  EXPECT_EQ(sim.Log().find("> W"), std::string::npos) << sim.Log();
  EXPECT_EQ(sim.Log().find("> DB"), std::string::npos) << sim.Log();

  TmuxSession t(command, work_.str());
  ASSERT_TRUE(t.WaitFor("Program the EPROM in the MA1000? [y/N]")) << t.Screen();
  EXPECT_NE(t.Screen().find("Leave this EPROM in the MA1000's socket"), std::string::npos);
  // While the question waits the port stays open and locked: another program cannot reach
  // the part.
  EXPECT_EQ(RunToolIn(work_.str(), "eprom-tool", {"probe", "--port", sim.LinkPath()}), 2);
  EXPECT_NE(ReadText(work_.str() + "/eprom-tool.out").find("in use by another program"),
            std::string::npos)
      << ReadText(work_.str() + "/eprom-tool.out");
  t.Literal("y");
  t.Keys("Enter");
  EXPECT_EQ(t.WaitExit(std::chrono::seconds(30)), 0) << t.Screen();
  ASSERT_TRUE(t.WaitFor("the part reads back as burnt")) << t.Screen();
  const std::string screen = t.Screen();
  // The bar of the send: 256 blocks of the 32 KiB image, the bar full.
  EXPECT_NE(screen.find("[" + std::string(30, '#') + "] 256/256 blocks 32768/32768 bytes in"),
            std::string::npos)
      << screen;
  EXPECT_NE(InfoOfPart(sim).find("No. of Channels  : 5"), std::string::npos);
}

}  // namespace
}  // namespace tavir::test
