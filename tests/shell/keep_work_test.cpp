// The operator's work through failed programmings and reads: the main loop's preamble,
// PROGRAM EPROM and the programmer link against the in-process MA1000, with the failure at
// each stage of a run and a healthy programmer for the retry.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "eprom/image_check.h"
#include "eprom/image_decoder.h"
#include "operations/eprom_operations.h"
#include "operations/program_eprom.h"
#include "screens/channels/channel_validation.h"
#include "shell/shell.h"
#include "support/fake_serial.h"
#include "support/harness.h"
#include "tools/mkimage/mkimage.h"

namespace tavir {
namespace {

using test::FakeMa1000;

constexpr RadioType kType = Radio7370;

std::vector<ChannelRecord> Records(const ChannelList& list) {
  std::vector<ChannelRecord> out;
  for (const ChannelNode* n = list.first(); n != nullptr; n = n->next) out.push_back(n->record);
  return out;
}

ChannelRecord* Find(ChannelList& list, uint16_t number) {
  for (ChannelNode* n = list.first(); n != nullptr; n = n->next)
    if (n->record.channelNumber == number) return &n->record;
  return nullptr;
}

// The channel numbers of every record in the channel blocks linked behind the header at
// lastHeader, the terminator records left out: what the runs since then wrote.
std::vector<uint16_t> ChannelsWrittenAfter(const EpromImage& image, int lastHeader) {
  const ImageView view(image.data(), kImageSize);
  const EncodedChannel terminator = TerminatorRecord();
  std::vector<uint16_t> numbers;
  int p = WordAt(view, lastHeader + 1);
  for (int blocks = 0; p != 0xFFFF && InImage(p, 6) && blocks < 50; ++blocks) {
    if (image[p] == BlockChannels) {
      for (int k = 0; k < image[p + 5]; ++k) {
        const int at = p + 6 + 16 * k;
        if (!InImage(at, 16) || std::equal(terminator.begin(), terminator.end(), &image[at]))
          continue;
        numbers.push_back(static_cast<uint16_t>((image[at] & 0x7F) << 8 | image[at + 1]));
      }
    }
    p = WordAt(view, p + 1);
  }
  return numbers;
}

// How many blocks of a type the runs since the header at lastHeader linked to the chain.
int BlocksAfter(const EpromImage& image, int lastHeader, BlockType type) {
  const ImageView view(image.data(), kImageSize);
  int count = 0;
  int p = WordAt(view, lastHeader + 1);
  for (int blocks = 0; p != 0xFFFF && InImage(p, 6) && blocks < 50; ++blocks) {
    if (image[p] == type) ++count;
    p = WordAt(view, p + 1);
  }
  return count;
}

struct Fault {
  const char* what;
  std::function<void(FakeMa1000&)> plant;
  std::function<void(FakeMa1000&)> heal;
  bool partReached;  // the program command went out
  bool burnt;        // and the part took the run, though the reply was lost
};

// A programmer with a used 7370 part in its socket, and the program's state beside it.
class Bench {
 public:
  explicit Bench(RadioType type = kType) {
    h.PrepareState(type);
    peer.Install(h.serial);
    mkimage::FactoryPlan plan;
    plan.type = type;
    plan.channels = mkimage::SampleChannels(type, 6, 21);
    const EpromImage whole = mkimage::BuildFactoryImage(plan);
    peer.InsertPart(mkimage::DataFile(whole, EpromSizeKiB(type)));  // used: DB finds it so
  }

  // The preamble as PROGRAM EPROM and the other menu functions run it.
  void Preamble() {
    h.state.flow.operationFailed = false;
    EnsureEpromKnown(h.state, h.sv(), ItemSelectFile);
  }
  // PROGRAM EPROM as the main loop runs it; true when it completed.
  bool ProgramFromMenu() {
    h.state.flow.operationFailed = false;
    EnsurePartForProgramming(h.state, h.sv());
    if (!h.state.link.linkOk || !h.state.socket.epromVerified()) return false;
    ProgramEprom(h.state, h.sv());
    return !h.state.flow.operationFailed;
  }

