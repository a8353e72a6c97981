/*
 * Checks the verification of an EPROM image, first piece by piece and then through VerifyEprom on
 * a test console. The expected results put the work in four steps: the parameter bytes, the word
 * sum that must equal the model's ID, the search for the signature area, and the walk along the
 * block chain that starts right behind it. The first failing step is the one reported, so an image
 * spoiled for a later step must still have a correct sum. The images come from a factory builder,
 * whose layout record serves as the reference, or from a small hand-made chain. The console tests
 * also look at the screen while a key is being read.
 */
#include "operations/verify.h"

#include <gtest/gtest.h>

#include <random>

#include "support/eprom_fixtures.h"
#include "support/harness.h"

namespace tavir {
namespace {

using test::FactoryOf;
using test::Verified;
using test::View;

// The rows differ by single bits of the format byte. Compared with 0x09, setting 0x40 turns the
// search downward, clearing 0x01 leaves nothing to search, and setting 0x80 changes nothing.
// Clearing 0x08 or setting 0x10 fails the check, as in 0x01 and 0x19. Byte 45 passes as 0, 1 or 2
// and fails as 3.
TEST(Parameters, FormatByteAndByte45) {
  struct Case {
    uint8_t format;
    uint8_t byte45;
    bool failed;
    bool searchable;
    bool downward;
  };
  const Case cases[] = {
      {0x09, 0, false, true, false}, {0x49, 1, false, true, true},  {0x08, 2, false, false, false},
      {0x11, 0, true, true, false},  {0x09, 3, true, true, false},  {0x0A, 0, true, false, false},
      {0x19, 0, true, true, false},  {0x89, 0, false, true, false}, {0x01, 0, true, true, false},
  };
  for (const Case& c : cases) {
    EpromImage image(kImageBufferSize, 0xFF);
    image[kFormatByte] = c.format;
    image[kParameterByte45] = c.byte45;
    image[kSignatureLengthByte] = 77;
    const ParameterCheck p = CheckParameters(View(image));
    EXPECT_EQ(p.failed, c.failed) << std::hex << int(c.format) << " " << int(c.byte45);
    // For a rejected pair only the failure counts; the searchable and downward values in those
    // rows are not compared.
    if (!c.failed) {
      EXPECT_EQ(p.searchable, c.searchable) << std::hex << int(c.format);
      EXPECT_EQ(p.downward, c.downward) << std::hex << int(c.format);
      EXPECT_EQ(p.n, 77);
    }
  }
}

// Format 0x08 passes the parameter check, as the table above shows, but allows no search, so the
// failure appears only when the signature is looked for. The sum has to be kept, because a changed
// sum would already be reported as step 2.
TEST(Parameters, FormatWithoutSignatureSearchFailsStepThree) {
  EpromImage image = mkimage::BuildFactoryImage(FactoryOf(Radio7370));
  test::SetKeepingSum(image, kFormatByte, 0x08);
  Verified v(image, Radio7370);
  EXPECT_EQ(v.result.failedStep, 3);
}

// Writes n rising bytes at s and behind them their 16-bit sum, high byte first, so the area takes
// n + 2 bytes. With s = 0x80, n = 8 and fill = 1 the bytes 1 to 8 add up to 36, so 00 24 goes to
// 0x88 and the chain starts at 0x8A. The sum is taken from the stored bytes, so it stays right
// when fill + i wraps past 255.
void PlaceSignature(EpromImage& image, int s, int n, uint8_t fill) {
  uint16_t sum = 0;
  for (int i = 0; i < n; ++i) {
    image[s + i] = static_cast<uint8_t>(fill + i);
    sum = static_cast<uint16_t>(sum + image[s + i]);
  }
  image[s + n] = static_cast<uint8_t>(sum >> 8);
  image[s + n + 1] = static_cast<uint8_t>(sum & 0xFF);
}

// Both areas are valid for length 20, so only the direction decides which one is returned. The FF
// filler cannot match by itself: twenty FF bytes add up to 5100, or 0x13EC, and the word behind
// them is FFFF.
TEST(Signature, UpwardTakesTheLowerAndDownwardTheHigherMatch) {
  EpromImage image(kImageBufferSize, 0xFF);
  PlaceSignature(image, 0x0100, 20, 3);
  PlaceSignature(image, 0x5000, 20, 9);
  const SignatureSearch up = FindSignature(View(image), 20, false);
  const SignatureSearch down = FindSignature(View(image), 20, true);
  ASSERT_TRUE(up.found);
  ASSERT_TRUE(down.found);
  EXPECT_EQ(up.chainStart, 0x0100 + 22);
  EXPECT_EQ(down.chainStart, 0x5000 + 22);
}

// The first two cases start at byte 0 and the last two end with the image: 32511 + 255 + 2 and
// 32765 + 1 + 2 are both 32768. The chain start is then one past the last byte, and the search
// must still report the area as found, in both directions.
TEST(Signature, EdgesOfTheSearchRange) {
  struct Case {
    int s;
    int n;
  };
  for (const Case c : {Case{0, 1}, Case{0, 255}, Case{32766 - 255, 255}, Case{32765, 1}}) {
    for (bool downward : {false, true}) {
      EpromImage image(kImageBufferSize, 0x00);
      // Only the image itself gets FF; whatever the buffer holds beyond kImageSize stays 00.
      // Neither length matches in the filler, since one FF gives 0x00FF and 255 of them give
      // 0xFE01, not FFFF.
      for (int i = 0; i < kImageSize; ++i) image[i] = 0xFF;
      PlaceSignature(image, c.s, c.n, 0x41);
      const SignatureSearch r = FindSignature(View(image), c.n, downward);
      ASSERT_TRUE(r.found) << c.s << " " << c.n;
      EXPECT_EQ(r.chainStart, c.s + c.n + 2);
    }
  }
}

// The search is refused for length 0 in both directions, and the same length in an otherwise good
// factory image, with its sum kept, ends the verification at step 3.
TEST(Signature, LengthZeroIsNoSignatureArea) {
  // Every place with a 0000 word would match an empty sum; none is taken.
  EpromImage image(kImageBufferSize, 0x00);
  EXPECT_FALSE(FindSignature(View(image), 0, false).found);
  EXPECT_FALSE(FindSignature(View(image), 0, true).found);
  EpromImage built = mkimage::BuildFactoryImage(FactoryOf(Radio7370));
  test::SetKeepingSum(built, kSignatureLengthByte, 0);
  Verified v(built, Radio7370);
  EXPECT_EQ(v.result.failedStep, 3);
}

// Compares the search with a plain reference over 40 random images, using lengths 1 to 6 in both
// directions. The seed is fixed, so a failing round comes back on the next run. A negative
// reference result means that no start matches.
TEST(Signature, RunningSumAgreesWithTryingEveryStart) {
  std::mt19937 rng(11);
  for (int round = 0; round < 40; ++round) {
    EpromImage image(kImageBufferSize, 0xFF);
    // Low-entropy bytes make chance matches common.
    for (int i = 0; i < kImageSize; ++i) image[i] = static_cast<uint8_t>(rng() % 3);
    const int n = 1 + static_cast<int>(rng() % 6);
    for (bool downward : {false, true}) {
      const SignatureSearch r = FindSignature(View(image), n, downward);
      const int naive = mkimage::NaiveSignatureStart(image, n, downward);
      EXPECT_EQ(r.found, naive >= 0);
      if (naive >= 0) {
        EXPECT_EQ(r.chainStart, naive + n + 2);
      }
    }
  }
}

// Every model's image is built for both search directions and must verify with the positions the
// builder noted down. The descriptors are compared for types 0 to 7 and 50; the last is there
// because the plan asks for it.
TEST(FactoryImages, VerifyForEveryModelAndOnlyForIt) {
  for (RadioType type : test::kAllModels) {
    for (bool downward : {false, true}) {
      mkimage::FactoryPlan plan = FactoryOf(type, test::AnyBitChannels(type, 12, 5));
      plan.downward = downward;
      plan.fiftyBlock = true;
      mkimage::FactoryLayout layout;
      const EpromImage image = mkimage::BuildFactoryImage(plan, &layout);
      Verified v(image, type);
      EXPECT_EQ(v.result.failedStep, 0) << ModelName(type);
      EXPECT_EQ(v.result.checksum, ModelIdOf(type));
      EXPECT_EQ(v.writePos, layout.writePos);
      EXPECT_EQ(v.lastHeaderPos, layout.lastHeader);
      for (int t : {0, 1, 2, 3, 4, 5, 6, 7, 50}) {
        ASSERT_TRUE(v[t].present) << t;
        EXPECT_EQ(v[t].blockType, t);
        EXPECT_EQ(v[t].blockPos, layout.lastBlock[t]) << t;
        EXPECT_EQ(v[t].sizeRef, layout.sizeRef[t]) << t;
        // A header carries the address of the item size, not the size itself, so the expected
        // value is read from the image through that reference.
        EXPECT_EQ(v[t].itemSize, image[layout.sizeRef[t]]);
      }
      EXPECT_EQ(v[BlockChannels].count, 1);  // the terminator block is the last
      EXPECT_EQ(v[BlockHistory].count, 0xFE);
      EXPECT_EQ(v[BlockSelresp].count, 3);
      for (RadioType other : test::kAllModels) {
        // The sum can only tell models apart by their ID, so models that share one are skipped.
        // All others must be refused at step 2.
        if (ModelIdOf(other) == ModelIdOf(type)) continue;
        EXPECT_EQ(Verified(image, other).result.failedStep, 2);
      }
    }
  }
}

// A hand-made chain behind a signature area at the start of the image, its word sum made
// right in the last two bytes.
struct HandChain {
  EpromImage image = EpromImage(kImageBufferSize, 0xFF);
  int start = 0;
  // Sets up what the first three steps need: a signature length of 8, a searchable upward format
  // and the area at 0x80. Bytes 0x40 and 0x41 hold item sizes 16 and 7, which headers refer to by
  // address.
  HandChain() {
    image[kSignatureLengthByte] = 8;
    image[kFormatByte] = 0x09;
    image[kParameterByte45] = 0;
    image[0x40] = 16;  // item sizes
    image[0x41] = 7;
    PlaceSignature(image, 0x80, 8, 1);
    start = 0x80 + 10;
  }
  // Writes the six header bytes: type, address of the next block, address of the item size, and
  // count, with both addresses high byte first. Header(0x200, 9, 0x300, 0x40, 0) stores 09 03 00
  // 00 40 00. A next address of 0xFFFF ends the chain.
  void Header(int at, int type, int next, int sizeRef, int count) {
    const uint8_t h[6] = {static_cast<uint8_t>(type),    static_cast<uint8_t>(next >> 8),
                          static_cast<uint8_t>(next),    static_cast<uint8_t>(sizeRef >> 8),
                          static_cast<uint8_t>(sizeRef), static_cast<uint8_t>(count)};
    std::copy(h, h + 6, image.begin() + at);
  }
  // Call this after the last Header, since any later change to the image would upset the sum. The
  // final word is put back to FFFF first, so the computed bytes do not depend on an earlier call.
  // The default ID is the one Radio7370 expects, which lets verification get past step 2 to the
  // chain.
  Verified Check(uint16_t modelId = 0x7370) {
    image[0x7FFE] = 0xFF;
    image[0x7FFF] = 0xFF;
    const auto c = CompensationBytes(View(image), 0x7FFE, modelId);
    image[0x7FFE] = c[0];
    image[0x7FFF] = c[1];
    return Verified(image, Radio7370);
  }
};

// The chain runs from 0x8A to 0x200 to 0x300, and the walk stops at type 9 in the middle. What was
// recorded before the fault stays in the descriptors, while the valid block behind it is never
// reached.
TEST(Chain, UnknownTypeFailsAfterTheBlocksBeforeIt) {
  HandChain h;
  h.Header(h.start, BlockChannels, 0x200, 0x40, 2);
  h.Header(0x200, 9, 0x300, 0x40, 0);
  h.Header(0x300, BlockGeneral, 0xFFFF, 0x40, 1);
  const Verified v = h.Check();
  EXPECT_EQ(v.result.failedStep, 4);
  EXPECT_EQ(v.result.chainFault, ChainFault::BadType);
  EXPECT_TRUE(v[BlockChannels].present);
  EXPECT_EQ(v[BlockChannels].blockPos, h.start);
  EXPECT_FALSE(v[BlockGeneral].present);
}

// When a type occurs twice, its descriptor describes the later block: the count is 3, not 2 + 3.
// The history block takes eight items of 7 bytes although the mask 0xF0 has only four bits set, so
// the write position is 0x300 + 6 + 56 = 0x33E.
TEST(Chain, TwoChannelBlocksAndTheHistoryLength) {
  HandChain h;
  h.Header(h.start, BlockChannels, 0x200, 0x40, 2);
  h.Header(0x200, BlockChannels, 0x300, 0x40, 3);
  h.Header(0x300, BlockHistory, 0xFFFF, 0x41, 0xF0);
  const Verified v = h.Check();
  EXPECT_EQ(v.result.failedStep, 0);
  EXPECT_EQ(v[BlockChannels].blockPos, 0x200);
  EXPECT_EQ(v[BlockChannels].count, 3);
  EXPECT_EQ(v[BlockHistory].itemSize, 7);
  EXPECT_EQ(v.writePos, 0x300 + 6 + 8 * 7);  // eight slots whatever the mask
  EXPECT_EQ(v.lastHeaderPos, 0x300);
  for (int t : {0, 2, 4, 5, 6, 7, 50}) EXPECT_FALSE(v[t].present) << t;
}

// A good first block leads to 0x400, whose header carries the link or size reference under test.
// In the table -1 stands for the block's own address and -2 for the first block. A header at
// 0x7FFC would end at 0x8002, past the 0x8000 bytes of the image.
TEST(Chain, LinksOutsideTheImageOrBackwardsEndTheWalk) {
  struct Case {
    const char* name;
    int next;
    int sizeRef;
    int count;
    ChainFault fault;
  };
  const Case cases[] = {
      {"next beyond 32 KiB", 0x8000, 0x40, 1, ChainFault::Outside},
      {"header straddling the end", 0x7FFC, 0x40, 1, ChainFault::Outside},
      {"loop to itself", -1, 0x40, 1, ChainFault::Loop},
      {"loop to the first block", -2, 0x40, 1, ChainFault::Loop},
      {"size reference beyond 32 KiB", 0xFFFF, 0x9000, 1, ChainFault::Outside},
      {"items beyond the end", 0x7F00, 0x40, 255, ChainFault::Outside},
  };
  for (const Case& c : cases) {
    HandChain h;
    h.Header(h.start, BlockGeneral, 0x400, 0x40, 1);
    const int next = c.next == -1 ? 0x400 : c.next == -2 ? h.start : c.next;
    h.Header(0x400, BlockChannels, next, c.sizeRef, 1);
    // This header itself lies inside the image; its items do not, because 0x7F06 + 255 * 16 is
    // 0x8EF6.
    if (c.next == 0x7F00) h.Header(0x7F00, BlockChannels, 0xFFFF, 0x40, c.count);
    const Verified v = h.Check();
    EXPECT_EQ(v.result.failedStep, 4) << c.name;
    EXPECT_EQ(v.result.chainFault, c.fault) << c.name;
  }
}

TEST(Chain, ABlockEndingExactlyAtTheImageEndIsAccepted) {
  HandChain h;
  h.Header(h.start, BlockChannels, 0x7FFE - 6 - 16, 0x40, 0);
  // The header sits at 0x7FE8, and its 6 bytes plus one 16-byte item bring the write position to
  // 0x7FFE, the address of the compensation word.
  h.Header(0x7FFE - 6 - 16, BlockChannels, 0xFFFF, 0x40, 1);
  // The compensation word lies in the record; the block ends at 0x7FFE + 2.
  const Verified v = h.Check();
  EXPECT_EQ(v.result.failedStep, 0);
  EXPECT_EQ(v.writePos, 0x7FFE);
}

// ---- on the test console ------------------------------------------------------------------

class VerifyScreen : public ::testing::Test {
 protected:
  test::Harness h;
  // Takes the image's model and the selected model separately, so that a test can make them
  // disagree.
  void Load(RadioType imageType, RadioType selected) {
    h.PrepareState(selected);
    h.state.eprom.image = mkimage::BuildFactoryImage(FactoryOf(imageType));
  }
};

TEST_F(VerifyScreen, ShowsTheModelWhileVerifyingAndTheResult) {
  Load(Radio7370S, Radio7370S);
  h.keys.Key('x');
  // The result has to be inspected from within the key read, because the title is blank again once
  // VerifyEprom returns. The read count checked afterwards also proves that these expectations
  // ran.
  h.keys.OnRead([&](int reads) {
    if (reads != 0) return;
    EXPECT_EQ(h.Text(20, 11, 28), " EPROM Verified Correctly ! ");
    EXPECT_EQ(h.Text(20, 12, 28), "  Hit any key to continue   ");
    EXPECT_TRUE(h.IsReverse(20, 11));
    EXPECT_EQ(h.Text(1, 1, 14), " VERIFY EPROM ");
  });
  VerifyEprom(h.state, h.sv(), true);
  EXPECT_FALSE(h.state.flow.operationFailed);
  EXPECT_EQ(h.state.eprom.imageChecksum, 0xC370);
  EXPECT_EQ(h.keys.ReadCount(), 1);
  EXPECT_EQ(h.Text(1, 1, 14), std::string(14, ' '));
  EXPECT_EQ(h.sound.tones.size(), 1u);

  // The model the line names while the image is verified, for every model: the line stays
  // where no result follows, and the result follows for each model's own image.
  for (RadioType type : test::kAllModels) {
    test::Harness hh;
    hh.PrepareState(type);
    hh.state.eprom.image = mkimage::BuildFactoryImage(FactoryOf(type));
    // Without a result to show, the line is left on the screen and can be read after the call. The
    // second call, on the same harness, must replace it with the result.
    VerifyEprom(hh.state, hh.sv(), false);
    const std::string line = std::string(" VERIFYING ") + ModelName(type) + " EPROM ";
    EXPECT_EQ(hh.Text(22, 12, static_cast<int>(line.size())), line) << ModelName(type);
    EXPECT_TRUE(hh.IsReverse(22, 12)) << ModelName(type);
    hh.keys.Key('x');
    hh.keys.OnRead([&](int) {
      EXPECT_EQ(hh.Text(20, 11, 28), " EPROM Verified Correctly ! ") << ModelName(type);
      EXPECT_FALSE(hh.ScreenHas("VERIFYING")) << ModelName(type);
    });
    VerifyEprom(hh.state, hh.sv(), true);
    EXPECT_FALSE(hh.state.flow.operationFailed) << ModelName(type);
    EXPECT_EQ(hh.state.eprom.imageChecksum, ModelIdOf(type)) << ModelName(type);
    EXPECT_EQ(hh.keys.ReadCount(), 1) << ModelName(type);
  }
}

// No key is queued here. The descriptors must be filled all the same, as later operations depend
// on them and not on the report.
TEST_F(VerifyScreen, PassingWithoutShowResultWaitsForNothing) {
  Load(Radio7340B, Radio7340B);
  VerifyEprom(h.state, h.sv(), false);
  EXPECT_FALSE(h.state.flow.operationFailed);
  EXPECT_EQ(h.Text(22, 12, 23), " VERIFYING 7340B EPROM ");
  EXPECT_TRUE(h.state.eprom.descriptors[BlockGeneral].present);
}

// A failure set beforehand makes the call return without touching the descriptors or the screen.
TEST_F(VerifyScreen, DoesNothingWhenTheOperationHasAlreadyFailed) {
  Load(Radio7370, Radio7370);
  h.state.flow.operationFailed = true;
  VerifyEprom(h.state, h.sv(), true);
  EXPECT_FALSE(h.state.eprom.descriptors[BlockGeneral].present);
  EXPECT_FALSE(h.ScreenHas("VERIFY"));
}

// Each row pairs an image with a different selected model: row 3 of the screen names the image's
// model, rows 4 and 6 the selected one. Only the 7340 selection adds the remark about early
// issues.
TEST_F(VerifyScreen, ChecksumReportNamesTheImagesModelForEverySelection) {
  struct Case {
    RadioType image;
    RadioType selected;
    const char* belongs;
    const char* notThis;
    const char* another;
  };
  const Case cases[] = {
      {Radio7370, Radio7340, " This is an 7370 EPROM !",
       "This is not an 7340 EPROM. (It maybe a Pre-Issue 3.0 EPROM)", "another 7340 CMOS EPROM."},
      {Radio7340, Radio7370, " This is an 7340(S) EPROM !", "This is not an 7370 EPROM.",
       "another 7370 CMOS EPROM."},
      {Radio7370S, Radio7340S, " This is an 7370S EPROM !", "This is not an 7340S EPROM.",
       "another 7340S CMOS EPROM."},
      {Radio7340B, Radio7370S, " This is an 7340B EPROM !", "This is not an 7370S EPROM.",
       "another 7370S CMOS EPROM."},
      {Radio7370, Radio7340B, " This is an 7370 EPROM !", "This is not an 7340B EPROM.",
       "another 7340B CMOS EPROM."},
  };
  for (const Case& c : cases) {
    test::Harness hh;
    hh.PrepareState(c.selected);
    hh.state.eprom.image = mkimage::BuildFactoryImage(FactoryOf(c.image));
    hh.keys.Key(13);
    hh.keys.OnRead([&](int reads) {
      if (reads != 0) return;
      EXPECT_EQ(hh.Text(1, 2, 28), " Hit < RETURN > to continue.");
      EXPECT_EQ(hh.Text(1, 3, static_cast<int>(strlen(c.belongs))), c.belongs);
      EXPECT_TRUE(hh.IsReverse(1, 3));
      EXPECT_EQ(hh.Text(1, 4, static_cast<int>(strlen(c.notThis)) + 1),
                std::string(c.notThis) + " ");
      EXPECT_EQ(hh.Text(1, 5, 35), "Retry with current eprom or insert ");
      EXPECT_EQ(hh.Text(1, 6, static_cast<int>(strlen(c.another))), c.another);
      EXPECT_EQ(hh.Text(1, 8, 17), " Verify Error : 2");
      EXPECT_EQ(hh.Text(1, 9, 24), "       Hit a Key...     ");
      EXPECT_TRUE(hh.IsReverse(1, 9));
      // A wrong sum takes the verifying line off the screen, whereas failures at steps 1 and 3
      // leave it there.
      EXPECT_FALSE(hh.ScreenHas("VERIFYING"));
    });
    VerifyEprom(hh.state, hh.sv(), true);
    EXPECT_TRUE(hh.state.flow.operationFailed);
  }
}

TEST_F(VerifyScreen, AnUnknownChecksumNamesNoModel) {
  Load(Radio7370, Radio7370);
  // One flipped bit gives a sum that belongs to no model, so row 3 stays blank. The error is
  // reported even though showResult is false.
  h.state.eprom.image[0x7000] ^= 0x01;
  h.keys.Key(13);
  h.keys.OnRead([&](int) { EXPECT_EQ(h.Text(1, 3, 30), std::string(30, ' ')); });
  VerifyEprom(h.state, h.sv(), false);
  EXPECT_TRUE(h.state.flow.operationFailed);
  EXPECT_EQ(h.Text(1, 8, 17), " Verify Error : 2");
}

// Each spoiler changes one byte and keeps the sum, so the length of 63 gets past step 2 and fails
// at step 3, where no area of that length is found.
TEST_F(VerifyScreen, OtherStepsReportTheirNumberBesideTheVerifyingLine) {
  struct Case {
    void (*spoil)(EpromImage&);
    int step;
  };
  const Case cases[] = {
      {[](EpromImage& i) { test::SetKeepingSum(i, kParameterByte45, 3); }, 1},
      {[](EpromImage& i) { test::SetKeepingSum(i, kFormatByte, 0x11); }, 1},
      {[](EpromImage& i) { test::SetKeepingSum(i, kSignatureLengthByte, 63); }, 3},
  };
  for (const Case& c : cases) {
    test::Harness hh;
    hh.PrepareState(Radio7370);
    mkimage::FactoryPlan plan = FactoryOf(Radio7370);
    EpromImage image = mkimage::BuildFactoryImage(plan);
    c.spoil(image);
    hh.state.eprom.image = image;
    hh.keys.Key(13);
    hh.keys.OnRead([&](int) {
      EXPECT_EQ(hh.Text(1, 8, 17), " Verify Error : " + std::to_string(c.step));
      EXPECT_EQ(hh.Text(22, 12, 22), " VERIFYING 7370 EPROM ");
      EXPECT_EQ(hh.Text(1, 4, 27), "This is not an 7370 EPROM. ");
    });
    VerifyEprom(hh.state, hh.sv(), true);
    EXPECT_TRUE(hh.state.flow.operationFailed);
  }
}

}  // namespace
}  // namespace tavir
