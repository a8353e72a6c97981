#include "platform/printer_command.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/printer_device.h"
#include "platform/printer_setting.h"
#include "support/harness.h"

namespace tavir {
namespace {

std::string Slurp(const std::filesystem::path& p) {
  if (!std::filesystem::exists(p)) return "<none>";
  const std::vector<uint8_t> b = test::ReadFile(p);
  return std::string(b.begin(), b.end());
}

bool SigpipePending() {
  sigset_t pending;
  sigpending(&pending);
  return sigismember(&pending, SIGPIPE) == 1;
}

// A shell word of a path, for the command lines below.
std::string Quoted(const std::filesystem::path& p) {
  return "'" + p.string() + "'";
}

// A sheet of a few lines with the printer's own bytes in it.
const std::string kSheet = std::string("\r\nTAVIR 7370 -\r\n   1  2182.0   2182.5\r\n\f\r\n");

class CommandPrinterTest : public ::testing::Test {
 protected:
  // An executable script in the test's own bin directory, and that directory as a PATH.
  std::filesystem::path Script(const std::string& name, const std::string& body,
                               bool executable = true) {
    std::filesystem::create_directories(bin());
    const auto p = bin() / name;
    const std::string text = "#!/bin/sh\n" + body + "\n";
    test::WriteFile(p, std::vector<uint8_t>(text.begin(), text.end()));
    ::chmod(p.c_str(), executable ? 0755 : 0644);
    return p;
  }
  std::filesystem::path bin() const { return dir.path() / "bin"; }
  std::string Path() const { return bin().string() + ":/usr/bin:/bin"; }

