// The programmer under the keys, signals and resizes of a real terminal: foreign escape
// sequences and control keys leave every screen as it was, a signal leaves the terminal as a
// normal exit does, a resize during a serial wait is drawn at once, and an idle program
// sleeps.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sim_rig.h"
#include "support/harness.h"
#include "tmux_session.h"

namespace tavir::test {
namespace {

// What terminals send that the program has no use for, and the control keys that a cooked
// terminal would turn into signals or flow control.
const std::vector<std::string> kForeignKeys = {
    "\x1bx",               // Alt+X
    "\x1bq",               // Alt+Q
    "\x1b[1;5D",           // Ctrl+Left
    "\x1b[1;5C",           // Ctrl+Right
    "\x1b[1;5A",           // Ctrl+Up
    "\x1b[1;5B",           // Ctrl+Down
    "\x1b[1~",             // VT220 Home
    "\x1b[4~",             // VT220 End
    "\x1b[Z",              // Shift+Tab
    "\x1bOE",              // keypad 5 in application mode
    "\x1b[200~",           // bracketed paste, start
    "\x1b[201~",           // and end
    "\x1b[<0;5;5M",        // a mouse report
    "\x03",                // Ctrl+C
    "\x1c",                // Ctrl+'\'
    "\x13",                // Ctrl+S
    "\x11",                // Ctrl+Q
    "\x1a",                // Ctrl+Z
    std::string(1, '\0'),  // Ctrl+Space
    "\xc3\xa9",            // e acute
};

class TerminalKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    WriteSerialSettings(work_.str());
  }
  // Sends every foreign key, then checks that the program still runs and still shows
  // the screen that has text.
  void Storm(TmuxSession& t, const std::string& text) {
    const int pid = t.Pid("programmer");
    ASSERT_GT(pid, 0);
    for (const std::string& k : kForeignKeys) t.Bytes(k);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(t.Pid("programmer"), pid) << "the program ended or was stopped";
    EXPECT_NE(t.Screen().find(text), std::string::npos) << t.Screen();
  }
  TempDir work_;
};

TEST_F(TerminalKeys, ForeignSequencesAndControlKeysLeaveEveryScreenAsItWas) {
  SCOPED_TRACE("TERM=" + TestTerm());
  // A part without channels, so that CHANNEL ENTRY lets ESC leave at once.
  SimRig sim(work_.str(), "7370", {"--channels", "0"});
  ASSERT_TRUE(sim.Started()) << ReadText(work_.str() + "/ma1000-sim.out");
  TmuxSession t(BuildDir() + "/programmer", work_.str(), sim.ProgrammerEnv());
  ASSERT_TRUE(t.ToMainMenu("Right Right Enter")) << t.Screen();  // 7370

  // The main menu.
  Storm(t, "SELECT FUNCTION");
  t.Literal("r");
  t.Keys("Enter");  // READ EPROM
  ASSERT_TRUE(t.WaitFor("Hit Return when ready..")) << t.Screen();
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("EPROM Information.")) << t.Screen();
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("SELECT FUNCTION")) << t.Screen();

  // CHANNEL ENTRY.
  t.Literal("c");
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("Options Enabled")) << t.Screen();
  // The title and the channel rows; the prompt line between them is cleared by any key.
  const auto withoutPrompt = [&t] {
    const std::string screen = t.Screen();
    const size_t title = screen.find('\n') + 1;
    const size_t prompt = screen.find('\n', title) + 1;
    const size_t rows = screen.find('\n', prompt) + 1;
    return screen.substr(title, prompt - title) + screen.substr(rows);
  };
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::string entry = withoutPrompt();
  Storm(t, "Options Enabled");
  EXPECT_EQ(withoutPrompt(), entry);
  t.Keys("Escape");
  ASSERT_TRUE(t.WaitFor("SAVE FILE TO")) << t.Screen();
  t.Keys("Escape");
  ASSERT_TRUE(t.WaitFor("SELECT FUNCTION")) << t.Screen();

  // TWO TONE EDIT: the pairs stay as the EPROM holds them.
  t.Literal("r");
  t.Keys("Down Enter");  // CONFIGURATION
  ASSERT_TRUE(t.WaitFor("SELECT CONFIGURATION SETTING TO EDIT")) << t.Screen();
  t.Keys("Right Enter");
  ASSERT_TRUE(t.WaitFor("Two Tone Frequency Pairs")) << t.Screen();
  const auto pairRows = [&t] {
    const std::string screen = t.Screen();
    const size_t at = screen.find("T1 =");
    return at == std::string::npos ? std::string() : screen.substr(at, 300);
  };
  const std::string pairs = pairRows();
  ASSERT_FALSE(pairs.empty()) << t.Screen();
  Storm(t, "Two Tone Frequency Pairs");
  EXPECT_EQ(pairRows(), pairs) << t.Screen();
  t.Keys("Escape");
  for (int i = 0;
       i < 4 && !t.WaitFor("SELECT CONFIGURATION SETTING TO EDIT", std::chrono::milliseconds(1500));
       ++i)
    t.Keys("Escape");  // the warning of a pair without tones, if the image has one
  t.Keys("Escape");
  ASSERT_TRUE(t.WaitFor("SELECT FUNCTION")) << t.Screen();

  // PRINT CHANNELS, the order number: each key as DOS gave it. The field takes the code of
  // an extended key as a character, as it always did: Ctrl+Left (0,115) is S, Ctrl+Right
  // (0,116) T, VT220 Home (0,71) G and End (0,79) O; the keypad's End and PgUp in transmit mode
  // (NumLock off) O and I; nothing else is typed.
  t.Literal("p");
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("Enter Order No.:")) << t.Screen();
  Storm(t, "Enter Order No.:");
  t.Bytes("\x1bOq\x1bOy");  // keypad End and PgUp in transmit mode
  t.Bytes("\x1bOM");        // keypad Enter is RETURN
  ASSERT_TRUE(t.WaitFor("Enter Serial No.:")) << t.Screen();
  t.Literal("7");
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("SELECT FUNCTION")) << t.Screen();
  const std::string sheet = ReadText(sim.PrinterPath());
  EXPECT_NE(sheet.find("Order Number   : STGOOI              \r\n"), std::string::npos) << sheet;

  // A lone ESC is still ESC: the main menu ends the program.
  t.Keys("Escape");
  EXPECT_EQ(t.WaitExit(), 0) << t.Screen();
}

