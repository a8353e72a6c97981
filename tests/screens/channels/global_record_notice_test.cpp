// The notice of a record the global configuration file does not hold.
#include <gtest/gtest.h>

#include "screens/channels/channel_validation.h"
#include "support/harness.h"

namespace tavir {
namespace {

TEST(GlobalFile, TheNoticeOfAMissingRecordWaitsForAKey) {
  test::Harness h;
  h.PrepareState(Radio7370);
  h.keys.Key(' ');
  ShowGlobalRecordNotFound(*h.ui, 7);
  EXPECT_TRUE(h.ScreenHas(" Error in Global Configuration File or Record Not Found ")) << h.Dump();
  EXPECT_EQ(h.Text(10, 12, 41), " Using default settings for Record ID = 7");
  EXPECT_EQ(h.keys.Remaining(), 0u);
}

}  // namespace
}  // namespace tavir
