// The channel file pair on the drives: saving and loading, the capacity notices and the
// failures of untrusted files.
#include "screens/files/channel_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>

#include "chanfile/channel_file_format.h"
#include "screens/files/file_notices.h"
#include "support/bounded.h"
#include "support/channel_file_fixtures.h"
#include "support/harness.h"

namespace tavir {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

using test::AddChannels;
using test::Channel;
using test::CompanionBytes;
using test::FileOf;
using test::Numbers;

// Gives each test a 7340 state and a directory as drive A. The hook dumps the screen at every key
// read, so a notice that has since been cleared can still be found, and an empty screens means
// that the program waited for no key.
class ChannelFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.PrepareState(Radio7340);
    driveA = h.AddDrive('A');
    h.state.startup.channelDrive = "A:";
    h.keys.OnRead([this](int) { screens.push_back(h.Dump()); });
  }
  bool Shown(const std::string& text) const {
    for (const auto& s : screens)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
  // Counts key reads at which the text was on the screen, so a notice that waits for two keys
  // counts twice.
  int NoticesShown(const std::string& text) const {
    int n = 0;
    for (const auto& s : screens)
      if (s.find(text) != std::string::npos) ++n;
    return n;
  }
  test::Harness h;
  fs::path driveA;
  std::vector<std::string> screens;
};

// Each record takes 27 bytes, so two channels make 54 and the second starts at offset 27. The
// extension of the channel file decides that of its companion: .70S goes with .GL4, .40 with .GL0.
TEST_F(ChannelFileTest, SaveWritesThePairOnTheChannelDrive) {
  h.state.work.radioType = Radio7370S;
  ChannelRecord r = Channel(12, 12345, 67);
  AddChannels(h.state.work.workingList, {Channel(3), r});
  WriteChannelFile(h.state, h.sv(), "NAME.70S");
  ASSERT_TRUE(fs::exists(driveA / "NAME.70S"));
  ASSERT_TRUE(fs::exists(driveA / "NAME.GL4"));
  const auto channels = ReadFile(driveA / "NAME.70S");
  ASSERT_EQ(channels.size(), 54u);
  const std::vector<uint8_t> second(channels.begin() + 27, channels.end());
  const auto expected = r.ToBytes();
  EXPECT_EQ(second, std::vector<uint8_t>(expected.begin(), expected.end()));
  // The receive frequency is stored low byte first: 12345 is 0x3039, so 0x39 comes before 0x30,
  // and the 67 follows in a byte of its own.
  EXPECT_EQ(channels[27 + 5], 0x39);
  EXPECT_EQ(channels[27 + 6], 0x30);
  EXPECT_EQ(channels[27 + 7], 67);
  EXPECT_EQ(ReadFile(driveA / "NAME.GL4"), CompanionBytes(h.state.work.configuration));
  // Nothing but the pair is left in the directory.
  EXPECT_EQ(std::distance(fs::directory_iterator(driveA), fs::directory_iterator()), 2);
  EXPECT_TRUE(screens.empty());
}

TEST_F(ChannelFileTest, EmptyListSavesAnEmptyChannelFileAndLoadsBack) {
  WriteChannelFile(h.state, h.sv(), "EMPTY.40");
  EXPECT_EQ(fs::file_size(driveA / "EMPTY.40"), 0u);
  EXPECT_EQ(fs::file_size(driveA / "EMPTY.GL0"), 22u);

  // The saved companion is overwritten with other settings, since loading back what is already in
  // memory would prove nothing.
  ConfigurationRecords other;
  other.twoTonePairs[2] = TonePair{0x1111, 0x2222};
  other.optionSN = true;
  WriteFile(driveA / "EMPTY.GL0", CompanionBytes(other));
  AddChannels(h.state.work.workingList, {Channel(5)});
  ReadChannelFile(h.state, h.sv(), "EMPTY.40");
  // A file without records takes nothing away: channel 5, entered after the save, stays, while the
  // settings come from the companion.
  EXPECT_EQ(Numbers(h.state.work.workingList), std::vector<uint16_t>{5});
  EXPECT_EQ(h.state.work.configuration.twoTonePairs, other.twoTonePairs);
  EXPECT_TRUE(h.state.work.configuration.optionSN);
}

