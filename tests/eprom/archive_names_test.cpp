// The image archive's names, their order and the rule that skips an image already kept.
#include "eprom/archive_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eprom/block_descriptor.h"

namespace tavir {
namespace {

struct NameCase {
  DateTime time;
  RadioType model;
  ArchiveKind kind;
  int sequence;
  const char* name;
};

const NameCase kNames[] = {
    {{2026, 12, 24, 19, 30, 5}, Radio7370, ArchiveKind::Read, 1, "20261224-193005-7370-read.bin"},
    {{2026, 12, 24, 19, 31, 12}, Radio7370, ArchiveKind::Burn, 1, "20261224-193112-7370-burn.bin"},
    {{1990, 3, 15, 10, 20, 30}, Radio7340, ArchiveKind::Read, 2, "19900315-102030-7340-read-2.bin"},
    {{2000, 1, 1, 0, 0, 0}, Radio7340S, ArchiveKind::Burn, 3, "20000101-000000-7340S-burn-3.bin"},
    {{2024, 2, 29, 23, 59, 59},
     Radio7340B,
     ArchiveKind::Read,
     10,
     "20240229-235959-7340B-read-10.bin"},
    {{2031, 7, 9, 8, 7, 6}, Radio7370S, ArchiveKind::Burn, 1, "20310709-080706-7370S-burn.bin"},
};

TEST(ArchiveNames, EachEntryHasItsNameAndTheNameGivesItBack) {
  for (const NameCase& c : kNames) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FormatArchiveName({c.time, c.model, c.kind, c.sequence}), c.name);
    const auto parsed = ParseArchiveName(c.name);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->time.year, c.time.year);
    EXPECT_EQ(parsed->time.month, c.time.month);
    EXPECT_EQ(parsed->time.day, c.time.day);
    EXPECT_EQ(parsed->time.hour, c.time.hour);
    EXPECT_EQ(parsed->time.minute, c.time.minute);
    EXPECT_EQ(parsed->time.second, c.time.second);
    EXPECT_EQ(parsed->model, c.model);
    EXPECT_EQ(parsed->kind, c.kind);
    EXPECT_EQ(parsed->sequence, c.sequence);
  }
}

TEST(ArchiveNames, NamesNotMadeByTheArchiveAreNoEntries) {
  const char* const others[] = {
      ".incoming-Ab3xQz",                       // a file still being written
      "20261224-193005-7370-read.bin.part",     // not ending in .bin
      "20261224-193005-7370-read.BIN",          // not our suffix
      "20261224-193005-7370-read",              // no suffix
      "2026122-193005-7370-read.bin",           // a short date
      "20261224_193005-7370-read.bin",          // a wrong separator
      "2026122x-193005-7370-read.bin",          // not a digit
      "20261324-193005-7370-read.bin",          // month 13
      "20261200-193005-7370-read.bin",          // day 0
      "20230229-193005-7370-read.bin",          // 29 February of a common year
      "20260431-193005-7370-read.bin",          // 31 April
      "20261224-243005-7370-read.bin",          // hour 24
      "20261224-196005-7370-read.bin",          // minute 60
      "20261224-193005-7380-read.bin",          // no such model
      "20261224-193005-7370s-read.bin",         // the model's text is upper case
      "20261224-193005-read.bin",               // no model
      "20261224-193005-7370-READ.bin",          // the kind is lower case
      "20261224-193005-7370-copy.bin",          // no such kind
      "20261224-193005-7370-read-1.bin",        // the first of a second has no number
      "20261224-193005-7370-read-0.bin",        //
      "20261224-193005-7370-read-02.bin",       // a leading zero
      "20261224-193005-7370-read-.bin",         // no number
      "20261224-193005-7370-read-2-3.bin",      // two numbers
      "20261224-193005-7370-read-9999999.bin",  // a number out of all proportion
      "20261224-193005-7370-read-2x.bin",       //
      "",
  };
  for (const char* name : others) EXPECT_FALSE(ParseArchiveName(name).has_value()) << name;
  EXPECT_TRUE(ParseArchiveName("20240229-193005-7370-read.bin").has_value()) << "a leap day";
}

TEST(ArchiveNames, TheListingRunsNewestFirstByTimeThenNumber) {
  // Within one second the number decides, whatever the letters would say.
  const std::vector<std::string> names = {
      "20261224-193005-7370-read.bin",   "notes.txt",
      "20261224-193005-7370-burn-2.bin", "20261224-193005-7370-read-10.bin",
      "20261224-193005-7340-read-3.bin", ".incoming-123456",
      "20251231-235959-7370S-burn.bin",  "20261224-193004-7370-read-5.bin",
      "20270101-000000-7340B-read.bin",
  };
  std::vector<std::string> order;
  for (const auto& e : ArchiveNewestFirst(names)) order.push_back(e.fileName);
  EXPECT_EQ(order, (std::vector<std::string>{
                       "20270101-000000-7340B-read.bin",
                       "20261224-193005-7370-read-10.bin",
                       "20261224-193005-7340-read-3.bin",
                       "20261224-193005-7370-burn-2.bin",
                       "20261224-193005-7370-read.bin",
                       "20261224-193004-7370-read-5.bin",
                       "20251231-235959-7370S-burn.bin",
                   }));
  EXPECT_TRUE(ArchiveNewestFirst({"readme", ".incoming-x"}).empty());
}

TEST(ArchiveNames, ASecondFileOfTheSameSecondTakesTheNextNumber) {
  const DateTime t{2026, 12, 24, 19, 30, 5};
  struct Case {
    std::vector<std::string> names;
    int next;
  };
  const Case cases[] = {
      {{}, 1},
      {{"notes.txt", "20261224-193004-7370-read.bin", "20261224-193006-7370-read.bin"}, 1},
      {{"20261224-193005-7370-read.bin"}, 2},
      {{"20261224-193005-7340S-burn.bin"}, 2},  // any model and kind of that second
      {{"20261224-193005-7370-read.bin", "20261224-193005-7370-burn-3.bin"}, 4},
      {{"20261224-193005-7370-read-2.bin"}, 3},
      {{"20251224-193005-7370-read-7.bin"}, 1},  // the same time a year earlier
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NextArchiveSequence(c.names, t), c.next) << ::testing::PrintToString(c.names);
  }
}

std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> v(size);
  for (size_t i = 0; i < size; ++i) v[i] = static_cast<uint8_t>(i * 7 + seed);
  return v;
}

TEST(ArchiveNames, AnImageAlreadyNewestIsNotStoredAgain) {
  const auto image = Pattern(kImageSize, 1);
  auto oneByteOff = image;
  oneByteOff[kImageSize - 1] ^= 0x01;
  auto whole = Pattern(kImageSize, 9);  // a 64 KiB part whose upper half is the image
  whole.insert(whole.end(), image.begin(), image.end());
  auto lowerOnly = image;  // the image in the lower half only
  lowerOnly.insert(lowerOnly.end(), oneByteOff.begin(), oneByteOff.end());
  auto longer = image;
  longer.push_back(0xFF);
  struct Case {
    const char* what;
    std::optional<std::vector<uint8_t>> newest;
    bool wanted;
  };
  const Case cases[] = {
      {"an empty archive", std::nullopt, true},
      {"the same image", image, false},
      {"one byte differs", oneByteOff, true},
      {"a 64 KiB file with the image above", whole, false},
      {"a 64 KiB file with the image below", lowerOnly, true},
      {"a file of another size", longer, true},
      {"an empty file", std::vector<uint8_t>{}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(ArchiveWants(image, c.newest), c.wanted) << c.what;
}

}  // namespace
}  // namespace tavir
