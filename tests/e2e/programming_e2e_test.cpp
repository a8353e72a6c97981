// PROGRAM EPROM through the real programmer and the real simulator: a prepared channel file
// joins the EPROM's channels, the part is programmed, and the next read shows the result.
#include <gtest/gtest.h>

#include <filesystem>

#include "chanfile/channel_file_format.h"
#include "channels/radio.h"
#include "channels/tones.h"
#include "eprom/image_check.h"
#include "eprom/image_decoder.h"
#include "sim_rig.h"
#include "support/harness.h"
#include "tmux_session.h"
#include "tools/mkimage/mkimage.h"

namespace tavir::test {
namespace {

struct ModelCase {
  const char* name;
  RadioType type;
  const char* modelKeys;  // on SELECT TCVR TYPE
  const char* channelFile;
  const char* companionFile;
  size_t partSize;
};

void PrintTo(const ModelCase& m, std::ostream* os) {
  *os << m.name;
}

// The channels and configuration decoded from the image part of a simulated EPROM.
struct Decoded {
  int failedStep = -1;
  ChannelList list;
  ChannelList epromList;
  ConfigurationRecords configuration;
};

void DecodePart(const std::vector<uint8_t>& part, RadioType type, Decoded& d) {
  if (part.size() < static_cast<size_t>(kImageSize)) return;
  std::vector<uint8_t> image(part.end() - kImageSize, part.end());
  BlockDescriptors descriptors{};
  uint16_t writePos = 0, lastHeaderPos = 0;
  d.failedStep =
      VerifyImage(image, ModelIdOf(type), descriptors, writePos, lastHeaderPos).failedStep;
  d.list.NewList();
  d.epromList.NewList();
  std::string id;
  DecodeImage(image, type, false, {d.list, d.epromList, d.configuration, id});
}

const ChannelRecord* Find(const ChannelList& list, uint16_t number) {
  for (const ChannelNode* n = list.first(); n != nullptr; n = n->next)
    if (n->record.channelNumber == number) return &n->record;
  return nullptr;
}

class ProgramThroughSimulator : public ::testing::TestWithParam<ModelCase> {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    WriteSerialSettings(work_.str());
  }
  // READ EPROM up to the information screen.
  std::string Read(TmuxSession& t) { return ReadEpromToInformation(t); }
  TempDir work_;
};

TEST_P(ProgramThroughSimulator, AFileIsProgrammedAndTheNextReadShowsIt) {
  const ModelCase& m = GetParam();
  SimRig sim(work_.str(), m.name, {"--channels", "3", "--runs", "1"});
  ASSERT_TRUE(sim.Started()) << ReadText(work_.str() + "/ma1000-sim.out");
  const std::vector<uint8_t> before = sim.Eprom();
  ASSERT_EQ(before.size(), m.partSize);

  // The prepared pair: channel 2 changed, 10 and 11 new, tone pair 2 set.
  std::vector<uint8_t> channels;
  for (const auto& r : {SimplexChannel(m.type, 2, 6215), SimplexChannel(m.type, 10, 8291),
                        SimplexChannel(m.type, 11, 12290)}) {
    const auto b = r.ToBytes();
    channels.insert(channels.end(), b.begin(), b.end());
  }
  WriteFile(work_.path() / m.channelFile, channels);
  ConfigurationRecords fileConfig;
  fileConfig.twoTonePairs[1] = TonePair{0x0600, 0x0700};
  const auto companion = EncodeCompanion(fileConfig);
  WriteFile(work_.path() / m.companionFile, {companion.begin(), companion.end()});

  TmuxSession t(BuildDir() + "/programmer", work_.str(), sim.ProgrammerEnv());
  ASSERT_TRUE(t.ToMainMenu(m.modelKeys)) << t.Screen();
  std::string info = Read(t);
  ASSERT_NE(info.find("No. of Channels  :   3"), std::string::npos) << info;
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("Channels:3")) << t.Screen();

