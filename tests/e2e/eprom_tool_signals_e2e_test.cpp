// eprom-tool, the real binary, ended by a real SIGINT, SIGTERM or SIGHUP: in the middle of
// a read or a program run (the transfer's private directory under TMPDIR) and while it puts
// its output in place (the temporaries beside the output). Nothing of its own is left, and
// what was there before is as it was.
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "chanfile/channel_file_format.h"
#include "channels/radio.h"
#include "sim_rig.h"
#include "support/harness.h"
#include "tmux_session.h"  // BuildDir

namespace tavir::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// eprom-tool started in dir with TMPDIR at dir/tmp, its output in dir/eprom-tool.out.
pid_t StartTool(const std::string& dir, const std::vector<std::string>& args, bool lowly = false) {
  const std::string tool = BuildDir() + "/eprom-tool";
  const std::string tmp = dir + "/tmp";
  fs::create_directories(tmp);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    setenv("TMPDIR", tmp.c_str(), 1);
    if (FILE* f = std::fopen((dir + "/eprom-tool.out").c_str(), "w")) {
      dup2(fileno(f), 1);
      dup2(fileno(f), 2);
    }
    // Behind the test on the test's own processor, so that the test runs the moment the
    // tool makes a file it waits for.
    if (lowly) setpriority(PRIO_PROCESS, 0, 19);
    std::vector<char*> argv{const_cast<char*>(tool.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(tool.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

// The exit status as the shell gives it (128 + the signal), waiting at most limit.
int WaitTool(pid_t pid, milliseconds limit = milliseconds(10000)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(milliseconds(5));
  }
}

// Every name under dir (recursively), the test's own output file and tmp aside.
std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec))
    names.push_back(it->path().lexically_relative(dir).string());
  std::sort(names.begin(), names.end());
  return names;
}

// Waits until the transfer's private directory holds a file; its path, or empty.
std::string TransferDirectoryWithAFile(const std::string& tmp, milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(tmp, ec))
      if (e.path().filename().string().rfind("eprom-tool-", 0) == 0 && !fs::is_empty(e.path(), ec))
        return e.path().string();
    std::this_thread::sleep_for(milliseconds(10));
  }
  return {};
}

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

class EpromToolSignals : public ::testing::Test {};

// The read and the read of a program run stall in the middle of the transfer (the part
// falls silent): the tool waits there with the part's file in its private directory.
TEST_F(EpromToolSignals, ASignalInTheMiddleOfATransferLeavesNoTemporaryDirectory) {
  for (const int sig : kSignals) {
    // The read, the read of a program run, and the program run's burn (the device takes W
    // and its reply is lost: the tool waits for it with the image in its directory).
    for (const char* stage : {"read", "program", "burn"}) {
      const bool program = std::string(stage) != "read";
      const bool burn = std::string(stage) == "burn";
      const std::string shown = std::string(stage) + ", " + strsignal(sig);
      TempDir work;
      const std::string dir = work.str();
      SimRig sim(dir, "7370", {"--channels", "3"},
                 burn ? std::vector<std::string>{"--mute-once", "W"}
                      : std::vector<std::string>{"--stall-after", "20000"});
      ASSERT_TRUE(sim.Started()) << ReadText(dir + "/ma1000-sim.out");
      const std::vector<uint8_t> part = sim.Eprom();
      std::vector<uint8_t> channels;
      const auto b = SimplexChannel(Radio7370, 10, 8291).ToBytes();
      channels.insert(channels.end(), b.begin(), b.end());
      WriteFile(work.path() / "STATION.70", channels);
      const auto companion = EncodeCompanion(ConfigurationRecords{});
      WriteFile(work.path() / "STATION.GL3", {companion.begin(), companion.end()});
      const std::vector<std::string> before = Names(dir);

      const pid_t pid = StartTool(
          dir,
          program
              ? std::vector<std::string>{"program", "--yes", "--port", sim.LinkPath(), "STATION.70"}
              : std::vector<std::string>{"read", "--port", sim.LinkPath(), "-o", "part.bin"});
      if (burn) {
        const auto end = std::chrono::steady_clock::now() + milliseconds(10000);
        while (sim.Log().find("> W\n") == std::string::npos &&
               std::chrono::steady_clock::now() < end)
          std::this_thread::sleep_for(milliseconds(10));
        ASSERT_NE(sim.Log().find("> W\n"), std::string::npos) << shown << "\n" << sim.Log();
      }
      const std::string transfer = TransferDirectoryWithAFile(dir + "/tmp", milliseconds(10000));
      ASSERT_NE(transfer, "") << shown << ": no transfer began\n"
                              << ReadText(dir + "/eprom-tool.out");
      kill(pid, sig);
      EXPECT_EQ(WaitTool(pid), 128 + sig) << shown << "\n" << ReadText(dir + "/eprom-tool.out");
      EXPECT_FALSE(fs::exists(transfer)) << shown;
      EXPECT_TRUE(fs::is_empty(dir + "/tmp")) << shown;
      // Nothing else came or went beside the inputs.
      std::vector<std::string> after = Names(dir);
      // Before a burn the part read and the image to burn are archived, as they must be.
      std::erase_if(after, [burn](const std::string& n) {
        return n == "archive" ||
               (burn && n.rfind("archive/", 0) == 0 && n.find(".incoming-") == std::string::npos);
      });
      std::vector<std::string> expected = before;
      for (const char* made : {"eprom-tool.out", "tmp"})
        if (std::find(expected.begin(), expected.end(), made) == expected.end())
          expected.push_back(made);
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(after, expected) << shown;
      EXPECT_EQ(sim.Eprom(), part) << shown;
    }
  }
}

