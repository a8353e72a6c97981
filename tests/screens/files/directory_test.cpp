// The directory search behind the browser: which names count, how entries look, their
// order, the 300-entry limit, the drive letters and the free space.
#include "screens/files/directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/harness.h"

namespace tavir {
namespace {

namespace fs = std::filesystem;
using test::WriteFile;

// Checks which file names a search accepts, how an accepted name becomes a fixed-width entry and
// back, and how drive parameters turn into numbers and prefixes. The first tests call those
// helpers directly. The ListFilesTest fixture then puts real files in a host directory standing
// for a drive, and ListFiles, FileExists and FreeDiskBytes find that drive through the startup
// parameters. Results mostly come back as bracketed entries, which the tests compare whole or pass
// through NameFromEntry.
TEST(DirectorySearch, WhichNamesMatch) {
  struct Case {
    const char* name;
    const char* ext;
    bool match;
  };
  // The extension pattern has three places, filled with blanks at the end, so ".40" matches "40 "
  // and its blank third place satisfies the last mark of "?0?". NAME.0 fails "?0?" because its 0
  // stands in the first place, and NAME.GL0 because the second place holds an L.
  const Case cases[] = {
      {"NAME.40", "40 ", true},      {"name.40", "40 ", true},       {"NAME.40S", "40 ", false},
      {"NAME.40S", "40S", true},     {"name.40s", "40S", true},      {"NAME.4", "40 ", false},
      {"NAME.40", "?0?", true},      {"NAME.70S", "?0?", true},      {"NAME.A0Z", "?0?", true},
      {"NAME.0", "?0?", false},      {"NAME.GL0", "?0?", false},     {"NAME", "?0?", false},
      {"SITE.gcf", "GCF", true},     {"SITE.GCFX", "GCF", false},    {"my file.40", "40 ", false},
      {"x[1].40", "40 ", false},     {"ABCDEFGHI.40", "40 ", false}, {".~save-1.tmp", "?0?", false},
      {"ABCDEFGH.40B", "?0?", true}, {"A.B.40", "40 ", false},
  };
  // Eight question marks leave the base name open, so what decides here is the extension and the
  // form of the name: a blank, a bracket, a second dot or a ninth character rules it out.
  for (const auto& c : cases)
    EXPECT_EQ(MatchesSearch(c.name, "????????", c.ext), c.match) << c.name << " " << c.ext;
  // A single base name, as FileExists searches it.
  EXPECT_TRUE(MatchesSearch("myfile.40S", "MYFILE  ", "40S"));
  // A blank in the base pattern is not a wildcard: the 2 of myfile2 meets a blank and fails, and
  // "my" is too short for the F in third place.
  EXPECT_FALSE(MatchesSearch("myfile2.40S", "MYFILE  ", "40S"));
  EXPECT_FALSE(MatchesSearch("my.40S", "MYFILE  ", "40S"));
}

TEST(DirectorySearch, EntriesAndTheNamesRebuiltFromThem) {
  struct Case {
    const char* name;
    const char* entry;
    const char* rebuilt;
  };
  const Case cases[] = {{"MYFILE.40S", " [ MYFILE  .40S ] ", "MYFILE.40S"},
                        {"a.40", " [ A       .40  ] ", "A.40"},
                        {"abcdefgh.gcf", " [ ABCDEFGH.GCF ] ", "ABCDEFGH.GCF"}};
  for (const auto& c : cases) {
    EXPECT_EQ(EntryText(c.name), c.entry);
    // Three characters of opening, eight of base, the dot, three of extension and three of closing
    // make 18, the distance between two columns in the browser.
    EXPECT_EQ(EntryText(c.name).size(), 18u);
    // The way back drops the padding but cannot restore the case, so a.40 returns as A.40.
    EXPECT_EQ(NameFromEntry(c.entry), c.rebuilt);
  }
}

TEST(DirectorySearch, SortIsByteOrderOfTheWholeEntry) {
  MenuData m;
  for (const char* n : {"B.40", "A.70", "A.40S", "AB.40", "A.40", "_X.40", "0.40"})
    m.Add(EntryText(n), {" "});
  // With equal bases the extension decides, giving 40, 40S, 70. In byte values the digit 0 is 48,
  // the capitals start at 65 and the underscore is 95, so 0.40 comes first and _X.40 last.
  SortNames(m);
  std::vector<std::string> names;
  for (const auto& e : m.items) names.push_back(NameFromEntry(e));
  // The blank after a short name sorts before any character of a longer one.
  EXPECT_EQ(names,
            (std::vector<std::string>{"0.40", "A.40", "A.40S", "A.70", "AB.40", "B.40", "_X.40"}));
  // Only items 1 to itemCount take part.
  MenuData partial;
  for (const char* n : {"C.40", "B.40", "A.40"}) partial.Add(EntryText(n));
  // A count below the number of items shields the rest: A.40 would sort first but has to stay
  // third.
  partial.itemCount = 2;
  SortNames(partial);
  EXPECT_EQ(NameFromEntry(partial.items[0]), "B.40");
  EXPECT_EQ(NameFromEntry(partial.items[1]), "C.40");
  EXPECT_EQ(NameFromEntry(partial.items[2]), "A.40");
}

TEST(DirectorySearch, DriveLetters) {
  struct Case {
    const char* parameter;
    int drive;
    const char* prefix;
  };
  // The first character alone decides, in either case: a is 1 and j is 10, while k, a digit or an
  // empty parameter gives 0 and no prefix. The prefix keeps the case it was given, and "fred"
  // counts as drive f.
  const Case cases[] = {{"a:", 1, "a:"}, {"A:", 1, "A:"},  {"d:", 4, "d:"},  {"D:", 4, "D:"},
                        {"e:", 5, "e:"}, {"j:", 10, "j:"}, {"J:", 10, "J:"}, {"k:", 0, ""},
                        {"", 0, ""},     {"1", 0, ""},     {"fred", 6, "f:"}};
  for (const auto& c : cases) {
    EXPECT_EQ(DriveNumberOf(c.parameter), c.drive) << c.parameter;
    EXPECT_EQ(DrivePrefixOf(c.parameter), c.prefix) << c.parameter;
  }
}

class ListFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.PrepareState(Radio7340S);
    drive = h.AddDrive('E');
    // The drive was added as E and is named here in lower case, so the searches below also depend
    // on the case being ignored.
    h.state.startup.channelDrive = "e:";
  }
  test::Harness h;
  fs::path drive;
};

