// The configuration of a radio through export, import and diff: never replaced unasked,
// shown in Hz, and a channel calling with a pair without tones refused.
#include <gtest/gtest.h>

#include "channels/tones.h"
#include "tool_fixture.h"

namespace tavir::tool::testing {
namespace {

// A radio's image whose configuration is not the default one: T3 set and used by a channel,
// T1 changed, option SN on, its own order and serial numbers.
std::string RadioImage(ToolTest& t, RadioType type, const std::string& name) {
  mkimage::FactoryPlan plan;
  plan.type = type;
  plan.channels = mkimage::SampleChannels(type, 8, 5);
  for (ChannelRecord& r : plan.channels) r.twoToneOff = 1;
  ChannelRecord& caller = plan.channels[2];
  caller.txEnabled = 1;
  caller.optE = caller.optS = 1;
  caller.twoToneOff = 0;
  caller.twoTonePair = TonePairCode(2);  // T3
  caller = mkimage::Canonical(caller, type);
  plan.configuration.twoTonePairs[0] = TonePair{HzToDivisor(1500), HzToDivisor(600)};
  plan.configuration.twoTonePairs[2] = TonePair{HzToDivisor(1240), HzToDivisor(300)};
  plan.configuration.optionSN = true;
  plan.configuration.orderNumber = "ORDER 4711          ";
  plan.configuration.serialNumber = "SN 0815   ";
  mkimage::ProgrammingRun run;
  run.channels = mkimage::SampleChannels(type, 1, 9, 20);
  for (ChannelRecord& r : run.channels) r.twoToneOff = 1;
  plan.runs.push_back(run);
  WriteBytes(t.Path(name), mkimage::DataFile(mkimage::BuildFactoryImage(plan), EpromSizeKiB(type)));
  return t.Path(name);
}

class RoundTrip : public ToolTest, public ::testing::WithParamInterface<RadioType> {};

TEST_P(RoundTrip, ExportImportWithTheImagesConfigurationAndDiffLeaveTheConfigurationAsItWas) {
  const RadioType type = GetParam();
  const std::string image = RadioImage(*this, type, "radio.bin");
  const std::string ext = ModelExtension(type);

  const ToolRun info = Run({"info", image});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("Two-tone pairs   : T1 600/1500 Hz, T2 880/1320 Hz, T3 300/1240 Hz, "
                          "T4 no tones\nOption SN        : on\n"),
            std::string::npos)
      << info.out;

  const ToolRun exported = Run({"export", image, "-o", Path("RADIO")});
  ASSERT_EQ(exported.status, 0) << exported.err;
  const ToolRun csv = Run({"export", Path("RADIO." + ext)});
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_NE(csv.out.find(",T3,"), std::string::npos) << csv.out;
  WriteText(Path("radio.csv"), csv.out);
  // The pair export wrote is the image's: diff of the two names no difference at all.
  const ToolRun same = Run({"diff", image, Path("RADIO." + ext)});
  EXPECT_NE(same.out.find("PROGRAM EPROM would write 0 channel records, mark 0 deleted and the "
                          "programming date\n"),
            std::string::npos)
      << same.out;

  const std::string model = ModelName(type);
  const ToolRun imported =
      Run({"import", Path("radio.csv"), "--model", model, "--config", image, "-o", Path("BACK")});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(ReadBytes(Path("BACK." + ext)), ReadBytes(Path("RADIO." + ext)));

  const ToolRun d = Run({"diff", image, Path("BACK." + ext)});
  // Only the programming date would be written: no channel, no configuration record.
  EXPECT_NE(d.out.find("PROGRAM EPROM would write 0 channel records, mark 0 deleted and the "
                       "programming date\n"),
            std::string::npos)
      << d.out;
  EXPECT_EQ(d.out.find(" record: "), std::string::npos) << d.out;
  EXPECT_EQ(d.out.find("two-tone pair"), std::string::npos) << d.out;
  EXPECT_NE(d.out.find("  configuration afterwards: T1 600/1500 Hz, T2 880/1320 Hz, T3 "
                       "300/1240 Hz, T4 no tones, option SN on\n"),
            std::string::npos)
      << d.out;

