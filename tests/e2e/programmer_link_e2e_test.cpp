// The real programmer in a real pseudo-terminal, talking to the real MA1000 simulator.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "sim_rig.h"
#include "support/harness.h"
#include "tmux_session.h"

namespace tavir::test {
namespace {

// Simulator and programmer share one fresh work directory per test, so files that either leaves
// there can be checked by path. The simulator has to start first, because the session's
// environment comes from it.
class ProgrammerOnSimulator : public ::testing::Test {
 protected:
  // A skip here also keeps the test body from running. The serial settings must be on disk before
  // the programmer starts.
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    WriteSerialSettings(work_.str());
  }
  std::string Program() const { return BuildDir() + "/programmer"; }
  TempDir work_;
};

TEST_F(ProgrammerOnSimulator, ReadEpromShowsTheInformationOfTheImageInTheSocket) {
  SimRig sim(work_.str(), "7370", {"--channels", "5", "--runs", "2"});
  ASSERT_TRUE(sim.Started()) << ReadText(work_.str() + "/ma1000-sim.out");
  TmuxSession t(Program(), work_.str(), sim.ProgrammerEnv());
  ASSERT_TRUE(t.ToMainMenu("Right Right Enter")) << t.Screen();  // 7370
  t.Literal("r");
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("Hit Return when ready..")) << t.Screen();
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("EPROM Information.")) << t.Screen();
  const std::string info = t.Screen();
  EXPECT_NE(info.find("No. of Channels  :   5"), std::string::npos) << info;
  // Two runs were asked for, so two numbered dates must show, one for each run.
  EXPECT_NE(info.find("1  01/01/1993   09:00:00"), std::string::npos) << info;
  EXPECT_NE(info.find("2  02/02/1994   09:01:00"), std::string::npos) << info;
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("Channels:5")) << t.Screen();

  // The data file holds what the programmer sent: the whole part.
  EXPECT_EQ(ReadBytes(work_.str() + "/eprom.dat"), sim.Eprom());
  // The read conversation, in order: signature, the upper window, load, read.
  const std::string log = sim.Log();
  // The log is searched from here onward, which makes the order count: each match moves the start
  // past itself, while other lines may lie between.
  size_t at = 0;
  for (const char* line : {"> DS", "> I2", "> 8000", "> I5", "> 7FFF", "> LB", "> R"}) {
    // The line end is part of the search, so "> R" cannot match the beginning of a longer command.
    const size_t found = log.find(std::string(line) + "\n", at);
    ASSERT_NE(found, std::string::npos) << line << " after offset " << at << " in\n" << log;
    at = found + 1;
  }
  EXPECT_NE(log.find("sent 65536 bytes, completed"), std::string::npos) << log;
  t.Literal("e");
  t.Keys("Enter");
  EXPECT_EQ(t.WaitExit(), 0) << t.Screen();
}

// PROGRAMMER_TRACE: the conversation of a READ EPROM, byte by byte, as text; a trace that
// cannot be written is said before the screens start.
TEST_F(ProgrammerOnSimulator, ProgrammerTraceHoldsTheConversationOfARead) {
  SimRig sim(work_.str(), "7340", {"--channels", "3"});
  ASSERT_TRUE(sim.Started()) << ReadText(work_.str() + "/ma1000-sim.out");
  std::vector<std::string> env = sim.ProgrammerEnv();
  const std::string tracePath = work_.str() + "/trace.txt";
  env.push_back("PROGRAMMER_TRACE=" + tracePath);
  TmuxSession t(Program(), work_.str(), env);
  ASSERT_TRUE(t.ToMainMenu("Right Enter")) << t.Screen();  // 7340
  const std::string info = ReadEpromToInformation(t);
  ASSERT_NE(info.find("EPROM Information."), std::string::npos) << info;
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("Channels:3")) << t.Screen();
  t.Literal("e");
  t.Keys("Enter");
  EXPECT_EQ(t.WaitExit(), 0) << t.Screen();
  // What was sent and what came back, from the characters column of the byte lines.
  const std::string trace = ReadText(tracePath);
  std::string sent, received;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() < 62 || line[0] == '#') continue;
    (line[11] == '>' ? sent : received) += line.substr(62);
  }
  EXPECT_EQ(trace.rfind("# COM1 opened ", 0), 0u) << trace.substr(0, 200);
  EXPECT_NE(trace.find("# closed\n"), std::string::npos);
  EXPECT_NE(sent.find("DS.."), std::string::npos) << sent;
  EXPECT_NE(sent.find("LB..R.."), std::string::npos) << sent;
  EXPECT_NE(received.find("DS.+"), std::string::npos) << received.substr(0, 200);

  TmuxSession refused(Program(), work_.str(), {"PROGRAMMER_TRACE=" + work_.str() + "/no/dir/t"});
  EXPECT_EQ(refused.WaitExit(), 2);
}

TEST_F(ProgrammerOnSimulator, VerifyOfAnotherModelsEpromSaysWhoseItIs) {
  // With --size 64 the 7340 image sits in a part as large as the one a 7370 uses, so the model is
  // what differs and not the part size.
  SimRig sim(work_.str(), "7340", {"--channels", "3", "--size", "64"});
  ASSERT_TRUE(sim.Started()) << ReadText(work_.str() + "/ma1000-sim.out");
  TmuxSession t(Program(), work_.str(), sim.ProgrammerEnv());
  // 7370 selected; a 7340 image in the upper half of a 64 KiB part.
  ASSERT_TRUE(t.ToMainMenu("Right Right Enter")) << t.Screen();
  t.Literal("v");
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("Hit Return when ready..")) << t.Screen();
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("Verify Error : 2")) << t.Screen();
  // Copied before Enter, which replaces the report with the main menu.
  const std::string report = t.Screen();
  EXPECT_NE(report.find("This is an 7340(S) EPROM !"), std::string::npos) << report;
  EXPECT_NE(report.find("This is not an 7370 EPROM."), std::string::npos) << report;
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("SELECT FUNCTION")) << t.Screen();
  // The decoder still gives back what it can read, so the channels are there to see.
  EXPECT_NE(t.Screen().find("Channels:3"), std::string::npos) << t.Screen();
  t.Keys("Escape");
  EXPECT_EQ(t.WaitExit(), 0) << t.Screen();
}

TEST_F(ProgrammerOnSimulator, AProgrammerThatNeverAnswersGivesTheLinkErrorScreen) {
  // A stall after 0 leaves even the first request unanswered, so the contents of the part do not
  // matter and no image options are given.
  SimRig sim(work_.str(), "7370", {}, {"--stall-after", "0"});
  ASSERT_TRUE(sim.Started()) << ReadText(work_.str() + "/ma1000-sim.out");
  TmuxSession t(Program(), work_.str(), sim.ProgrammerEnv());
  ASSERT_TRUE(t.ToMainMenu("Right Right Enter")) << t.Screen();
  t.Literal("r");
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("Hit Return when ready..")) << t.Screen();
  t.Keys("Enter");
  // The default limit of WaitFor has to outlast the programmer's own wait for an answer, or this
  // fails before the error screen appears.
  ASSERT_TRUE(t.WaitFor("Reset MA1000, check cables and try again.")) << t.Screen();
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("SELECT FUNCTION")) << t.Screen();
  // A completed read leaves eprom.dat here; a failed one must not leave even an empty file.
  EXPECT_FALSE(std::filesystem::exists(work_.str() + "/eprom.dat"));
  t.Keys("Escape");
  EXPECT_EQ(t.WaitExit(), 0) << t.Screen();
}

}  // namespace
}  // namespace tavir::test
