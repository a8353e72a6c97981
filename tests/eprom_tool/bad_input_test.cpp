// What eprom-tool does with files that are not what they should be (a FIFO, a device, a
// huge file), with writes that fail, and with the habits of scripts: --option=value, --,
// - for standard input, and the exit status of each outcome.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "eprom_tool/commands.h"
#include "eprom_tool/image_input.h"
#include "eprom_tool/tool_files.h"
#include "platform/pty_pair.h"
#include "tool_fixture.h"

namespace tavir::tool::testing {
namespace {

namespace fs = std::filesystem;

const char kHeader[] = "channel,tx_khz,rx_khz,inhibited,sideband,options,two_tone\r\n";

std::string ReadText(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadBytes(path);
  return {bytes.begin(), bytes.end()};
}

std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The real program on a FIFO no one writes to: it must answer at once, not wait for a
// writer. (The time allowed is only there to end the test when it does wait.)
TEST_F(ToolTest, AFifoIsRefusedAtOnceByEveryReader) {
  const std::string fifo = Path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string image = Image(Radio7370, "part.bin");
  const std::vector<std::vector<std::string>> commands = {
      {"info", fifo},
      {"channels", fifo},
      {"import", fifo, "--model", "7370", "--default-config", "-o", Path("OUT")},
      {"diff", image, fifo},
      {"diff", fifo, image},
      {"compare", fifo},
  };
  const int null = ::open("/dev/null", O_RDWR);
  for (const auto& args : commands) {
    SCOPED_TRACE(::testing::PrintToString(args));
    std::vector<std::string> argv = {EPROM_TOOL_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    tavir::testing::Child child(argv, null, Path("err.txt"));
    EXPECT_EQ(child.Wait(20000), 2);
    EXPECT_NE(ReadText(Path("err.txt")).find("fifo: is not a regular file"), std::string::npos)
        << ReadText(Path("err.txt"));
  }
  ::close(null);
}

TEST_F(ToolTest, ADeviceOrAHugeFileIsRefusedWithoutReadingItWhole) {
  fs::create_symlink("/dev/zero", Path("zero.bin"));
  fs::create_symlink("/dev/zero", Path("zero.csv"));
  // 100 MB, sparse: a reader that took it whole would say its size instead.
  { std::ofstream(Path("huge.bin")); }
  fs::resize_file(Path("huge.bin"), 100'000'000);
  fs::copy_file(Path("huge.bin"), Path("huge.csv"));
  fs::create_directory(Path("dir.bin"));
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const std::vector<Case> cases = {
      {{"info", Path("zero.bin")}, "zero.bin: is not a regular file"},
      {{"import", Path("zero.csv"), "--model", "7370", "--default-config", "-o", Path("OUT")},
       "zero.csv: is not a regular file"},
      {{"info", Path("dir.bin")}, "dir.bin: is a directory"},
      {{"info", Path("huge.bin")},
       "huge.bin: larger than 65536 bytes, more than any EPROM data file holds"},
      {{"compare", Path("huge.bin")}, "huge.bin: larger than 65536 bytes"},
      {{"program", Path("huge.bin"), "--yes"},
       "huge.bin: larger than 65536 bytes, more than any EPROM data file holds"},
      {{"import", Path("huge.csv"), "--model", "7370", "--default-config", "-o", Path("OUT")},
       "huge.csv: larger than 1048576 bytes, more than any channel table holds"},
  };
  for (const Case& c : cases) {
    const ToolRun r = Run(c.args);
    EXPECT_EQ(r.status, 2) << ::testing::PrintToString(c.args);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << ::testing::PrintToString(c.args) << r.err;
  }
  EXPECT_FALSE(fs::exists(Path("OUT.70")));
  // A channel file of more records than any model holds is no channel file either.
  fs::copy_file(Path("huge.bin"), Path("HUGE.70"));
  const std::array<uint8_t, kCompanionSize> companion = EncodeCompanion(ConfigurationRecords{});
  WriteBytes(Path("HUGE.GL3"), {companion.begin(), companion.end()});
  const ToolRun pair = Run({"channels", Path("HUGE.70")});
  EXPECT_EQ(pair.status, 2);
  EXPECT_NE(pair.err.find("HUGE.70: larger than 13527 bytes, more than any channel file holds"),
            std::string::npos)
      << pair.err;
}

// Under a file-size limit the write fails with the system's reason instead of killing the
// program, and neither file of the pair nor a temporary one is left.
TEST_F(ToolTest, AWriteBeyondTheFileSizeLimitIsReportedAndLeavesNothing) {
  fs::create_directory(Path("out"));
  std::string csv = kHeader;
  for (int n = 1; n <= 200; ++n) csv += std::to_string(n) + ",4000.00,4000.00,no,U,,\r\n";
  WriteText(Path("many.csv"), csv);
  // ulimit -f counts 512-byte blocks in sh: 2048 bytes, less than 200 channel records.
  const std::string command =
      "ulimit -f 4; exec '" + std::string(EPROM_TOOL_PROGRAM) + "' import '" + Path("many.csv") +
      "' --model 7370 --default-config -o '" + Path("out/MANY") + "' 2>'" + Path("err.txt") + "'";
  const int status = std::system(("sh -c \"" + command + "\"").c_str());
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_NE(ReadText(Path("err.txt")).find("MANY.70: File too large"), std::string::npos)
      << ReadText(Path("err.txt"));
  EXPECT_EQ(Entries(Path("out")), std::vector<std::string>{});
}

TEST_F(ToolTest, APairIsWrittenWholeOrNotAtAll) {
  WriteText(Path("one.csv"), std::string(kHeader) + "1,4000.00,4000.00,no,U,,\r\n");
  fs::create_directory(Path("out"));
  // The companion's name is taken by a directory: the channel file must not appear alone.
  fs::create_directory(Path("out/ONE.GL3"));
  const ToolRun r = Run(
      {"import", Path("one.csv"), "--model", "7370", "--default-config", "-o", Path("out/ONE")});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("ONE.GL3: is a directory"), std::string::npos) << r.err;
  EXPECT_EQ(Entries(Path("out")), std::vector<std::string>{"ONE.GL3"});
}

TEST_F(ToolTest, ReadTriesTheOutputFileBeforeTheTransfer) {
  peer.InsertPart(ReadBytes(Image(Radio7370, "factory.bin")));
  for (const std::string& file : {Path("missing/part.bin"), dir.path().string()}) {
    const ToolRun r = Run({"read", "-o", file});
    EXPECT_EQ(r.status, 2) << file;
    EXPECT_NE(r.err.find("eprom-tool read: " + file + ": "), std::string::npos) << r.err;
    EXPECT_EQ(peer.commands, std::vector<std::string>{}) << "the part was read for nothing";
  }
  EXPECT_EQ(Run({"read", "-o", Path("part.bin")}).status, 0);
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"factory.bin", "part.bin"}));
}