// Settings a file brings in are programmed next time like the operator's own edits; a file
// with the settings already in memory marks nothing.
TEST_F(ChannelFileTest, LoadedSettingsThatDifferAreMarkedForProgramming) {
  struct Case {
    bool newPair;
    bool newSn;
  };
  for (const Case c :
       {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    SCOPED_TRACE(testing::Message() << "pair " << c.newPair << " sn " << c.newSn);
    // Each case starts from the default settings with the marks cleared, otherwise a mark set by
    // the case before would still be there.
    h.state.work.configuration = ConfigurationRecords{};
    ConfigurationRecords file;
    if (c.newPair) file.twoTonePairs[1] = TonePair{0x0600, 0x0700};
    file.optionSN = c.newSn;
    WriteFile(driveA / "SET.40", FileOf({Channel(1)}));
    WriteFile(driveA / "SET.GL0", CompanionBytes(file));
    ReadChannelFile(h.state, h.sv(), "SET.40");
    EXPECT_EQ(h.state.work.configuration.twoTonePairs, file.twoTonePairs);
    // The two marks are independent: a changed tone pair sets only the first, a changed SN option
    // only the second.
    EXPECT_EQ(h.state.work.configuration.twoToneChanged, c.newPair);
    EXPECT_EQ(h.state.work.configuration.generalChanged, c.newSn);
  }
}

// A name of one blank ends both calls before the drive or the list is touched, and without a
// notice.
TEST_F(ChannelFileTest, SingleBlankNameDoesNothing) {
  AddChannels(h.state.work.workingList, {Channel(1)});
  WriteChannelFile(h.state, h.sv(), " ");
  ReadChannelFile(h.state, h.sv(), " ");
  EXPECT_TRUE(fs::is_empty(driveA));
  EXPECT_EQ(Numbers(h.state.work.workingList), std::vector<uint16_t>{1});
  EXPECT_TRUE(screens.empty());
}

TEST_F(ChannelFileTest, SaveReplacesAnOldPairOfAnyCase) {
  // The old channel file is three records long and the new one a single record, so bytes left over
  // from the old one would show in the comparison.
  WriteFile(driveA / "name.40", std::vector<uint8_t>(81, 0xAA));
  WriteFile(driveA / "name.gl0", std::vector<uint8_t>(22, 0xAA));
  AddChannels(h.state.work.workingList, {Channel(7)});
  WriteChannelFile(h.state, h.sv(), "NAME.40");
  EXPECT_EQ(ReadFile(driveA / "name.40"), EncodeChannelFile(h.state.work.workingList));
  EXPECT_EQ(ReadFile(driveA / "name.gl0"), CompanionBytes(h.state.work.configuration));
  // The old files are found whatever the case of their names, and keep those names. Had the save
  // created NAME.40 beside name.40, there would be more than two entries.
  EXPECT_EQ(std::distance(fs::directory_iterator(driveA), fs::directory_iterator()), 2);
}

TEST_F(ChannelFileTest, LoadReplacesExistingNumbersAndAddsNewOnes) {
  AddChannels(h.state.work.workingList, {Channel(1, 3000), Channel(2, 3000), Channel(4, 3000)});
  WriteFile(driveA / "F.40", FileOf({Channel(2, 5000), Channel(3, 5000), Channel(4, 6000)}));
  WriteFile(driveA / "F.GL0", CompanionBytes(ConfigurationRecords{}));
  ReadChannelFile(h.state, h.sv(), "F.40");
  // Sorted here so that the check does not depend on where the load puts new channels.
  h.state.work.workingList.SortList();
  EXPECT_EQ(Numbers(h.state.work.workingList), (std::vector<uint16_t>{1, 2, 3, 4}));
  std::vector<uint16_t> rx;
  for (const ChannelNode* p = h.state.work.workingList.first(); p != nullptr; p = p->next)
    rx.push_back(p->record.rxKHz);
  // Channel 1 is not in the file and keeps 3000, channels 2 and 4 take the file's values, and
  // channel 3 is new.
  EXPECT_EQ(rx, (std::vector<uint16_t>{3000, 5000, 5000, 6000}));

  // The same file again: the count stays, the records are taken again.
  ReadChannelFile(h.state, h.sv(), "F.40");
  EXPECT_EQ(CountChannels(h.state.work.workingList.head()), 4);
  EXPECT_TRUE(screens.empty());
}

TEST_F(ChannelFileTest, CapacityOfANinetyNineChannelModel) {
  ASSERT_EQ(h.state.work.limits.maxChannels, 99);
  struct Case {
    int inMemory;
    int loaded;
    const char* notice;
  };
  // The list holds 99 channels. 96 and a file of three just fit; 97 and a file of five take the
  // first two and give a notice; with 98 in memory nothing is added and the other notice appears.
  const Case cases[] = {
      {96, 3, nullptr},
      {97, 2, " There are too many channels in this file to add them all too the     "},
      {98, 0, " There are too many channels entered to add any more from a file,  "},
  };
  ConfigurationRecords fileConfig;
  fileConfig.twoTonePairs[0] = TonePair{0x0100, 0x0200};
  // The numbers from 201 up are not among those in memory, so each record needs a new place
  // instead of replacing a channel.
  WriteFile(driveA / "FIVE.40", FileOf({Channel(201), Channel(202), Channel(203)}));
  WriteFile(driveA / "FIVE.GL0", CompanionBytes(fileConfig));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inMemory);
    if (c.inMemory == 96)
      WriteFile(driveA / "FIVE.40", FileOf({Channel(201), Channel(202), Channel(203)}));
    else
      WriteFile(driveA / "FIVE.40",
                FileOf({Channel(201), Channel(202), Channel(203), Channel(204), Channel(205)}));
    h.state.work.workingList.NewList();
    h.state.work.configuration = ConfigurationRecords{};
    ChannelNode* ref = h.state.work.workingList.head();
    for (int i = 1; i <= c.inMemory; ++i) {
      // InsertAfter moves ref to the new node, which the next line then fills.
      InsertAfter(ref, Radio7340);
      ref->record = Channel(static_cast<uint16_t>(i));
    }
    screens.clear();
    // A key is queued only where a notice is expected; the check that no keys remain shows that it
    // was used.
    if (c.notice != nullptr) h.keys.Key(' ');
    ReadChannelFile(h.state, h.sv(), "FIVE.40");
    EXPECT_EQ(CountChannels(h.state.work.workingList.head()), c.inMemory + c.loaded);
    if (c.notice != nullptr)
      EXPECT_TRUE(Shown(c.notice)) << h.Dump();
    else
      EXPECT_TRUE(screens.empty());
    // The companion is read in every case.
    EXPECT_EQ(h.state.work.configuration.twoTonePairs[0], (TonePair{0x0100, 0x0200}));
    EXPECT_EQ(h.keys.Remaining(), 0u);
  }
}