// CHANNEL ENTRY under the keys as st sends them and as tmux and screen pass them on: st's
// Delete without the keypad in transmit mode (ESC [ P) and with it (ESC [ 3 ~) deletes the
// channel, and ESC with Down in one read is the ESC key (the entry ends).
TEST_F(TerminalKeys, StsDeleteDeletesAChannelAndEscWithDownInOneReadLeavesTheEntry) {
  SCOPED_TRACE("TERM=" + TestTerm());
  SimRig sim(work_.str(), "7340", {"--channels", "0"});
  ASSERT_TRUE(sim.Started()) << ReadText(work_.str() + "/ma1000-sim.out");
  TmuxSession t(BuildDir() + "/programmer", work_.str(), sim.ProgrammerEnv());
  ASSERT_TRUE(t.ToMainMenu("Right Enter")) << t.Screen();  // 7340
  t.Literal("c");
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("Hit Return when ready..")) << t.Screen();
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("Options Enabled")) << t.Screen();
  t.Literal("10");
  t.Keys("Tab");
  t.Literal("4125");
  t.Keys("Enter");
  t.Literal("20");
  t.Keys("Tab");
  t.Literal("6215");
  t.Keys("Enter");
  t.Literal("30");
  t.Keys("Tab");
  t.Literal("8291");
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("Channels:4")) << t.Screen();  // and the blank row for the next
  // A fourth channel typed and deleted with Delete as st sends it with the keypad out of
  // transmit mode (read as F1 once, which opened the help).
  t.Literal("40");
  t.Keys("Tab");
  t.Literal("2000");
  ASSERT_TRUE(t.WaitFor("   40  2000")) << t.Screen();
  t.Bytes("\x1b[P");
  ASSERT_TRUE(t.WaitFor("Channels:3")) << t.Screen();
  EXPECT_EQ(t.Screen().find("   40"), std::string::npos) << t.Screen();
  EXPECT_EQ(t.Screen().find("SELECT TYPE OF HELP"), std::string::npos) << t.Screen();
  // And with it in transmit mode: the cursor is on channel 30 now, which goes.
  t.Bytes("\x1b[3~");
  ASSERT_TRUE(t.WaitFor("Channels:2")) << t.Screen();
  EXPECT_EQ(t.Screen().find("   30"), std::string::npos) << t.Screen();
  EXPECT_NE(t.Screen().find("   20   6215.0"), std::string::npos) << t.Screen();
  // ESC and Down as tmux passes them on: the ESC ends the entry (read as Alt+Down once, both
  // keys were lost). The Down is decoded too, but SAVE FILE TO discards the keys typed before
  // it shows, as every menu does. ESC there: nothing saved.
  t.Bytes("\x1b\x1b[B");
  ASSERT_TRUE(t.WaitFor("SAVE FILE TO")) << t.Screen();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  t.Keys("Escape");
  ASSERT_TRUE(t.WaitFor("SELECT FUNCTION")) << t.Screen();
  EXPECT_EQ(t.Screen().find("ENTER FILE NAME"), std::string::npos) << t.Screen();
  for (const auto& entry : std::filesystem::directory_iterator(work_.str()))
    EXPECT_NE(entry.path().extension(), ".40") << entry.path();
  t.Keys("Escape");
  EXPECT_EQ(t.WaitExit(), 0) << t.Screen();
}