TEST_F(ToolTest, OptionsTakeTheirValueAfterAnEqualsSignAndDashDashEndsThem) {
  const std::string image = Image(Radio7370, "p.bin");
  fs::copy_file(image, Path("--blocks"));
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;  // in the output, or the error output for a status of 2
  };
  const std::vector<Case> cases = {
      {{"info", image, "--model=7370"}, 0, "Model            : 7370\n"},
      {{"info", "--model=7340B", image}, 1, "This is not an 7340B EPROM"},
      {{"info", "--model=", image}, 2, "unknown model \n"},
      {{"info", image, "--blocks=yes"}, 2, "option --blocks takes no value"},
      {{"info", "--frob=1", image}, 2, "unknown option --frob"},
      {{"info", "--", Path("--blocks")}, 0, "Verification     : passed"},
      {{"info", "--model", "7370", "--", "--blocks"}, 2, "--blocks: No such file"},
  };
  for (const Case& c : cases) {
    const ToolRun r = Run(c.args);
    EXPECT_EQ(r.status, c.status) << ::testing::PrintToString(c.args) << r.err;
    EXPECT_NE((c.status == 2 ? r.err : r.out).find(c.says), std::string::npos)
        << ::testing::PrintToString(c.args) << r.out << r.err;
  }
}

TEST_F(ToolTest, DashReadsStandardInputWhereOneFileIsRead) {
  const std::string image = Image(Radio7370, "p.bin", 4, 1);
  const std::vector<uint8_t> bytes = ReadBytes(image);
  const std::string imageText(bytes.begin(), bytes.end());
  input.str(imageText);
  const ToolRun info = Run({"info", "-"});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("No. of Channels  : 4"), std::string::npos) << info.out;

  const ToolRun csv = Run({"channels", image, "--csv"});
  input.clear();
  input.str(csv.out);
  const ToolRun imported =
      Run({"import", "-", "--model=7370", "--default-config", "-o", Path("IN")});
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(Run({"channels", Path("IN.70"), "--csv"}).out, csv.out);

  input.clear();
  input.str(imageText);
  const ToolRun same = Run({"diff", image, "-"});
  EXPECT_EQ(same.status, 0) << same.out << same.err;
  EXPECT_EQ(same.out, "no differences\n");

  // Standard input is no bottomless file either.
  input.clear();
  input.str(std::string(70000, 'x'));
  const ToolRun huge = Run({"info", "-"});
  EXPECT_EQ(huge.status, 2);
  EXPECT_NE(huge.err.find("standard input: larger than 65536 bytes"), std::string::npos)
      << huge.err;
  EXPECT_EQ(Run({"diff", "-", "-"}).status, 2);
}

