/*
 * Runs programs of the build as child processes and manages the simulator process behind a test.
 * Spawn forks and sends the child's output to a file; RunTool and RunToolIn then wait for the exit
 * status, while SimRig leaves its child running and keeps the pid in pid_. A pid_ of 0 means there
 * is no child to signal or reap. Image, link, log and printer file have fixed names in the work
 * directory, so rigs alive at the same time need separate directories.
 */
#include "sim_rig.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "tmux_session.h"

namespace tavir::test {
namespace {

// Returns the child's pid at once; the caller has to reap it. The output file is opened before the
// change of directory, so a relative out is resolved against the parent's directory, but a
// relative program against cwd.
int Spawn(const std::string& program, const std::vector<std::string>& args, const std::string& out,
          const std::string& cwd = "") {
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    // The pointers lead into the strings of all, which must stay unchanged until execv.
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (FILE* f = std::fopen(out.c_str(), "w")) {
      dup2(fileno(f), 1);
      dup2(fileno(f), 2);
    }
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stdio buffers that the
    // child inherited from the test process.
    _exit(127);
  }
  return pid;
}

// Blocks until the child ends. Death by a signal is reported as a shell does it: SIGKILL, number
// 9, gives 137.
int WaitFor(int pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

int RunTool(const std::string& program, const std::vector<std::string>& args,
            const std::string& dir) {
  const std::string path = BuildDir() + "/" + program;
  const std::string name = std::filesystem::path(program).filename();
  return WaitFor(Spawn(path, args, dir + "/" + name + ".out"));
}

int RunToolIn(const std::string& dir, const std::string& program,
              const std::vector<std::string>& args) {
  const std::string path = BuildDir() + "/" + program;
  const std::string name = std::filesystem::path(program).filename();
  return WaitFor(Spawn(path, args, dir + "/" + name + ".out", dir));
}

SimRig::SimRig(const std::string& dir, const std::string& model,
               const std::vector<std::string>& mkimageArgs, const std::vector<std::string>& simArgs)
    : dir_(dir) {
  bool blank = false;
  // With "--none" mkimage is not run at all, so the other mkimageArgs go unused.
  for (const auto& a : mkimageArgs) blank = blank || a == "--none";
  if (!blank) {
    std::vector<std::string> args{"--model", model, "--out", EpromPath()};
    args.insert(args.end(), mkimageArgs.begin(), mkimageArgs.end());
    // started_ stays false and pid_ 0, so the destructor has no process to stop.
    if (RunTool("mkimage", args, dir_) != 0) return;
  }
  started_ = Start(simArgs);
}

SimRig::~SimRig() {
  // The simulator has to be gone before its log is copied, or the copy could lack the end.
  Unplug();
  KeepLog();
}

// With PROGRAMMER_E2E_LOGS=DIR, the simulator's log of the conversation is kept there as
// SUITE.TEST@TERM.N.log, so that the conversations of two builds can be compared test by test.
void SimRig::KeepLog() const {
  const char* keep = std::getenv("PROGRAMMER_E2E_LOGS");
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  if (keep == nullptr || *keep == 0 || test == nullptr) return;
  const char* term = std::getenv("PROGRAMMER_E2E_TERM");
  std::string name = std::string(test->test_suite_name()) + "." + test->name() + "@" +
                     (term != nullptr && *term != 0 ? term : "xterm-256color");
  // Names of parameterized tests contain slashes, which would otherwise be taken for directories.
  for (char& c : name)
    if (c == '/') c = '_';
  std::error_code ec;
  std::filesystem::create_directories(keep, ec);
  // The first free number is taken, so a second rig in the same test gets .2.log; once 99 are
  // there, nothing more is kept. Copy errors land in ec and do not fail the test.
  for (int n = 1; n < 100; ++n) {
    const std::string to = std::string(keep) + "/" + name + "." + std::to_string(n) + ".log";
    if (std::filesystem::exists(to)) continue;
    std::filesystem::copy_file(dir_ + "/ma1000.log", to, ec);
    return;
  }
}

bool SimRig::Start(const std::vector<std::string>& simArgs) {
  std::vector<std::string> args{"--eprom",  EpromPath(), "--link",
                                LinkPath(), "--log",     dir_ + "/ma1000.log"};
  args.insert(args.end(), simArgs.begin(), simArgs.end());
  // The link's appearance is the sign of readiness below, so one left from an earlier run must go
  // first.
  std::filesystem::remove(LinkPath());
  pid_ = Spawn(BuildDir() + "/tools/ma1000-sim/ma1000-sim", args, dir_ + "/ma1000-sim.out");
  // Waits up to about 5 seconds, 500 rounds of 10 ms, and stops early if the simulator exits.
  for (int i = 0; i < 500; ++i) {
    if (std::filesystem::exists(LinkPath())) return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child is already reaped and its pid may be reused, so Unplug must not signal it.
      pid_ = 0;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // On a timeout pid_ is kept, so that Unplug still ends the slow process.
  return false;
}

bool SimRig::Restart(const std::vector<std::string>& simArgs) {
  Unplug();
  started_ = Start(simArgs);
  return started_;
}

void SimRig::Unplug() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  // The simulator ends between commands; in the middle of a transfer it would go on to its
  // end, so after a short grace the plug is pulled for good.
  int status = 0;
  bool ended = false;
  // The grace is about one second, 100 rounds of 10 ms.
  for (int i = 0; i < 100 && !ended; ++i) {
    ended = waitpid(pid_, &status, WNOHANG) == pid_;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!ended) {
    kill(pid_, SIGKILL);
    WaitFor(pid_);
    std::error_code ec;
    // SIGKILL leaves the simulator no chance to remove its link.
    std::filesystem::remove(LinkPath(), ec);
  }
  pid_ = 0;
}

void SimRig::Go() {
  // The check matters: kill with pid 0 would signal the test's whole process group.
  if (pid_ > 0) kill(pid_, SIGUSR1);
}

std::vector<uint8_t> SimRig::Eprom() const {
  return ReadBytes(EpromPath());
}
std::string SimRig::Log() const {
  return ReadText(dir_ + "/ma1000.log");
}

std::vector<std::string> SimRig::ProgrammerEnv() const {
  return {"PROGRAMMER_COM1=" + LinkPath(), "PROGRAMMER_PRINTER=" + PrinterPath()};
}

void WriteSerialSettings(const std::string& dir, int port, int baud) {
  // Low byte of the baud rate first: 9600 is 0x2580, so port 1 gives 80 25 01 00. The rate has to
  // fit in 16 bits.
  const char bytes[4] = {static_cast<char>(baud & 0xFF), static_cast<char>(baud >> 8),
                         static_cast<char>(port), 0};
  std::ofstream(dir + "/serial.437", std::ios::binary).write(bytes, 4);
}

// A file that cannot be opened reads as empty, which lets tests poll for one that is still to
// come.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Does not assert: a failure comes back as text too, with a "no ..." line ahead of the screen, so
// the caller has to check the content.
std::string ReadEpromToInformation(TmuxSession& t) {
  t.Literal("r");
  t.Keys("Enter");
  if (!t.WaitFor("Hit Return when ready..")) return "no insertion picture:\n" + t.Screen();
  t.Keys("Enter");
  if (!t.WaitFor("EPROM Information.")) return "no information screen:\n" + t.Screen();
  return t.Screen();
}

}  // namespace tavir::test
