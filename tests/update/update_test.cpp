// The update program: old records to new ones, its names, its lines and exit codes, on
// small old-format files made here.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "support/harness.h"
#include "update/updater.h"

namespace tavir {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

// Printed ahead of the result line. Expected outputs are this text plus that line, so a run with
// nothing further to say must equal it exactly.
const char* const kBanner =
    "TAVIR 437HX Channel File Updater from V2.0\n"
    "==========================================\n"
    "\n";

// Builds a 23-byte old record: the channel, then for each of the two frequencies its kHz with the
// low byte first and its TenHz byte, then sixteen option bytes. 2182 kHz is 0x0886 and is stored
// as 86 08.
std::vector<uint8_t> OldRecord(uint8_t channel, uint16_t rxKHz, uint8_t rxTenHz, uint16_t txKHz,
                               uint8_t txTenHz, uint8_t optionSeed) {
  std::vector<uint8_t> r = {
      channel, static_cast<uint8_t>(rxKHz & 0xFF), static_cast<uint8_t>(rxKHz >> 8),
      rxTenHz, static_cast<uint8_t>(txKHz & 0xFF), static_cast<uint8_t>(txKHz >> 8),
      txTenHz};
  for (int i = 0; i < 16; ++i) r.push_back(static_cast<uint8_t>(optionSeed + i));
  return r;
}

TEST(UpdateRecords, WorkedExample) {
  const std::vector<uint8_t> old = OldRecord(7, 2182, 0, 0xFFFF, 0xFF, 0x40);
  ASSERT_EQ(old.size(), 23u);
  EXPECT_EQ(std::vector<uint8_t>(old.begin(), old.begin() + 7),
            (std::vector<uint8_t>{0x07, 0x86, 0x08, 0x00, 0xFF, 0xFF, 0xFF}));
  const ChannelBytes converted = ConvertOldRecord(old.data());
  // The channel byte becomes the five bytes 00 07 00 07 00; the frequencies and options follow
  // unchanged, so 23 bytes become 27.
  std::vector<uint8_t> expected = {0x00, 0x07, 0x00, 0x07, 0x00, 0x86,
                                   0x08, 0x00, 0xFF, 0xFF, 0xFF};
  expected.insert(expected.end(), old.begin() + 7, old.end());
  EXPECT_EQ(std::vector<uint8_t>(converted.begin(), converted.end()), expected);

  // The whole byte range of the channel number and both frequencies.
  const std::vector<uint8_t> other = OldRecord(255, 0x1234, 99, 0x0ABC, 5, 0);
  // 0x1234 and 0x0ABC have different high and low bytes, so a swap would show. With seed 0 the
  // options run from 0 to 15, which puts 0 in optBit11 and 15 in spare26.
  const ChannelRecord r = ChannelRecord::FromBytes(ConvertOldRecord(other.data()).data());
  EXPECT_EQ(r.spare0, 0);
  EXPECT_EQ(r.spare1, 255);
  EXPECT_EQ(r.channelNumber, 255);
  EXPECT_EQ(r.rxKHz, 0x1234);
  EXPECT_EQ(r.rxTenHz, 99);
  EXPECT_EQ(r.txKHz, 0x0ABC);
  EXPECT_EQ(r.txTenHz, 5);
  EXPECT_EQ(r.optBit11, 0);
  EXPECT_EQ(r.spare26, 15);
}

// A dot in the last path component means the argument is the old file's name as it stands; without
// one ".iso" is added. The base ends before the first dot of that component, so "A.B.C" gives "A",
// while the dots in the directories of "./OLD" and "dir.x/OLD" do not count.
TEST(UpdateNames, FromTheArgument) {
  struct Case {
    const char* argument;
    const char* oldChannel;
    const char* base;
    // Ends in GL and the digit zero, whereas the old configuration name checked below ends in GLO
    // with the letter O.
    const char* companion;
  };
  const Case cases[] = {
      {"OLD", "OLD.iso", "OLD", "OLD.GL0"},
      {"OLD.ISO", "OLD.ISO", "OLD", "OLD.GL0"},
      {"old.iso", "old.iso", "old", "old.GL0"},
      {"./OLD", "./OLD.iso", "./OLD", "./OLD.GL0"},
      {"../chans/OLD.ISO", "../chans/OLD.ISO", "../chans/OLD", "../chans/OLD.GL0"},
      {"dir.x/OLD", "dir.x/OLD.iso", "dir.x/OLD", "dir.x/OLD.GL0"},
      {"A.B.C", "A.B.C", "A", "A.GL0"},
      {"", ".iso", "", ".GL0"},
  };
  for (const auto& c : cases) {
    const UpdateNames n = UpdateNamesFor(c.argument);
    EXPECT_EQ(n.oldChannel, c.oldChannel) << c.argument;
    EXPECT_EQ(n.base, c.base) << c.argument;
    EXPECT_EQ(n.newChannel, std::string(c.base) + ".40") << c.argument;
    EXPECT_EQ(n.oldConfig, std::string(c.base) + ".GLO") << c.argument;
    EXPECT_EQ(n.newCompanion, c.companion) << c.argument;
  }
}

// Calls RunUpdate in this process with string streams in place of the terminal. Each test gets its
// own object and with it its own directory; out and err hold what the latest Run printed.
class UpdateRun : public ::testing::Test {
 protected:
  int Run(std::initializer_list<std::string> args) {
    std::ostringstream o, e;
    const int code = RunUpdate(std::vector<std::string>(args), o, e);
    out = o.str();
    err = e.str();
    return code;
  }
  fs::path P(const std::string& name) const { return dir.path() / name; }
  std::string Arg(const std::string& name) const { return P(name).string(); }
  // Counts files and directories directly in dir, so a leftover under any name is noticed.
  size_t Entries() const {
    return static_cast<size_t>(
        std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()));
  }
  test::TempDir dir;
  std::string out, err;
  const std::vector<uint8_t> config = std::vector<uint8_t>(22, 0x5A);
};