  // The defaults, taken explicitly, would leave the channel on T3 without tones: refused.
  const ToolRun defaults =
      Run({"import", Path("radio.csv"), "--model", model, "--default-config", "-o", Path("DEF")});
  EXPECT_EQ(defaults.status, 1);
  EXPECT_NE(defaults.err.find(": channel 3: two-tone pair T3 has no tone frequencies"),
            std::string::npos)
      << defaults.err;
  EXPECT_FALSE(std::filesystem::exists(Path("DEF." + ext)));
}

INSTANTIATE_TEST_SUITE_P(Models, RoundTrip,
                         ::testing::Values(Radio7340, Radio7340S, Radio7340B, Radio7370,
                                           Radio7370S));

TEST_F(ToolTest, ImportWithoutAConfigurationIsRefusedNamingBothWays) {
  WriteText(Path("one.csv"), "channel,tx_khz,rx_khz\r\n1,4000.00,4000.00\r\n");
  const ToolRun r = Run({"import", Path("one.csv"), "--model", "7370", "-o", Path("ONE")});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--config IMAGE|PAIR"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--default-config"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(Path("ONE.70")));
  const ToolRun both = Run({"import", Path("one.csv"), "--model", "7370", "--default-config",
                            "--config", Path("ONE.70"), "-o", Path("ONE")});
  EXPECT_EQ(both.status, 2);
  // An image that does not verify has no configuration to give.
  std::vector<uint8_t> broken = ReadBytes(Image(Radio7370, "broken.bin"));
  broken[broken.size() - 40] ^= 0x01;
  WriteBytes(Path("broken.bin"), broken);
  const ToolRun unknown = Run({"import", Path("one.csv"), "--model", "7370", "--config",
                               Path("broken.bin"), "-o", Path("ONE")});
  EXPECT_EQ(unknown.status, 2);  // an input that cannot serve is trouble
  EXPECT_NE(unknown.err.find("broken.bin: its configuration is not known: the image's "
                             "verification failed at step"),
            std::string::npos)
      << unknown.err;
  EXPECT_FALSE(std::filesystem::exists(Path("ONE.70")));
  // The defaults when asked for: the companion of a default configuration.
  const ToolRun asked =
      Run({"import", Path("one.csv"), "--model", "7370", "--default-config", "-o", Path("ONE")});
  ASSERT_EQ(asked.status, 0) << asked.err;
  const auto companion = EncodeCompanion(ConfigurationRecords{});
  EXPECT_EQ(ReadBytes(Path("ONE.GL3")), std::vector<uint8_t>(companion.begin(), companion.end()));
}

TEST_F(ToolTest, DiffNamesEachConfigurationRecordAndRefusesAPairWithoutTonesInUse) {
  const std::string image = RadioImage(*this, Radio7370, "radio.bin");
  ASSERT_EQ(Run({"export", image, "-o", Path("RADIO")}).status, 0);
  const std::vector<uint8_t> own = ReadBytes(Path("RADIO.GL3"));

  // The companion of the defaults: T1 back to 880/1240, T3 without tones, option SN off.
  const auto defaults = EncodeCompanion(ConfigurationRecords{});
  WriteBytes(Path("RADIO.GL3"), std::vector<uint8_t>(defaults.begin(), defaults.end()));
  const ToolRun refused = Run({"diff", image, Path("RADIO.70"), "-o", Path("burn.bin")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.out.find("two-tone pair T1: 600/1500 Hz -> 880/1240 Hz\n"), std::string::npos)
      << refused.out;
  EXPECT_NE(refused.out.find("two-tone pair T3: 300/1240 Hz -> no tones\n"), std::string::npos);
  EXPECT_NE(refused.out.find("option SN: on -> off\n"), std::string::npos);
  EXPECT_NE(refused.out.find("nothing would be burnt: channel 3 uses two-tone pair T3, which has "
                             "no tones in the configuration to be burnt\n"),
            std::string::npos)
      << refused.out;
  EXPECT_EQ(refused.out.find("PROGRAM EPROM would write"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(Path("burn.bin")));

  // T4 given tones and option SN off, T3 kept: the two records are named with their changes.
  std::vector<uint8_t> edited = own;
  ConfigurationRecords c;
  ASSERT_TRUE(ApplyCompanion(own, c));
  c.twoTonePairs[3] = TonePair{HzToDivisor(2800), HzToDivisor(300)};
  c.optionSN = false;
  const auto bytes = EncodeCompanion(c);
  WriteBytes(Path("RADIO.GL3"), std::vector<uint8_t>(bytes.begin(), bytes.end()));
  const ToolRun d = Run({"diff", image, Path("RADIO.70")});
  EXPECT_EQ(d.status, 1);
  // 2800 Hz is stored as 595, read back as 2801 and shown as 2800 as the editor shows it.
  EXPECT_NE(d.out.find("  two-tone record: "), std::string::npos) << d.out;
  EXPECT_NE(d.out.find("    two-tone pair T4: no tones -> 300/2800 Hz\n"), std::string::npos)
      << d.out;
  EXPECT_NE(d.out.find("  general record: "), std::string::npos);
  EXPECT_NE(d.out.find("    option SN: on -> off\n"), std::string::npos) << d.out;
  // The general record keeps the radio's order number, which was never typed here.
  EXPECT_NE(d.out.find("    order number \"ORDER 4711          \", serial number \""),
            std::string::npos)
      << d.out;
  EXPECT_EQ(d.out.find("    order number: "), std::string::npos) << d.out;
}

}  // namespace
}  // namespace tavir::tool::testing