// Output is written to temporaries beside its targets and renamed over them. The test
// watches the directory: when the tool makes its first temporary, the test (ahead of the
// tool on one processor) stops it there with SIGSTOP, and when a temporary is indeed there,
// sends the signal and lets it go on. A run that had renamed its files already is run again.
TEST_F(EpromToolSignals, ASignalWhileTheOutputIsPutInPlaceLeavesNoTemporaryAndNoHalfPair) {
  TempDir work;
  const std::string dir = work.str();
  ASSERT_EQ(
      RunTool("mkimage", {"--model", "7370", "--out", dir + "/part.bin", "--channels", "400"}, dir),
      0);
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(0, &one);
  cpu_set_t mine;
  ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  int caught = 0, runs = 0;
  for (int round = 0; round < 300 && caught < 6; ++round) {
    const int sig = kSignals[caught % 3];
    fs::remove(work.path() / "OUT.70");
    fs::remove(work.path() / "OUT.GL3");
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, dir.c_str(), IN_CREATE), 0);
    const pid_t pid = StartTool(dir, {"export", "part.bin", "-o", "OUT"}, true);
    sched_setaffinity(pid, sizeof one, &one);
    ++runs;
    bool stopped = false;
    pollfd p{watch, POLLIN, 0};
    while (!stopped && poll(&p, 1, 2000) > 0) {
      alignas(inotify_event) char buf[4096];
      const ssize_t n = read(watch, buf, sizeof buf);
      for (ssize_t at = 0; n > 0 && at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
        if (e->len > 0 && std::string(e->name).ends_with(".tmp") && !stopped) {
          kill(pid, SIGSTOP);
          stopped = true;
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
    close(watch);
    bool temporaryThere = false;
    int ended = -2;  // the status when the tool ended before the stop reached it
    if (stopped) {
      int status = 0;
      waitpid(pid, &status, WUNTRACED);
      if (WIFSTOPPED(status)) {
        for (const auto& e : fs::directory_iterator(dir))
          temporaryThere = temporaryThere || e.path().filename().string().ends_with(".tmp");
        if (temporaryThere) kill(pid, sig);
        kill(pid, SIGCONT);
      } else {
        ended = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
    }
    const int status = ended != -2 ? ended : WaitTool(pid);
    if (!temporaryThere) {
      ASSERT_EQ(status, 0) << ReadText(dir + "/eprom-tool.out");
      continue;
    }
    ++caught;
    EXPECT_EQ(status, 128 + sig) << strsignal(sig);
    for (const auto& e : fs::directory_iterator(dir))
      EXPECT_FALSE(e.path().filename().string().ends_with(".tmp"))
          << strsignal(sig) << ": " << e.path();
    // The pair is whole or not there at all.
    EXPECT_EQ(fs::exists(work.path() / "OUT.70"), fs::exists(work.path() / "OUT.GL3"))
        << strsignal(sig);
  }
  sched_setaffinity(0, sizeof mine, &mine);
  std::fprintf(stderr, "signal caught the tool with its temporaries there in %d of %d runs\n",
               caught, runs);
  EXPECT_GE(caught, 3) << "the signal never came while the output was being put in place";
}

}  // namespace
}  // namespace tavir::test