TEST_F(UpdateRun, UsageWithoutArgument) {
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(out, std::string(kBanner) +
                     "Useage: UPDATE oldfilename\n"
                     "\n"
                     "Run the update program from the channel file directory and it will\n"
                     "translate the filename.iso file to the new filename.40 format.\n"
                     "\n"
                     "NB: Although the filename.40 format is specifically for the 7340\n"
                     "    radio type, the 437HX software will allow those files to be\n"
                     "    used for all radio types if you select to display all files\n"
                     "    after choosing SELECT FILE from the main menu.\n");
}

TEST_F(UpdateRun, WithAndWithoutTheExtension) {
  for (const char* form : {"OLD", "OLD.ISO"}) {
    // The first round renames OLD.GLO, so the directory is made anew before the second.
    fs::remove_all(dir.path());
    fs::create_directory(dir.path());
    auto old = OldRecord(7, 2182, 0, 0xFFFF, 0xFF, 1);
    const auto second = OldRecord(12, 4125, 50, 4000, 0, 2);
    old.insert(old.end(), second.begin(), second.end());
    WriteFile(P("OLD.ISO"), old);
    WriteFile(P("OLD.GLO"), config);
    EXPECT_EQ(Run({Arg(form)}), 0) << form;
    EXPECT_EQ(out, std::string(kBanner) + "Finished Conversion.\n") << form;
    const auto converted = ReadFile(P("OLD.40"));
    ASSERT_EQ(converted.size(), 54u) << form;
    const auto first = ConvertOldRecord(old.data());
    EXPECT_TRUE(std::equal(first.begin(), first.end(), converted.begin()));
    // Byte 3 of a new record carries the channel, here that of the second record, which starts at
    // 27.
    EXPECT_EQ(converted[27 + 3], 12);
    EXPECT_EQ(ReadFile(P("OLD.GL0")), config);
    EXPECT_FALSE(fs::exists(P("OLD.GLO")));
    // OLD.ISO, OLD.40 and OLD.GL0: the old channel file stays, and the configuration was renamed
    // rather than copied.
    EXPECT_EQ(Entries(), 3u);
  }
}

// An old file without records is a valid conversion: the 100 earlier bytes give way to none, and
// the run still finishes with its usual line.
TEST_F(UpdateRun, ExistingNewFileIsOverwrittenAndEmptyFileGivesEmptyFile) {
  WriteFile(P("OLD.ISO"), {});
  WriteFile(P("OLD.GLO"), config);
  WriteFile(P("OLD.40"), std::vector<uint8_t>(100, 0xEE));
  EXPECT_EQ(Run({Arg("OLD")}), 0);
  EXPECT_EQ(fs::file_size(P("OLD.40")), 0u);
  EXPECT_EQ(out, std::string(kBanner) + "Finished Conversion.\n");
}

TEST_F(UpdateRun, MissingConfigurationFile) {
  WriteFile(P("OLD.ISO"), OldRecord(1, 2000, 0, 0xFFFF, 0xFF, 0));
  EXPECT_EQ(Run({Arg("OLD")}), 0);
  EXPECT_EQ(out, std::string(kBanner) + "Global file not found.\n");
  EXPECT_EQ(fs::file_size(P("OLD.40")), 27u);
}