  // The operator's edits: a channel of the EPROM deleted, another retuned, a new one, and a
  // tone pair changed.
  void Edit() {
    ProgramState& s = h.state;
    for (ChannelNode* n = s.work.workingList.first(); n != nullptr; n = n->next) {
      if (n->record.channelNumber != 2) continue;
      bool forward = false;
      RemoveNode(n, forward);
      break;
    }
    s.work.configuration.deletedChannels.push_back(2);
    s.work.configuration.channelsDeleted = true;
    Find(s.work.workingList, 4)->rxKHz = 5555;
    ChannelNode* at = s.work.workingList.head();
    bool found = false;
    FindChannel(50, at, found);
    InsertAfter(at, kType);
    at->record = mkimage::SampleChannels(kType, 1, 77, 50)[0];
    s.work.configuration.twoTonePairs[1] = TonePair{0x0600, 0x0700};
    s.work.configuration.twoToneChanged = true;
    s.work.configuration.orderNumber = "ORDER 4711          ";
    s.work.configuration.generalChanged = true;
  }

  size_t Reads() const { return Sent("R"); }
  size_t Sent(const char* command) const {
    return static_cast<size_t>(std::count(peer.commands.begin(), peer.commands.end(), command));
  }

  test::Harness h;
  FakeMa1000 peer{h.clock};
};

TEST(KeepTheWork, ARetryAfterAFailedProgrammingBurnsExactlyTheOperatorsWork) {
  const Fault faults[] = {
      {"no wake-up", [](FakeMa1000& p) { p.answerWake = false; },
       [](FakeMa1000& p) { p.answerWake = true; }, false, false},
      {"transfer broken off", [](FakeMa1000& p) { p.cancelReceiveAfter = 10; },
       [](FakeMa1000& p) { p.cancelReceiveAfter = -1; }, false, false},
      {"programming refused",
       [](FakeMa1000& p) { p.Once("PB", test::ErrorText("PROG FAIL AT 8123")); },
       [](FakeMa1000&) {}, true, false},
      {"reply to the programming lost", [](FakeMa1000& p) { p.Once("PB", test::NoPrompt()); },
       [](FakeMa1000&) {}, true, true},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.what);
    Bench t;
    t.h.keys.Enter();  // the read's insertion picture
    t.Preamble();
    ASSERT_TRUE(t.h.state.socket.epromVerified());
    const int chainEnd = t.h.state.eprom.lastHeaderPos;
    t.Edit();
    const std::vector<ChannelRecord> wanted = Records(t.h.state.work.workingList);
    const ConfigurationRecords edited = t.h.state.work.configuration;

    f.plant(t.peer);
    t.h.keys.Key('Y');  // the deletion warning
    t.h.keys.Enter();   // the insertion picture
    t.h.keys.Key(' ');  // the link error screen
    EXPECT_FALSE(t.ProgramFromMenu());
    ASSERT_EQ(t.h.keys.Remaining(), 0u);
    EXPECT_EQ(Records(t.h.state.work.workingList), wanted);
    EXPECT_EQ(t.h.state.socket.imageLoaded(), !f.partReached);
    EXPECT_EQ(t.h.state.socket.epromVerified(), !f.partReached);

    const size_t sentBefore = t.Sent("W"), programmedBefore = t.Sent("PB");
    f.heal(t.peer);
    if (f.partReached) t.h.keys.Enter();  // the part is read again
    t.h.keys.Key('Y');                    // channel 2 was deleted
    if (f.burnt) {
      // The part took the whole run: the retry burns nothing, not even a date, and says so.
      t.h.keys.Key(' ');
      EXPECT_FALSE(t.ProgramFromMenu());
      EXPECT_TRUE(t.h.ScreenHas(" This EPROM holds these changes already ! ")) << t.h.Dump();
    } else {
      t.h.keys.Enter();
      ASSERT_TRUE(t.ProgramFromMenu()) << t.h.Dump();
    }
    EXPECT_EQ(t.h.keys.Remaining(), 0u);
    EXPECT_EQ(t.Reads(), f.partReached ? 2u : 1u);
    EXPECT_EQ(t.Sent("W") - sentBefore, f.burnt ? 0u : 1u);
    EXPECT_EQ(t.Sent("PB") - programmedBefore, f.burnt ? 0u : 1u);

    // The operator's work, kept through the failure and the read after it.
    EXPECT_EQ(Records(t.h.state.work.workingList), wanted);
    EXPECT_EQ(t.h.state.work.configuration.twoTonePairs, edited.twoTonePairs);
    EXPECT_EQ(t.h.state.work.configuration.deletedChannels, edited.deletedChannels);
    EXPECT_EQ(t.h.state.work.configuration.twoToneChanged, edited.twoToneChanged);

    // The part as the radio will read it: exactly the operator's channels and pairs.
    EpromImage part(t.peer.received.begin(), t.peer.received.end());
    part.resize(kImageBufferSize, 0xFF);
    BlockDescriptors descriptors{};
    uint16_t writePos = 0, lastHeaderPos = 0;
    EXPECT_EQ(VerifyImage(ImageView(part.data(), kImageSize), ModelIdOf(kType), descriptors,
                          writePos, lastHeaderPos)
                  .failedStep,
              0);
    ChannelList working, eprom;
    working.NewList();
    eprom.NewList();
    ConfigurationRecords decoded;
    std::string id;
    DecodeImage(ImageSpan(part.data(), kImageSize), kType, false,
                DecodeTarget{working, eprom, decoded, id});
    working.SortList();
    EXPECT_EQ(Records(working), wanted);
    EXPECT_EQ(decoded.twoTonePairs, edited.twoTonePairs);
    EXPECT_EQ(Find(working, 2), nullptr) << "the deleted channel is dead";
    // Channel 4 retuned and 50 new, each written once over both runs.
    std::vector<uint16_t> written = ChannelsWrittenAfter(part, chainEnd);
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<uint16_t>{4, 50}));
    // The configuration the operator changed, written once: a part that took the first run
    // already holds it.
    EXPECT_EQ(BlocksAfter(part, chainEnd, BlockTwoTone), 1);
    EXPECT_EQ(BlocksAfter(part, chainEnd, BlockGeneral), 1);
  }
}

