/*
 * Checks how DOS-style paths are mapped onto host directories that stand for drives, and how host
 * errors become DOS result codes. Each test gets its own harness, in which C is the current drive
 * and others are added as needed. The current directory is state kept between calls, so the order
 * of the ChDir calls decides where later relative names end up.
 */
#include "platform/drives.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "support/harness.h"

namespace tavir {
namespace {

namespace fs = std::filesystem;

// A name has one to eight characters and an optional extension of up to three, in either case.
// Nine characters, a four-character extension, a space, brackets, a leading dot or a second dot
// rule it out.
TEST(DosNames, EightThree) {
  struct Case {
    const char* name;
    bool dos;
  };
  const Case names[] = {{"NAME.40", true},       {"a.70s", true},      {"ABCDEFGH.GL0", true},
                        {"ABCDEFGHI.40", false}, {"NAME.40SX", false}, {"my file.40", false},
                        {"x[1].40", false},      {".hidden", false},   {"a.b.c", false},
                        {"NOEXT", true},         {"", false}};
  for (const auto& c : names) EXPECT_EQ(IsDosName(c.name), c.dos) << c.name;
}

TEST(DosDrives, NamesResolveCaseInsensitivelyAndStayInsideTheirDrive) {
  test::Harness h;
  const fs::path c = h.DriveRoot('C');
  fs::create_directory(c / "Chans");
  test::WriteFile(c / "Chans" / "radio.70", {1, 2, 3});
  std::vector<uint8_t> bytes;
  EXPECT_EQ(h.drives->ReadAll("C:\\CHANS\\RADIO.70", bytes), 0);
  EXPECT_EQ(bytes.size(), 3u);
  EXPECT_EQ(h.drives->ChDir("\\chans"), 0);
  // The directory is reported as it is spelled on the host, not as it was typed.
  EXPECT_EQ(h.drives->CurrentDir('C'), "\\Chans");
  EXPECT_EQ(h.drives->ReadAll("Radio.70", bytes), 0);
  // ".." never climbs above the drive's root.
  EXPECT_EQ(h.drives->ChDir("..\\..\\.."), 0);
  EXPECT_EQ(h.drives->CurrentDir('C'), "\\");
  EXPECT_EQ(h.drives->WriteAll("..\\..\\escape.txt", {1}), 0);
  EXPECT_TRUE(fs::exists(c / "escape.txt"));
  // Writing an existing name of another case replaces that file.
  EXPECT_EQ(h.drives->WriteAll("chans\\RADIO.70", {9}), 0);
  EXPECT_EQ(test::ReadFile(c / "Chans" / "radio.70"), std::vector<uint8_t>{9});
  EXPECT_FALSE(fs::exists(c / "Chans" / "RADIO.70"));
}

TEST(DosDrives, ResultCodes) {
  test::Harness h;
  std::vector<uint8_t> bytes;
  EXPECT_EQ(h.drives->ReadAll("absent.40", bytes), 2);
  EXPECT_EQ(h.drives->ReadAll("nodir\\absent.40", bytes), 3);
  EXPECT_EQ(h.drives->WriteAll("nodir\\x.40", {1}), 3);
  EXPECT_EQ(h.drives->ReadAll("E:X.40", bytes), 152);  // a drive with no directory
  // Drives are numbered from A = 1, so 5 is the absent E and 3 is C.
  EXPECT_EQ(h.drives->FreeBytes(5), -1);
  EXPECT_GT(h.drives->FreeBytes(3), 0);
  EXPECT_EQ(h.drives->Erase("absent.40"), 2);
  EXPECT_EQ(h.drives->MkDir("D1"), 0);
  EXPECT_EQ(h.drives->MkDir("d1"), 5);  // already there
  struct Case {
    int err;
    bool reading;
    int code;
  };
  // EIO depends on the direction: 154 when reading, 101 when writing. An error without a DOS
  // counterpart, such as EBUSY, is passed on as 1000 plus its number.
  const Case cases[] = {{ENOENT, true, 2},   {ENOTDIR, true, 3},         {EMFILE, true, 4},
                        {EACCES, false, 5},  {EPERM, false, 5},          {ENOSPC, false, 101},
                        {EROFS, false, 150}, {ENXIO, true, 152},         {EIO, true, 154},
                        {EIO, false, 101},   {EBUSY, true, 1000 + EBUSY}};
  for (const auto& c : cases) EXPECT_EQ(IoCodeFromErrno(c.err, c.reading), c.code) << c.err;
  // Root can read a file whatever its mode, so the check would fail there and is left out.
  if (geteuid() != 0) {
    test::WriteFile(h.DriveRoot('C') / "locked.40", {1});
    chmod((h.DriveRoot('C') / "locked.40").c_str(), 0);
    EXPECT_EQ(h.drives->ReadAll("locked.40", bytes), 5);
  }
}

// Changing the directory of A leaves C at its root. A name such as a:F.40, with no backslash after
// the colon, is taken relative to A's own current directory.
TEST(DosDrives, EachDriveKeepsItsOwnCurrentDirectory) {
  test::Harness h;
  const fs::path a = h.AddDrive('A');
  fs::create_directories(a / "SUB");
  EXPECT_EQ(h.drives->ChDir("A:\\SUB"), 0);
  EXPECT_EQ(h.drives->CurrentDir('A'), "\\SUB");
  EXPECT_EQ(h.drives->CurrentDir('C'), "\\");
  EXPECT_EQ(h.drives->WriteAll("a:F.40", {7}), 0);
  EXPECT_TRUE(fs::exists(a / "SUB" / "F.40"));
  EXPECT_EQ(h.drives->Rename("a:F.40", "a:G.40"), 0);
  EXPECT_TRUE(fs::exists(a / "SUB" / "G.40"));
  std::vector<DirEntry> entries;
  // A bare drive also means its current directory, so the list shows the one file in SUB under its
  // new name.
  EXPECT_EQ(h.drives->List("A:", entries), 0);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "G.40");
}

}  // namespace
}  // namespace tavir