// A companion in either case of letters blocks the rename: both configuration files keep their
// contents, while the channel file is still converted to 27 bytes.
TEST_F(UpdateRun, ExistingCompanionIsNeverReplaced) {
  for (const char* existing : {"OLD.GL0", "old.gl0"}) {
    fs::remove_all(dir.path());
    fs::create_directory(dir.path());
    WriteFile(P("OLD.ISO"), OldRecord(1, 2000, 0, 0xFFFF, 0xFF, 0));
    WriteFile(P("OLD.GLO"), config);
    const std::vector<uint8_t> kept(22, 0x11);
    WriteFile(P(existing), kept);
    EXPECT_EQ(Run({Arg("OLD")}), 0);
    EXPECT_EQ(out, kBanner) << existing;  // no line
    EXPECT_EQ(ReadFile(P(existing)), kept);
    EXPECT_EQ(ReadFile(P("OLD.GLO")), config);
    EXPECT_EQ(fs::file_size(P("OLD.40")), 27u);
  }
}

// The old files are found whatever the case of their letters, but the new names take theirs from
// the argument: old.iso gives OLD.40.
TEST_F(UpdateRun, FilesOfAnyCaseAreFound) {
  WriteFile(P("old.iso"), OldRecord(3, 2000, 0, 0xFFFF, 0xFF, 0));
  WriteFile(P("Old.Glo"), config);
  EXPECT_EQ(Run({Arg("OLD")}), 0);
  EXPECT_EQ(out, std::string(kBanner) + "Finished Conversion.\n");
  EXPECT_EQ(ReadFile(P("OLD.GL0")), config);
  EXPECT_EQ(fs::file_size(P("OLD.40")), 27u);
}

// An absent channel file is reported with status 0, and the message quotes the argument as given,
// without the added extension.
TEST_F(UpdateRun, MissingChannelFile) {
  WriteFile(P("OLD.GLO"), config);
  const std::string arg = Arg("NOPE");
  EXPECT_EQ(Run({arg}), 0);
  EXPECT_EQ(out, std::string(kBanner) + "\"" + arg + "\" File not found.\n");
  EXPECT_EQ(Entries(), 1u);  // nothing created, nothing renamed

  // Control characters of the argument are not sent to the terminal.
  EXPECT_EQ(Run({Arg("X\x1b]0;T\x07")}), 0);
  // ESC and BEL are each shown as a question mark, so the text around them still identifies the
  // argument.
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  EXPECT_NE(out.find("X?]0;T?\" File not found."), std::string::npos) << out;
}

TEST_F(UpdateRun, FailuresEndWithAMessageAndNonZeroExit) {
  // The new channel file cannot be created.
  WriteFile(P("DIRX.ISO"), OldRecord(1, 2000, 0, 0xFFFF, 0xFF, 0));
  fs::create_directory(P("DIRX.40"));
  EXPECT_NE(Run({Arg("DIRX")}), 0);
  EXPECT_NE(err.find("cannot create"), std::string::npos) << err;
  EXPECT_TRUE(fs::is_empty(P("DIRX.40")));

  // A file of the new name given as the old one is not truncated under itself.
  const std::vector<uint8_t> current(54, 0x22);
  WriteFile(P("SAME.40"), current);
  // The argument has an extension and so is the old name as it stands; its base SAME gives the new
  // name SAME.40, the very same file.
  EXPECT_NE(Run({Arg("SAME.40")}), 0);
  EXPECT_EQ(ReadFile(P("SAME.40")), current);
  EXPECT_FALSE(err.empty());
  EXPECT_EQ(Entries(), 3u);  // no new file of any name
}

