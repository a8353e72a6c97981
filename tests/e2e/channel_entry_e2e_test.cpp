// CHANNEL ENTRY typed in a real terminal: three channels entered, a fourth deleted, ESC,
// and SAVE FILE TO writes exactly the three records.
#include <gtest/gtest.h>

#include <filesystem>

#include "channels/channel_record.h"
#include "sim_rig.h"
#include "support/harness.h"
#include "tmux_session.h"

namespace tavir::test {
namespace {

TEST(ChannelEntryInATerminal, EnterDeleteLeaveAndSaveAsANewFile) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir work;
  WriteSerialSettings(work.str());
  SimRig sim(work.str(), "7340", {"--channels", "0"});
  ASSERT_TRUE(sim.Started()) << ReadText(work.str() + "/ma1000-sim.out");
  TmuxSession t(BuildDir() + "/programmer", work.str(), sim.ProgrammerEnv());
  ASSERT_TRUE(t.ToMainMenu("Right Enter")) << t.Screen();  // 7340
  t.Literal("c");
  t.Keys("Enter");  // CHANNEL ENTRY: the last item with a C
  ASSERT_TRUE(t.WaitFor("Hit Return when ready..")) << t.Screen();
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("CHANNEL ENTRY")) << t.Screen();
  ASSERT_TRUE(t.WaitFor("Options Enabled")) << t.Screen();
  EXPECT_NE(t.Screen().find("Filename : PROMFILE"), std::string::npos) << t.Screen();

  // Duplex 4125/4420; receive only on 6215; 8291.50 with options E, W and L.
  t.Literal("10");
  t.Keys("Tab");
  t.Literal("4125");
  t.Keys("Tab");
  t.Literal("4420");
  t.Keys("Enter");
  t.Literal("20");
  t.Keys("Tab Tab");
  t.Literal("6215");
  t.Keys("Enter");
  t.Literal("30");
  t.Keys("Tab");
  t.Literal("8291.5");
  t.Keys("Tab Tab");
  t.Literal("e w l");
  t.Keys("Enter");
  // A fourth channel, deleted again.
  t.Literal("40");
  t.Keys("Tab");
  t.Literal("2000");
  t.Keys("DC");
  ASSERT_TRUE(t.WaitFor("Channels:3")) << t.Screen();
  const std::string editor = t.Screen();
  EXPECT_NE(editor.find("   10   4125.0   4420.0"), std::string::npos) << editor;
  EXPECT_NE(editor.find("   20   INHIBIT  6215.0"), std::string::npos) << editor;
  EXPECT_EQ(editor.find("   40"), std::string::npos) << editor;
  t.Keys("Escape");
  ASSERT_TRUE(t.WaitFor("SAVE FILE TO")) << t.Screen();
  t.Keys("Enter");  // NEW FILE
  ASSERT_TRUE(t.WaitFor("ENTER FILE NAME")) << t.Screen();
  t.Literal("site1");
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("SELECT FUNCTION")) << t.Screen();
  t.Keys("Escape");
  EXPECT_EQ(t.WaitExit(), 0) << t.Screen();

  // The pair on drive C: (the work directory) under the name as typed, the records in
  // channel order.
  const auto bytes = ReadBytes(work.str() + "/site1.40");
  ASSERT_EQ(bytes.size(), 3u * 27);
  EXPECT_EQ(ReadBytes(work.str() + "/site1.GL0").size(), 22u);
  const ChannelRecord r10 = ChannelRecord::FromBytes(bytes.data());
  const ChannelRecord r20 = ChannelRecord::FromBytes(bytes.data() + 27);
  const ChannelRecord r30 = ChannelRecord::FromBytes(bytes.data() + 54);
  EXPECT_EQ(r10.channelNumber, 10);
  EXPECT_EQ(r10.txKHz, 4125);
  EXPECT_EQ(r10.rxKHz, 4420);
  EXPECT_EQ(r10.txEnabled, 1);
  EXPECT_EQ(r20.channelNumber, 20);
  EXPECT_EQ(r20.rxKHz, 6215);
  EXPECT_EQ(r20.txEnabled, 0);
  EXPECT_EQ(r20.txKHz, 0xFFFF);
  EXPECT_EQ(r30.channelNumber, 30);
  EXPECT_EQ(r30.rxKHz, 8291);
  EXPECT_EQ(r30.rxTenHz, 50);
  EXPECT_EQ(r30.optE, 0);  // enabled options are 0 bits
  EXPECT_EQ(r30.optW, 0);
  EXPECT_EQ(r30.sideband, 1);  // L: lower sideband
}

}  // namespace
}  // namespace tavir::test
