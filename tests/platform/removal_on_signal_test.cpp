// The temporaries registered for a signal's end: a registered file and a directory of
// files go, with the program ending by the signal; one released, or never registered,
// stays; a signal the program was started with ignored stays ignored.
#include "platform/removal_on_signal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/harness.h"

namespace tavir {
namespace {

namespace fs = std::filesystem;

void Touch(const fs::path& p) {
  std::ofstream(p) << "x";
}

// Runs body in a child process with the handlers installed, then raises sig there; the
// child's end: 128 + the signal, or its exit status.
template <typename Body>
int InChild(int sig, bool ignoredAtStart, Body body) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (ignoredAtStart) signal(sig, SIG_IGN);
    RemoveTemporariesOnSignals();
    body();
    raise(sig);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

TEST(RemovalOnSignal, TheRegisteredGoAndTheProgramEndsByTheSignal) {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    test::TempDir dir;
    const fs::path file = dir.path() / ".OUT.70.123456.tmp";
    const fs::path transfer = dir.path() / "eprom-tool-abcdef";
    const fs::path released = dir.path() / ".OUT.GL3.654321.tmp";
    const fs::path users = dir.path() / "OUT.70";
    const int end = InChild(sig, false, [&] {
      Touch(file);
      Touch(released);
      Touch(users);
      fs::create_directory(transfer);
      Touch(transfer / "part.bin");
      Touch(transfer / ".~save-42.tmp");
      static RemovalOnSignal f(file.string(), RemovalOnSignal::Kind::File);
      static RemovalOnSignal d(transfer.string(), RemovalOnSignal::Kind::Directory);
      static RemovalOnSignal r(released.string(), RemovalOnSignal::Kind::File);
      r.Release();
    });
    EXPECT_EQ(end, 128 + sig) << strsignal(sig);
    EXPECT_FALSE(fs::exists(file)) << strsignal(sig);
    EXPECT_FALSE(fs::exists(transfer)) << strsignal(sig);
    EXPECT_TRUE(fs::exists(released)) << strsignal(sig);
    EXPECT_TRUE(fs::exists(users)) << strsignal(sig);
  }
}

TEST(RemovalOnSignal, ASignalIgnoredAtStartStaysIgnoredAndAnEndedRegistrationIsForgotten) {
  test::TempDir dir;
  const fs::path file = dir.path() / "a.tmp";
  const int end = InChild(SIGHUP, true, [&] {
    Touch(file);
    static RemovalOnSignal f(file.string(), RemovalOnSignal::Kind::File);
  });
  EXPECT_EQ(end, 0);
  EXPECT_TRUE(fs::exists(file));
  // Registrations that ended leave their places to new ones: more than the table holds at
  // once, one after another, and the last is still removed.
  const fs::path last = dir.path() / "last.tmp";
  const int end2 = InChild(SIGTERM, false, [&] {
    for (int i = 0; i < 100; ++i)
      RemovalOnSignal passing((dir.path() / "p").string(), RemovalOnSignal::Kind::File);
    Touch(last);
    static RemovalOnSignal f(last.string(), RemovalOnSignal::Kind::File);
  });
  EXPECT_EQ(end2, 128 + SIGTERM);
  EXPECT_FALSE(fs::exists(last));
}

}  // namespace
}  // namespace tavir
