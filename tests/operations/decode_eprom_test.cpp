#include "operations/decode_eprom.h"

#include <gtest/gtest.h>

#include <array>

#include "screens/channels/channel_validation.h"
#include "support/eprom_fixtures.h"
#include "support/harness.h"

namespace tavir {
namespace {

using test::Decoded;
using test::FactoryOf;
using test::Numbers;
using test::Records;

ChannelRecord Ch(RadioType type, uint16_t number, uint16_t rx, uint8_t rxTen = 0) {
  ChannelRecord r = mkimage::Canonical(ChannelRecord::Default(type), type);
  r.channelNumber = number;
  r.rxKHz = rx;
  r.rxTenHz = rxTen;
  return r;
}

using test::OlderCh;

// A factory image with one channel whose record bytes a test writes by hand.
struct OneRecord {
  RadioType type;
  EpromImage image;
  int record = 0;
  explicit OneRecord(RadioType t) : type(t) {
    mkimage::FactoryLayout layout;
    image = mkimage::BuildFactoryImage(FactoryOf(t, {Ch(t, 1, 5000)}), &layout);
    record = WordAt(test::View(image), layout.chainStart + 1) + kHeaderSize;  // behind identity
  }
  // The record from byte 1 (7340) or 2 (others) on: R0 R1 R2 T0 T1 T2 O1 O2 O3.
  ChannelRecord Decode(std::initializer_list<uint8_t> body) {
    const int start = record + (HasShortChannelNumbers(type) ? 1 : 2);
    std::copy(body.begin(), body.end(), image.begin() + start);
    Decoded d(image, type);
    EXPECT_EQ(Records(d.working).size(), 1u);
    return d.working.first() ? d.working.first()->record : ChannelRecord{};
  }
};

TEST(DecodeChannels, PlainFrequencies) {
  struct Case {
    const char* name;
    std::initializer_list<uint8_t> body;
    uint16_t rx;
    uint8_t rxTen;
    uint16_t tx;
    uint8_t txTen;
  };
  const Case cases[] = {
      {"plain, no transmit",
       {0x30, 0x39, 0x43, 0xFF, 0xFF, 0xFF, 0xFE, 0xBF, 0xFF},
       12345,
       67,
       0xFFFF,
       0xFF},
      {"plain with transmit",
       {0x07, 0xD0, 0x05, 0x08, 0x00, 0x63, 0xFE, 0xBF, 0xFF},
       2000,
       5,
       2048,
       99},
  };
  for (RadioType type : {Radio7370, Radio7340}) {
    for (const Case& c : cases) {
      OneRecord one(type);
      const ChannelRecord r = one.Decode(c.body);
      EXPECT_EQ(r.rxKHz, c.rx) << c.name;
      EXPECT_EQ(r.rxTenHz, c.rxTen) << c.name;
      EXPECT_EQ(r.txKHz, c.tx) << c.name;
      EXPECT_EQ(r.txTenHz, c.txTen) << c.name;
      EXPECT_EQ(r.optBit11, 0) << c.name;
    }
  }
}

// Frequency groups in BCD, as both layouts hold them: each nibble counts times its weight
// whatever its value; three FFh bytes are no frequency.
struct BcdCase {
  const char* name;
  std::array<uint8_t, 3> rxBytes, txBytes;
  uint16_t rx;
  uint8_t rxTen;
  uint16_t tx;
  uint8_t txTen;
};
const BcdCase kBcdCases[] = {
    {"digits", {0x12, 0x34, 0x56}, {0x02, 0x34, 0x50}, 12345, 60, 2345, 0},
    {"no transmit frequency", {0x12, 0x34, 0x56}, {0xFF, 0xFF, 0xFF}, 12345, 60, 0xFFFF, 0xFF},
    {"thousands nibble above 9", {0x0A, 0x00, 0x00}, {0x02, 0x00, 0x00}, 10000, 0, 2000, 0},
    {"hundreds and tens nibbles above 9", {0x02, 0xA0, 0x00}, {0x02, 0x0A, 0x00}, 3000, 0, 2100, 0},
    {"units and tenths nibbles above 9",
     {0x02, 0x18, 0x2F},
     {0x02, 0x00, 0xF0},
     2182,
     150,
     2015,
     0},
    {"transmit not digits", {0x00, 0x25, 0x01}, {0x12, 0x3A, 0x45}, 250, 10, 12404, 50},
    {"tens of thousands above 9: beyond the field",
     {0xF0, 0x00, 0x00},
     {0x01, 0x60, 0x00},
     kBcdBeyondRangeKHz,
     0,
     1600,
     0},
    {"digits beyond the field do not wrap into a range",
     {0x70, 0x00, 0x00},
     {0x99, 0x99, 0x99},
     kBcdBeyondRangeKHz,
     0,
     kBcdBeyondRangeKHz,
     90},
    {"the blank mark is never decoded",
     {0x65, 0x53, 0x50},
     {0x65, 0x53, 0x30},
     kBcdBeyondRangeKHz,
     0,
     65533,
     0},
};

TEST(DecodeChannels, DecimalGroupsWhateverTheirNibbles) {
  std::vector<BcdCase> cases(std::begin(kBcdCases), std::end(kBcdCases));
  // The receive group of the current layout has no blank form.
  cases.push_back(
      {"receive FF", {0xFF, 0xFF, 0xFF}, {0x02, 0x00, 0x00}, kBcdBeyondRangeKHz, 150, 2000, 0});
  for (RadioType type : {Radio7370, Radio7340}) {
    for (uint8_t o2 : {uint8_t{0xBF}, uint8_t{0x3F}}) {  // transmitter enabled, inhibited
      for (const BcdCase& c : cases) {
        OneRecord one(type);
        const auto& x = c.rxBytes;
        const auto& t = c.txBytes;
        const ChannelRecord r = one.Decode({x[0], x[1], x[2], t[0], t[1], t[2], 0xFF, o2, 0xFF});
        const std::string what =
            std::string(c.name) + " " + ModelName(type) + " O2 " + std::to_string(o2);
        EXPECT_EQ(r.rxKHz, c.rx) << what;
        EXPECT_EQ(r.rxTenHz, c.rxTen) << what;
        EXPECT_EQ(r.txKHz, c.tx) << what;
        EXPECT_EQ(r.txTenHz, c.txTen) << what;
        EXPECT_EQ(r.txEnabled, o2 >> 7) << what;
      }
    }
  }
}

TEST(OlderLayout, DecimalGroupsWhateverTheirNibbles) {
  std::vector<BcdCase> cases(std::begin(kBcdCases), std::end(kBcdCases));
  cases.push_back({"receive FF", {0xFF, 0xFF, 0xFF}, {0x02, 0x00, 0x00}, 0xFFFF, 0xFF, 2000, 0});
  for (bool base4000 : {false, true}) {
    for (const BcdCase& c : cases) {
      mkimage::OlderSpec plan;
      plan.base4000 = base4000;
      plan.channels = {OlderCh(5, 3000, 0, 0xFFFF, 0xFF)};
      EpromImage image = mkimage::BuildOlderImage(plan);
      // The table start, along the pointers as the radio follows them.
      const int base = base4000 ? 0x4000 : 0;
      const ImageView v = test::View(image);
      const int c1 = WordAt(v, base + 8), c2 = WordAt(v, c1 + base + 7);
      const int c3 = WordAt(v, c2 + base + 2), table = WordAt(v, c3 + base) + base;
      ASSERT_EQ(image[table], 0x85);
      std::copy(c.rxBytes.begin(), c.rxBytes.end(), image.begin() + table + 1);
      std::copy(c.txBytes.begin(), c.txBytes.end(), image.begin() + table + 4);
      Decoded d(image, Radio7340);
      ASSERT_TRUE(d.out.olderDecoded) << c.name;
      ASSERT_EQ(Records(d.working).size(), 1u) << c.name;
      const ChannelRecord& r = d.working.first()->record;
      EXPECT_EQ(r.rxKHz, c.rx) << c.name << " " << base4000;
      EXPECT_EQ(r.rxTenHz, c.rxTen) << c.name << " " << base4000;
      EXPECT_EQ(r.txKHz, c.tx) << c.name << " " << base4000;
      EXPECT_EQ(r.txTenHz, c.txTen) << c.name << " " << base4000;
    }
  }
}

// What the decoder reads from groups that are not decimal digits reaches the operator: the
// validation before programming refuses the channel instead of passing a blank or a
// frequency that wrapped into the model's range.
TEST(DecodeChannels, NonDecimalFrequenciesAreRefusedByTheValidation) {
  const std::array<uint8_t, 3> groups[] = {
      {0x3A, 0x00, 0x00}, {0x70, 0x00, 0x00}, {0xA2, 0x00, 0x00}};
  for (const auto& g : groups) {
    OneRecord one(Radio7370);
    const ChannelRecord r = one.Decode({g[0], g[1], g[2], 0xFF, 0xFF, 0xFF, 0xFF, 0xBF, 0xFF});
    test::Harness h;
    h.PrepareState(Radio7370);
    ChannelNode* ref = h.state.work.workingList.head();
    InsertAfter(ref, Radio7370);
    ref->record = r;
    h.keys.Key(' ');
    EXPECT_TRUE(ChannelsFailValidation(h.state.work, h.sv(), h.state.work.workingList))
        << test::Hex(g.data(), 3);
    EXPECT_TRUE(h.ScreenHas("WARNING invalid channel frequencies")) << test::Hex(g.data(), 3);
  }
}

TEST(DecodeChannels, EveryOptionBit) {
  struct Case {
    uint8_t o1, o2, o3;
    // optE optW modelBits txEnabled optO twoTonePair twoToneOff sideband optS optBit21 optA(64K)
    int e, w, modelBits, tx, o, pair, off, sideband, s, bit21, a;
  };
  const Case cases[] = {
      {0xFE, 0xBF, 0xFF, 1, 1, 3, 1, 1, 3, 1, 2, 1, 1, 1},
      {0x7E, 0xBF, 0xFF, 0, 1, 3, 1, 1, 3, 1, 2, 1, 1, 1},
      {0xEE, 0xBF, 0xFF, 1, 0, 3, 1, 1, 3, 1, 2, 1, 1, 1},
      {0xF8, 0xBF, 0xFF, 1, 1, 0, 1, 1, 3, 1, 2, 1, 1, 1},
      {0xFA, 0xBF, 0xFF, 1, 1, 1, 1, 1, 3, 1, 2, 1, 1, 1},
      {0xFE, 0x3F, 0xFF, 1, 1, 3, 0, 1, 3, 1, 2, 1, 1, 1},
      {0xFE, 0x9F, 0xFF, 1, 1, 3, 1, 0, 3, 1, 2, 1, 1, 1},
      {0xFE, 0xA7, 0xFF, 1, 1, 3, 1, 1, 0, 1, 2, 1, 1, 1},
      {0xFE, 0xAF, 0xFF, 1, 1, 3, 1, 1, 1, 1, 2, 1, 1, 1},
      {0xFE, 0xB7, 0xFF, 1, 1, 3, 1, 1, 2, 1, 2, 1, 1, 1},
      {0xFE, 0xBB, 0xFF, 1, 1, 3, 1, 1, 3, 0, 2, 1, 1, 1},
      {0xFE, 0xBC, 0xFF, 1, 1, 3, 1, 1, 3, 1, 0, 1, 1, 1},
      {0xFE, 0xBD, 0xFF, 1, 1, 3, 1, 1, 3, 1, 0, 1, 1, 1},
      {0xFE, 0xBE, 0xFF, 1, 1, 3, 1, 1, 3, 1, 1, 1, 1, 1},
      {0xFE, 0xBF, 0xFD, 1, 1, 3, 1, 1, 3, 1, 2, 0, 1, 1},
      {0xFE, 0xBF, 0xF7, 1, 1, 3, 1, 1, 3, 1, 2, 1, 0, 1},
      {0xFE, 0xBF, 0xFE, 1, 1, 3, 1, 1, 3, 1, 2, 1, 1, 0},
      {0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (RadioType type : {Radio7370S, Radio7340S}) {
    for (size_t i = 0; i < std::size(cases); ++i) {
      const Case& c = cases[i];
      OneRecord one(type);
      const ChannelRecord r = one.Decode(
          {0x30, 0x39, 0x00, 0xFF, 0xFF, 0xFF, static_cast<uint8_t>(c.o1 & 0xFE), c.o2, c.o3});
      const std::string where = std::string(ModelName(type)) + " case " + std::to_string(i);
      EXPECT_EQ(r.optE, c.e) << where;
      EXPECT_EQ(r.optW, c.w) << where;
      EXPECT_EQ(r.modelBits, c.modelBits) << where;
      EXPECT_EQ(r.txEnabled, c.tx) << where;
      EXPECT_EQ(r.optO, c.o) << where;
      EXPECT_EQ(r.twoTonePair, c.pair) << where;
      EXPECT_EQ(r.twoToneOff, c.off) << where;
      EXPECT_EQ(r.sideband, c.sideband) << where;
      EXPECT_EQ(r.optS, c.s) << where;
      EXPECT_EQ(r.optBit21, c.bit21) << where;
      EXPECT_EQ(r.optA, HasShortChannelNumbers(type) ? 1 : c.a) << where;
      // Fields the record does not carry keep a new record's defaults.
      EXPECT_EQ(r.optBit18, 0) << where;
      EXPECT_EQ(r.optBit22, 1) << where;
      EXPECT_EQ(r.spare25, 23) << where;
    }
  }
}

TEST(DecodeChannels, TheSameBytesAreChannel300OnA7370AndChannel1OnA7340) {
  EpromImage image = mkimage::BuildFactoryImage(FactoryOf(Radio7370, {Ch(Radio7370, 300, 0x2C30)}));
  Decoded as7370(image, Radio7370);
  Decoded as7340(image, Radio7340);
  EXPECT_EQ(Numbers(as7370.working), std::vector<uint16_t>({300}));
  EXPECT_EQ(Numbers(as7340.working), std::vector<uint16_t>({1}));
  // On the 7340 the option byte 1 is the 7370's transmit hundredths, FF: decimal
  // frequencies, and the nibbles of 2C 2C 30 count as they stand: 2 12 2 12 3 0.
  EXPECT_EQ(as7340.working.first()->record.rxKHz, 32323);
  EXPECT_EQ(as7340.working.first()->record.rxTenHz, 0);
}

TEST(DecodeChannels, ALaterRecordWinsAndDeletedAndTerminatorRecordsAreSkipped) {
  for (RadioType type : test::kAllModels) {
    mkimage::FactoryPlan plan =
        FactoryOf(type, {Ch(type, 5, 3000), Ch(type, 7, 4000), Ch(type, 9, 5000)});
    mkimage::ProgrammingRun run1;
    run1.channels = {Ch(type, 5, 3100, 50)};
    mkimage::ProgrammingRun run2;
    run2.deleted = {7};
    run2.channels = {Ch(type, 11, 6000)};
    plan.runs = {run1, run2};
    EpromImage image = mkimage::BuildFactoryImage(plan);
    Decoded d(image, type);
    EXPECT_EQ(Numbers(d.working), std::vector<uint16_t>({5, 9, 11})) << ModelName(type);
    EXPECT_EQ(Records(d.working), Records(d.eprom));
    EXPECT_EQ(d.working.first()->record, Ch(type, 5, 3100, 50));
    EXPECT_TRUE(d.out.notices.empty());
  }
}

TEST(DecodeChannels, ListChannelsNotInTheEpromStayAndOnesInItAreReset) {
  EpromImage image = mkimage::BuildFactoryImage(FactoryOf(Radio7370, {Ch(Radio7370, 5, 3000)}));
  ChannelList working, eprom;
  ConfigurationRecords config;
  std::string id;
  ChannelNode* n = working.head();
  InsertAfter(n, Radio7370);
  n->record = Ch(Radio7370, 3, 2222);
  InsertAfter(n, Radio7370);
  n->record = Ch(Radio7370, 5, 9999);
  n->record.spare25 = 1;
  InsertAfter(n, Radio7370);
  n->record = Ch(Radio7370, 8, 8888);
  DecodeImage(ImageSpan(image.data(), kImageSize), Radio7370, false,
              DecodeTarget{working, eprom, config, id});
  const std::vector<ChannelRecord> got = Records(working);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], Ch(Radio7370, 3, 2222));
  EXPECT_EQ(got[1], Ch(Radio7370, 5, 3000));
  EXPECT_EQ(got[2], Ch(Radio7370, 8, 8888));
  EXPECT_EQ(Numbers(eprom), std::vector<uint16_t>({5}));
}

TEST(DecodeChannels, ARecordNumberedZeroLeavesTheListHeadAlone) {
  for (RadioType type : {Radio7340, Radio7370}) {
    EpromImage image =
        mkimage::BuildFactoryImage(FactoryOf(type, {Ch(type, 0, 3000), Ch(type, 2, 3100)}));
    Decoded d(image, type);
    EXPECT_EQ(Numbers(d.working), std::vector<uint16_t>({2})) << ModelName(type);
    EXPECT_EQ(d.working.head()->record, ChannelRecord::Head());
    EXPECT_EQ(d.eprom.head()->record, ChannelRecord::Head());
  }
  mkimage::OlderSpec older;
  older.channels = {OlderCh(0, 3000, 0, 0xFFFF, 0xFF), OlderCh(5, 3000, 0, 0xFFFF, 0xFF)};
  EpromImage image = mkimage::BuildOlderImage(older);
  Decoded d(image, Radio7340);
  EXPECT_EQ(Numbers(d.working), std::vector<uint16_t>({5}));
  EXPECT_EQ(d.working.head()->record, ChannelRecord::Head());
}

TEST(DecodeConfiguration, GeneralOptionByteAndSuffix) {
  struct Case {
    uint8_t byte;
    bool sn, h, flag;
    const char* suffix;
  };
  const Case cases[] = {
      {0x7B, false, false, false, "-1XX"}, {0x7A, true, false, false, "-1XX"},
      {0x75, false, true, false, "-5XX"},  {0x5F, false, false, true, "-7XX"},
      {0x53, false, false, true, "-6XX"},  {0x5C, true, true, true, "-9XX"},
      {0x7D, false, true, false, "-3XX"},
  };
  for (const Case& c : cases) {
    mkimage::FactoryLayout layout;
    EpromImage image = mkimage::BuildFactoryImage(FactoryOf(Radio7370), &layout);
    image[layout.lastBlock[BlockGeneral] + kHeaderSize + 33] = c.byte;
    Decoded d(image, Radio7370);
    EXPECT_TRUE(d.configuration.epromDecoded);
    EXPECT_EQ(d.configuration.optionSN, c.sn) << std::hex << int(c.byte);
    EXPECT_EQ(d.configuration.optionH, c.h) << std::hex << int(c.byte);
    EXPECT_EQ(d.configuration.variantFlag, c.flag) << std::hex << int(c.byte);
    EXPECT_EQ(EpromIdSuffix(d.configuration), c.suffix) << std::hex << int(c.byte);
  }
}

TEST(DecodeConfiguration, RoundTripOfListAndConfigurationForEveryModel) {
  for (RadioType type : test::kAllModels) {
    const int count = HasShortChannelNumbers(type) || type == Radio7340B ? 99 : 300;
    mkimage::FactoryPlan plan = FactoryOf(type, test::AnyBitChannels(type, count, 17 + type));
    plan.configuration.orderNumber = "ORD-4711            ";
    plan.configuration.serialNumber = "SN00012345";
    plan.configuration.optionSN = true;
    plan.configuration.optionH = type != Radio7340;
    plan.configuration.variantCode = VariantC;
    plan.configuration.twoTonePairs[2] = TonePair{1500, 1700};
    plan.configuration.twoTonePairs[3] = TonePair{0xFFFF, 1234};
    EpromImage image = mkimage::BuildFactoryImage(plan);
    Decoded d(image, type);
    EXPECT_EQ(Records(d.working), plan.channels) << ModelName(type);
    EXPECT_EQ(Records(d.eprom), plan.channels) << ModelName(type);
    EXPECT_EQ(d.configuration.twoTonePairs, plan.configuration.twoTonePairs);
    EXPECT_EQ(d.configuration.optionSN, true);
    EXPECT_EQ(d.configuration.optionH, plan.configuration.optionH);
    EXPECT_EQ(d.configuration.variantCode, VariantC);
    EXPECT_EQ(d.configuration.variantFlag, false);
    EXPECT_EQ(d.out.info.orderText, "ORD-4711            ");
    EXPECT_EQ(d.out.info.serialText, "SN00012345");
    // Order and serial numbers go to the information only.
    EXPECT_EQ(d.configuration.orderNumber, std::string(20, '-'));
    EXPECT_EQ(d.epromId, "52-83417");
    EXPECT_EQ(d.out.info.radioTypeText, IsMarine(type) ? "Marine Mobile" : "Land Mobile");
    EXPECT_FALSE(d.out.olderLayout);
  }
}

TEST(DecodeHistory, DatesInSlotOrderAndBlankSlotsSkipped) {
  mkimage::FactoryPlan plan = FactoryOf(Radio7340);
  for (int i = 0; i < 4; ++i) {
    mkimage::ProgrammingRun run;
    run.date = DateTime{1996 + i, 2 + i, 10 + i, 8, 30 + i, 5};
    plan.runs.push_back(run);
  }
  EpromImage image = mkimage::BuildFactoryImage(plan);
  Decoded d(image, Radio7340);
  EXPECT_EQ(d.out.info.dateCount, 5);
  ASSERT_EQ(d.out.info.dates.size(), 5u);
  EXPECT_EQ(d.out.info.dates[0], "04/05/1992   08:30:00");
  EXPECT_EQ(d.out.info.dates[4], "13/05/1999   08:33:05");
}

TEST(DecodeHistory, NineRunsFillASecondHistoryBlock) {
  mkimage::FactoryPlan plan = FactoryOf(Radio7370);
  for (int i = 0; i < 9; ++i) {
    mkimage::ProgrammingRun run;
    run.date = DateTime{2000 + i, 1, 1, 0, 0, i};
    plan.runs.push_back(run);
  }
  mkimage::FactoryLayout layout;
  EpromImage image = mkimage::BuildFactoryImage(plan, &layout);
  Decoded d(image, Radio7370);
  ASSERT_EQ(d.out.info.dateCount, 10);
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(d.out.info.dates[i + 1],
              "01/01/" + std::to_string(2000 + i) + "   00:00:0" + std::to_string(i));
  test::Verified v(image, Radio7370);
  EXPECT_EQ(v.result.failedStep, 0);
  EXPECT_EQ(v[BlockHistory].count, 0xFC);
}

TEST(DecodeIdentity, TextsAreCutAndBoundedByTheItem) {
  struct Case {
    const char* name;
    int identitySize;
    std::string heading;
    int radioByte;
    std::string wantHeading, wantId, wantRadio;
  };
  const std::string longText(50, 'H');
  const Case cases[] = {
      {"long heading cut", 160, longText, 3, std::string(35, 'H'), "52-83417", "Land Mobile"},
      {"marine", 160, "HEAD", 2, "HEAD", "52-83417", "Marine Mobile"},
      {"other type byte", 160, "HEAD", 7, "HEAD", "52-83417", "UNKNOWN radio type "},
      {"item too short for byte 138", 120, "HEAD", 3, "HEAD", "52-83417", "UNKNOWN radio type "},
      {"no end mark inside the item", 4, "ABCDEFGH", 3, "ABCD", "", "UNKNOWN radio type "},
  };
  for (const Case& c : cases) {
    mkimage::FactoryPlan plan = FactoryOf(Radio7370);
    plan.identitySize = c.identitySize;
    plan.heading = c.heading;
    plan.radioTypeByte = c.radioByte;
    EpromImage image = mkimage::BuildFactoryImage(plan);
    Decoded d(image, Radio7370);
    EXPECT_EQ(d.out.info.headingText, c.wantHeading) << c.name;
    EXPECT_EQ(d.epromId, c.wantId) << c.name;
    EXPECT_EQ(d.out.info.radioTypeText, c.wantRadio) << c.name;
    EXPECT_EQ(d.out.info.versionText, c.identitySize > 50 ? "V3.22" : "") << c.name;
  }
}

TEST(DecodeChain, NoSignatureAreaDecodesNothing) {
  EpromImage image = mkimage::BuildFactoryImage(FactoryOf(Radio7370, {Ch(Radio7370, 1, 3000)}));
  image[kSignatureLengthByte] = 0;
  Decoded d(image, Radio7370);
  EXPECT_TRUE(d.Has(DecodeNoticeKind::GenerationError));
  EXPECT_TRUE(d.working.empty());
  EXPECT_EQ(d.epromId, "unset");
  EXPECT_FALSE(d.configuration.epromDecoded);
}

TEST(DecodeChain, IllegalRecordIsReportedAndTheWalkGoesOn) {
  mkimage::FactoryLayout layout;
  EpromImage image =
      mkimage::BuildFactoryImage(FactoryOf(Radio7370, {Ch(Radio7370, 1, 3000)}), &layout);
  image[layout.lastBlock[BlockSelcall]] = 9;  // the selective-call block before the history
  Decoded d(image, Radio7370);
  ASSERT_EQ(d.out.notices.size(), 1u);
  EXPECT_EQ(d.out.notices[0].kind, DecodeNoticeKind::IllegalRecord);
  EXPECT_EQ(d.out.notices[0].header[0], 9);
  EXPECT_EQ(d.out.info.dateCount, 1);  // the history block after it was read
  EXPECT_EQ(Numbers(d.working), std::vector<uint16_t>({1}));
}

TEST(DecodeChain, LoopsAndLinksOutsideEndTheWalkWithANotice) {
  struct Case {
    const char* name;
    uint16_t next;  // written into the history block's next field
  };
  for (const Case& c : {Case{"loop", 0}, Case{"outside", 0x8000}, Case{"straddling", 0x7FFD}}) {
    mkimage::FactoryLayout layout;
    EpromImage image =
        mkimage::BuildFactoryImage(FactoryOf(Radio7370, {Ch(Radio7370, 1, 3000)}), &layout);
    const int history = layout.lastBlock[BlockHistory];
    const uint16_t next = c.next == 0 ? static_cast<uint16_t>(layout.chainStart) : c.next;
    image[history + 1] = static_cast<uint8_t>(next >> 8);
    image[history + 2] = static_cast<uint8_t>(next & 0xFF);
    Decoded d(image, Radio7370);
    EXPECT_TRUE(d.Has(DecodeNoticeKind::ChainBroken)) << c.name;
    EXPECT_EQ(Numbers(d.working), std::vector<uint16_t>({1})) << c.name;
  }
}

TEST(MarkingMode, OnlyTheInUseBitsOfDeletedChannelsChange) {
  const RadioType type = Radio7370;
  mkimage::FactoryPlan plan = FactoryOf(type, test::AnyBitChannels(type, 6, 3));
  mkimage::ProgrammingRun run;
  run.channels = {Ch(type, 2, 7000), Ch(type, 4, 7100)};
  plan.runs = {run};
  const EpromImage before = mkimage::BuildFactoryImage(plan);
  EpromImage image = before;

  ChannelList working, eprom;
  ChannelNode* n = working.head();
  InsertAfter(n, type);
  n->record = Ch(type, 1, 1234);
  ConfigurationRecords config;
  config.deletedChannels = {2, 4, 77};
  config.twoTonePairs[0] = TonePair{1, 2};
  std::string id;
  const DecodeOutcome out = DecodeImage(ImageSpan(image.data(), kImageSize), type, true,
                                        DecodeTarget{working, eprom, config, id});
  std::vector<int> changed;
  for (int i = 0; i < kImageBufferSize; ++i) {
    if (image[i] == before[i]) continue;
    changed.push_back(i);
    EXPECT_EQ(image[i], before[i] & 0x7F) << i;
  }
  EXPECT_EQ(changed.size(), 4u);  // channels 2 and 4 of the factory and of the run
  Decoded after(image, type);
  EXPECT_EQ(Numbers(after.working), std::vector<uint16_t>({1, 3, 5, 6}));
  // Lists and configuration untouched; the general record still counts.
  EXPECT_EQ(Records(working), std::vector<ChannelRecord>({Ch(type, 1, 1234)}));
  EXPECT_TRUE(eprom.empty());
  EXPECT_EQ(config.twoTonePairs[0], (TonePair{1, 2}));
  EXPECT_TRUE(config.epromDecoded);
  EXPECT_EQ(id, "52-83417");
  EXPECT_TRUE(out.notices.empty());
}

// ---- the older layout ---------------------------------------------------------------------

TEST(OlderLayout, BaseZeroAndBase4000) {
  for (bool base4000 : {false, true}) {
    mkimage::OlderSpec plan;
    plan.base4000 = base4000;
    ChannelRecord a = OlderCh(3, 2182, 0, 0xFFFF, 0xFF);
    ChannelRecord b = OlderCh(12, 12345, 60, 8291, 10);
    b.optE = 0;
    b.txEnabled = 0;
    b.optS = 0;
    b.sideband = 1;
    b.twoToneOff = 0;
    b.twoTonePair = 1;
    ChannelRecord c = OlderCh(99, 16000, 90, 0xFFFF, 0xFF);
    c.sideband = 0;
    c.twoToneOff = 0;  // pair stays T1
    plan.channels = {b, a, c};
    EpromImage image = mkimage::BuildOlderImage(plan);
    EXPECT_EQ(image[8] == 0xFF, base4000);
    Decoded d(image, Radio7340);
    EXPECT_TRUE(d.out.olderLayout);
    EXPECT_TRUE(d.out.olderDecoded);
    EXPECT_FALSE(d.out.olderFailed);
    EXPECT_EQ(Records(d.working), std::vector<ChannelRecord>({a, b, c})) << base4000;
    EXPECT_TRUE(d.eprom.empty());
    EXPECT_FALSE(d.configuration.epromDecoded);
    EXPECT_EQ(d.out.info.versionText, "V2.20 3/2/1987");
    EXPECT_EQ(d.out.info.orderText, "");
    EXPECT_EQ(d.epromId, "52-83001");
    EXPECT_EQ(d.out.info.titleText, "CHANNEL EPROM");
    EXPECT_EQ(d.out.info.headingText, "TAVIR 7340 HF SSB TRANSCEIVER");
    EXPECT_EQ(d.out.info.dateCount, 0);
  }
}

TEST(OlderLayout, TextsTablesAndLimits) {
  struct Case {
    const char* name;
    int channels;
    std::string version;
    std::string order;
    bool failed;
    size_t decodedChannels;
    std::string wantVersion;
  };
  const Case cases[] = {
      {"empty table holds no channel", 0, "V2.10 3/2/1987", "1", false, 0, "V2.20 3/2/1987"},
      {"other version kept", 2, "V2.11 3/2/1987", "A123", false, 2, "V2.11 3/2/1987"},
      {"99 records", 99, "V1.0", "1", false, 99, "V1.0"},
      {"100 records fail, channels stay", 100, "V1.0", "1", true, 100, "V1.0"},
      {"long version cut to 35", 1, std::string(40, 'v'), "1", false, 1, std::string(35, 'v')},
  };
  for (const Case& c : cases) {
    mkimage::OlderSpec plan;
    for (int i = 0; i < c.channels; ++i)
      plan.channels.push_back(OlderCh(static_cast<uint16_t>(i + 1), 3000, 0, 0xFFFF, 0xFF));
    plan.version = c.version;
    plan.order = c.order;
    plan.recordLength = 9;
    EpromImage image = mkimage::BuildOlderImage(plan);
    Decoded d(image, Radio7340S);
    EXPECT_EQ(d.out.olderFailed, c.failed) << c.name;
    EXPECT_EQ(d.out.olderDecoded, !c.failed) << c.name;
    EXPECT_EQ(Records(d.working).size(), c.decodedChannels) << c.name;
    if (!c.failed) {
      EXPECT_EQ(d.out.info.versionText, c.wantVersion) << c.name;
      EXPECT_EQ(d.out.info.orderText, c.order == "1" ? "" : c.order) << c.name;
    }
  }
}

TEST(OlderLayout, BrokenPointersFailWithoutReadingOutside) {
  struct Case {
    const char* name;
    void (*spoil)(EpromImage&);
  };
  const Case cases[] = {
      {"first pointer blank", [](EpromImage& i) { i[8] = 0xFF, i[9] = 0xFF; }},
      {"pointer to the image end", [](EpromImage& i) { i[8] = 0x7F, i[9] = 0xFE; }},
      {"pointer beyond 32 KiB", [](EpromImage& i) { i[8] = 0x90, i[9] = 0x00; }},
      {"record length 17", [](EpromImage& i) { i[0x2FF] = 17; }},
      {"record length 0 repeats one record", [](EpromImage& i) { i[0x2FF] = 0; }},
      {"table at 0", [](EpromImage& i) { i[0x130] = 0, i[0x131] = 0; }},
  };
  for (const Case& c : cases) {
    mkimage::OlderSpec plan;
    plan.channels = {OlderCh(1, 3000, 0, 0xFFFF, 0xFF)};
    EpromImage image = mkimage::BuildOlderImage(plan);
    c.spoil(image);
    Decoded d(image, Radio7340);
    EXPECT_TRUE(d.out.olderLayout) << c.name;
    EXPECT_TRUE(d.out.olderFailed) << c.name;
  }
}

// ---- on the test console ------------------------------------------------------------------

class DecodeScreen : public ::testing::Test {
 protected:
  test::Harness h;
  int Bells() const {
    return static_cast<int>(
        std::count(h.sound.tones.begin(), h.sound.tones.end(), std::pair<int, int>(800, 100)));
  }
};

TEST_F(DecodeScreen, OlderLayoutDecodedReturnsTrueAndNamesTheFile) {
  h.PrepareState(Radio7340);
  mkimage::OlderSpec plan;
  plan.channels = {OlderCh(4, 3000, 0, 0xFFFF, 0xFF)};
  h.state.eprom.image = mkimage::BuildOlderImage(plan);
  EXPECT_TRUE(DecodeEprom(h.state, h.sv()).olderFormat);
  EXPECT_TRUE(h.state.eprom.olderFormatDecoded);
  EXPECT_EQ(h.state.work.currentFileName, "PROMFILE.40");
  EXPECT_EQ(h.state.eprom.epromVersion, "V2.20 ");
}

TEST_F(DecodeScreen, GenerationErrorLineAndIllegalRecordDump) {
  h.PrepareState(Radio7370);
  mkimage::FactoryLayout layout;
  EpromImage image = mkimage::BuildFactoryImage(FactoryOf(Radio7370), &layout);
  image[layout.lastBlock[BlockSelcall]] = 0x3C;
  h.state.eprom.image = image;
  h.ui->GotoXY(1, 3);
  DecodeEprom(h.state, h.sv());
  EXPECT_EQ(h.Text(1, 3, 2), "\x0C ");
  EXPECT_EQ(h.Text(1, 4, 72), std::string(72, '#'));
  EXPECT_EQ(h.Text(1, 5, 15), "illegal record ");
  EXPECT_EQ(h.Text(1, 6, 72), std::string(72, '#'));
  const int sizeRef = layout.sizeRef[BlockSelcall];
  char expected[40];
  std::snprintf(expected, sizeof expected, " 3C %02X %02X %02X %02X 01",
                image[layout.lastBlock[BlockSelcall] + 1],
                image[layout.lastBlock[BlockSelcall] + 2], sizeRef >> 8, sizeRef & 0xFF);
  EXPECT_EQ(h.Text(1, 7, 18), expected);
  EXPECT_EQ(Bells(), 1);

  h.state.eprom.image[kSignatureLengthByte] = 0;
  h.ui->GotoXY(1, 12);
  DecodeEprom(h.state, h.sv());
  EXPECT_EQ(h.Text(1, 12, 34), "  ERROR in GENeration.. try again ");
  EXPECT_EQ(Bells(), 2);
  EXPECT_EQ(h.state.eprom.epromVersion, "");
  EXPECT_EQ(h.state.work.currentFileName, "PROMFILE.70");
}

}  // namespace
}  // namespace tavir
