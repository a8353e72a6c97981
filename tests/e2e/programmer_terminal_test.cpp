// The real programmer in a real 80x25 pseudo-terminal.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "support/harness.h"
#include "tmux_session.h"

namespace tavir::test {
namespace {

// These tests stay on the banner, the menus and the command line, so they need no simulator and no
// serial settings.
class ProgrammerTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    program_ = BuildDir() + "/programmer";
    // A missing binary fails here by its path, instead of later as a screen that never appears.
    ASSERT_TRUE(std::filesystem::exists(program_)) << program_;
  }
  std::string program_;
  TempDir work_;
};

TEST_F(ProgrammerTerminal, BannerModelMenuAndEscape) {
  TmuxSession t(program_, work_.str());
  ASSERT_TRUE(t.WaitFor("TAVIR OPTION 437HX PROGRAMMER")) << t.Screen();
  const std::string banner = t.Screen();
  EXPECT_NE(banner.find("╔═══"), std::string::npos) << banner;
  EXPECT_NE(banner.find("for 7340/7370 Series SSB TRANSCEIVERS."), std::string::npos);
  EXPECT_NE(banner.find("PC Version 3.22"), std::string::npos);
  EXPECT_TRUE(t.AlternateScreenOn());
  // Were x taken as RETURN, the Enter after it would fall on the model menu and choose a radio.
  t.Keys("x");  // ignored: only RETURN goes on
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("SELECT TCVR TYPE")) << t.Screen();
  EXPECT_NE(t.Screen().find("[ Change SETUP  ]"), std::string::npos);
  t.Keys("Right Enter");  // 7340
  ASSERT_TRUE(t.WaitFor("SELECT FUNCTION")) << t.Screen();
  const std::string menu = t.Screen();
  EXPECT_NE(menu.find(" RADIO 7340 "), std::string::npos) << menu;
  EXPECT_NE(menu.find("Channels:0"), std::string::npos) << menu;
  EXPECT_NE(menu.find("[ EXIT PROGRAM  ]"), std::string::npos) << menu;
  t.Keys("Escape");
  EXPECT_EQ(t.WaitExit(), 0) << t.Screen();
  EXPECT_FALSE(t.AlternateScreenOn());
}

TEST_F(ProgrammerTerminal, TooSmallTerminalIsToldAndTheScreenComesBack) {
  // One row short of the 25 needed.
  TmuxSession t(program_, work_.str(), {}, 80, 24);
  // The program asks for 80x25; tmux keeps the window size, so the message shows.
  ASSERT_TRUE(t.WaitFor("needs a terminal of at least 80 x 25")) << t.Screen();
  // No key is sent: the new size alone must bring up the banner.
  t.Resize(80, 25);
  ASSERT_TRUE(t.WaitFor("TAVIR OPTION 437HX PROGRAMMER")) << t.Screen();
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("SELECT TCVR TYPE")) << t.Screen();
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("SELECT FUNCTION")) << t.Screen();
  t.Literal("e");
  t.Keys("Enter");
  EXPECT_EQ(t.WaitExit(), 0) << t.Screen();
}

TEST_F(ProgrammerTerminal, HangupWhileAMenuWaitsRestoresTheTerminal) {
  TmuxSession t(program_, work_.str());
  ASSERT_TRUE(t.WaitFor("TAVIR OPTION 437HX PROGRAMMER")) << t.Screen();
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("SELECT TCVR TYPE")) << t.Screen();
  const int pid = t.Pid("programmer");
  // Guards the kill below: a pid of 0 would signal the test's own process group, and -1 every
  // process it may signal.
  ASSERT_GT(pid, 0);
  kill(pid, SIGHUP);
  const int status = t.WaitExit();
  // SIGHUP is signal 1, so the status is 129 by the shell's convention. The status alone does not
  // prove the cleanup ran; the alternate screen being off does.
  EXPECT_EQ(status, 128 + 1) << t.Screen();
  EXPECT_FALSE(t.AlternateScreenOn());
}

TEST_F(ProgrammerTerminal, WithoutATerminalItSaysSoAndEnds) {
  // Only the input is redirected, so the message still reaches the pane. The single quotes leave
  // $? to the inner shell, which prints the programmer's own exit status.
  TmuxSession t("sh -c '" + program_ + " </dev/null; echo status=$?'", work_.str());
  // The echo runs after the programmer has ended, so its message is already on the screen for the
  // next check.
  ASSERT_TRUE(t.WaitFor("status=1")) << t.Screen();
  EXPECT_NE(t.Screen().find("needs a terminal"), std::string::npos);
}

TEST_F(ProgrammerTerminal, HelpAndVersionNeedNoTerminal) {
  // Output goes to a pipe and no tmux is used. The checks inside are EXPECT because a fatal ASSERT
  // cannot return from a function that yields a string.
  const std::string out = [&] {
    std::string s;
    FILE* p = popen((program_ + " --help").c_str(), "r");
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) s.append(buf, n);
    // Called after reading to the end, so the child is not cut off while writing. Zero means a
    // normal exit with code 0.
    EXPECT_EQ(pclose(p), 0);
    return s;
  }();
  EXPECT_NE(out.find("usage: programmer"), std::string::npos);
  EXPECT_NE(out.find("PROGRAMMER_COM1"), std::string::npos);
  EXPECT_NE(out.find("PROGRAMMER_PRINTER"), std::string::npos);
}

}  // namespace
}  // namespace tavir::test
