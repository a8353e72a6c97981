// The signature search, which takes blocks of starts at a time, against trying every start
// and summing its bytes (mkimage's NaiveSignatureStart): random images of every kind of
// byte, signatures planted at every place of a block, at the edges of the range and two in
// one block, and lengths from 1 to the whole image.
#include "eprom/image_check.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/eprom_fixtures.h"

namespace tavir {
namespace {

using test::View;

void ExpectAsEveryStart(const EpromImage& image, int n, const std::string& what) {
  for (bool downward : {false, true}) {
    const SignatureSearch r = FindSignature(View(image), n, downward);
    const int naive = mkimage::NaiveSignatureStart(image, n, downward);
    const std::string where = what + ", n " + std::to_string(n) + (downward ? ", down" : ", up");
    ASSERT_EQ(r.found, naive >= 0) << where << ", every start finds " << naive;
    if (naive >= 0) {
      ASSERT_EQ(r.chainStart, naive + n + 2) << where;
    }
  }
}

// The word behind the n bytes from s made their sum.
void Plant(EpromImage& image, int s, int n) {
  uint16_t sum = 0;
  for (int i = 0; i < n; ++i) sum = static_cast<uint16_t>(sum + image[s + i]);
  image[s + n] = static_cast<uint8_t>(sum >> 8);
  image[s + n + 1] = static_cast<uint8_t>(sum & 0xFF);
}

EpromImage RandomImage(std::mt19937& rng, int kind) {
  EpromImage image(kImageBufferSize, 0xFF);
  for (int i = 0; i < kImageSize; ++i) {
    switch (kind) {
      case 0:  // program bytes
        image[i] = static_cast<uint8_t>(rng());
        break;
      case 1:  // few values: chance matches everywhere
        image[i] = static_cast<uint8_t>(rng() % 3);
        break;
      case 2:  // an erased part with a few bytes written
        if (rng() % 8 == 0) image[i] = static_cast<uint8_t>(rng());
        break;
      default:  // 00 and FF: sums at the edge of the word
        image[i] = rng() % 2 == 0 ? 0x00 : 0xFF;
        break;
    }
  }
  return image;
}

TEST(SignatureSearch, RandomImagesAsEveryStart) {
  std::mt19937 rng(7340);
  const int lengths[] = {1, 2, 3, 7, 15, 16, 17, 31, 32, 33, 64, 100, 200, 254, 255};
  for (int round = 0; round < 48; ++round) {
    const int kind = round % 4;
    const EpromImage image = RandomImage(rng, kind);
    const int n = lengths[rng() % std::size(lengths)];
    ExpectAsEveryStart(image, n,
                       "round " + std::to_string(round) + ", kind " + std::to_string(kind));
  }
}

TEST(SignatureSearch, LengthsUpToTheWholeImage) {
  std::mt19937 rng(7370);
  for (int n : {1000, 32700, 32749, 32750, 32751, 32764, 32765, 32766}) {
    for (int kind = 0; kind < 4; ++kind) {
      EpromImage image = RandomImage(rng, kind);
      ExpectAsEveryStart(image, n, "kind " + std::to_string(kind));
      Plant(image, 32766 - n, n);  // the last start
      ExpectAsEveryStart(image, n, "planted at the last start, kind " + std::to_string(kind));
      Plant(image, 0, n);
      ExpectAsEveryStart(image, n, "planted at 0, kind " + std::to_string(kind));
    }
  }
  const EpromImage zeros(kImageBufferSize, 0x00);  // every start matches
  const EpromImage erased(kImageBufferSize, 0xFF);
  for (int n : {1, 16, 255, 32766}) {
    ExpectAsEveryStart(zeros, n, "zeros");
    ExpectAsEveryStart(erased, n, "erased");
  }
}

TEST(SignatureSearch, PlantedAtEveryPlaceOfABlockAndAtTheEdges) {
  std::mt19937 rng(437);
  const EpromImage program = RandomImage(rng, 0);
  for (int n : {1, 2, 16, 17, 31, 255}) {
    const int last = 32766 - n;
    std::vector<int> starts;
    const int around = n == 255 ? 3 : 18;  // a long area costs the every-start search more
    for (int k = 0; k < around; ++k) {
      starts.push_back(k);
      starts.push_back(last - k);
      starts.push_back(16000 + k);
    }
    for (int s : starts) {
      EpromImage image = program;
      Plant(image, s, n);
      ExpectAsEveryStart(image, n, "planted at " + std::to_string(s));
      // A second one further on in the same block of starts: up takes the first, down the
      // second.
      if (s + 9 <= last) {
        Plant(image, s + 9, n);
        ExpectAsEveryStart(image, n, "planted at " + std::to_string(s) + " and 9 further on");
      }
    }
  }
}

}  // namespace
}  // namespace tavir

namespace tavir {
namespace {

// A block linked at the very top of a used part: one that ends exactly at the image's end
// (a full part) verifies, with the write position at the end; one a byte further, or whose
// header does not fit, is outside the image.
TEST(ChainWalk, ABlockEndingExactlyAtTheImagesEndVerifies) {
  struct Case {
    int header;  // of the block linked last
    uint8_t count;
    bool verifies;
  };
  const Case cases[] = {
      {kImageSize - kHeaderSize - 16, 1, true},   // one channel record up to 7FFF
      {kImageSize - kHeaderSize, 0, true},        // a bare header in the last six bytes
      {kImageSize - kHeaderSize - 32, 2, true},   // two records up to 7FFF
      {kImageSize - kHeaderSize - 15, 1, false},  // a record one byte past the end
      {kImageSize - kHeaderSize + 1, 0, false},   // a header one byte past the end
  };
  for (RadioType type : {Radio7340, Radio7370}) {
    for (const Case& c : cases) {
      const std::string where =
          std::string(ModelName(type)) + " header " + std::to_string(c.header);
      mkimage::FactoryLayout layout;
      EpromImage image = mkimage::BuildFactoryImage(test::FactoryOf(type), &layout);
      const int sizeRef = layout.sizeRef.at(BlockChannels);
      ASSERT_EQ(image[sizeRef], 16);
      // The last block's link, then the new block's header and its terminator records.
      test::SetKeepingSum(image, layout.lastHeader + 1, static_cast<uint8_t>(c.header >> 8));
      test::SetKeepingSum(image, layout.lastHeader + 2, static_cast<uint8_t>(c.header & 0xFF));
      const uint8_t header[kHeaderSize] = {BlockChannels,
                                           0xFF,
                                           0xFF,
                                           static_cast<uint8_t>(sizeRef >> 8),
                                           static_cast<uint8_t>(sizeRef & 0xFF),
                                           c.count};
      const EncodedChannel terminator = TerminatorRecord();
      for (int i = 0; i < kHeaderSize && c.header + i < kImageSize; ++i)
        test::SetKeepingSum(image, c.header + i, header[i]);
      for (int k = 0; k < c.count; ++k)
        for (int i = 0; i < 16 && c.header + kHeaderSize + 16 * k + i < kImageSize; ++i)
          test::SetKeepingSum(image, c.header + kHeaderSize + 16 * k + i, terminator[i]);
      const test::Verified v(image, type);
      if (c.verifies) {
        EXPECT_EQ(v.result.failedStep, 0) << where;
        EXPECT_EQ(v.writePos, kImageSize) << where;
        EXPECT_EQ(v.lastHeaderPos, c.header) << where;
      } else {
        EXPECT_EQ(v.result.failedStep, 4) << where;
        EXPECT_EQ(v.result.chainFault, ChainFault::Outside) << where;
      }
    }
  }
}

}  // namespace
}  // namespace tavir