  t.Literal("s");
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("files only (Y/N) ? (Y)")) << t.Screen();
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("Hit a key to continue..")) << t.Screen();  // the warning
  t.Keys("Space");
  ASSERT_TRUE(t.WaitFor("STATION")) << t.Screen();
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("Channels:5")) << t.Screen();

  t.Literal("r");
  t.Keys("Right Enter");  // PROGRAM EPROM, beside READ EPROM
  ASSERT_TRUE(t.WaitFor("Hit Return when ready..")) << t.Screen();
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("Programming Completed Successfully !", std::chrono::seconds(30)))
      << t.Screen();
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("Channels:0")) << t.Screen();  // a clean state for the next part

  // The part only lost 1 bits, gained the run, and holds the joined list.
  const std::vector<uint8_t> after = sim.Eprom();
  ASSERT_EQ(after.size(), before.size());
  size_t changed = 0;
  for (size_t i = 0; i < after.size(); ++i) {
    ASSERT_EQ(after[i] & before[i], after[i]) << "a 0 bit became 1 at offset " << i;
    changed += after[i] != before[i];
  }
  EXPECT_GT(changed, 0u);
  Decoded d;
  DecodePart(after, m.type, d);
  EXPECT_EQ(d.failedStep, 0);
  std::vector<uint16_t> numbers;
  for (const ChannelNode* n = d.list.first(); n != nullptr; n = n->next)
    numbers.push_back(n->record.channelNumber);
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(numbers, (std::vector<uint16_t>{1, 2, 3, 10, 11}));
  ASSERT_NE(Find(d.list, 2), nullptr);
  EXPECT_EQ(Find(d.list, 2)->rxKHz, 6215);
  ASSERT_NE(Find(d.list, 11), nullptr);
  EXPECT_EQ(Find(d.list, 11)->rxKHz, 12290);
  EXPECT_EQ(d.configuration.twoTonePairs[1], (TonePair{0x0600, 0x0700}));

  // The next read shows the new count and one more programming date.
  info = Read(t);
  EXPECT_NE(info.find("No. of Channels  :   5"), std::string::npos) << info;
  EXPECT_NE(info.find("1  01/01/1993   09:00:00"), std::string::npos) << info;
  EXPECT_NE(info.find("                         2  "), std::string::npos) << info;
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("Channels:5")) << t.Screen();
  t.Keys("Escape");
  EXPECT_EQ(t.WaitExit(), 0) << t.Screen();

  // The conversation: a 64 KiB part is programmed in its upper window, a 32 KiB part whole.
  const std::string log = sim.Log();
  EXPECT_NE(log.find("> PB\n"), std::string::npos) << log;
  EXPECT_NE(log.find("received 32768 bytes, completed"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Models, ProgramThroughSimulator,
                         ::testing::Values(ModelCase{"7370", Radio7370, "Right Right Enter",
                                                     "STATION.70", "STATION.GL3", 65536},
                                           ModelCase{"7340", Radio7340, "Right Enter", "STATION.40",
                                                     "STATION.GL0", 32768}),
                         [](const auto& info) { return std::string("Model") + info.param.name; });

class ProgrammingRefused : public ProgramThroughSimulator {};

// The programmer refuses the part: its text reaches the operator and the part is unchanged.
TEST_F(ProgrammingRefused, TheProgrammersTextIsShownAndNothingChanges) {
  SimRig sim(work_.str(), "7370", {"--channels", "3"}, {"--error", "PB=PROG FAIL AT 8123"});
  ASSERT_TRUE(sim.Started()) << ReadText(work_.str() + "/ma1000-sim.out");
  const std::vector<uint8_t> before = sim.Eprom();
  TmuxSession t(BuildDir() + "/programmer", work_.str(), sim.ProgrammerEnv());
  ASSERT_TRUE(t.ToMainMenu("Right Right Enter")) << t.Screen();  // 7370
  t.Literal("r");
  t.Keys("Right Enter");  // PROGRAM EPROM reads the part first
  ASSERT_TRUE(t.WaitFor("Hit Return when ready..")) << t.Screen();
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("Hit Return when ready..")) << t.Screen();  // and then programs it
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("Reset MA1000, check cables and try again.")) << t.Screen();
  const std::string screen = t.Screen();
  EXPECT_NE(screen.find("MA1000 Error message :-"), std::string::npos) << screen;
  EXPECT_NE(screen.find("PROG FAIL AT 8123"), std::string::npos) << screen;
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("SELECT FUNCTION")) << t.Screen();
  EXPECT_EQ(t.Screen().find("Programming Completed Successfully !"), std::string::npos);
  EXPECT_NE(t.Screen().find("Channels:3"), std::string::npos) << t.Screen();  // no reset
  EXPECT_EQ(sim.Eprom(), before);
  t.Keys("Escape");
  EXPECT_EQ(t.WaitExit(), 0) << t.Screen();
}