// The part as the radio reads it: whether it verifies, its live channels and its dates.
struct PartSeen {
  bool verifies = false;
  std::set<uint16_t> channels;
  int dates = 0;
};
PartSeen SeePart(const std::vector<uint8_t>& bytes, RadioType type = kType) {
  EpromImage part(bytes.begin(), bytes.end());
  part.resize(kImageBufferSize, 0xFF);
  BlockDescriptors descriptors{};
  uint16_t writePos = 0, lastHeaderPos = 0;
  PartSeen seen;
  seen.verifies = VerifyImage(ImageView(part.data(), kImageSize), ModelIdOf(type), descriptors,
                              writePos, lastHeaderPos)
                      .failedStep == 0;
  ChannelList working, eprom;
  working.NewList();
  eprom.NewList();
  ConfigurationRecords decoded;
  std::string id;
  const DecodeOutcome out = DecodeImage(ImageSpan(part.data(), kImageSize), type, false,
                                        DecodeTarget{working, eprom, decoded, id});
  for (const ChannelNode* n = eprom.first(); n != nullptr; n = n->next)
    seen.channels.insert(n->record.channelNumber);
  seen.dates = out.info.dateCount;
  return seen;
}

// A run whose only work is the date, or a deleted channel, fails at the program command
// or in the read after it. The retry burns nothing only when the part took that run whole;
// a part that took nothing gets the whole run: the date, the mark.
TEST(KeepTheWork, ARetryBurnsTheWholeRunUnlessThePartTookItAll) {
  struct Fault {
    const char* what;
    std::function<void(FakeMa1000&)> plant;
    bool burnt;      // the part took the run
    bool readFails;  // the first read after the run fails
  };
  const Fault faults[] = {
      {"PB refused, nothing burnt",
       [](FakeMa1000& p) { p.Once("PB", test::ErrorText("PROG FAIL AT 8123")); }, false, false},
      {"PB's reply lost, the part burnt", [](FakeMa1000& p) { p.Once("PB", test::NoPrompt()); },
       true, false},
      {"PB's reply lost, nothing burnt",
       [](FakeMa1000& p) {
         p.deadFrom = 0;  // a part that takes nothing: PB's failure, and its text lost
         p.Once("PB", test::NoPrompt());
       },
       false, false},
      {"the read after the run failed, the part burnt",
       [](FakeMa1000& p) { p.Once("PB", test::NoPrompt()); }, true, true},
      {"the read after the run failed, nothing burnt",
       [](FakeMa1000& p) { p.Once("PB", test::ErrorText("PROG FAIL AT 8123")); }, false, true},
  };
  for (const RadioType type : {Radio7340, Radio7370}) {
    for (const bool deletes : {false, true}) {
      for (const Fault& f : faults) {
        SCOPED_TRACE(std::string(ModelName(type)) + ": " + f.what +
                     (deletes ? ", channel 2 deleted" : ", the date only"));
        Bench t(type);
        t.h.keys.Enter();
        t.Preamble();
        ASSERT_TRUE(t.h.state.socket.epromVerified());
        const PartSeen before = SeePart(test::ImageIn(t.peer.Part()), type);
        ASSERT_TRUE(before.channels.count(2));
        if (deletes) {
          for (ChannelNode* n = t.h.state.work.workingList.first(); n != nullptr; n = n->next) {
            if (n->record.channelNumber != 2) continue;
            bool forward = false;
            RemoveNode(n, forward);
            break;
          }
          t.h.state.work.configuration.deletedChannels.push_back(2);
          t.h.state.work.configuration.channelsDeleted = true;
        }
        f.plant(t.peer);
        if (deletes) t.h.keys.Key('Y');
        t.h.keys.Enter().Key(' ');  // the insertion picture, the link error screen
        EXPECT_FALSE(t.ProgramFromMenu());
        ASSERT_EQ(t.h.keys.Remaining(), 0u);
        t.peer.deadFrom = -1;
        const std::vector<uint8_t> afterRun = t.peer.Part();

        if (f.readFails) {
          t.peer.silent = true;
          t.h.keys.Enter().Key(' ');
          EXPECT_FALSE(t.ProgramFromMenu());
          t.peer.silent = false;
        }
        const size_t sentBefore = t.Sent("W"), programmedBefore = t.Sent("PB");
        t.h.keys.Enter();  // the part is read again
        if (deletes) t.h.keys.Key('Y');
        if (f.burnt) {
          t.h.keys.Key(' ');
          EXPECT_FALSE(t.ProgramFromMenu());
          EXPECT_TRUE(t.h.ScreenHas(" This EPROM holds these changes already ! ")) << t.h.Dump();
          EXPECT_EQ(t.peer.Part(), afterRun);
        } else {
          t.h.keys.Enter();
          EXPECT_TRUE(t.ProgramFromMenu()) << t.h.Dump();
        }
        EXPECT_EQ(t.h.keys.Remaining(), 0u);
        EXPECT_EQ(t.Sent("W") - sentBefore, f.burnt ? 0u : 1u);
        EXPECT_EQ(t.Sent("PB") - programmedBefore, f.burnt ? 0u : 1u);
        // Over both attempts the part took the run once: one new date, channel 2 dead when
        // it was deleted.
        const PartSeen after = SeePart(test::ImageIn(t.peer.Part()), type);
        EXPECT_TRUE(after.verifies);
        EXPECT_EQ(after.dates, before.dates + 1);
        EXPECT_EQ(after.channels.count(2), deletes ? 0u : 1u);
      }
    }
  }
}