TEST_F(ListFilesTest, ModelAndAllFilesUpperCaseAndSorted) {
  for (const char* n : {"zulu.40s", "ALPHA.40S", "mike.70", "bad name.40s", "x[1].40s",
                        "toolongname.40s", "CONFIG.GL1", "NOTES.TXT", "echo.40"})
    WriteFile(drive / n, {1});
  // The name fits the model's search, so the directory can be kept out by its type alone.
  fs::create_directory(drive / "DIR.40S");
  MenuData m;
  ASSERT_TRUE(ListFiles(h.state, h.sv(), m, ModelFiles));
  EXPECT_EQ(m.items, (std::vector<std::string>{" [ ALPHA   .40S ] ", " [ ZULU    .40S ] "}));
  EXPECT_EQ(m.itemCount, 2);
  EXPECT_EQ(m.title, "SELECT FILE");
  EXPECT_EQ(m.mode, 0);
  ASSERT_EQ(m.helpLines.size(), 2u);
  EXPECT_EQ(m.helpLines[0], std::vector<std::string>{" "});

  // The same MenuData is filled a second time. Four names are expected rather than six, so
  // ListFiles must replace the old items and not append to them.
  ASSERT_TRUE(ListFiles(h.state, h.sv(), m, AllChannelFiles));
  std::vector<std::string> names;
  for (const auto& e : m.items) names.push_back(NameFromEntry(e));
  EXPECT_EQ(names, (std::vector<std::string>{"ALPHA.40S", "ECHO.40", "MIKE.70", "ZULU.40S"}));

  // Every listed name finds its file.
  for (const auto& n : names) EXPECT_TRUE(h.drives->Exists("e:" + n)) << n;
}

