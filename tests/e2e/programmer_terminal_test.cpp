// The real programmer in a real 80x25 pseudo-terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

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

// What a directory holds, each file with its bytes and its time of change, the harness's own
// status files aside: a program that touched nothing leaves the same.
std::map<std::string, std::string> Holdings(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(".e2e-status-", 0) == 0) continue;
    struct stat st {};
    ::stat(e.path().c_str(), &st);
    std::ifstream in(e.path(), std::ios::binary);
    files[name] = std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) +
                  ":" + std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

// Two MA1000s on two ports, two terminals, one directory: the second programmer would share
// the first's eprom.dat, tempy and readdata.$$$. It says who works there and ends, before it
// draws or writes anything; in a directory of its own it starts, and once the first has
// ended the directory takes a programmer again.
TEST_F(ProgrammerTerminal, ASecondProgrammerInTheSameDirectoryIsSentToAnotherOne) {
  TmuxSession first(program_, work_.str());
  ASSERT_TRUE(first.WaitFor("TAVIR OPTION 437HX PROGRAMMER")) << first.Screen();
  const int pid = first.Pid("programmer");
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(std::filesystem::exists(work_.str() + "/programmer.lck"));
  const auto before = Holdings(work_.str());

  TmuxSession second(program_, work_.str());
  ASSERT_EQ(second.WaitExit(), 1) << second.Screen();
  const std::string said = second.Screen();
  const std::string dir = std::filesystem::canonical(work_.str()).string();
  // The directory's name as one line, whatever the terminal's width made of it.
  std::string joined = said;
  std::erase(joined, '\n');
  EXPECT_NE(joined.find("programmer: the directory " + dir), std::string::npos) << said;
  EXPECT_NE(said.find("\nis in use by another programmer (process " + std::to_string(pid) +
                      ").\nEach MA1000 needs a directory of its own: start this programmer "
                      "in another one.\n"),
            std::string::npos)
      << said;
  EXPECT_EQ(said.find("TAVIR OPTION"), std::string::npos) << said;
  EXPECT_FALSE(second.AlternateScreenOn());
  EXPECT_EQ(Holdings(work_.str()), before) << "the second programmer touched the directory";
  std::fprintf(stderr, "the second programmer in %s said:\n%s\n", dir.c_str(), said.c_str());

  // A programmer in another directory starts meanwhile.
  TempDir other;
  TmuxSession elsewhere(program_, other.str());
  EXPECT_TRUE(elsewhere.WaitFor("TAVIR OPTION 437HX PROGRAMMER")) << elsewhere.Screen();

  // The first works on, then ends; the lock file stays and the directory takes a new one.
  first.Keys("Enter");
  ASSERT_TRUE(first.WaitFor("SELECT TCVR TYPE")) << first.Screen();
  first.Keys("Right Enter");
  ASSERT_TRUE(first.WaitFor("SELECT FUNCTION")) << first.Screen();
  first.Keys("Escape");
  ASSERT_EQ(first.WaitExit(), 0) << first.Screen();
  EXPECT_TRUE(std::filesystem::exists(work_.str() + "/programmer.lck"));
  TmuxSession third(program_, work_.str());
  EXPECT_TRUE(third.WaitFor("TAVIR OPTION 437HX PROGRAMMER")) << third.Screen();
}

// A terminal type that cannot show the screens is refused with the program's own message
// (not ncurses' "Error opening terminal"), before anything is drawn or written; update and
// eprom-tool need no terminal type at all.
TEST_F(ProgrammerTerminal, ATerminalTypeWithoutScreensIsRefusedAndNothingIsTouched) {
  struct Case {
    std::string command;
    std::string says;
  };
  const Case cases[] = {
      {"env TERM=dumb " + program_,
       "programmer: TERM=dumb is a terminal type that cannot place the cursor"},
      {"env -u TERM " + program_, "programmer: TERM is not set"},
      {"env TERM=vt999x " + program_,
       "programmer: TERM=vt999x is a terminal type that this system does not know"},
  };
  for (const Case& c : cases) {
    TmuxSession t(c.command, work_.str());
    EXPECT_EQ(t.WaitExit(), 1) << c.command << "\n" << t.Screen();
    const std::string said = t.Screen();
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    EXPECT_NE(said.find("Set TERM to the type of your terminal, for example TERM=xterm-256color"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("Error opening terminal"), std::string::npos) << said;
    EXPECT_FALSE(t.AlternateScreenOn()) << c.command;
    EXPECT_TRUE(Holdings(work_.str()).empty()) << c.command << ": the directory was touched";
  }
  for (const std::string& run : {"env -u TERM " + BuildDir() + "/eprom-tool --version",
                                 "env TERM=dumb " + BuildDir() + "/eprom-tool --version",
                                 "env -u TERM " + BuildDir() + "/update --version",
                                 "env TERM=dumb " + BuildDir() + "/update --version"}) {
    FILE* p = popen((run + " 2>&1").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[256];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    EXPECT_EQ(pclose(p), 0) << run << ": " << out;
    EXPECT_EQ(out.find("TERM"), std::string::npos) << run << ": " << out;
  }
}

}  // namespace
}  // namespace tavir::test