class KeysDuringTheProgramming : public ProgramThroughSimulator {};

// A RETURN typed while the program talks to the programmer stays queued, as the keyboard
// buffer kept it, and answers the success screen that follows.
TEST_F(KeysDuringTheProgramming, AReturnTypedMeanwhileAnswersTheSuccessScreen) {
  SimRig sim(work_.str(), "7340", {"--channels", "3"});
  ASSERT_TRUE(sim.Started()) << ReadText(work_.str() + "/ma1000-sim.out");
  TmuxSession t(BuildDir() + "/programmer", work_.str(), sim.ProgrammerEnv());
  ASSERT_TRUE(t.ToMainMenu("Right Enter")) << t.Screen();  // 7340
  t.Literal("r");
  t.Keys("Right Enter");  // PROGRAM EPROM reads the part first
  ASSERT_TRUE(t.WaitFor("Hit Return when ready..")) << t.Screen();
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("Hit Return when ready..")) << t.Screen();  // and then programs it
  t.Keys("Enter Enter");  // the second while the programmer is woken and works
  ASSERT_TRUE(t.WaitFor("Channels:0", std::chrono::seconds(20))) << t.Screen();
  EXPECT_NE(sim.Log().find("> PB\n"), std::string::npos) << sim.Log();
  t.Keys("Escape");
  EXPECT_EQ(t.WaitExit(), 0) << t.Screen();
}

class ProgrammingRetried : public ProgramThroughSimulator {};

