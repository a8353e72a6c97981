// copy: COPY EPROM without the screens, against the scripted MA1000 on the virtual clock
// (the steps, each way they fail, the messages of a copy run, Ctrl+C and a line that hangs
// up) and, with the real eprom-tool program, against the ma1000-sim program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "platform/pty_pair.h"
#include "platform/serial_posix.h"
#include "tool_fixture.h"

namespace tavir::tool::testing {
namespace {

namespace fs = std::filesystem;

// Ctrl+C once the virtual clock has reached atMs; until then, at the monitor's first look,
// the programmer sends what lines holds, each so long after the one before.
std::function<bool()> MonitorRun(VirtualClock& clock, test::FakeMa1000& peer, uint64_t atMs,
                                 std::vector<std::pair<std::string, int>> lines = {}) {
  return [&clock, &peer, atMs, lines, sent = false]() mutable {
    if (!sent)
      for (const auto& [text, delayMs] : lines) peer.Emit(text, delayMs);
    sent = true;
    return clock.NowMs() >= atMs;
  };
}

TEST_F(ToolTest, CopyLoadsTheMasterSetsTheProgrammerForCopiesAndPrintsEachMessage) {
  vclock.SetDate(DateTime{2027, 1, 3, 10, 31, 5});
  // Two copies fail; a stray line end between them is no message.
  interrupted = MonitorRun(
      vclock, peer, 60000,
      {{"'COPY FAILED, EPROM NOT BLANK'", 5000}, {"\r\n", 3000}, {"'PROG FAIL AT 8123'", 4000}});
  const ToolRun r = Run({"copy"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(peer.CommandTrail(), "DS LB Y96,F5");
  EXPECT_EQ(interruptsCaught, 1);
  EXPECT_NE(r.out.find("loading the master EPROM (LB)...\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("2027-01-03 10:31:05  COPY FAILED, EPROM NOT BLANK\n"
                       "2027-01-03 10:31:05  PROG FAIL AT 8123\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Ctrl+C: the copy monitor ended, 2 messages from the MA1000\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.err, "");

  // No message: exit 0; -q leaves only what the programmer says.
  peer.commands.clear();
  interrupted = MonitorRun(vclock, peer, vclock.NowMs() + 60000);
  const ToolRun quiet = Run({"copy", "-q", "--type", "27512-qp"});
  EXPECT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.out, "");
  // The type given is set instead of the signature, and no window: the whole part is copied.
  EXPECT_EQ(peer.CommandTrail(), "I1 27512 IA QP LB Y96,F5");
}

TEST_F(ToolTest, CopyEndsWhenTheLineHangsUpAndCountsWhatCameBefore) {
  // No Ctrl+C: only the hang-up ends it.
  interrupted = MonitorRun(vclock, peer, UINT64_MAX, {{"'COPY FAILED, EPROM NOT BLANK'", 2000}});
  peer.hangUpAtMs = 30000;
  const ToolRun r = Run({"copy"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.out.find("  COPY FAILED, EPROM NOT BLANK\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("eprom-tool copy: COM1: the line hung up"), std::string::npos) << r.err;
  EXPECT_GE(vclock.NowMs(), 30000u);
  EXPECT_LT(vclock.NowMs(), 31000u);  // seen within a wait of the monitor

  interrupted = MonitorRun(vclock, peer, UINT64_MAX);
  peer.hangUpAtMs = vclock.NowMs() + 10000;
  EXPECT_EQ(Run({"copy"}).status, 0);
}

// Each step that fails is trouble, said with its commands; nothing after it is sent and
// the monitor never starts.
TEST_F(ToolTest, CopyThatCannotSetTheProgrammerUpIsTroubleAtTheStepThatFailed) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::function<void(test::FakeMa1000&)> script;
    std::string trail;
    std::string says;
  };
  const Case cases[] = {
      {"silent",
       {},
       [](test::FakeMa1000& p) { p.silent = true; },
       "",
       "COM1: the MA1000 does not answer the wake-up"},
      {"no signature",
       {},
       [](test::FakeMa1000& p) { p.On("DS", test::ErrorText("NO SIGNATURE")); },
       "DS",
       "DS: the programmer answered \"NO SIGNATURE\""},
      {"a type refused",
       {"--type", "HN27C256"},
       [](test::FakeMa1000& p) { p.On("HN27C256", test::ErrorText("DEVICE?")); },
       "I1 HN27C256",
       "I1 HN27C256: the programmer answered \"DEVICE?\""},
      {"no master",
       {},
       [](test::FakeMa1000& p) { p.On("LB", test::ErrorText("LOAD FAIL")); },
       "DS LB",
       "LB: the programmer answered \"LOAD FAIL\""},
      {"no prompt to LB",
       {},
       [](test::FakeMa1000& p) { p.On("LB", test::NoPrompt()); },
       "DS LB",
       "LB: no '+' prompt within 60.00 s"},
      {"no copy setting",
       {},
       [](test::FakeMa1000& p) { p.On("Y96,F5", test::NoAcknowledge()); },
       "DS LB Y96,F5",
       "Y96,F5: no echo or acknowledgement"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::FakeMa1000 fresh(vclock);
    fresh.Install(kit);
    c.script(fresh);
    interruptsCaught = 0;
    interrupted = MonitorRun(vclock, fresh, vclock.NowMs() + 60000);
    std::vector<std::string> args = {"copy"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun r = Run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(fresh.CommandTrail(), c.trail);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("give --type") != std::string::npos, std::string(c.what) == "no signature")
        << r.err;
    EXPECT_EQ(interruptsCaught, 0);
  }
  peer.Install(kit);
  const ToolRun unknown = Run({"copy", "--type", "27C999"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("unknown EPROM type 27C999"), std::string::npos);
  EXPECT_EQ(peer.opens, 0);
}

// The real program and the real simulator: a copy that fails is printed as it happens, and
// Ctrl+C ends the program with exit 1.
TEST_F(ToolTest, CopyProgramAgainstTheSimulatorPrintsTheFailedCopyUntilCtrlC) {
  const std::string image = Image(Radio7370, "master.bin", 4, 1);
  const int null = ::open("/dev/null", O_RDWR);
  tavir::testing::Child sim({MA1000_SIM_PROGRAM, "--eprom", image, "--link", Path("com1"),
                             "--fail-copy", "2", "--log", Path("sim.log")},
                            null, Path("sim.err"));
  SystemClock clock;
  for (int i = 0; i < 500 && !fs::exists(Path("com1")); ++i) clock.Pause(10);
  ASSERT_TRUE(fs::exists(Path("com1")));
  const int out = ::open(Path("copy.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  tavir::testing::Child tool({EPROM_TOOL_PROGRAM, "copy", "--port", Path("com1")}, out,
                             Path("copy.err"));
  auto waitFor = [&](const std::string& file, const std::string& text) {
    for (int i = 0; i < 1000; ++i) {
      std::ifstream in(Path(file));
      const std::string got{std::istreambuf_iterator<char>(in), {}};
      if (got.find(text) != std::string::npos) return true;
      clock.Pause(10);
    }
    return false;
  };
  ASSERT_TRUE(waitFor("copy.out", "set for copies")) << ReadBytes(Path("copy.err")).size();
  ::kill(sim.pid(), SIGUSR1);  // GO: a copy made
  ASSERT_TRUE(waitFor("sim.log", "GO 1: copy made"));
  ::kill(sim.pid(), SIGUSR1);  // GO: the copy fails
  ASSERT_TRUE(waitFor("copy.out", "COPY FAILED, EPROM NOT BLANK\n"));
  ::kill(tool.pid(), SIGINT);
  EXPECT_EQ(tool.Wait(5000), 1);
  const auto text = ReadBytes(Path("copy.out"));
  const std::string printed(text.begin(), text.end());
  EXPECT_NE(printed.find("Ctrl+C: the copy monitor ended, 1 message from the MA1000\n"),
            std::string::npos)
      << printed;
  ::kill(sim.pid(), SIGTERM);
  sim.Wait(5000);
  ::close(out);
  ::close(null);
}

}  // namespace
}  // namespace tavir::tool::testing