// A part that took the run, then one more channel deleted: the retry's only work is the
// deletion mark, and it is burnt.
TEST(KeepTheWork, ADeletionAfterARunThePartTookIsMarkedOnTheRetry) {
  Bench t;
  t.h.keys.Enter();
  t.Preamble();
  ASSERT_TRUE(t.h.state.socket.epromVerified());
  const PartSeen before = SeePart(test::ImageIn(t.peer.Part()));
  ASSERT_TRUE(before.channels.count(3));
  t.peer.Once("PB", test::NoPrompt());
  t.h.keys.Enter().Key(' ');
  EXPECT_FALSE(t.ProgramFromMenu());
  t.h.keys.Enter();  // the part is read again (CHANNEL ENTRY's preamble)
  t.Preamble();
  ASSERT_TRUE(t.h.state.socket.epromVerified());
  ASSERT_TRUE(t.h.state.socket.partReadAfterRun());
  for (ChannelNode* n = t.h.state.work.workingList.first(); n != nullptr; n = n->next) {
    if (n->record.channelNumber != 3) continue;
    bool forward = false;
    RemoveNode(n, forward);
    break;
  }
  t.h.state.work.configuration.deletedChannels.push_back(3);
  t.h.state.work.configuration.channelsDeleted = true;
  const size_t programmedBefore = t.Sent("PB");
  t.h.keys.Key('Y').Enter();
  ASSERT_TRUE(t.ProgramFromMenu()) << t.h.Dump();
  EXPECT_EQ(t.h.keys.Remaining(), 0u);
  EXPECT_EQ(t.Sent("PB") - programmedBefore, 1u);
  const PartSeen after = SeePart(t.peer.received);
  EXPECT_TRUE(after.verifies);
  EXPECT_EQ(after.channels.count(3), 0u);
  EXPECT_EQ(after.dates, before.dates + 2);
}