// An old file that cannot be converted whole leaves the directory as it was: no new file
// (not even a partial one, under any name), an existing one of the new name unchanged, the
// configuration file not renamed. A name that is no regular file is not found; a file that
// cannot be read whole is a failure.
TEST_F(UpdateRun, AnOldFileThatCannotBeConvertedWholeChangesNothing) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;  // makes OLD.ISO
    const char* message;                        // on stderr; none: not found
  };
  auto partial = OldRecord(1, 2000, 0, 0xFFFF, 0xFF, 0);
  // One whole record and ten bytes of a second. The whole one could be converted, which is what
  // makes a partial result possible.
  partial.resize(23 + 10, 0);
  // Opening a FIFO for reading normally waits for a writer, and here there is none, so the kind of
  // file has to be known before such an open.
  const Case cases[] = {
      {"a directory", [](const fs::path& p) { fs::create_directory(p); }, nullptr},
      {"a directory with a file in it",
       [](const fs::path& p) {
         fs::create_directory(p);
         WriteFile(p / "X", {1});
       },
       nullptr},
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, nullptr},
      {"a partial record at the end", [&](const fs::path& p) { WriteFile(p, partial); },
       "partial record of 10 bytes"},
  };
  const std::vector<uint8_t> earlier(54, 0x33);
  for (const Case& c : cases) {
    // Each case runs once with no OLD.40 and once with an earlier one, since the update must
    // neither create nor alter it.
    for (bool existing : {false, true}) {
      fs::remove_all(dir.path());
      fs::create_directory(dir.path());
      c.make(P("OLD.ISO"));
      WriteFile(P("OLD.GLO"), config);
      if (existing) WriteFile(P("OLD.40"), earlier);
      // Cases with a message are failures: status 1, with the reason on standard error and the
      // banner alone on standard output. The others count as not found, with status 0 and nothing
      // on standard error.
      if (c.message != nullptr) {
        EXPECT_EQ(Run({Arg("OLD")}), 1) << c.name;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.name << ": " << err;
        EXPECT_EQ(out, kBanner) << c.name;
      } else {
        EXPECT_EQ(Run({Arg("OLD")}), 0) << c.name;
        EXPECT_EQ(err, "") << c.name;
        EXPECT_EQ(out, std::string(kBanner) + "\"" + Arg("OLD") + "\" File not found.\n") << c.name;
      }
      EXPECT_EQ(fs::exists(P("OLD.40")), existing) << c.name;
      if (existing) {
        EXPECT_EQ(ReadFile(P("OLD.40")), earlier) << c.name;
      }
      EXPECT_EQ(ReadFile(P("OLD.GLO")), config) << c.name;
      EXPECT_EQ(Entries(), existing ? 3u : 2u) << c.name;
    }
  }
}