TEST_F(ListFilesTest, OnlyRegularFilesAreListed) {
  WriteFile(drive / "REAL.40", {1});
  // The pipe and the link to /dev/zero both have matching names. Opening the pipe for reading
  // would wait for a writer and /dev/zero has no end, so neither may be offered for loading.
  ASSERT_EQ(::mkfifo((drive / "X.40").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", drive / "ZERO.40");
  fs::create_symlink("REAL.40", drive / "LINK.40");  // a link to a regular file is one
  MenuData m;
  ASSERT_TRUE(ListFiles(h.state, h.sv(), m, AllChannelFiles));
  EXPECT_EQ(m.items, (std::vector<std::string>{" [ LINK    .40  ] ", " [ REAL    .40  ] "}));
}

TEST_F(ListFilesTest, AtMostThreeHundredEntries) {
  for (int i = 0; i < 310; ++i) WriteFile(drive / ("F" + std::to_string(i) + ".40S"), {});
  MenuData m;
  ASSERT_TRUE(ListFiles(h.state, h.sv(), m, ModelFiles));
  EXPECT_EQ(m.itemCount, 300);
  EXPECT_EQ(m.items.size(), 300u);
  // The count and the order are fixed here, not which 300 of the 310 files are kept, because a
  // directory hands out its names in no set order.
  EXPECT_TRUE(std::is_sorted(m.items.begin(), m.items.end()));
}

TEST_F(ListFilesTest, NothingFoundOnAnEmptyOrMissingDrive) {
  MenuData m;
  EXPECT_FALSE(ListFiles(h.state, h.sv(), m, ModelFiles));
  EXPECT_EQ(m.itemCount, 0);
  h.state.startup.channelDrive = "g:";  // no such drive
  EXPECT_FALSE(ListFiles(h.state, h.sv(), m, AllChannelFiles));
  // A missing drive gives -1, which a caller can tell from 0 on a full one. The save dialog
  // refuses both.
  EXPECT_EQ(FreeDiskBytes(h.state.startup, h.sv()), -1);
}

TEST_F(ListFilesTest, GlobalFilesOnTheThirdParameterDriveInDirectoryOrder) {
  const fs::path d = h.AddDrive('D');
  WriteFile(d / "site.gcf", {1});
  WriteFile(d / "BASE.GCF", {1});
  // This file lies on the channel drive and must stay out of the list, since global files are
  // searched on globalConfigDrive.
  WriteFile(drive / "OTHER.GCF", {1});
  for (const char* parameter : {"d:", "D:", "drive"}) {
    h.state.startup.globalConfigDrive = parameter;
    MenuData m;
    ASSERT_TRUE(ListFiles(h.state, h.sv(), m, GlobalConfigFiles)) << parameter;
    std::vector<std::string> names;
    for (const auto& e : m.items) names.push_back(NameFromEntry(e));
    // This list is left in directory order, which depends on the file system, so the names are
    // sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"BASE.GCF", "SITE.GCF"})) << parameter;
  }
}

TEST_F(ListFilesTest, ChannelDriveSearchFollowsItsCurrentDirectory) {
  fs::create_directory(drive / "CHANS");
  WriteFile(drive / "CHANS" / "INSIDE.40S", {});
  WriteFile(drive / "OUTSIDE.40S", {});
  // The search follows the drive's current directory. From here on the root of E is out of reach
  // for ListFiles and FileExists alike.
  ASSERT_EQ(h.drives->ChDir("E:\\CHANS"), 0);
  MenuData m;
  ASSERT_TRUE(ListFiles(h.state, h.sv(), m, ModelFiles));
  EXPECT_EQ(m.items, std::vector<std::string>{" [ INSIDE  .40S ] "});
  EXPECT_TRUE(FileExists(h.state, h.sv(), "inside.40S", ModelFiles));
  EXPECT_FALSE(FileExists(h.state, h.sv(), "OUTSIDE.40S", ModelFiles));
}

TEST_F(ListFilesTest, FileExistsSearchesOneBaseName) {
  WriteFile(drive / "MYFILE.40S", {});
  WriteFile(drive / "OTHER.70", {});
  struct Case {
    const char* name;
    FileKind kind;
    bool exists;
  };
  // The base comes from the name but the extension from the kind. So myfile.70 exists among all
  // channel files because MYFILE.40S does, while other.40S is missing among the model's files
  // because just OTHER.70 is there.
  const Case cases[] = {{"myfile.40S", ModelFiles, true},     {"MYFILE.40S", ModelFiles, true},
                        {"MYFIL.40S", ModelFiles, false},     {"MYFILEX.40S", ModelFiles, false},
                        {"other.40S", ModelFiles, false},     {"OTHER.40S", AllChannelFiles, true},
                        {"myfile.70", AllChannelFiles, true}, {"NOPE.40S", AllChannelFiles, false}};
  for (const auto& c : cases)
    EXPECT_EQ(FileExists(h.state, h.sv(), c.name, c.kind), c.exists) << c.name;
}

TEST_F(ListFilesTest, FreeSpaceAskedOfTheSameDriveNumber) {
  std::vector<int> asked;
  h.drives->freeBytes = [&](int n) {
    asked.push_back(n);
    return int64_t{4096};
  };
  for (const char* parameter : {"a:", "E:", "j:", "", "k:"}) {
    h.state.startup.channelDrive = parameter;
    EXPECT_EQ(FreeDiskBytes(h.state.startup, h.sv()), 4096);
  }
  // The letters ask with 1, 5 and 10. An empty parameter and k: still ask, with 0, instead of
  // failing beforehand.
  EXPECT_EQ(asked, (std::vector<int>{1, 5, 10, 0, 0}));
}

}  // namespace
}  // namespace tavir