TEST(KeepTheWork, ARetryOnAPartThatTookTheRunWritesOnlyWhatThePartLacks) {
  // The reply to the programming lost, the part burnt; then one more channel before the
  // retry. The part holds the new two-tone record (T3 and T4 at their defaults) and the
  // general record: only the new channel goes with the retry's date.
  Bench t;
  t.h.keys.Enter();
  t.Preamble();
  ASSERT_TRUE(t.h.state.socket.epromVerified());
  const int chainEnd = t.h.state.eprom.lastHeaderPos;
  t.Edit();
  ASSERT_EQ(t.h.state.work.configuration.twoTonePairs[2], DefaultTwoTonePairs()[2]);
  ASSERT_EQ(t.h.state.work.configuration.twoTonePairs[3], DefaultTwoTonePairs()[3]);
  t.peer.Once("PB", test::NoPrompt());
  t.h.keys.Key('Y').Enter().Key(' ');
  EXPECT_FALSE(t.ProgramFromMenu());

  ChannelNode* at = t.h.state.work.workingList.head();
  bool found = false;
  FindChannel(60, at, found);
  InsertAfter(at, kType);
  at->record = mkimage::SampleChannels(kType, 1, 78, 60)[0];
  t.h.keys.Enter().Key('Y').Enter();
  ASSERT_TRUE(t.ProgramFromMenu()) << t.h.Dump();
  EXPECT_EQ(t.h.keys.Remaining(), 0u);
  EpromImage part(t.peer.received.begin(), t.peer.received.end());
  std::vector<uint16_t> written = ChannelsWrittenAfter(part, chainEnd);
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<uint16_t>{4, 50, 60}));
  EXPECT_EQ(BlocksAfter(part, chainEnd, BlockTwoTone), 1);
  EXPECT_EQ(BlocksAfter(part, chainEnd, BlockGeneral), 1);
}

TEST(KeepTheWork, AFirstRunAfterACopyOrAFailedReadWritesEveryRecordItsFlagsAskFor) {
  // The operator's change flags set on records that the part holds already: only a part
  // read again right after a run that reached it is taken to hold them; after a copy or a
  // read that failed, the run writes them as the flags ask.
  for (const bool copy : {true, false}) {
    SCOPED_TRACE(copy ? "after a copy" : "after a failed read");
    Bench t;
    t.h.keys.Enter();
    t.Preamble();
    ASSERT_TRUE(t.h.state.socket.epromVerified());
    const int chainEnd = t.h.state.eprom.lastHeaderPos;
    t.h.state.work.configuration.twoToneChanged = true;
    t.h.state.work.configuration.generalChanged = true;
    if (copy) {
      t.peer.On("Y96,F5", test::PeerReply{true, '.', "+", 20});
      t.h.keys.Type("x").Esc();
      CopyEprom(t.h.state, t.h.sv());
    } else {
      t.peer.silent = true;
      t.h.keys.Enter().Key(' ');
      ReadEprom(t.h.state, t.h.sv(), true);
      ASSERT_FALSE(t.h.state.link.linkOk);
      t.peer.silent = false;
    }
    t.h.keys.Enter().Enter();  // the read, the programming
    ASSERT_TRUE(t.ProgramFromMenu()) << t.h.Dump();
    EXPECT_EQ(t.h.keys.Remaining(), 0u);
    EXPECT_EQ(t.Reads(), 2u);
    EpromImage part(t.peer.received.begin(), t.peer.received.end());
    EXPECT_EQ(BlocksAfter(part, chainEnd, BlockTwoTone), 1);
    EXPECT_EQ(BlocksAfter(part, chainEnd, BlockGeneral), 1);
  }
}

