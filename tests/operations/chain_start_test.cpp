// The decode that starts where the verification found the chain gives what the decode that
// searches the signature area itself gives, on every model and layout.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "operations/chain_start_fixture.h"
#include "operations/data_file.h"
#include "operations/decode_eprom.h"
#include "operations/verify.h"
#include "support/eprom_fixtures.h"
#include "support/harness.h"

namespace tavir {
namespace {

using chain_test::Case;
using chain_test::Decode;
using chain_test::Plan;
using test::FactoryOf;
using test::Records;
using test::Verified;

std::vector<int> NoticeKinds(const DecodeOutcome& out) {
  std::vector<int> kinds;
  for (const DecodeNotice& n : out.notices) kinds.push_back(static_cast<int>(n.kind));
  return kinds;
}

void ExpectSameDecode(const Decode& a, const Decode& b) {
  EXPECT_EQ(Records(a.working), Records(b.working));
  EXPECT_EQ(Records(a.eprom), Records(b.eprom));
  EXPECT_EQ(a.epromId, b.epromId);
  EXPECT_EQ(NoticeKinds(a.out), NoticeKinds(b.out));
  EXPECT_EQ(a.out.olderLayout, b.out.olderLayout);
  EXPECT_EQ(a.out.olderFailed, b.out.olderFailed);
  EXPECT_EQ(a.out.olderDecoded, b.out.olderDecoded);
  EXPECT_EQ(a.out.info.headingText, b.out.info.headingText);
  EXPECT_EQ(a.out.info.titleText, b.out.info.titleText);
  EXPECT_EQ(a.out.info.versionText, b.out.info.versionText);
  EXPECT_EQ(a.out.info.orderText, b.out.info.orderText);
  EXPECT_EQ(a.out.info.serialText, b.out.info.serialText);
  EXPECT_EQ(a.out.info.dates, b.out.info.dates);
  const ConfigurationRecords& x = a.configuration;
  const ConfigurationRecords& y = b.configuration;
  EXPECT_EQ(x.orderNumber, y.orderNumber);
  EXPECT_EQ(x.serialNumber, y.serialNumber);
  EXPECT_EQ(x.optionSN, y.optionSN);
  EXPECT_EQ(x.optionH, y.optionH);
  EXPECT_EQ(x.variantCode, y.variantCode);
  EXPECT_EQ(x.twoTonePairs, y.twoTonePairs);
}

class ChainStartFromVerification : public testing::TestWithParam<Case> {};

TEST_P(ChainStartFromVerification, DecodesAsTheSearchingDecode) {
  mkimage::FactoryLayout layout;
  const EpromImage image = mkimage::BuildFactoryImage(Plan(GetParam()), &layout);
  const Verified v(image, GetParam().type);
  ASSERT_EQ(v.result.failedStep, 0);
  ASSERT_EQ(v.result.chainStart, std::optional<int>(layout.chainStart));
  const Decode searched(image, GetParam().type, std::nullopt);
  const Decode started(image, GetParam().type, v.result.chainStart);
  EXPECT_FALSE(Records(searched.working).empty());
  ExpectSameDecode(searched, started);
}

// The decode handed the start does not search again: with the signature area spoilt after
// the verification, the searching decode finds nothing, the one handed the start decodes
// the channels.
TEST_P(ChainStartFromVerification, TheSignatureAreaIsNotSearchedASecondTime) {
  mkimage::FactoryLayout layout;
  EpromImage image = mkimage::BuildFactoryImage(Plan(GetParam()), &layout);
  const Verified v(image, GetParam().type);
  ASSERT_TRUE(v.result.chainStart.has_value());
  const Decode before(image, GetParam().type, std::nullopt);
  image[static_cast<size_t>(layout.chainStart - 1)] ^= 0x5A;  // the word behind the area
  const Decode searched(image, GetParam().type, std::nullopt);
  EXPECT_TRUE(Records(searched.working).empty());
  const Decode started(image, GetParam().type, v.result.chainStart);
  ExpectSameDecode(before, started);
}

// The program's own decode after VERIFY EPROM takes the start the verification left in the
// state: with the signature area spoilt after the verification, the decode of the state's
// image and the decode of the part both give what the image gave before.
TEST_P(ChainStartFromVerification, TheProgramsDecodeAfterVerificationTakesItsStart) {
  mkimage::FactoryLayout layout;
  const EpromImage image = mkimage::BuildFactoryImage(Plan(GetParam()), &layout);
  Decode before(image, GetParam().type, std::nullopt);
  before.working.SortList();
  before.eprom.SortList();
  ASSERT_FALSE(Records(before.working).empty());
  for (bool part : {false, true}) {
    SCOPED_TRACE(part ? "DecodeEpromPart" : "DecodeEprom");
    test::Harness h;
    h.PrepareState(GetParam().type);
    h.state.eprom.image = image;
    VerifyEprom(h.state, h.sv(), false);
    ASSERT_FALSE(h.state.flow.operationFailed);
    h.state.eprom.image[static_cast<size_t>(layout.chainStart - 1)] ^= 0x5A;
    if (part) {
      DecodeEpromPart(h.state, h.sv());
    } else {
      DecodeEprom(h.state, h.sv());
      EXPECT_EQ(Records(h.state.work.workingList), Records(before.working));
    }
    EXPECT_EQ(Records(h.state.eprom.epromList), Records(before.eprom));
    EXPECT_EQ(h.state.eprom.epromId, before.epromId);
    EXPECT_FALSE(h.ScreenHas("ERROR")) << h.Dump();
  }
}

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (RadioType type : test::kAllModels)
    for (bool downward : {false, true})
      for (int n : {1, 64, 255}) cases.push_back({type, downward, n});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Models, ChainStartFromVerification, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<Case>& info) {
                           return std::to_string(static_cast<int>(info.param.type)) +
                                  (info.param.downward ? "Down" : "Up") +
                                  std::to_string(info.param.signatureLength);
                         });

// An older-layout image has no signature area: its verification hands no start, and the
// decode reads its table of pointers as before.
TEST(ChainStartFromVerification, OlderLayoutHandsNoStartAndDecodesAlike) {
  for (bool base4000 : {false, true}) {
    SCOPED_TRACE(base4000);
    mkimage::OlderSpec plan;
    plan.base4000 = base4000;
    for (uint16_t n = 1; n <= 6; ++n) {
      ChannelRecord r = ChannelRecord::Default(Radio7340);
      r.channelNumber = n;
      r.rxKHz = static_cast<uint16_t>(2000 + 100 * n);
      r.txKHz = r.rxKHz;
      plan.channels.push_back(r);
    }
    const EpromImage image = mkimage::BuildOlderImage(plan);
    const Verified v(image, Radio7340);
    EXPECT_FALSE(v.result.chainStart.has_value());
    const Decode searched(image, Radio7340, std::nullopt);
    const Decode started(image, Radio7340, v.result.chainStart);
    EXPECT_TRUE(searched.out.olderDecoded);
    EXPECT_EQ(Records(searched.working).size(), 6u);
    ExpectSameDecode(searched, started);
  }
}

}  // namespace
}  // namespace tavir
