// The bytes of the channel file pair: the records, the companion and their names.
#include "chanfile/channel_file_format.h"

#include <gtest/gtest.h>

#include "support/channel_file_fixtures.h"

namespace tavir {
namespace {

using test::AddChannels;
using test::Channel;
using test::CompanionBytes;

// The model part of the extension picks the digit: 40, 40S, 40B, 70 and 70S give GL0 to GL4. The
// stem keeps its case and the new extension comes out in capitals, so "myfile.40s" gives
// "myfile.GL1".
TEST(ChannelFileFormat, CompanionNamesFollowTheModelExtension) {
  struct Case {
    const char* channel;
    const char* companion;  // nullptr: refused
  };
  const Case cases[] = {{"NAME.40", "NAME.GL0"},      {"NAME.40S", "NAME.GL1"},
                        {"NAME.40B", "NAME.GL2"},     {"NAME.70", "NAME.GL3"},
                        {"NAME.70S", "NAME.GL4"},     {"myfile.40s", "myfile.GL1"},
                        {"A:NAME.70S", "A:NAME.GL4"}, {"NAME.A0X", nullptr},
                        {"NAME.GCF", nullptr},        {"NAME", nullptr},
                        {"NAME.40S.X", nullptr},      {"NAME.", nullptr}};
  for (const auto& c : cases) {
    const auto got = CompanionName(c.channel);
    if (c.companion == nullptr) {
      EXPECT_FALSE(got.has_value()) << c.channel << " gave " << got.value_or("");
    } else {
      // Has to be an ASSERT, since the next line dereferences the optional.
      ASSERT_TRUE(got.has_value()) << c.channel;
      EXPECT_EQ(*got, c.companion);
    }
  }
}

TEST(ChannelFileFormat, DefaultConfigurationBytes) {
  ConfigurationRecords c;
  // Four tone pairs take bytes 0 to 15, high byte first, the last two being 0xFFFF throughout;
  // bytes 16 to 21 are the flags. Of these byte 18 alone is set, the pattern that VariantB gives
  // below.
  const std::vector<uint8_t> expected = {0x05, 0x40, 0x07, 0x66, 0x04, 0xEE, 0x07, 0x66,
                                         0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                         0,    0,    1,    0,    0,    0};
  EXPECT_EQ(CompanionBytes(c), expected);

  c.optionSN = true;
  c.optionH = true;
  c.variantFlag = true;
  const struct {
    VariantCode code;
    uint8_t b18, b19, b20;
  } variants[] = {{VariantA, 0, 0, 1}, {VariantB, 1, 0, 0}, {VariantC, 0, 1, 0}};
  // Exactly one of bytes 18 to 20 is 1 for a variant code, for B, C and A in that order, while
  // bytes 16, 17 and 21 follow the three options switched on above.
  for (const auto& v : variants) {
    c.variantCode = v.code;
    const auto b = EncodeCompanion(c);
    EXPECT_EQ(b[16], 1);
    EXPECT_EQ(b[17], 1);
    EXPECT_EQ(b[18], v.b18);
    EXPECT_EQ(b[19], v.b19);
    EXPECT_EQ(b[20], v.b20);
    EXPECT_EQ(b[21], 1);
  }
}

TEST(ChannelFileFormat, RecordsAreLittleEndianImagesInListOrder) {
  ChannelList list;
  EXPECT_TRUE(EncodeChannelFile(list).empty());
  ChannelRecord r = Channel(0x0102, 12345, 67);
  r.txKHz = 0x0A0B;
  r.txTenHz = 5;
  AddChannels(list, {Channel(1), r});
  const auto bytes = EncodeChannelFile(list);
  // Two records of 27 bytes, so index 27 + n is byte n of the second. The empty list gave no
  // bytes, which shows that the list head is not written.
  ASSERT_EQ(bytes.size(), 54u);
  EXPECT_EQ(bytes[27 + 3], 0x02);
  EXPECT_EQ(bytes[27 + 4], 0x01);
  EXPECT_EQ(bytes[27 + 5], 0x39);  // 12345 = 0x3039, low byte first
  EXPECT_EQ(bytes[27 + 6], 0x30);
  EXPECT_EQ(bytes[27 + 7], 67);
  EXPECT_EQ(bytes[27 + 8], 0x0B);
  EXPECT_EQ(bytes[27 + 9], 0x0A);
  EXPECT_EQ(bytes[27 + 10], 5);
  EXPECT_EQ(bytes[3], 1);
}

TEST(ChannelFileFormat, CompanionLoadTakesPairsAndSnOnly) {
  ConfigurationRecords c;
  c.optionH = true;
  c.variantCode = VariantC;
  c.variantFlag = true;
  // Bytes 17 and 20 contradict the configuration prepared above: option H off, and VariantA
  // instead of VariantC. The load must leave both fields alone.
  std::vector<uint8_t> bytes = {0x12, 0x34, 0, 1, 0xAB, 0xCD, 0xFF, 0xFE, 1, 2, 3,
                                4,    5,    6, 7, 8,    1,    0,    0,    0, 1, 1};
  ASSERT_TRUE(ApplyCompanion(bytes, c));
  EXPECT_EQ(c.twoTonePairs[0], (TonePair{0x1234, 0x0001}));
  EXPECT_EQ(c.twoTonePairs[1], (TonePair{0xABCD, 0xFFFE}));
  EXPECT_EQ(c.twoTonePairs[2], (TonePair{0x0102, 0x0304}));
  EXPECT_EQ(c.twoTonePairs[3], (TonePair{0x0506, 0x0708}));
  EXPECT_TRUE(c.optionSN);
  EXPECT_TRUE(c.optionH);  // byte 17 says off, but it is not read back
  EXPECT_EQ(c.variantCode, VariantC);
  EXPECT_TRUE(c.variantFlag);

  // Size 16 is the edge: the four pairs are complete but byte 16, option SN, is absent, and then
  // not even the pairs are taken.
  for (size_t size : {0, 1, 16}) {
    ConfigurationRecords d;
    std::vector<uint8_t> shortFile(bytes.begin(), bytes.begin() + size);
    EXPECT_FALSE(ApplyCompanion(shortFile, d)) << size;
    EXPECT_EQ(d.twoTonePairs, DefaultTwoTonePairs()) << size;
    EXPECT_FALSE(d.optionSN) << size;
  }
}

}  // namespace
}  // namespace tavir