  test::TempDir dir;
};

TEST_F(CommandPrinterTest, TheProgramOfTheCommandLineIsLookedForAsTheShellWould) {
  Script("lp", "cat >/dev/null");
  Script("lpr", "cat >/dev/null", false);              // not executable
  std::filesystem::create_directories(bin() / "lpq");  // a directory is no program
  struct Case {
    std::string command;
    bool found;
  };
  const Case cases[] = {
      {"lp -d workshop", true},
      {"  lp", true},
      {"'l'\"p\" -d x", true},
      {"LANG=C DEST=x lp", true},
      {"lp|tee out", true},
      {"tee out | lp", true},  // the first program; the shell's status tells of the others
      {"lpr", false},
      {"lpq", false},
      {"tavir-no-such-spooler -d x", false},
      {"LANG=C", false},
      {"", false},
      {"   ", false},
      {(bin() / "lp").string() + " -d x", true},
      {(bin() / "lpr").string(), false},
      {(dir.path() / "missing" / "lp").string(), false},
      {"exec lp", true},
      {"(cat)", true},
      {"{ cat; }", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CommandProgramFound(c.command, Path().c_str()), c.found) << "\"" << c.command << "\"";
  EXPECT_TRUE(ProgramOnPath("lp", Path().c_str()));
  EXPECT_FALSE(ProgramOnPath("lp", "/tavir-no-such-dir"));
  EXPECT_TRUE(ProgramOnPath("sh", nullptr));  // the shell's own search path without PATH
}

TEST_F(CommandPrinterTest, ACommandThatCopiesItsInputGetsEachSheetRawAsOneRun) {
  const auto out = dir.path() / "spooled";
  CommandPrinter printer("cat >> " + Quoted(out));
  EXPECT_EQ(printer.Status(), 0x90);
  for (int job = 1; job <= 2; ++job) {
    EXPECT_TRUE(printer.Write(kSheet.substr(0, 5)));
    EXPECT_TRUE(printer.Write(kSheet.substr(5)));
    EXPECT_TRUE(printer.EndOfJob()) << job;
  }
  EXPECT_EQ(Slurp(out), kSheet + kSheet);
}

TEST_F(CommandPrinterTest, ACommandThatCannotBeFoundIsNotReady) {
  const auto out = dir.path() / "spooled";
  CommandPrinter printer("tavir-no-such-spooler -o " + Quoted(out));
  EXPECT_NE(printer.Status(), 0x90);
  // Sent all the same: the shell cannot run it, and the printout did not arrive.
  printer.Write(kSheet);
  EXPECT_FALSE(printer.EndOfJob());
  EXPECT_EQ(Slurp(out), "<none>");
}

TEST_F(CommandPrinterTest, ACommandThatFailsOrStopsReadingIsNotReadyAfterTheSheet) {
  const auto out = dir.path() / "spooled";
  const std::string big(300000, 'x');  // more than a pipe holds
  struct Case {
    std::string command;
    const std::string* sheet;
    const char* what;
  };
  const Case cases[] = {
      {"cat > " + Quoted(out) + "; exit 1", &kSheet, "exits 1"},
      {"head -c 10 > " + Quoted(out), &kSheet, "reads 10 bytes and exits 0"},
      {"head -c 10 > " + Quoted(out), &big, "stops reading a long sheet"},
      {"exec 0<&-; exit 0", &kSheet, "closes its input at once"},
      {"kill -9 $$", &kSheet, "killed"},
  };
  for (const Case& c : cases) {
    CommandPrinter printer(c.command);
    EXPECT_EQ(printer.Status(), 0x90) << c.what;  // its program can be run
    printer.Write(*c.sheet);  // a long sheet fails here, a short one fits the pipe
    EXPECT_FALSE(printer.EndOfJob()) << c.what;
    EXPECT_FALSE(SigpipePending()) << c.what;
    // The next printout runs the command afresh.
    CommandPrinter good("cat > " + Quoted(out));
    EXPECT_TRUE(good.Write(kSheet)) << c.what;
    EXPECT_TRUE(good.EndOfJob()) << c.what;
    EXPECT_EQ(Slurp(out), kSheet) << c.what;
  }
}

TEST_F(CommandPrinterTest, ACommandThatDoesNotFinishInTimeIsEndedAndNotReady) {
  const auto pidFile = dir.path() / "pid";
  // It reads the whole sheet and then takes a minute to finish.
  CommandPrinter printer("echo $$ > " + Quoted(pidFile) + ".new && mv " + Quoted(pidFile) +
                             ".new " + Quoted(pidFile) +
                             " && exec sh -c 'cat > /dev/null; exec sleep 60'",
                         CommandOutput::Discarded, 0);
  ASSERT_TRUE(printer.Write(kSheet));
  // The command tells its process id once it runs (an event, not a time-out).
  for (int i = 0; i < 1000 && !std::filesystem::exists(pidFile); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const pid_t pid = static_cast<pid_t>(std::stol(Slurp(pidFile)));
  EXPECT_FALSE(printer.EndOfJob());
  EXPECT_EQ(::kill(pid, 0), -1);  // ended and collected
  EXPECT_EQ(errno, ESRCH);
}

TEST_F(CommandPrinterTest, TheCommandsOwnOutputIsDiscardedUnderTheScreens) {
  const auto out = dir.path() / "fd1";
  CommandPrinter printer("a=$(readlink /proc/$$/fd/1); b=$(readlink /proc/$$/fd/2); echo $a $b > " +
                         Quoted(out) + "; cat >/dev/null");
  ASSERT_TRUE(printer.Write(kSheet));
  ASSERT_TRUE(printer.EndOfJob());
  EXPECT_EQ(Slurp(out), "/dev/null /dev/null\n");
}

TEST(PrinterSetting, GivenOrTheParallelPortOrLpOnThePath) {
  test::TempDir dir;
  const auto bin = dir.path() / "bin";
  std::filesystem::create_directories(bin);
  const std::string lp = (bin / "lp").string();
  test::WriteFile(lp, {'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n'});
  ::chmod(lp.c_str(), 0755);
  const std::string device = (dir.path() / "lp0").string();
  const std::string missing = (dir.path() / "no-lp0").string();
  test::WriteFile(device, {});
  struct Case {
    const char* given;
    std::string device;
    std::string path;
    std::string setting;
  };
  const Case cases[] = {
      {"|lp -d workshop", device, bin.string(), "|lp -d workshop"},
      {"/tmp/sheets.prn", device, bin.string(), "/tmp/sheets.prn"},
      {"", device, bin.string(), device},  // the parallel port first
      {nullptr, device, bin.string(), device},
      {nullptr, missing, bin.string(), "|lp"},  // then the spooler
      {"", missing, bin.string(), "|lp"},
      {nullptr, missing, dir.str(), missing},  // else the parallel port, not connected
  };
  for (const Case& c : cases)
    EXPECT_EQ(PrinterSetting(c.given, c.device.c_str(), c.path.c_str()), c.setting)
        << (c.given ? c.given : "(unset)") << " " << c.device << " " << c.path;

  const auto command = OpenPrinter("|lp -d workshop", CommandOutput::Discarded);
  ASSERT_NE(dynamic_cast<CommandPrinter*>(command.get()), nullptr);
  EXPECT_EQ(dynamic_cast<CommandPrinter*>(command.get())->command(), "lp -d workshop");
  const auto device_printer = OpenPrinter(device, CommandOutput::Discarded);
  ASSERT_NE(dynamic_cast<DevicePrinter*>(device_printer.get()), nullptr);
  EXPECT_EQ(dynamic_cast<DevicePrinter*>(device_printer.get())->path(), device);
}

}  // namespace
}  // namespace tavir