// The programmer refuses the programming once: the operator's edits stay, the retry reads the
// part again and burns exactly them.
TEST_F(ProgrammingRetried, TheRetryBurnsTheEditsKeptThroughTheFailure) {
  SimRig sim(work_.str(), "7370", {"--channels", "5", "--runs", "2"},
             {"--fail-once", "PB=PROG FAIL AT 8123"});
  ASSERT_TRUE(sim.Started()) << ReadText(work_.str() + "/ma1000-sim.out");
  const std::vector<uint8_t> before = sim.Eprom();
  TmuxSession t(BuildDir() + "/programmer", work_.str(), sim.ProgrammerEnv());
  ASSERT_TRUE(t.ToMainMenu("Right Right Enter")) << t.Screen();  // 7370
  std::string info = Read(t);
  ASSERT_NE(info.find("No. of Channels  :   5"), std::string::npos) << info;
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("Channels:5")) << t.Screen();

  // CHANNEL ENTRY: channel 1 goes, channel 2 gets a transmit frequency, channel 12 is new;
  // the list is saved as it leaves.
  t.Literal("c");
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("Filename : PROMFILE")) << t.Screen();
  t.Keys("DC");
  ASSERT_TRUE(t.WaitFor("Channels:4")) << t.Screen();
  t.Keys("Right");
  t.Literal(" 2182.50");
  t.Keys("Right Right");
  t.Literal("W               ");
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("Channels:5")) << t.Screen();
  t.Literal("12");
  t.Keys("Right");
  t.Literal("4125");
  t.Keys("Escape");
  ASSERT_TRUE(t.WaitFor("SAVE FILE TO")) << t.Screen();
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("ENTER FILE NAME")) << t.Screen();
  t.Literal("retry");
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("SELECT FUNCTION")) << t.Screen();
  const std::vector<uint8_t> saved = ReadBytes(work_.str() + "/retry.70");
  ASSERT_EQ(saved.size(), 5u * 27);

  // CONFIGURATION: T1's lower tone becomes 700 Hz.
  t.Literal("c");
  t.Keys("Up Enter");
  ASSERT_TRUE(t.WaitFor("SELECT CONFIGURATION SETTING TO EDIT")) << t.Screen();
  t.Literal("t");
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("T1 = 880   1240")) << t.Screen();
  t.Keys("BSpace BSpace BSpace");
  t.Literal("700");
  ASSERT_TRUE(t.WaitFor("T1 = 700   1240")) << t.Screen();
  t.Keys("Escape");
  ASSERT_TRUE(t.WaitFor("SELECT CONFIGURATION SETTING TO EDIT")) << t.Screen();
  t.Keys("Escape");
  ASSERT_TRUE(t.WaitFor("SELECT FUNCTION")) << t.Screen();

  // PROGRAM EPROM: the programmer refuses the programming.
  auto program = [&t](bool readFirst) {
    t.Literal("r");
    t.Keys("Right Enter");
    if (readFirst) {
      ASSERT_TRUE(t.WaitFor("Hit Return when ready..")) << t.Screen();
      t.Keys("Enter");
    }
    ASSERT_TRUE(t.WaitFor("Do you wish to continue ? (Y/N)", std::chrono::seconds(20)))
        << t.Screen();
    t.Literal("y");
    ASSERT_TRUE(t.WaitFor("Hit Return when ready..")) << t.Screen();
    t.Keys("Enter");
  };
  ASSERT_NO_FATAL_FAILURE(program(false));
  ASSERT_TRUE(t.WaitFor("Reset MA1000, check cables and try again.", std::chrono::seconds(30)))
      << t.Screen();
  EXPECT_NE(t.Screen().find("PROG FAIL AT 8123"), std::string::npos) << t.Screen();
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("SELECT FUNCTION")) << t.Screen();
  EXPECT_NE(t.Screen().find("Channels:5"), std::string::npos) << t.Screen();
  EXPECT_EQ(sim.Eprom(), before);

  // The retry: the part is read again (the programming had been sent), then programmed.
  ASSERT_NO_FATAL_FAILURE(program(true));
  ASSERT_TRUE(t.WaitFor("Programming Completed Successfully !", std::chrono::seconds(30)))
      << t.Screen();
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("Channels:0")) << t.Screen();
  t.Keys("Escape");
  EXPECT_EQ(t.WaitExit(), 0) << t.Screen();

  // The part holds exactly the list the operator saved, and the tone pair typed.
  Decoded d;
  DecodePart(sim.Eprom(), Radio7370, d);
  EXPECT_EQ(d.failedStep, 0);
  std::vector<ChannelRecord> wanted, burnt;
  for (size_t r = 0; r < 5; ++r)
    wanted.push_back(mkimage::Canonical(ChannelRecord::FromBytes(&saved[r * 27]), Radio7370));
  for (const ChannelNode* n = d.list.first(); n != nullptr; n = n->next)
    burnt.push_back(mkimage::Canonical(n->record, Radio7370));
  EXPECT_EQ(burnt, wanted);
  EXPECT_EQ(Find(d.list, 1), nullptr) << "the deleted channel is dead";
  EXPECT_EQ(d.configuration.twoTonePairs[0].toneB, HzToDivisor(700));
  EXPECT_EQ(d.configuration.twoTonePairs[0].toneA, 1344);
  const std::string log = sim.Log();
  EXPECT_NE(log.find("PROG FAIL AT 8123"), std::string::npos) << log;
}

}  // namespace
}  // namespace tavir::test
