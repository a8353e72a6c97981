/*
 * Compares the byte layouts of an EPROM image with literal expected bytes. Channel records and
 * dates go in as plain structs and are checked as hex text, and the dates are also decoded again.
 * The checksum tests fill images with 0xFF, add them up as big-endian words and ask for the two
 * bytes that bring the sum to a model id. Each test builds its own data, so they share no state
 * and can run in any order.
 */
#include <gtest/gtest.h>

#include "channels/record_layout.h"
#include "eprom/image_layout.h"
#include "support/eprom_fixtures.h"

namespace tavir {
namespace {

using test::Hex;

// The transmit frequency is left at its default, which encodes as FF FF FF. On the receive side
// 12345 is 0x3039 and 67 is 0x43, giving 30 39 43.
ChannelRecord Channel5(RadioType type) {
  ChannelRecord r = ChannelRecord::Default(type);
  r.channelNumber = 5;
  r.rxKHz = 12345;
  r.rxTenHz = 67;
  return r;
}

TEST(ChannelEncoding, WorkedExamplesAndFirstBytes) {
  struct Case {
    RadioType type;
    uint16_t number;
    const char* expected;  // the whole record, or its first bytes
  };
  // The first byte carries the number with its top bit set. A 7370 uses two bytes, so 300 = 0x012C
  // becomes 81 2C; a 7340 uses one, so 99 = 0x63 becomes E3 and its later fields sit one byte
  // earlier.
  const Case cases[] = {
      {Radio7370, 5, "80 05 30 39 43 FF FF FF FE BF FF 02 E0 FF FF FF"},
      {Radio7340, 5, "85 30 39 43 FF FF FF F8 BF FF 02 E0 FF FF FF FF"},
      {Radio7370, 300, "81 2C"},
      {Radio7340, 99, "E3"},
      {Radio7370S, 9999, "A7 0F"},
      {Radio7340S, 1, "81"},
  };
  for (const Case& c : cases) {
    ChannelRecord r = Channel5(c.type);
    r.channelNumber = c.number;
    const EncodedChannel e = EncodeChannel(r, c.type);
    const std::string want = c.expected;
    // Cutting the hex to the length of the expected text lets a short row check the number bytes
    // alone.
    EXPECT_EQ(Hex(e.data(), 16).substr(0, want.size()), want)
        << ModelName(c.type) << " " << c.number;
  }
}

TEST(ChannelEncoding, DefaultOptionBytesByModel) {
  for (RadioType type : test::kAllModels) {
    const ChannelRecord r = ChannelRecord::Default(type);
    const std::array<uint8_t, 3> o = EncodeOptions(r, type);
    // The comparison is with Radio7340 itself; its suffixed variants expect FE.
    EXPECT_EQ(o[0], type == Radio7340 ? 0xF8 : 0xFE) << ModelName(type);
    EXPECT_EQ(o[1], 0xBF);
    EXPECT_EQ(o[2], 0xFF);
  }
}

TEST(ChannelEncoding, EachOptionFieldLandsOnItsBit) {
  struct Case {
    void (*set)(ChannelRecord&);
    int byte;  // 1, 2 or 3
    uint8_t expected;
  };
  // Each row changes one field of the defaults FE BF FF, so the differing bits show its place. A
  // twoTonePair of 2 turns BF into B7, which is 10 in bits 4 and 3. The sideband is stored as a
  // code: 0 as 00, 1 as 10, the default as 11.
  const Case cases[] = {
      {[](ChannelRecord& r) { r.optE = 0; }, 1, 0x7E},
      {[](ChannelRecord& r) { r.optW = 0; }, 1, 0xEE},
      {[](ChannelRecord& r) { r.optBit11 = 1; }, 1, 0xFF},
      {[](ChannelRecord& r) { r.txEnabled = 0; }, 2, 0x3F},
      {[](ChannelRecord& r) { r.optBit18 = 1; }, 2, 0xFF},
      {[](ChannelRecord& r) { r.optO = 0; }, 2, 0x9F},
      {[](ChannelRecord& r) { r.twoTonePair = 0; }, 2, 0xA7},
      {[](ChannelRecord& r) { r.twoTonePair = 2; }, 2, 0xB7},
      {[](ChannelRecord& r) { r.twoToneOff = 0; }, 2, 0xBB},
      {[](ChannelRecord& r) { r.sideband = 0; }, 2, 0xBC},
      {[](ChannelRecord& r) { r.sideband = 1; }, 2, 0xBE},
      {[](ChannelRecord& r) { r.optBit21 = 0; }, 3, 0xF7},
      {[](ChannelRecord& r) { r.optBit22 = 0; }, 3, 0xFB},
      {[](ChannelRecord& r) { r.optS = 0; }, 3, 0xFD},
      {[](ChannelRecord& r) { r.optA = 0; }, 3, 0xFE},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    ChannelRecord r = ChannelRecord::Default(Radio7370);
    cases[i].set(r);
    const uint8_t got = EncodeOptions(r, Radio7370)[cases[i].byte - 1];
    EXPECT_EQ(got, cases[i].expected) << "case " << i;
  }
}

TEST(ChannelEncoding, SeparateTransmitFrequencyAndTerminator) {
  ChannelRecord r = Channel5(Radio7370);
  r.txKHz = 0x1234;
  r.txTenHz = 0x56;
  const EncodedChannel e = EncodeChannel(r, Radio7370);
  // Index 5 holds for two-byte numbers: number at 0, receive at 2, transmit at 5.
  EXPECT_EQ(Hex(&e[5], 3), "12 34 56");
  const EncodedChannel t = TerminatorRecord();
  EXPECT_EQ(Hex(t.data(), 16), "00 20 FF FF FF FF FF FF FF FF FF FF FF FF FF FF");
}

TEST(DateEncoding, WorkedExamplesAndBackAgain) {
  struct Case {
    DateTime date;
    const char* bytes;
    const char* text;
  };
  // The fields are packed without gaps across byte borders. December, 1100, leaves 11 at the end
  // of DF and 00 at the start of 3F.
  const Case cases[] = {
      {{1990, 3, 15, 10, 20, 30}, "FC 10 DE A5 1E", "15/03/1990   10:20:30"},
      {{2041, 12, 31, 23, 59, 59}, "FC DF 3F 7E FB", "31/12/2041   23:59:59"},
      {{1986, 1, 1, 0, 0, 0}, "FC 00 42 00 00", "01/01/1986   00:00:00"},
      {{2241, 12, 31, 23, 59, 59}, "FF FF 3F 7E FB", "31/12/2241   23:59:59"},
      {{2024, 7, 9, 16, 5, 7}, "FC 99 D3 01 47", "09/07/2024   16:05:07"},
  };
  for (const Case& c : cases) {
    const EncodedDate e = EncodeDate(c.date);
    EXPECT_EQ(Hex(e.data(), 5), c.bytes);
    EXPECT_EQ(DateText(DecodeDate(e.data())), c.text);
  }
  // The year field of 2041 is 55.
  const EncodedDate e = EncodeDate({2041, 12, 31, 23, 59, 59});
  // For FC DF this is 0 * 64 + 223 / 4 = 55, counted from 1986.
  EXPECT_EQ((e[0] & 3) * 64 + e[1] / 4, 55);
}

TEST(WordSum, BlankImageAndSingleBytes) {
  EpromImage image(kImageBufferSize, 0xFF);
  // 16384 words of 0xFFFF each count as -1 modulo 65536, and -16384 is 0xC000.
  EXPECT_EQ(ImageWordSum(test::View(image)), 0xC000);
  image[kImageSize] = 0x00;  // beyond the 32 KiB: not summed
  EXPECT_EQ(ImageWordSum(test::View(image)), 0xC000);
  image[0] = 0xFE;  // a high byte counts 256
  EXPECT_EQ(ImageWordSum(test::View(image)), 0xBF00);
  image[32767] = 0xFD;  // a low byte counts 1
  EXPECT_EQ(ImageWordSum(test::View(image)), 0xBEFE);
}

TEST(WordSum, CompensationAtEvenAndOddOffsets) {
  for (int offset : {0x2000, 0x2001, 0x7FFE}) {
    for (uint16_t modelId : {0x7340, 0xB340, 0x7370, 0xC370}) {
      EpromImage image(kImageBufferSize, 0xFF);
      // The pattern ends below the lowest offset, so the compensation bytes replace blank ones.
      for (int i = 0; i < 0x1000; ++i) image[i] = static_cast<uint8_t>(i * 37 + 11);
      const auto bytes = CompensationBytes(test::View(image), offset, modelId);
      image[offset] = bytes[0];
      image[offset + 1] = bytes[1];
      EXPECT_EQ(ImageWordSum(test::View(image)), modelId) << offset;
    }
  }
  // Even: high byte first; odd: low byte first.
  EpromImage image(kImageBufferSize, 0xFF);
  // Without its blank word the image sums to 0xC001, so the word needed is 0x7370 - 0xC001 =
  // 0xB36F. At an odd offset the first byte is the low half of one word and the second the high
  // half of the next, hence 6F B3.
  const uint16_t v = static_cast<uint16_t>(0x7370 - 0xC000 - 1);
  const auto even = CompensationBytes(test::View(image), 0x100, 0x7370);
  const auto odd = CompensationBytes(test::View(image), 0x101, 0x7370);
  EXPECT_EQ(even[0], v >> 8);
  EXPECT_EQ(even[1], v & 0xFF);
  EXPECT_EQ(odd[0], v & 0xFF);
  EXPECT_EQ(odd[1], v >> 8);
}

TEST(ConfigurationRecords, DefaultRecordsByModel) {
  ConfigurationRecords c;
  c.orderNumber = "ORDER";
  c.serialNumber = "SN42";
  const std::vector<uint8_t> g40 = GeneralRecord(c, Radio7340);
  const std::vector<uint8_t> g70 = GeneralRecord(c, Radio7370);
  ASSERT_EQ(g40.size(), 34u);
  ASSERT_EQ(g70.size(), 35u);
  // The order number is padded with spaces to 20 characters and the serial number to 10.
  EXPECT_EQ(std::string(g70.begin(), g70.begin() + 30), "ORDER               SN42      ");
  EXPECT_EQ(Hex(&g70[30], 5), "FF FF 00 7B FF");
  EXPECT_EQ(Hex(&g40[30], 4), "FF FF 00 7B");

  const std::vector<uint8_t> tt = TwoToneRecord(DefaultTwoTonePairs());
  EXPECT_EQ(Hex(tt.data(), tt.size()),
            "05 40 07 66 04 EE 07 66 FF FF FF FF FF FF FF FF 02 2E E0 20");
  EXPECT_EQ(SelcallRecord(Radio7340S).size(), 19u);
  EXPECT_EQ(Hex(SelcallRecord(Radio7340B).data(), 21),
            "83 FF FF 02 21 FF 03 E8 2E E0 03 0C 0A EF C2 F4 68 FF FF FF FF");
  EXPECT_EQ(Hex(SelrespRecord().data(), 6), "02 2A 0C 21 E0 21");
}

}  // namespace
}  // namespace tavir