struct SignalCase {
  int signal;
  const char* name;
};

class SignalExit : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalExit, LeavesTheTerminalAsANormalExitDoes) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  SCOPED_TRACE("TERM=" + TestTerm());
  TempDir work;
  // The flags a normal exit leaves.
  std::string normal[4];
  const char* const kFlags[4] = {"keypad_flag", "keypad_cursor_flag", "cursor_flag",
                                 "alternate_on"};
  {
    TmuxSession t(BuildDir() + "/programmer", work.str());
    ASSERT_TRUE(t.ToMainMenu("Enter")) << t.Screen();
    t.Keys("Escape");
    ASSERT_EQ(t.WaitExit(), 0) << t.Screen();
    for (int i = 0; i < 4; ++i) normal[i] = t.PaneFlag(kFlags[i]);
  }
  EXPECT_EQ(normal[0], "0");
  EXPECT_EQ(normal[1], "0");
  EXPECT_EQ(normal[2], "1");
  EXPECT_EQ(normal[3], "0");

  TmuxSession t(BuildDir() + "/programmer", work.str());
  ASSERT_TRUE(t.ToMainMenu("Enter")) << t.Screen();
  // While it runs the keypad is in transmit mode (smkx sets one flag or both, by the entry).
  EXPECT_TRUE(t.PaneFlag("keypad_flag") == "1" || t.PaneFlag("keypad_cursor_flag") == "1")
      << "keypad_flag " << t.PaneFlag("keypad_flag") << ", keypad_cursor_flag "
      << t.PaneFlag("keypad_cursor_flag");
  const int pid = t.Pid("programmer");
  ASSERT_GT(pid, 0);
  kill(pid, GetParam().signal);
  EXPECT_EQ(t.WaitExit(), 128 + GetParam().signal) << t.Screen();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(t.PaneFlag(kFlags[i]), normal[i]) << kFlags[i];
  EXPECT_EQ(t.PaneFlag("keypad_flag"), "0");
  EXPECT_EQ(t.PaneFlag("keypad_cursor_flag"), "0");
  // The line discipline is back as it was: what is typed now is echoed.
  t.Literal("typed-after-the-end");
  EXPECT_TRUE(t.WaitFor("typed-after-the-end")) << t.Screen();
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalExit,
                         ::testing::Values(SignalCase{SIGTERM, "TERM"}, SignalCase{SIGHUP, "HUP"},
                                           SignalCase{SIGINT, "INT"}, SignalCase{SIGSEGV, "SEGV"},
                                           SignalCase{SIGABRT, "ABRT"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TerminalKeys, AResizeDuringAPacedReadIsShownAtOnceAndTheScreenDrawnWhole) {
  SCOPED_TRACE("TERM=" + TestTerm());
  // At 1200 baud the read is all serial waits for well over the length of the test.
  SimRig sim(work_.str(), "7340", {"--channels", "5"}, {"--baud", "1200"});
  ASSERT_TRUE(sim.Started()) << ReadText(work_.str() + "/ma1000-sim.out");
  TmuxSession t(BuildDir() + "/programmer", work_.str(), sim.ProgrammerEnv());
  ASSERT_TRUE(t.ToMainMenu("Right Enter")) << t.Screen();  // 7340
  t.Literal("r");
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("Hit Return when ready..")) << t.Screen();
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("Reading EPROM !")) << t.Screen();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const std::string before = t.Screen();
  t.Resize(70, 20);
  ASSERT_TRUE(t.WaitFor("needs a terminal of at least 80 x 25", std::chrono::milliseconds(700)))
      << before << t.Screen();
  EXPECT_NE(t.Screen().find("this one is 70 x 20"), std::string::npos) << t.Screen();
  t.Resize(80, 25);
  ASSERT_TRUE(t.WaitFor("Reading EPROM !", std::chrono::milliseconds(700))) << t.Screen();
  // The whole screen: the frame's four corners and the rows below the message.
  const std::string screen = t.Screen();
  EXPECT_EQ(screen.find("needs a terminal"), std::string::npos) << screen;
  EXPECT_NE(screen.find("╔"), std::string::npos) << screen;
  EXPECT_NE(screen.find("╗"), std::string::npos) << screen;
  EXPECT_NE(screen.find("╚"), std::string::npos) << screen;
  EXPECT_NE(screen.find("╝"), std::string::npos) << screen;
  EXPECT_GT(t.Pid("programmer"), 0) << "the read is still going";

  // Smaller and back at once, between two screen changes: what the terminal lost is drawn
  // again, every row with the frame's two sides and the bottom line.
  t.Resize(60, 15);
  t.Resize(80, 25);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::string after = t.Screen();
  std::vector<std::string> rows;
  for (size_t at = 0; at < after.size();) {
    const size_t end = after.find('\n', at);
    rows.push_back(after.substr(at, end - at));
    at = end == std::string::npos ? after.size() : end + 1;
  }
  ASSERT_GE(rows.size(), 25u) << after;
  for (int r = 1; r < 24; ++r) {
    ASSERT_GE(rows[r].size(), 3u) << "row " << r + 1 << "\n" << after;
    EXPECT_EQ(rows[r].rfind("║", 0), 0u) << "row " << r + 1 << "\n" << after;
    EXPECT_EQ(rows[r].substr(rows[r].size() - 3), "║") << "row " << r + 1 << "\n" << after;
  }
  EXPECT_EQ(rows[24].rfind("╚", 0), 0u) << after;
  EXPECT_GT(t.Pid("programmer"), 0) << "the read is still going";
}

