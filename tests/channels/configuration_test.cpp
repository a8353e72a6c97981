/*
 * Checks how the configuration records turn into the EPROM suffix and the option byte, what a
 * reset keeps, and how a record is taken out of a global configuration file. The option byte is
 * encoded and decoded again into a record that starts with another variant. For the file scan,
 * Record and Cat put together byte strings, and ScanGlobalRecord copies the data of the wanted id
 * into an EPROM record from a given start byte, reporting the length.
 */
#include "channels/configuration.h"

#include <gtest/gtest.h>

namespace tavir {
namespace {

// Without the variant flag the digit is 0, 1 or 2 for A, B or C, plus 3 with option H. With the
// flag B gives 6 and both others 7, plus 2 with option H, so A and C share a suffix.
TEST(GeneralOptions, SuffixTable) {
  struct Case {
    bool optionH, variantFlag;
    VariantCode variant;
    const char* suffix;
  };
  const Case cases[] = {
      {false, false, VariantA, "-0XX"}, {false, false, VariantB, "-1XX"},
      {false, false, VariantC, "-2XX"}, {true, false, VariantA, "-3XX"},
      {true, false, VariantB, "-4XX"},  {true, false, VariantC, "-5XX"},
      {false, true, VariantB, "-6XX"},  {false, true, VariantA, "-7XX"},
      {false, true, VariantC, "-7XX"},  {true, true, VariantB, "-8XX"},
      {true, true, VariantA, "-9XX"},   {true, true, VariantC, "-9XX"},
  };
  for (const auto& c : cases) {
    ConfigurationRecords config;
    config.optionH = c.optionH;
    config.variantFlag = c.variantFlag;
    config.variantCode = c.variant;
    EXPECT_EQ(EpromIdSuffix(config), c.suffix);
  }
}

TEST(GeneralOptions, OptionByteBothWays) {
  ConfigurationRecords defaults;
  EXPECT_EQ(EncodeGeneralOptions(defaults), 0x7B);
  struct Case {
    bool sn, h, flag;
    VariantCode variant;
    uint8_t byte;
  };
  // An option that is on clears its bit: SN bit 0, H bit 1 and the variant flag bit 5. Bits 3-2
  // carry the variant as 11 for A, 10 for B and 01 for C. With all three on and variant A, 0x7F
  // loses 0x23 and becomes 0x5C.
  const Case cases[] = {
      {true, false, false, VariantB, 0x7A},  {false, true, false, VariantB, 0x79},
      {false, false, false, VariantA, 0x7F}, {false, false, false, VariantC, 0x77},
      {false, false, true, VariantB, 0x5B},  {true, true, true, VariantA, 0x5C},
  };
  for (const auto& c : cases) {
    ConfigurationRecords config;
    config.optionSN = c.sn;
    config.optionH = c.h;
    config.variantFlag = c.flag;
    config.variantCode = c.variant;
    EXPECT_EQ(EncodeGeneralOptions(config), c.byte);
    ConfigurationRecords back;
    // The target starts with a variant other than the expected one, so decoding has to write it
    // for the check to pass.
    back.variantCode = c.variant == VariantA ? VariantC : VariantA;
    DecodeGeneralOptions(c.byte, back);
    EXPECT_EQ(back.optionSN, c.sn);
    EXPECT_EQ(back.optionH, c.h);
    EXPECT_EQ(back.variantFlag, c.flag);
    EXPECT_EQ(back.variantCode, c.variant);
  }
  ConfigurationRecords keep;
  keep.variantCode = VariantC;
  DecodeGeneralOptions(0x73, keep);  // bits 3-2 = 00 leave the variant
  EXPECT_EQ(keep.variantCode, VariantC);
}

TEST(GeneralOptions, ResetKeepsTheGlobalFileName) {
  ConfigurationRecords c;
  // Each of these values differs from its default, so the checks below show that the reset changed
  // it back, and that the file name alone was kept.
  c.globalConfigName = "A:SITE.GCF";
  c.optionSN = true;
  c.twoTonePairs[0].toneA = 1;
  c.deletedChannels = {4, 5};
  ResetConfiguration(c);
  EXPECT_EQ(c.globalConfigName, "A:SITE.GCF");
  EXPECT_FALSE(c.optionSN);
  EXPECT_EQ(c.twoTonePairs, DefaultTwoTonePairs());
  EXPECT_TRUE(c.deletedChannels.empty());
  EXPECT_EQ(c.twoTonePairs[1], (TonePair{1262, 1894}));
}

// Builds a file record: four marker bytes, the id, the length, an unused byte, then the data from
// offset 7. The length is a single byte, so the data must not exceed 255 bytes.
std::vector<uint8_t> Record(uint8_t id, std::vector<uint8_t> data) {
  std::vector<uint8_t> r = {0x16, 0x16, 0x16, 0x16, id, static_cast<uint8_t>(data.size()), 0x00};
  r.insert(r.end(), data.begin(), data.end());
  return r;
}

std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(GlobalFileScan, FindsTheFirstRecordOfTheIdAnywhere) {
  EpromRecord rec{};
  rec.fill(0xAA);
  int length = -1;
  std::vector<uint8_t> tail = {0x02, 0x2E, 0xE0, 0x20};
  for (int i = 0; i < 16; ++i) tail.push_back(static_cast<uint8_t>(i));
  const auto file = Cat({{1, 2, 3}, Record(5, {9, 9}), Record(4, tail), Record(4, {7, 7})});
  // The start byte counts from 1, so 17 means rec[16], and the 20 data bytes end at rec[35]. The
  // second record with id 4 is not reached.
  ASSERT_TRUE(ScanGlobalRecord(file, 4, rec, 17, length));
  EXPECT_EQ(length, 20);
  EXPECT_EQ(rec[15], 0xAA);  // the 16 divisor bytes stay as they were
  EXPECT_EQ(rec[16], 0x02);
  EXPECT_EQ(rec[17], 0x2E);
  EXPECT_EQ(rec[18], 0xE0);
  EXPECT_EQ(rec[19], 0x20);
  EXPECT_EQ(rec[35], 15);
}

TEST(GlobalFileScan, EdgesOfTheMarkerAndTheBuffer) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    uint8_t id;
    int startByte;
    bool found;
    int length;
  };
  // The last byte written may be number 255 at most: from start byte 31, 225 bytes end exactly
  // there and 226 would reach 256. The row with five markers needs a search that moves on by one
  // byte, since the first four are followed by another 0x16 and not by the id.
  const Case cases[] = {
      {"five markers then the id", Cat({{0x16}, Record(6, {1, 2})}), 6, 1, true, 2},
      {"marker with another id is skipped", Cat({Record(5, {1}), Record(6, {3, 4, 5, 6})}), 6, 1,
       true, 4},
      {"absent id", Record(5, {1}), 7, 1, false, 0},
      {"marker at the very end", {1, 0x16, 0x16, 0x16, 0x16, 6}, 6, 1, false, 0},
      {"length byte missing", {0x16, 0x16, 0x16, 0x16, 6}, 6, 1, false, 0},
      {"data cut short", {0x16, 0x16, 0x16, 0x16, 6, 4, 0, 1, 2}, 6, 1, false, 0},
      {"zero length", Record(6, {}), 6, 1, true, 0},
      {"general data that would pass byte 255", Record(2, std::vector<uint8_t>(226, 1)), 2, 31,
       false, 0},
      {"general data that just fits", Record(2, std::vector<uint8_t>(225, 1)), 2, 31, true, 225},
      {"two-tone data that would pass byte 255", Record(4, std::vector<uint8_t>(240, 1)), 4, 17,
       false, 0},
      {"two-tone data that just fits", Record(4, std::vector<uint8_t>(239, 1)), 4, 17, true, 239},
  };
  for (const auto& c : cases) {
    EpromRecord rec{};
    // A failed scan must set the length to 0, which the start value of -1 makes visible.
    int length = -1;
    EXPECT_EQ(ScanGlobalRecord(c.file, c.id, rec, c.startByte, length), c.found) << c.what;
    EXPECT_EQ(length, c.length) << c.what;
  }
}

TEST(GlobalFileScan, OnlyTheFirst5000BytesAreSearched) {
  // The marker begins at offset 4995, which puts the id at 4999, the last byte searched, and the
  // length byte just outside. Ten bytes fewer in front bring the whole record inside.
  std::vector<uint8_t> file(4995, 0);
  auto rec6 = Record(6, {1, 2});
  file.insert(file.end(), rec6.begin(), rec6.end());
  EpromRecord rec{};
  int length = 0;
  EXPECT_FALSE(ScanGlobalRecord(file, 6, rec, 1, length));
  file.erase(file.begin(), file.begin() + 10);
  EXPECT_TRUE(ScanGlobalRecord(file, 6, rec, 1, length));
}

}  // namespace
}  // namespace tavir