TEST(KeepTheWork, AFailedReadDoesNotDecodeOverTheEdits) {
  Bench b;
  test::Harness& h = b.h;
  FakeMa1000& peer = b.peer;
  h.keys.Enter();
  b.Preamble();
  ASSERT_TRUE(h.state.socket.epromVerified());
  b.Edit();
  const std::vector<ChannelRecord> wanted = Records(h.state.work.workingList);
  const TwoTonePairs pairs = h.state.work.configuration.twoTonePairs;

  // READ EPROM with the programmer switched off, then a function that needs the EPROM.
  peer.silent = true;
  h.keys.Enter();
  h.keys.Key(' ');  // the link error screen
  ReadEprom(h.state, h.sv(), true);
  ASSERT_FALSE(h.state.link.linkOk);
  peer.silent = false;
  h.keys.Enter();
  b.Preamble();
  ASSERT_TRUE(h.state.socket.epromVerified());
  EXPECT_EQ(h.keys.Remaining(), 0u);
  EXPECT_EQ(Records(h.state.work.workingList), wanted);
  EXPECT_EQ(h.state.work.configuration.twoTonePairs, pairs);
  // The part's own description is fresh: the edits count as changes against it.
  EXPECT_NE(Find(h.state.eprom.epromList, 2), nullptr);
  auto changed = [&](uint16_t n) {
    return ChangedSinceEprom(h.state.eprom.epromList, n, *Find(h.state.work.workingList, n),
                             h.state.work.radioType);
  };
  EXPECT_TRUE(changed(4));
  EXPECT_TRUE(changed(50));
  EXPECT_FALSE(changed(1));
}

TEST(KeepTheWork, ABlankWholePartRefusedForItsWindowKeepsTheWorkAndTheImage) {
  Bench b;
  test::Harness& h = b.h;
  FakeMa1000& peer = b.peer;
  // A programmer that sends only the window: the data file holds no whole device.
  test::SendOnlyTheUpperHalf(peer);
  h.keys.Enter();
  b.Preamble();
  ASSERT_TRUE(h.state.socket.epromVerified());
  // Then a blank part in the socket.
  peer.InsertPart(std::vector<uint8_t>(0x10000, 0xFF));
  b.Edit();
  const std::vector<ChannelRecord> wanted = Records(h.state.work.workingList);
  const EpromImage image = h.state.eprom.image;
  h.keys.Key('Y');
  h.keys.Enter();
  h.keys.Key(' ');  // the notice
  EXPECT_FALSE(b.ProgramFromMenu());
  EXPECT_EQ(h.keys.Remaining(), 0u);
  EXPECT_TRUE(h.state.flow.operationFailed);
  EXPECT_TRUE(h.ScreenHas(" A blank 64k EPROM needs the whole device read first ! "));
  EXPECT_EQ(peer.CommandTrail(), "DS I2 8000 I5 7FFF LB R DB");
  EXPECT_TRUE(peer.received.empty());
  EXPECT_EQ(Records(h.state.work.workingList), wanted);
  EXPECT_EQ(h.state.eprom.image, image);
  EXPECT_TRUE(h.state.socket.imageLoaded());
  EXPECT_TRUE(h.state.socket.epromVerified());
}

}  // namespace
}  // namespace tavir