// Voluntary context switches of a process: how often it went to sleep and woke.
long Wakeups(int pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  return -1;
}

long WakeupsOver(int pid, std::chrono::milliseconds span) {
  const long before = Wakeups(pid);
  std::this_thread::sleep_for(span);
  return Wakeups(pid) - before;
}

// The processor time the process used (user and system, in clock ticks): a loop that never
// sleeps wakes no one up, but it shows here.
long CpuTicks(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

TEST_F(TerminalKeys, AnIdleProgramSleepsInTheMenuAndInTheCopyMonitor) {
  SCOPED_TRACE("TERM=" + TestTerm());
  SimRig sim(work_.str(), "7340", {"--channels", "5"});
  ASSERT_TRUE(sim.Started()) << ReadText(work_.str() + "/ma1000-sim.out");
  TmuxSession t(BuildDir() + "/programmer", work_.str(), sim.ProgrammerEnv());
  ASSERT_TRUE(t.ToMainMenu("Right Enter")) << t.Screen();
  const int pid = t.Pid("programmer");
  ASSERT_GT(pid, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const long menu = WakeupsOver(pid, std::chrono::seconds(2));
  EXPECT_LE(menu, 6) << "wake-ups in 2 s at the main menu";

  t.Literal("c");
  t.Keys("Left Enter");  // COPY EPROM, before CHANNEL ENTRY
  ASSERT_TRUE(t.WaitFor("Insert the master EPROM to COPY")) << t.Screen();
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("To EXIT hit ESCape...", std::chrono::seconds(20))) << t.Screen();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // The monitor waits on the keyboard and the line without a time-out.
  const long copy = WakeupsOver(pid, std::chrono::seconds(10));
  EXPECT_EQ(copy, 0) << "wake-ups in 10 s in the copy monitor";
  // The programmer unplugged: the dead line does not keep the monitor awake.
  sim.Unplug();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const long cpuBefore = CpuTicks(pid);
  const long unplugged = WakeupsOver(pid, std::chrono::seconds(2));
  const long cpu = CpuTicks(pid) - cpuBefore;
  EXPECT_LE(unplugged, 6) << "wake-ups in 2 s in the copy monitor with the line gone";
  EXPECT_LE(cpu, sysconf(_SC_CLK_TCK) / 10) << "processor ticks in 2 s with the line gone";
  t.Keys("Escape");
  ASSERT_TRUE(t.WaitFor("SELECT FUNCTION")) << t.Screen();
  t.Keys("Escape");
  EXPECT_EQ(t.WaitExit(), 0) << t.Screen();
}

}  // namespace
}  // namespace tavir::test