TEST_F(ChannelFileTest, PartialLastRecordKeepsTheRecordsBeforeIt) {
  auto bytes = FileOf({Channel(1), Channel(2)});
  // Two records make 54 bytes, and the ten more are less than a third record. The whole records
  // stay in the list and the rest is reported as error 100.
  bytes.resize(bytes.size() + 10, 0x55);
  WriteFile(driveA / "BAD.40", bytes);
  ConfigurationRecords fileConfig;
  fileConfig.optionSN = true;
  WriteFile(driveA / "BAD.GL0", CompanionBytes(fileConfig));
  h.keys.Key(' ');
  ReadChannelFile(h.state, h.sv(), "BAD.40");
  EXPECT_EQ(Numbers(h.state.work.workingList), (std::vector<uint16_t>{1, 2}));
  // One wait only: the companion is there and is read without a notice of its own.
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(h.Text(2, 12, 76), FileErrorNotice("A:BAD.40", 100).substr(0, 76));
  EXPECT_TRUE(h.IsReverse(2, 12));
  // The companion is still read after the read error.
  EXPECT_TRUE(h.state.work.configuration.optionSN);
}

// Opening a pipe that nobody writes to would block, and /dev/zero has no end, so the load runs
// under Bounded. Both names must be refused with error 5 before a record is taken, which leaves
// channel 4 alone in the list.
TEST_F(ChannelFileTest, FifoAndDeviceAreRefusedNotRead) {
  ASSERT_EQ(::mkfifo((driveA / "X.40").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", driveA / "ZERO.40");
  WriteFile(driveA / "X.GL0", CompanionBytes(ConfigurationRecords{}));
  WriteFile(driveA / "ZERO.GL0", CompanionBytes(ConfigurationRecords{}));
  AddChannels(h.state.work.workingList, {Channel(4)});
  for (const char* name : {"X.40", "ZERO.40"}) {
    SCOPED_TRACE(name);
    screens.clear();
    h.keys.Key(' ');
    {
      const test::Bounded bounded(10, size_t{256} << 20);
      ReadChannelFile(h.state, h.sv(), name);
    }
    EXPECT_EQ(Numbers(h.state.work.workingList), std::vector<uint16_t>{4});
    EXPECT_TRUE(Shown(FileErrorNotice(std::string("A:") + name, 5))) << h.Dump();
    EXPECT_EQ(h.keys.Remaining(), 0u);
  }
}

// A channel file whose reads never come to an end (as a device does): only as many
// records are taken as its size when it was opened.
class EndlessDrives : public Drives {
 public:
  using Drives::Drives;
  uint64_t size = 0;
  uint16_t number = 0;
  // Reports the size the test has set, whatever ReadRange would deliver.
  int FileSize(const std::string&, uint64_t& bytes) const override {
    bytes = size;
    return 0;
  }
  // Fills each request with as many whole records as fit in count and ignores the offset, so there
  // is no short read to tell the caller that the file has ended. Companion files are recognised by
  // .GL in the name and come from the real drive.
  int ReadRange(const std::string& name, uint64_t offset, size_t count,
                std::vector<uint8_t>& bytes) const override {
    if (name.find(".GL") != std::string::npos) return Drives::ReadRange(name, offset, count, bytes);
    bytes.clear();
    const auto record = Channel(number).ToBytes();
    while (bytes.size() + record.size() <= count)
      bytes.insert(bytes.end(), record.begin(), record.end());
    return 0;
  }
};

TEST_F(ChannelFileTest, ReadsAreBoundByTheSizeOfTheFile) {
  WriteFile(driveA / "GROW.GL0", CompanionBytes(ConfigurationRecords{}));
  std::array<std::string, 10> roots;
  // The roots are indexed by drive letter: 0 is A and 2 is C.
  roots[0] = driveA.string();
  roots[2] = h.DriveRoot('C').string();
  // Records numbered 0 add no channel, records of one number replace each other: neither
  // ever fills the list, so only the size ends the reading.
  for (const uint16_t number : {uint16_t{0}, uint16_t{7}}) {
    SCOPED_TRACE(number);
    EndlessDrives drives(roots, roots[2]);
    // The size of three records, 81 bytes, is what must end the reading.
    drives.size = 3 * 27;
    drives.number = number;
    // The same services as the harness has, with only the drives exchanged.
    Services sv{*h.ui, h.clock, drives, h.serial, h.printer};
    h.state.work.workingList.ClearList();
    {
      const test::Bounded bounded(10, size_t{256} << 20);
      ReadChannelFile(h.state, sv, "GROW.40");
    }
    EXPECT_EQ(Numbers(h.state.work.workingList),
              number == 0 ? std::vector<uint16_t>{} : std::vector<uint16_t>{7});
  }
}

TEST_F(ChannelFileTest, LargeFilesAreReadInPieces) {
  // More records than one read takes, all of one channel number: they replace each other.
  std::vector<uint8_t> bytes;
  // 1500 records of 27 bytes make 40500 bytes. Each has a different frequency, so the value left
  // at the end tells which record was taken last.
  for (int i = 0; i < 1500; ++i) {
    const auto b = Channel(9, static_cast<uint16_t>(2000 + i)).ToBytes();
    bytes.insert(bytes.end(), b.begin(), b.end());
  }
  WriteFile(driveA / "BIG.40", bytes);
  WriteFile(driveA / "BIG.GL0", CompanionBytes(ConfigurationRecords{}));
  ReadChannelFile(h.state, h.sv(), "BIG.40");
  ASSERT_EQ(Numbers(h.state.work.workingList), std::vector<uint16_t>{9});
  // The last record has 2000 + 1499 = 3499; a lower value would mean that a piece was lost or
  // taken out of order.
  EXPECT_EQ(h.state.work.workingList.first()->record.rxKHz, 2000 + 1499);
  EXPECT_TRUE(screens.empty());
}

TEST_F(ChannelFileTest, MissingShortOrNamelessCompanionLeavesTheConfiguration) {
  struct Case {
    const char* file;
    int companionSize;  // -1: no companion file
  };
  // Three ways to have no usable companion: the file is absent, it has 16 bytes instead of 22, or
  // the extension A0X leads to no companion name. In the last case ODD.GL0 is there with its full
  // 22 bytes and is still not taken.
  const Case cases[] = {{"NOCOMP.40", -1}, {"SHORT.40", 16}, {"ODD.A0X", 22}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    h.state.work.workingList.NewList();
    h.state.work.configuration = ConfigurationRecords{};
    WriteFile(driveA / c.file, FileOf({Channel(1), Channel(2)}));
    if (c.companionSize >= 0) {
      const std::string name = std::string(c.file).substr(0, std::string(c.file).find('.'));
      // Filled with 0x12 so that settings taken from these bytes would differ from the defaults
      // checked below.
      std::vector<uint8_t> bytes(static_cast<size_t>(c.companionSize), 0x12);
      WriteFile(driveA / (name + ".GL0"), bytes);
    }
    screens.clear();
    // The x must be read and ignored. If it ended the wait, Enter would be left in the queue and
    // the last check would fail.
    h.keys.Key('x').Enter();  // only the Enter key goes on
    ReadChannelFile(h.state, h.sv(), c.file);
    // The channels are in the list before the companion is tried, and its failure does not take
    // them out again.
    EXPECT_EQ(Numbers(h.state.work.workingList), (std::vector<uint16_t>{1, 2}));
    EXPECT_EQ(h.state.work.configuration.twoTonePairs, DefaultTwoTonePairs());
    EXPECT_FALSE(h.state.work.configuration.optionSN);
    EXPECT_TRUE(Shown("IO error reading configuration file ! Hit return to continue.."))
        << h.Dump();
    EXPECT_EQ(h.keys.Remaining(), 0u);
  }
}

TEST_F(ChannelFileTest, MissingChannelFileLoadsNothing) {
  WriteFile(driveA / "GONE.GL0", CompanionBytes(ConfigurationRecords{}));
  ConfigurationRecords before = h.state.work.configuration;
  // A pair that differs from the one in GONE.GL0, so the check below shows that the companion is
  // not read when the channel file is missing.
  before.twoTonePairs[0] = TonePair{1, 2};
  h.state.work.configuration = before;
  h.keys.Key(' ');
  ReadChannelFile(h.state, h.sv(), "GONE.40");
  EXPECT_TRUE(h.state.work.workingList.empty());
  EXPECT_EQ(h.state.work.configuration.twoTonePairs, before.twoTonePairs);
  EXPECT_TRUE(Shown(" No file A:GONE.40 found, hit a key to continue.. ")) << h.Dump();
}

TEST_F(ChannelFileTest, ForeignChannelNumbersNeverBreakTheList) {
  // Blank, large, repeated and zero channel numbers from a foreign file.
  WriteFile(driveA / "ODD.40", FileOf({Channel(0xFFFF), Channel(40000), Channel(3), Channel(0xFFFF),
                                       Channel(3), Channel(0, 9999)}));
  WriteFile(driveA / "ODD.GL0", CompanionBytes(ConfigurationRecords{}));
  ReadChannelFile(h.state, h.sv(), "ODD.40");
  // The head keeps its own record: channel 0 is not a channel.
  EXPECT_EQ(h.state.work.workingList.head()->record, ChannelRecord::Head());
  h.state.work.workingList.SortList();
  const auto numbers = Numbers(h.state.work.workingList);
  EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
  // Five of the six records have a number other than 0, which sets the upper limit. Whether
  // repeated numbers share one node is left open here.
  EXPECT_LE(numbers.size(), 5u);
  for (uint16_t n : numbers) EXPECT_TRUE(n == 3 || n == 40000 || n == 0xFFFF) << n;
  // The list is intact in both directions.
  int backwards = 0;
  // This walk needs at least one channel in the list, as it follows next from the first node
  // without a test for null.
  const ChannelNode* last = h.state.work.workingList.first();
  while (last->next != nullptr) last = last->next;
  // The head is the node without a predecessor, so the walk stops there and does not count it.
  for (const ChannelNode* p = last; p->prev != nullptr; p = p->prev) ++backwards;
  EXPECT_EQ(backwards, static_cast<int>(numbers.size()));
}

// The same name can be loaded, with a notice about the companion, but a save needs both names and
// so writes neither file.
TEST_F(ChannelFileTest, NameWithoutModelExtensionIsNotSaved) {
  AddChannels(h.state.work.workingList, {Channel(1)});
  h.keys.Key(' ');
  WriteChannelFile(h.state, h.sv(), "ODD.A0X");
  EXPECT_TRUE(fs::is_empty(driveA));
  EXPECT_TRUE(Shown(" Unknown error ! Hit a key to continue.. A:ODD.A0X")) << h.Dump();
}

// Drives that fail one step of a save.
class FailingDrives : public Drives {
 public:
  using Drives::Drives;
  // The counters start at 0, so -1 matches no call and lets that step succeed.
  int failStage = -1;   // the n-th StageReplacement (from 0) fails
  int failCommit = -1;  // the n-th CommitReplacement fails
  int code = 101;
  // The overrides are const and count through const_cast, so an object of this class must not
  // itself be declared const.
  int stages = 0, commits = 0;
  int StageReplacement(const std::string& name, const std::vector<uint8_t>& bytes,
                       Replacement& staged) const override {
    // Compares the count before this call and then raises it: with failStage 1 the first call goes
    // through and the second returns the code, with nothing staged.
    if (const_cast<FailingDrives*>(this)->stages++ == failStage) return code;
    return Drives::StageReplacement(name, bytes, staged);
  }
  int CommitReplacement(const Replacement& staged) const override {
    if (const_cast<FailingDrives*>(this)->commits++ == failCommit) return code;
    return Drives::CommitReplacement(staged);
  }
};

// A save stages the channel file, then the companion, and commits after that. Whichever step
// fails, both old files must keep their bytes and the operator sees one notice, which for a failed
// stage names the file concerned.
TEST_F(ChannelFileTest, FailedSaveKeepsTheOldPair) {
  struct Case {
    int failStage, failCommit, code;
    const char* notice;
  };
  const Case cases[] = {
      {0, -1, 101, " Write error - disk maybe full, hit a key to continue.. A:KEEP.40"},
      {1, -1, 101, " Write error - disk maybe full, hit a key to continue.. A:KEEP.GL0"},
      {0, -1, 150, " Disk write protected, hit a key to continue.. A:KEEP.40"},
      {-1, 0, 5, " File access denied, hit a key to continue.. "},
  };
  const std::vector<uint8_t> oldChannels = FileOf({Channel(1), Channel(2)});
  const std::vector<uint8_t> oldCompanion(22, 0x33);
  AddChannels(h.state.work.workingList, {Channel(50), Channel(51), Channel(52)});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.notice);
    WriteFile(driveA / "KEEP.40", oldChannels);
    WriteFile(driveA / "KEEP.GL0", oldCompanion);
    std::array<std::string, 10> roots;
    roots[0] = driveA.string();
    roots[2] = h.DriveRoot('C').string();
    // New drives for each case, as the counters have to start from 0 again.
    FailingDrives drives(roots, roots[2]);
    drives.failStage = c.failStage;
    drives.failCommit = c.failCommit;
    drives.code = c.code;
    Services sv{*h.ui, h.clock, drives, h.serial, h.printer};
    screens.clear();
    h.keys.Key(' ');
    WriteChannelFile(h.state, sv, "KEEP.40");
    EXPECT_EQ(ReadFile(driveA / "KEEP.40"), oldChannels);
    EXPECT_EQ(ReadFile(driveA / "KEEP.GL0"), oldCompanion);
    EXPECT_EQ(NoticesShown(c.notice), 1) << h.Dump();
    // When the second stage fails, the first file is already staged and has to be removed; a third
    // entry in the directory would be that file.
    EXPECT_EQ(std::distance(fs::directory_iterator(driveA), fs::directory_iterator()), 2)
        << "a staged file was left behind";
    EXPECT_EQ(h.keys.Remaining(), 0u);
  }
}

