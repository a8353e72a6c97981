// The check a planned image passes before it may be burnt.
#include "eprom/image_builder.h"

#include <gtest/gtest.h>

#include "support/eprom_fixtures.h"

namespace tavir {
namespace {

using test::View;

TEST(OnlyClearsBits, ABitRaisedAnywhereInTheImageFailsTheCheck) {
  EpromImage before(kImageBufferSize, 0xFF);
  for (int i = 0; i < kImageSize; ++i) before[i] = static_cast<uint8_t>(i * 37 + 11);
  before[kImageSize] = 0x00;
  EXPECT_TRUE(OnlyClearsBits(View(before), View(before)));
  struct Case {
    int offset;
    uint8_t clear, set;  // bits taken away and bits added
    bool passes;
  };
  const Case cases[] = {
      {0, 0x00, 0x00, true},
      {0, 0x01, 0x00, true},
      {0, 0x00, 0x80, false},
      {1, 0x00, 0x01, false},
      {16383, 0xFF, 0x00, true},
      {16384, 0x00, 0x04, false},
      {kImageSize - 1, 0x00, 0x10, false},
      {kImageSize - 2, 0x0F, 0x00, true},
      {kImageSize, 0x00, 0x01, true},  // beyond the 32 KiB of the part
  };
  for (const Case& c : cases) {
    EpromImage after = before;
    const uint8_t was = before[c.offset];
    after[c.offset] = static_cast<uint8_t>((was & ~c.clear) | (~was & c.set));
    if (c.set != 0) {
      ASSERT_NE(after[c.offset] & ~was, 0) << c.offset;  // a bit really raised
    }
    EXPECT_EQ(OnlyClearsBits(View(before), View(after)), c.passes) << c.offset;
  }
}

}  // namespace
}  // namespace tavir