// The image diff -o writes, against the part that was burnt from it a minute later: only the
// date of the run and the word that keeps the checksum differ.
TEST_F(ToolTest, CompareSaysWhenOnlyTheProgrammingDateDiffers) {
  auto build = [](const DateTime& date) {
    mkimage::FactoryPlan plan;
    plan.type = Radio7370;
    plan.channels = mkimage::SampleChannels(Radio7370, 4, 3);
    mkimage::ProgrammingRun run;
    run.channels = mkimage::SampleChannels(Radio7370, 2, 9, 20);
    run.date = date;
    plan.runs = {run};
    return mkimage::DataFile(mkimage::BuildFactoryImage(plan), 64);
  };
  peer.InsertPart(build(DateTime{2026, 12, 24, 22, 34, 40}));
  const std::vector<uint8_t> planned = build(DateTime{2026, 12, 24, 22, 33, 34});
  WriteBytes(Path("burn.bin"), std::vector<uint8_t>(planned.end() - 32768, planned.end()));
  const ToolRun r = Run({"compare", Path("burn.bin")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("the only differences are the programming date and its compensation "
                       "word: 24/12/2026   22:33:34 in the file, 24/12/2026   22:34:40 on the "
                       "part\n"),
            std::string::npos)
      << r.out;
  const ToolRun j = Run({"compare", Path("burn.bin"), "--json"});
  EXPECT_NE(j.out.find("\"only_programming_date\":true"), std::string::npos) << j.out;

  // One more byte elsewhere, and it is a difference like any other.
  std::vector<uint8_t> other = planned;
  ASSERT_EQ(other[0xF000], 0xFF);
  other[0xF000] = 0x7F;
  WriteBytes(Path("other.bin"), other);
  const ToolRun o = Run({"compare", Path("other.bin")});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.out.find("F000-F000"), std::string::npos) << o.out;
  EXPECT_EQ(o.out.find("the only differences"), std::string::npos) << o.out;
  const ToolRun oj = Run({"compare", Path("other.bin"), "--json"});
  EXPECT_NE(oj.out.find("\"only_programming_date\":false"), std::string::npos) << oj.out;
}

// The note's rule on its own, at the edges of the history slot the run used: the date and
// its compensation word, and nothing one byte before or after them.
TEST(DateOnlyDifference, OnlyTheBytesOfTheSlotCount) {
  for (const int itemSize : {7, 9}) {
    mkimage::FactoryPlan plan;
    plan.type = Radio7340;
    plan.historyItemSize = itemSize;
    plan.channels = mkimage::SampleChannels(Radio7340, 4, 3);
    mkimage::ProgrammingRun run;
    run.channels = mkimage::SampleChannels(Radio7340, 1, 9, 20);
    run.date = DateTime{2026, 12, 24, 22, 34, 40};
    plan.runs = {run};
    const EpromImage image = mkimage::BuildFactoryImage(plan);
    const std::vector<uint8_t> file = mkimage::DataFile(image, 32);
    ImageReport report;
    Examine(image, Radio7340, report);
    const BlockDescriptor& history = report.descriptors[DescriptorIndex(BlockHistory)];
    const int slot = history.blockPos + kHeaderSize + itemSize;  // the run's, after the factory's
    struct Case {
      std::vector<int> changed;  // offsets from the slot
      bool note;
    };
    const Case cases[] = {
        {{4, 5, 6}, true},       // the seconds and the compensation word
        {{0, 6}, true},          // its first and last byte
        {{4, 5, 6, 7}, false},   // and the byte after the slot
        {{-1, 4, 5, 6}, false},  // and the byte before it
    };
    for (const Case& c : cases) {
      std::vector<uint8_t> part = file;
      for (int at : c.changed) part[static_cast<size_t>(slot + at)] ^= 0x01;
      const std::string note = DateOnlyDifference(file, part);
      EXPECT_EQ(!note.empty(), c.note) << "item size " << itemSize << ", " << c.changed.size()
                                       << " bytes from " << c.changed.front() << ": " << note;
    }
  }
}

}  // namespace
}  // namespace tavir::tool::testing

namespace tavir::tool::testing {
namespace {

// An output that replaces a file keeps that file's mode (a private pair stays private, a
// shared one shared); a new one takes what the umask gives.
TEST_F(ToolTest, AReplacedOutputKeepsTheModeOfTheFileItReplaces) {
  const std::string image = Image(Radio7370, "part.bin", 3);
  namespace fs = std::filesystem;
  const fs::perms kPrivate = fs::perms::owner_read | fs::perms::owner_write;
  const fs::perms kShared =
      kPrivate | fs::perms::group_read | fs::perms::group_write | fs::perms::others_read;
  ASSERT_EQ(Run({"export", image, "-o", Path("OLD")}).status, 0);
  fs::permissions(Path("OLD.70"), kPrivate);
  fs::permissions(Path("OLD.GL3"), kShared);
  const ToolRun again = Run({"export", image, "-o", Path("OLD")});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(fs::status(Path("OLD.70")).permissions(), kPrivate);
  EXPECT_EQ(fs::status(Path("OLD.GL3")).permissions(), kShared);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ASSERT_EQ(Run({"export", image, "-o", Path("NEW")}).status, 0);
  EXPECT_EQ(static_cast<mode_t>(fs::status(Path("NEW.70")).permissions()), 0666 & ~mask);
}

}  // namespace
}  // namespace tavir::tool::testing