TEST_F(ChannelFileTest, RealWriteFailureKeepsTheOldPair) {
  const std::vector<uint8_t> oldChannels = FileOf({Channel(1)});
  const std::vector<uint8_t> oldCompanion(22, 0x44);
  WriteFile(driveA / "REAL.40", oldChannels);
  WriteFile(driveA / "REAL.GL0", oldCompanion);
  ChannelNode* ref = h.state.work.workingList.head();
  // Twenty records need 540 bytes. Under the limit of 100 set below, the write breaks off within
  // the fourth record, which would end at 108.
  for (int i = 1; i <= 20; ++i) {
    InsertAfter(ref, Radio7340);
    ref->record = Channel(static_cast<uint16_t>(i));
  }
  // A file size limit stands for a disk that fills up half way through the channel file.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the write
  // fail with an error that the save can report, so this must come before the limit is set.
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered. The hard limit stays, which allows the old value to be put
  // back afterwards.
  small.rlim_cur = 100;
  h.keys.Key(' ');
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  WriteChannelFile(h.state, h.sv(), "REAL.40");
  // The limit holds for every file the process writes, so it is lifted before the checks. Nothing
  // between setting and lifting it may leave the test early.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(ReadFile(driveA / "REAL.40"), oldChannels);
  EXPECT_EQ(ReadFile(driveA / "REAL.GL0"), oldCompanion);
  EXPECT_TRUE(Shown(" Write error - disk maybe full, hit a key to continue.. A:REAL.40"))
      << h.Dump();
  EXPECT_EQ(std::distance(fs::directory_iterator(driveA), fs::directory_iterator()), 2);

  // With room again the same save goes through.
  WriteChannelFile(h.state, h.sv(), "REAL.40");
  EXPECT_EQ(fs::file_size(driveA / "REAL.40"), 20u * 27u);
}

}  // namespace
}  // namespace tavir