TEST_F(UpdateRun, AReplacedFileKeepsItsPermissions) {
  WriteFile(P("OLD.ISO"), OldRecord(1, 2000, 0, 0xFFFF, 0xFF, 0));
  WriteFile(P("OLD.40"), std::vector<uint8_t>(54, 0x44));
  // Mode 0640 differs from the 0644 a new file gets under the common umask 022, so a replacement
  // that took default permissions would show.
  fs::permissions(P("OLD.40"),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Run({Arg("OLD")}), 0);
  EXPECT_EQ(fs::file_size(P("OLD.40")), 27u);
  EXPECT_EQ(fs::status(P("OLD.40")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// The update program itself, run in a directory as a technician would.
struct ProgramRun {
  // Stays -1 when the pipe cannot be made, and is -1 when the program is ended by a signal.
  int exitCode = -1;
  std::string output;
};

// fileSizeLimit > 0: no file the program writes may grow beyond that many bytes.
ProgramRun RunProgram(const fs::path& cwd, const std::vector<std::string>& args,
                      const char* program = UPDATE_PROGRAM, rlim_t fileSizeLimit = 0) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], 1);
    dup2(pipeFds[1], 2);
    // Once copied to 1 and 2 the originals are closed, so that no spare write end is passed on to
    // the program.
    close(pipeFds[0]);
    close(pipeFds[1]);
    // The child leaves by _exit, which does not run the test process's exit handlers or flush its
    // copied buffers. 126 marks failed preparation and 127 a failed execv.
    if (chdir(cwd.c_str()) != 0) _exit(126);
    if (fileSizeLimit > 0) {
      const rlimit limit{fileSizeLimit, fileSizeLimit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    std::vector<char*> argv;
    std::string path = program;
    argv.push_back(path.data());
    std::vector<std::string> copies(args);
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  // Must come before the loop: while the parent itself holds a write end, read never reports end
  // of file.
  close(pipeFds[1]);
  ProgramRun r;
  char buf[512];
  // The pipe is read to its end before waitpid; a child blocked on a full pipe would otherwise
  // never exit.
  ssize_t n = 0;
  while ((n = read(pipeFds[0], buf, sizeof buf)) > 0) r.output.append(buf, static_cast<size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(UpdateProgram, RelativeArgumentsInTheChannelDirectory) {
  test::TempDir top;
  fs::create_directory(top.path() / "chans");
  fs::create_directory(top.path() / "work");
  const fs::path chans = top.path() / "chans";
  WriteFile(chans / "OLD.ISO", OldRecord(7, 2182, 0, 0xFFFF, 0xFF, 9));
  WriteFile(chans / "OLD.GLO", std::vector<uint8_t>(22, 1));
  ProgramRun r = RunProgram(top.path() / "work", {"../chans/OLD.ISO"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.output, std::string(kBanner) + "Finished Conversion.\n");
  EXPECT_EQ(fs::file_size(chans / "OLD.40"), 27u);
  EXPECT_TRUE(fs::exists(chans / "OLD.GL0"));
  EXPECT_TRUE(fs::is_empty(top.path() / "work"));

  WriteFile(chans / "NEXT.ISO", OldRecord(8, 2182, 0, 0xFFFF, 0xFF, 9));
  r = RunProgram(chans, {"./NEXT"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.output, std::string(kBanner) + "Global file not found.\n");
  EXPECT_EQ(fs::file_size(chans / "NEXT.40"), 27u);
  // The name that cutting "./NEXT" at its first dot would have produced.
  EXPECT_FALSE(fs::exists(chans / ".40"));

  r = RunProgram(chans, {});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.output.find("Useage: UPDATE oldfilename"), std::string::npos);

  fs::create_directory(chans / "BAD.40");
  WriteFile(chans / "BAD.ISO", OldRecord(8, 2182, 0, 0xFFFF, 0xFF, 9));
  r = RunProgram(chans, {"BAD"});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.output.find("cannot create"), std::string::npos) << r.output;
}

// A disk that fills up half way through the new file: the earlier file of that name stays
// byte for byte, nothing else is left behind and the configuration keeps its name.
TEST(UpdateProgram, AWriteThatFailsHalfWayLeavesTheEarlierFile) {
  test::TempDir d;
  auto old = OldRecord(7, 2182, 0, 0xFFFF, 0xFF, 9);
  const auto second = OldRecord(8, 4125, 0, 0xFFFF, 0xFF, 9);
  old.insert(old.end(), second.begin(), second.end());
  WriteFile(d.path() / "OLD.ISO", old);
  WriteFile(d.path() / "OLD.GLO", std::vector<uint8_t>(22, 1));
  // Five new records, longer than the two the conversion would write, so truncating or overwriting
  // the file would change it.
  const std::vector<uint8_t> earlier(27 * 5, 0x55);
  WriteFile(d.path() / "OLD.40", earlier);
  // Two records need 54 bytes; 40 lets the first 27 through and stops inside the second.
  const ProgramRun r = RunProgram(d.path(), {"OLD"}, UPDATE_PROGRAM, 40);
  // Going over the limit raises SIGXFSZ, which kills a process by default and would give -1 here;
  // status 1 shows that the program lived to report the failed write.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.output.find("cannot write"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("Finished Conversion."), std::string::npos) << r.output;
  EXPECT_EQ(ReadFile(d.path() / "OLD.40"), earlier);
  EXPECT_TRUE(fs::exists(d.path() / "OLD.GLO"));
  EXPECT_EQ(std::distance(fs::directory_iterator(d.path()), fs::directory_iterator()), 3);
}

// --help and --version answer as the programmer's do: on standard output, exit status 0,
// nothing converted, whatever else is on the line.
TEST(UpdateProgram, HelpAndVersionAnswerAsTheProgrammersDo) {
  test::TempDir d;
  WriteFile(d.path() / "OLD.ISO", OldRecord(7, 2182, 0, 0xFFFF, 0xFF, 9));
  const ProgramRun programmer = RunProgram(d.path(), {"--version"}, PROGRAMMER_PROGRAM);
  ASSERT_EQ(programmer.exitCode, 0);
  // rfind with position 0 matches only at the start, so it tests a prefix. What follows is the
  // version text, newline included, that update must repeat.
  ASSERT_EQ(programmer.output.rfind("programmer ", 0), 0u) << programmer.output;
  const std::string version = programmer.output.substr(std::string("programmer ").size());
  // OLD names a file that exists, so ignoring the option after it would convert it.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--version"}, {"OLD", "--version"}}) {
    const ProgramRun r = RunProgram(d.path(), args);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, "update " + version);
  }
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"OLD", "--help"}}) {
    const ProgramRun r = RunProgram(d.path(), args);
    EXPECT_EQ(r.exitCode, 0) << args[0];
    EXPECT_EQ(r.output.rfind("usage: update OLDFILE[.iso]\n       update --help | --version\n", 0),
              0u)
        << r.output;
    EXPECT_EQ(r.output.find("File not found"), std::string::npos) << r.output;
  }
  // Only OLD.ISO is left: none of the runs above wrote OLD.40.
  EXPECT_EQ(std::distance(fs::directory_iterator(d.path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace tavir
