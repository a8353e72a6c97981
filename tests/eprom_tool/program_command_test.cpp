// eprom-tool program against the in-process MA1000 and the part in its socket, which the run
// changes as a real one: a pair and an image burnt and read back, the refusals that send
// nothing, the question, faults in the transfer, the programmer's error text, a read-back
// that differs.
#include <gtest/gtest.h>

#include <cstdio>
#include <streambuf>

#include "channels/tones.h"
#include "eprom_tool/channel_pair.h"
#include "eprom_tool/image_input.h"
#include "eprom_tool/tool.h"
#include "json_reader.h"
#include "support/eprom_fixtures.h"
#include "tool_fixture.h"

namespace tavir::tool::testing {
namespace {

namespace fs = std::filesystem;

// The host's end of the line with a fault on what the host sends: filter decides the fate of
// each byte by its index (false loses it; it may alter it).
class HostLineFault : public SerialPort {
 public:
  using Filter = std::function<bool(size_t index, uint8_t& byte)>;
  HostLineFault(std::unique_ptr<SerialPort> inner, Filter filter)
      : inner_(std::move(inner)), filter_(std::move(filter)) {}
  int GetOptions(LineOptions& o) override { return inner_->GetOptions(o); }
  int SetOptions(const LineOptions& o) override { return inner_->SetOptions(o); }
  int FlushInput() override { return inner_->FlushInput(); }
  int FlushOutput() override { return inner_->FlushOutput(); }
  int Write(const uint8_t* data, size_t length) override {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < length; ++i) {
      uint8_t b = data[i];
      if (filter_(sent_++, b)) out.push_back(b);
    }
    return out.empty() ? 0 : inner_->Write(out.data(), out.size());
  }
  bool ReadByte(uint8_t& byte) override { return inner_->ReadByte(byte); }
  bool WaitReadable(int ms) override { return inner_->WaitReadable(ms); }

 private:
  std::unique_ptr<SerialPort> inner_;
  Filter filter_;
  size_t sent_ = 0;
};

class ProgramTest : public ToolTest {
 public:
  // The tool with standard input: answers, and whether it is a terminal.
  ToolRun RunWith(std::vector<std::string> args, const std::string& answers = "",
                  bool inTerminal = false) {
    std::ostringstream out, err;
    std::istringstream in(answers);
    ToolContext context{out,      err,        kit,        vclock,
                        terminal, openDevice, archiveDir, dir.path().string()};
    context.in = &in;
    context.inIsTerminal = inTerminal;
    ToolRun r;
    r.status = tavir::tool::Run(args, context);
    r.out = out.str();
    r.err = err.str();
    return r;
  }
  // A used part of the model in the socket and its pair exported beside it.
  void UsedPart(RadioType type) {
    peer.InsertPart(ReadBytes(Image(type, "part.bin", 6, 1)));
    ASSERT_EQ(Run({"export", Path("part.bin"), "-o", Path("RADIO")}).status, 0);
    pair = Path(std::string("RADIO.") + ModelExtension(type));
  }
  // Changes the records of the pair's channel file.
  void EditPair(const std::function<void(std::vector<ChannelRecord>&)>& edit) {
    const std::vector<uint8_t> bytes = ReadBytes(pair);
    std::vector<ChannelRecord> records;
    for (size_t p = 0; p + kChannelRecordSize <= bytes.size(); p += kChannelRecordSize)
      records.push_back(ChannelRecord::FromBytes(bytes.data() + p));
    edit(records);
    std::vector<uint8_t> out;
    for (const ChannelRecord& r : records) {
      const auto b = r.ToBytes();
      out.insert(out.end(), b.begin(), b.end());
    }
    WriteBytes(pair, out);
  }
  // What the part now holds, as the cores make of it.
  std::unique_ptr<ImageReport> PartNow(RadioType type) {
    EpromImage image;
    std::string error;
    EXPECT_TRUE(ImageOfDataFile(peer.Part(), image, error)) << error;
    auto report = std::make_unique<ImageReport>();
    Examine(image, type, *report);
    return report;
  }
  std::vector<uint8_t> UpperHalf() const { return test::ImageIn(peer.Part()); }

  std::string pair;
};

constexpr const char* kRead64 = "DS I2 8000 I5 7FFF LB R";

TEST_F(ProgramTest, APairIsBurntAsDiffPlansItArchivedAndReadBack) {
  UsedPart(Radio7370);
  archiveDir = Path("archive");
  EditPair([](std::vector<ChannelRecord>& r) {
    r[1].rxKHz = 5432;
    r.push_back(mkimage::SampleChannels(Radio7370, 1, 77, 60)[0]);
  });
  const ToolRun plan = Run({"diff", Path("part.bin"), pair});
  const ToolRun r = RunWith({"program", pair, "--yes"});
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_EQ(peer.CommandTrail(), std::string(kRead64) + " DB W I9 N PB " + kRead64);
  EXPECT_EQ(peer.programmed, 1);
  // The plan printed is diff's, and the part holds what it says.
  const size_t at = plan.out.find("PROGRAM EPROM would write 2 channel records: 2 60");
  ASSERT_NE(at, std::string::npos) << plan.out;
  EXPECT_NE(r.out.find("PROGRAM EPROM would write 2 channel records: 2 60"), std::string::npos)
      << r.out;
  const auto after = PartNow(Radio7370);
  EXPECT_EQ(after->verification.failedStep, 0);
  bool found60 = false, retuned = false;
  for (const ChannelRecord& c : RecordsOf(after->channels)) {
    found60 = found60 || c.channelNumber == 60;
    retuned = retuned || (c.channelNumber == 2 && c.rxKHz == 5432);
  }
  EXPECT_TRUE(found60);
  EXPECT_TRUE(retuned);
  EXPECT_NE(r.out.find("programmed: 2 channel records, the programming date "), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("; the part reads back as burnt\n"), std::string::npos);
  // The archive: the part as read, then the image burnt.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(archiveDir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 2u);
  const std::string burnt = names[0].find("burn") != std::string::npos ? names[0] : names[1];
  EXPECT_EQ(ReadBytes(Path("archive/" + burnt)), UpperHalf());
}

TEST_F(ProgramTest, AnImageIsBurntOnlyWhenItClearsBitsHasTheModelsSumAndVerifies) {
  UsedPart(Radio7340);
  EditPair([](std::vector<ChannelRecord>& r) { r[0].rxKHz = 7777; });
  ASSERT_EQ(Run({"diff", Path("part.bin"), pair, "-o", Path("burn.bin")}).status, 1);
  const std::vector<uint8_t> planned = ReadBytes(Path("burn.bin"));
  const std::vector<uint8_t> before = peer.Part();

  // Each refusal is made after the read: nothing more goes to the programmer.
  // A byte of the part's free space already programmed where the image keeps it blank (the
  // part's sum kept: a word from FFFF to 0000 adds one, another from FFFF to FFFE takes it
  // back).
  std::vector<uint8_t> programmed = before;
  programmed[0x7F00] = programmed[0x7F01] = 0x00;
  programmed[0x7F11] = 0xFE;
  peer.InsertPart(programmed);
  ASSERT_EQ(PartNow(Radio7340)->verification.failedStep, 0);
  const ToolRun up = RunWith({"program", Path("burn.bin"), "--yes"});
  EXPECT_EQ(up.status, 1) << up.out << up.err;
  EXPECT_NE(up.err.find("byte 7F00 would need a bit from 0 to 1 (the part holds 00, the file FF)"),
            std::string::npos)
      << up.err;
  EXPECT_EQ(peer.CommandTrail(), "DS LB R");
  peer.InsertPart(before);
  // A checksum that is no model's, or a chain that does not verify: nothing read at all.
  std::vector<uint8_t> sum = planned;
  sum[0x7FF0] ^= 0x01;
  WriteBytes(Path("sum.bin"), sum);
  peer.commands.clear();
  const ToolRun s = RunWith({"program", Path("sum.bin"), "--yes"});
  EXPECT_EQ(s.status, 1);
  EXPECT_NE(s.err.find("is the identification word of no model"), std::string::npos) << s.err;
  EXPECT_TRUE(peer.commands.empty());

  peer.commands.clear();
  const ToolRun r = RunWith({"program", Path("burn.bin"), "--yes"});
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_EQ(peer.CommandTrail(), "DS LB R DB W I9 N PB DS LB R");
  EXPECT_EQ(peer.Part(), planned);
  EXPECT_NE(r.out.find("programmed: "), std::string::npos) << r.out;
  // Once burnt, the part holds it: nothing to program.
  peer.commands.clear();
  const ToolRun again = RunWith({"program", Path("burn.bin"), "--yes"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("nothing to program"), std::string::npos) << again.out;
  EXPECT_EQ(peer.CommandTrail(), "DS LB R");
}

TEST_F(ProgramTest, RefusalsByTheRulesAndTheQuestionSendNothing) {
  UsedPart(Radio7370);
  EditPair([](std::vector<ChannelRecord>& r) { r[1].rxKHz = 5432; });
  const std::vector<uint8_t> before = peer.Part();
  const std::vector<uint8_t> records = ReadBytes(pair);
  struct Case {
    const char* what;
    std::function<void()> setup;
    std::vector<std::string> options;
    std::string answers;
    bool inTerminal;
    int status;
    const char* trail;
    const char* says;  // on standard output or error
  };
  const Case cases[] = {
      {"a channel outside the model's limits",
       [&] { EditPair([](std::vector<ChannelRecord>& r) { r[3].rxKHz = 31000; }); },
       {"--yes"},
       "",
       false,
       1,
       kRead64,
       "PROGRAM EPROM would refuse channel 4: its number or a frequency lies outside the limits"},
      {"a two-tone pair without tones",
       [&] {
         EditPair([](std::vector<ChannelRecord>& r) {
           r[0].twoToneOff = 0;
           r[0].twoTonePair = TonePairCode(2);  // T3, which has no tones
           r[0] = mkimage::Canonical(r[0], Radio7370);
         });
       },
       {"--yes"},
       "",
       false,
       1,
       kRead64,
       "uses two-tone pair T3, which has no tones"},
      {"answered no", [] {}, {}, "n\n", true, 1, kRead64, "nothing was programmed"},
      {"no answer at all", [] {}, {}, "", true, 1, kRead64, "nothing was programmed"},
      {"no terminal and no --yes", [] {}, {}, "y\n", false, 2, "", "give --yes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(pair, records);
    c.setup();
    peer.commands.clear();
    std::vector<std::string> args = {"program", pair};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ToolRun r = RunWith(args, c.answers, c.inTerminal);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_EQ(peer.CommandTrail(), c.trail);
    EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << r.out << r.err;
    EXPECT_EQ(peer.Part(), before);
    if (c.inTerminal) {
      // On the terminal, never in standard output.
      EXPECT_NE(r.err.find("Program the EPROM in the MA1000? [y/N] "), std::string::npos);
      EXPECT_EQ(r.out.find("[y/N]"), std::string::npos);
    }
  }
  // Answered yes, it goes.
  WriteBytes(pair, records);
  const ToolRun yes = RunWith({"program", pair}, "y\n", true);
  EXPECT_EQ(yes.status, 0) << yes.err;
  EXPECT_EQ(peer.programmed, 1);
}

TEST_F(ProgramTest, ABlankOrFullPartIsRefusedWithTheProgrammersReason) {
  // The image half of a 7370 over a 7340B's part: another model.
  peer.InsertPart(ReadBytes(Image(Radio7340B, "other-part.bin", 4, 1)));
  const std::vector<uint8_t> other = ReadBytes(Image(Radio7370, "other.bin", 4, 1));
  WriteBytes(Path("other.bin"), std::vector<uint8_t>(other.end() - kImageSize, other.end()));
  peer.commands.clear();
  const ToolRun model = RunWith({"program", Path("other.bin"), "--yes"});
  EXPECT_EQ(model.status, 1);
  EXPECT_NE(model.err.find("a 7370 image, but the part's checksum is "), std::string::npos)
      << model.err;
  EXPECT_EQ(peer.CommandTrail(), kRead64);

  // A blank 64 KiB part and an image of its upper half only: the radio's program would be
  // missing; a whole-device image of 64 KiB goes to the whole device.
  const std::vector<uint8_t> whole = ReadBytes(Image(Radio7370, "whole.bin", 4, 1));
  WriteBytes(Path("half.bin"), std::vector<uint8_t>(whole.end() - kImageSize, whole.end()));
  peer.InsertPart(std::vector<uint8_t>(2 * kImageSize, 0xFF));
  peer.commands.clear();
  const ToolRun half = RunWith({"program", Path("half.bin"), "--yes"});
  EXPECT_EQ(half.status, 1);
  EXPECT_NE(half.err.find("A blank 64k EPROM needs the whole device"), std::string::npos)
      << half.err;
  EXPECT_EQ(peer.CommandTrail(), kRead64);
  peer.commands.clear();
  const ToolRun w = RunWith({"program", Path("whole.bin"), "--yes"});
  ASSERT_EQ(w.status, 0) << w.err;
  EXPECT_EQ(peer.CommandTrail(7), "DB I2 0000 I5 FFFF W I9 N PB " + std::string(kRead64));
  EXPECT_EQ(peer.Part(), whole);
  EXPECT_NE(w.out.find("the part is blank: sending the whole device (64 KiB)"), std::string::npos);

  // A pair over a blank part: it does not verify, as PROGRAM EPROM would not take it.
  ASSERT_EQ(Run({"export", Path("whole.bin"), "-o", Path("RADIO")}).status, 0);
  peer.InsertPart(std::vector<uint8_t>(2 * kImageSize, 0xFF));
  peer.commands.clear();
  const ToolRun p = RunWith({"program", Path("RADIO.70"), "--yes"});
  EXPECT_EQ(p.status, 1);
  EXPECT_NE(p.out.find("it fails its verification"), std::string::npos) << p.out;
  EXPECT_EQ(peer.CommandTrail(), kRead64);

  // EPROM FULL: the free space behind the chain already programmed (the sum kept).
  peer.InsertPart(whole);
  const auto report = PartNow(Radio7370);
  const size_t from = kImageSize + report->writePos + (report->writePos & 1);
  size_t words = 0;
  std::vector<uint8_t> filled = whole;
  for (size_t a = from; a < 2 * kImageSize - 16; a += 2, ++words) filled[a] = filled[a + 1] = 0;
  // Each word from FFFF to 0000 adds one to the sum: the last free word takes it back.
  const uint16_t last = static_cast<uint16_t>(0xFFFF - words);
  filled[2 * kImageSize - 2] = static_cast<uint8_t>(last >> 8);
  filled[2 * kImageSize - 1] = static_cast<uint8_t>(last);
  peer.InsertPart(filled);
  ASSERT_EQ(PartNow(Radio7370)->verification.failedStep, 0);
  const std::vector<uint8_t> full = peer.Part();
  peer.commands.clear();
  const ToolRun f = RunWith({"program", Path("RADIO.70"), "--yes"});
  EXPECT_EQ(f.status, 1);
  EXPECT_NE(f.out.find("EPROM FULL !  No channels added."), std::string::npos) << f.out;
  EXPECT_EQ(peer.CommandTrail(), kRead64);
  EXPECT_EQ(peer.Part(), full);
}

TEST_F(ProgramTest, TransferFaultsAndTheProgrammersErrorTextAreTroubleAndSaySo) {
  UsedPart(Radio7370);
  EditPair([](std::vector<ChannelRecord>& r) { r[1].rxKHz = 5432; });
  const std::vector<uint8_t> records = ReadBytes(pair);
  struct Case {
    const char* what;
    std::function<void()> plant;
    const char* trail;  // after the read
    const char* says;
    bool changed;
  };
  // The part's cells take no programming from the last byte the run changes on: PB burns the
  // bytes before it and fails there with the device's text.
  std::string failAt;
  auto deadAtTheRunsLastByte = [&](const std::string& line) {
    if (line != "PB") return;
    const std::vector<uint8_t> image = UpperHalf();
    size_t first = 0, last = 0;
    for (size_t i = 0; i < peer.received.size() && i < image.size(); ++i) {
      if (peer.received[i] == image[i]) continue;
      if (last == 0) first = i;
      last = i;
    }
    ASSERT_LT(first, last) << "the run changes more than one byte";
    peer.deadFrom = static_cast<long>(kImageSize + last);
    char text[8];
    std::snprintf(text, sizeof text, "%04lX", peer.deadFrom);
    failAt = text;
  };
  const Case cases[] = {
      {"the transfer cancelled", [&] { peer.cancelReceiveAfter = 40; }, "DB W",
       "XMODEM send: Error in xfer", false},
      {"W refused with a text", [&] { peer.Once("W", test::ErrorText("BUFFER ERROR")); }, "DB W",
       "the programmer answered \"BUFFER ERROR\"", false},
      {"I9 without a prompt", [&] { peer.Once("N", test::NoPrompt()); }, "DB W I9 N",
       "I9 N: no '+' prompt: nothing was programmed", false},
      {"PB error text", [&] { peer.onCommand = deadAtTheRunsLastByte; }, "DB W I9 N PB",
       "PB: the programmer answered \"PROG FAIL AT ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    peer.InsertPart(ReadBytes(Path("part.bin")));
    peer.cancelReceiveAfter = -1;
    peer.deadFrom = -1;
    peer.onCommand = nullptr;
    failAt.clear();
    peer.commands.clear();
    WriteBytes(pair, records);
    c.plant();
    const ToolRun r = RunWith({"program", pair, "--yes"});
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_EQ(peer.CommandTrail(7), c.trail);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    if (!failAt.empty()) {
      EXPECT_NE(r.err.find("PROG FAIL AT " + failAt + "\": the part may have changed"),
                std::string::npos)
          << r.err;
    }
    EXPECT_EQ(peer.Part() != ReadBytes(Path("part.bin")), c.changed);
    EXPECT_EQ(r.out.find("programmed: "), std::string::npos);
  }
}

// Faults on the data the host sends after W, in the programming conversation (on the one
// port held from the read to the read-back): a corrupt or lost block is sent again and the part
// burnt whole; a block altered so that its checksum still passes is burnt wrong and the read-back
// says so.
TEST_F(ProgramTest, ABlockCorruptOrLostIsSentAgainAndOneThatLiesIsCaughtByTheReadBack) {
  UsedPart(Radio7340);
  Run({"diff", Path("part.bin"), pair, "-o", Path("burn.bin")});
  const std::vector<uint8_t> planned = ReadBytes(Path("burn.bin"));
  const std::vector<uint8_t> part = peer.Part();
  ASSERT_EQ(planned.size(), part.size());
  struct Case {
    const char* what;
    HostLineFault::Filter filter;
    int status;
  };
  // The block that holds the first changed byte of the run, and a block of blank bytes.
  size_t changed = 0;
  while (planned[changed] == part[changed]) ++changed;
  size_t blank = 0;
  while (!std::all_of(&planned[blank * 128], &planned[blank * 128 + 128], [](uint8_t b) {
    return b == 0xFF;
  }) || !std::equal(&planned[blank * 128], &planned[blank * 128 + 128], &part[blank * 128]))
    ++blank;
  ASSERT_LT(blank, 256u);
  // Found on the line of a clean run: where the SOH of each of the two blocks lies.
  size_t soh = 0, blankSoh = 0;
  std::vector<uint8_t> line;
  const Case cases[] = {
      {"a corrupt block",
       [&](size_t i, uint8_t& b) {
         if (i == soh + 3 + changed % 128) b ^= 0x10;
         return true;
       },
       0},
      {"a lost block", [&](size_t i, uint8_t&) { return i < soh || i >= soh + 132; }, 0},
      {"a block that lies: its checksum passes",
       [&](size_t i, uint8_t& b) {
         // Two blank bytes as FE and 00: the same 8-bit sum, and both can be burnt.
         if (i == blankSoh + 3) b = 0xFE;
         if (i == blankSoh + 4) b = 0x00;
         return true;
       },
       1},
  };
  peer.requestCrc = false;  // a programmer that asks for the 8-bit checksum
  // Where the block starts: SOH, its number and complement, seen on a clean run.
  {
    const auto toPeer = kit.factory;
    int opens = 0;
    kit.factory = [&](int com, int& e) -> std::unique_ptr<SerialPort> {
      auto p = toPeer(com, e);
      if (!p || ++opens != 1) return p;
      return std::make_unique<HostLineFault>(std::move(p), [&](size_t, uint8_t& b) {
        line.push_back(b);
        return true;
      });
    };
    ASSERT_EQ(RunWith({"program", Path("burn.bin"), "--yes"}).status, 0);
    kit.factory = toPeer;
    auto sohOf = [&](size_t block) {
      const uint8_t number = static_cast<uint8_t>(block + 1);
      size_t at = 0;
      while (at + 132 < line.size() && !(line[at] == 0x01 && line[at + 1] == number &&
                                         line[at + 2] == static_cast<uint8_t>(~number)))
        ++at;
      return at;
    };
    soh = sohOf(changed / 128);
    blankSoh = sohOf(blank);
    ASSERT_LT(soh + 132, line.size());
    ASSERT_LT(blankSoh + 132, line.size());
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    peer.InsertPart(part);
    const auto toPeer = kit.factory;
    int opens = 0;
    kit.factory = [&](int com, int& e) -> std::unique_ptr<SerialPort> {
      auto p = toPeer(com, e);
      if (!p || ++opens != 1) return p;
      return std::make_unique<HostLineFault>(std::move(p), c.filter);
    };
    const ToolRun r = RunWith({"program", Path("burn.bin"), "--yes"});
    kit.factory = toPeer;
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    if (c.status == 0) {
      EXPECT_EQ(peer.Part(), planned);
    } else {
      EXPECT_NE(r.err.find("the part reads back otherwise: 2 bytes differ"), std::string::npos)
          << r.err;
    }
  }
}

TEST_F(ProgramTest, APartThatReadsBackOtherwiseFailsTheCheck) {
  UsedPart(Radio7370);
  EditPair([](std::vector<ChannelRecord>& r) { r[1].rxKHz = 5432; });
  // The line lies about the part after the run: the read-back brings it as it was before.
  const std::vector<uint8_t> before = peer.Part();
  peer.alterBlock = [&](int read, int block, uint8_t* data) {
    if (read > 1) std::copy_n(&before[static_cast<size_t>(block - 1) * 128], 128, data);
    return false;
  };
  const ToolRun r = RunWith({"program", pair, "--yes"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("the part reads back otherwise: "), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("programmed: "), std::string::npos);
  peer.commands.clear();
  const ToolRun unchecked = RunWith({"program", pair, "--yes", "--no-verify"});
  EXPECT_EQ(unchecked.status, 0) << unchecked.err;
  EXPECT_EQ(peer.CommandTrail(), std::string(kRead64) + " DB W I9 N PB");
  EXPECT_NE(unchecked.out.find("not read back (--no-verify)"), std::string::npos);
}

// The workshop's road for every model: the part's pair exported as CSV and imported again
// without the reserved column (every record then has a new record's spares and bits, as one
// typed in CHANNEL ENTRY has), one channel retuned, programmed;
// the run's PB reply lost; the part then holds the pair (diff 0), and neither the retry nor
// a program after it burns anything.
TEST_F(ProgramTest, APairRoundTripLeavesNothingToWriteAgainOnEveryModel) {
  for (RadioType type : test::kAllModels) {
    SCOPED_TRACE(ModelName(type));
    peer.commands.clear();
    // The part's channels as CHANNEL ENTRY makes them (options A and bit 21 are no entry's).
    std::vector<ChannelRecord> entered = mkimage::SampleChannels(type, 6, 3);
    for (ChannelRecord& r : entered) r.optA = r.optBit21 = 1;
    peer.InsertPart(mkimage::DataFile(mkimage::BuildFactoryImage(test::FactoryOf(type, entered)),
                                      EpromSizeKiB(type)));
    WriteBytes(Path("part.bin"), peer.Part());
    ASSERT_EQ(Run({"export", Path("part.bin"), "-o", Path("RADIO")}).status, 0);
    pair = Path(std::string("RADIO.") + ModelExtension(type));
    const ToolRun csv = Run({"export", pair});
    ASSERT_EQ(csv.status, 0) << csv.err;
    // The first channel retuned in the spreadsheet: the last digit of its receive frequency.
    std::string rows = csv.out;
    const size_t row = rows.find('\n') + 1;
    const size_t rxEnd = rows.find(',', rows.find(',', rows.find(',', row) + 1) + 1) - 1;
    rows[rxEnd] = rows[rxEnd] == '0' ? '5' : '0';
    std::string shown;  // the rows without their last column, reserved
    for (size_t from = 0; from < rows.size();) {
      const size_t end = rows.find('\n', from);
      const std::string line = rows.substr(from, end - from);
      shown += line.substr(0, line.rfind(',')) + "\n";
      from = end + 1;
    }
    ASSERT_EQ(shown.substr(0, shown.find('\n')),
              "channel,tx_khz,rx_khz,inhibited,sideband,options,two_tone");
    WriteText(Path("edited.csv"), shown);
    const std::string imported = Path(std::string("NEW.") + ModelExtension(type));
    const ToolRun in = Run({"import", Path("edited.csv"), "--model", ModelName(type), "--config",
                            pair, "-o", Path("NEW")});
    ASSERT_EQ(in.status, 0) << in.err << in.out;

    // The run burnt whole, its PB reply lost: only the retuned channel goes out.
    peer.Once("PB", test::NoPrompt());
    const ToolRun lost = RunWith({"program", imported, "--yes"});
    EXPECT_EQ(lost.status, 2) << lost.out;
    EXPECT_NE(lost.out.find("PROGRAM EPROM would write 1 channel record: "), std::string::npos)
        << lost.out;
    WriteBytes(Path("now.bin"), peer.Part());
    const ToolRun diff = Run({"diff", Path("now.bin"), imported});
    EXPECT_EQ(diff.status, 0) << diff.out;
    EXPECT_NE(diff.out.find("PROGRAM EPROM would write 0 channel records, mark 0 deleted and "
                            "the programming date"),
              std::string::npos)
        << diff.out;
    // The retry, and a program after it, find the pair in the part and send neither W nor PB.
    for (const char* run : {"the retry", "once more"}) {
      SCOPED_TRACE(run);
      peer.commands.clear();
      const ToolRun again = RunWith({"program", imported, "--yes"});
      EXPECT_EQ(again.status, 0) << again.out << again.err;
      EXPECT_NE(again.out.find("PROGRAM EPROM would write 0 channel records"), std::string::npos)
          << again.out;
      EXPECT_NE(again.out.find("nothing to program: the part holds"), std::string::npos)
          << again.out;
      EXPECT_EQ(peer.CommandTrail().find(" W"), std::string::npos) << peer.CommandTrail();
      EXPECT_EQ(peer.CommandTrail().find("PB"), std::string::npos) << peer.CommandTrail();
    }
    EXPECT_EQ(ReadBytes(Path("now.bin")), peer.Part());
  }
}

// The radio's order and serial numbers through a run that writes the general record for a
// reason of its own (a configuration imported with --default-config switches option SN),
// on a 7340 and a 7370: the part's stay; numbers given with --order and --serial are
// written as typed, blanks too; a text PRINT CHANNELS could not take sends nothing.
TEST_F(ProgramTest, TheRadiosNumbersStayInTheRadioAndTypedOnesAreWrittenAsTyped) {
  const std::string order = "ORDER 4711 RADIO 2/9";
  const std::string serial = "SN 0815-AB";
  struct Case {
    std::vector<std::string> options;
    std::string order, serial;  // the part's afterwards
  };
  const Case cases[] = {
      {{}, order, serial},
      {{"--order", "new_order:1", "--serial", "r77"}, "NEW_ORDER:1         ", "R77       "},
      {{"--order", ""}, std::string(20, ' '), serial},
  };
  for (RadioType type : {Radio7340, Radio7370}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(ModelName(type)) + " " + std::to_string(c.options.size()));
      mkimage::FactoryPlan plan = test::FactoryOf(type, mkimage::SampleChannels(type, 4, 3));
      plan.configuration.orderNumber = order;
      plan.configuration.serialNumber = serial;
      plan.configuration.optionSN = true;
      peer.InsertPart(mkimage::DataFile(mkimage::BuildFactoryImage(plan), EpromSizeKiB(type)));
      WriteBytes(Path("part.bin"), peer.Part());
      ASSERT_EQ(Run({"export", Path("part.bin"), "-o", Path("RADIO")}).status, 0);
      const ToolRun csv = Run({"export", Path(std::string("RADIO.") + ModelExtension(type))});
      WriteText(Path("radio.csv"), csv.out);
      ASSERT_EQ(Run({"import", Path("radio.csv"), "--model", ModelName(type), "--default-config",
                     "-o", Path("DEF")})
                    .status,
                0);
      std::vector<std::string> args = {"program", Path(std::string("DEF.") + ModelExtension(type)),
                                       "--yes"};
      args.insert(args.end(), c.options.begin(), c.options.end());
      const ToolRun r = RunWith(args);
      ASSERT_EQ(r.status, 0) << r.err << r.out;
      // The plan names the numbers the general record carries.
      EXPECT_NE(
          r.out.find("    order number \"" + c.order + "\", serial number \"" + c.serial + "\"\n"),
          std::string::npos)
          << r.out;
      const auto after = PartNow(type);
      EXPECT_EQ(after->decode.info.orderText, c.order);
      EXPECT_EQ(after->decode.info.serialText, c.serial);
      EXPECT_FALSE(after->configuration.optionSN);
    }
  }
  // What PRINT CHANNELS could not take is refused before the part is spoken to.
  peer.commands.clear();
  for (const std::vector<std::string>& bad : {std::vector<std::string>{"--order", "A-B"},
                                              {"--serial", "12345678901"},
                                              {"--order", "A B"},
                                              {"--serial", "~"}}) {
    std::vector<std::string> args = {"program", Path("DEF.70"), "--yes"};
    args.insert(args.end(), bad.begin(), bad.end());
    const ToolRun r = RunWith(args);
    EXPECT_EQ(r.status, 2) << bad[1];
    EXPECT_NE(r.err.find(bad[0] + " \"" + bad[1] + "\""), std::string::npos) << r.err;
  }
  const ToolRun image = RunWith({"program", Path("part.bin"), "--yes", "--order", "X"});
  EXPECT_EQ(image.status, 2);
  EXPECT_NE(image.err.find("--order goes with a channel file pair"), std::string::npos);
  EXPECT_TRUE(peer.commands.empty());
}

// A retry after a run that failed at the program command or at the read-back: the part
// ends with the run burnt once. One that took the run holds the pair: the retry sends
// neither W nor PB and says so; one that took nothing gets the whole run.
TEST_F(ProgramTest, ARetryBurnsTheRunOnceAndAPartThatHoldsThePairNothing) {
  struct Case {
    const char* what;
    std::function<void()> plant;
    bool burns;     // the part takes the first run
    int firstExit;  // of the first run
  };
  const auto inner = peer.onCommand;
  const Case cases[] = {
      {"PB refused, nothing burnt", [&] { peer.Once("PB", test::ErrorText("PROG FAIL AT 8123")); },
       false, 2},
      {"PB's reply lost, the part burnt", [&] { peer.Once("PB", test::NoPrompt()); }, true, 2},
      {"PB's reply lost, nothing burnt",
       [&] {
         peer.deadFrom = 0;  // a part that takes nothing: PB's failure, and its text lost
         peer.Once("PB", test::NoPrompt());
       },
       false, 2},
      {"the read-back failed",
       [&] {
         peer.onCommand = [&, inner](const std::string& line) {
           if (inner) inner(line);
           if (line == "PB") peer.Once("R", test::ErrorText("NO DATA"));
         };
       },
       true, 2},
      {"programmed and read back", [] {}, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UsedPart(Radio7370);
    EditPair([](std::vector<ChannelRecord>& r) {
      r[1].rxKHz = 5432;
      r.push_back(mkimage::SampleChannels(Radio7370, 1, 77, 60)[0]);
    });
    const int datesBefore = PartNow(Radio7370)->decode.info.dateCount;
    peer.programmed = 0;
    c.plant();
    const ToolRun first = RunWith({"program", pair, "--yes"});
    EXPECT_EQ(first.status, c.firstExit) << first.out << first.err;
    peer.onCommand = inner;
    peer.deadFrom = -1;
    EXPECT_EQ(peer.programmed, c.burns ? 1 : 0);

    peer.commands.clear();
    const ToolRun retry = RunWith({"program", pair, "--yes"});
    EXPECT_EQ(retry.status, 0) << retry.out << retry.err;
    if (c.burns) {
      EXPECT_EQ(peer.CommandTrail(), kRead64);
      EXPECT_NE(retry.out.find("nothing to program: the part holds " + pair + " already"),
                std::string::npos)
          << retry.out;
    } else {
      EXPECT_EQ(peer.CommandTrail(), std::string(kRead64) + " DB W I9 N PB " + kRead64);
    }
    EXPECT_EQ(peer.programmed, 1);
    const auto after = PartNow(Radio7370);
    EXPECT_EQ(after->verification.failedStep, 0);
    EXPECT_EQ(after->decode.info.dateCount, datesBefore + 1);
    bool found60 = false, retuned = false;
    for (const ChannelRecord& r : RecordsOf(after->channels)) {
      found60 = found60 || r.channelNumber == 60;
      retuned = retuned || (r.channelNumber == 2 && r.rxKHz == 5432);
    }
    EXPECT_TRUE(found60);
    EXPECT_TRUE(retuned);
  }
}

// Standard input that, when the question is read, first lets another program at the port,
// then answers.
class AnswerAfter : public std::streambuf {
 public:
  AnswerAfter(std::function<void()> meanwhile, std::string answer)
      : meanwhile_(std::move(meanwhile)), answer_(std::move(answer)) {}

 protected:
  int_type underflow() override {
    if (asked_) return gptr() < egptr() ? traits_type::to_int_type(*gptr()) : traits_type::eof();
    asked_ = true;
    meanwhile_();
    setg(answer_.data(), answer_.data(), answer_.data() + answer_.size());
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::function<void()> meanwhile_;
  std::string answer_;
  bool asked_ = false;
};

TEST_F(ProgramTest, ThePortIsHeldFromTheReadThroughTheQuestionToTheReadBack) {
  UsedPart(Radio7370);
  EditPair([](std::vector<ChannelRecord>& r) { r[1].rxKHz = 5432; });
  ToolRun other;
  size_t commandsAtQuestion = 0;
  AnswerAfter answers(
      [&] {
        commandsAtQuestion = peer.commands.size();
        other = Run({"probe"});
      },
      "y\n");
  std::istream in(&answers);
  std::ostringstream out, err;
  ToolContext context{out, err, kit, vclock, false, openDevice, archiveDir, dir.path().string()};
  context.in = &in;
  context.inIsTerminal = true;
  const int status = tavir::tool::Run({"program", pair}, context);
  EXPECT_EQ(status, 0) << out.str() << err.str();
  // Another program on the same port while the question waits finds it in use.
  EXPECT_EQ(other.status, 2) << other.out << other.err;
  EXPECT_NE(other.err.find("the port is in use by another program"), std::string::npos)
      << other.err;
  EXPECT_EQ(commandsAtQuestion, 7u);  // the read
  EXPECT_EQ(peer.CommandTrail(), std::string(kRead64) + " DB W I9 N PB " + kRead64);
  EXPECT_EQ(peer.opens, 1);
  EXPECT_EQ(peer.closes, 1);
  EXPECT_NE(err.str().find("Leave this EPROM in the MA1000's socket"), std::string::npos)
      << err.str();
  EXPECT_NE(out.str().find("; the part reads back as burnt"), std::string::npos) << out.str();
}

// A whole 64 KiB image over a used part is burnt from the image half on: a first change at
// 8000 goes, one at 7FFF is refused.
TEST_F(ProgramTest, AWholeImageOverAUsedPartMayChangeOnlyFromTheImageHalfOn) {
  UsedPart(Radio7370);
  const std::vector<uint8_t> part = peer.Part();
  ASSERT_EQ(part.size(), 65536u);
  // 8000: a bit of the image's first byte cleared, a blank word at the image's end taking
  // the sum back (FFFF to 2^n - 1 adds 2^n, as the cleared bit took it).
  std::vector<uint8_t> upper = part;
  int bit = 7;
  while (bit >= 0 && (upper[0x8000] & (1 << bit)) == 0) --bit;
  ASSERT_GE(bit, 0);
  ASSERT_EQ(upper[0xFFF0], 0xFF);
  ASSERT_EQ(upper[0xFFF1], 0xFF);
  upper[0x8000] = static_cast<uint8_t>(upper[0x8000] & ~(1 << bit));
  const uint16_t taken = static_cast<uint16_t>((1u << (bit + 8)) - 1);
  upper[0xFFF0] = static_cast<uint8_t>(taken >> 8);
  upper[0xFFF1] = static_cast<uint8_t>(taken);
  WriteBytes(Path("upper.bin"), upper);
  // 7FFF: a bit of the lower half's last byte cleared.
  std::vector<uint8_t> lower = part;
  ASSERT_NE(lower[0x7FFF], 0);
  lower[0x7FFF] = static_cast<uint8_t>(lower[0x7FFF] & (lower[0x7FFF] - 1));
  WriteBytes(Path("lower.bin"), lower);

  const ToolRun low = RunWith({"program", Path("lower.bin"), "--yes"});
  EXPECT_EQ(low.status, 1) << low.out << low.err;
  EXPECT_NE(low.err.find("its lower half differs from the part's at 7FFF"), std::string::npos)
      << low.err;
  EXPECT_EQ(peer.Part(), part);
  const ToolRun up = RunWith({"program", Path("upper.bin"), "--yes"});
  EXPECT_EQ(up.status, 0) << up.out << up.err;
  EXPECT_NE(up.out.find(" bytes in 8000-FFF"), std::string::npos) << up.out;
  EXPECT_EQ(peer.Part(), upper);
}

// --dry-run: the part read, the plan and every refusal printed, neither W nor PB sent, no
// question asked; exit 0 when it would burn (or the part holds FILE), 1 when refused.
TEST_F(ProgramTest, ADryRunReadsAndPlansAndSendsNeitherWriteNorProgram) {
  UsedPart(Radio7370);
  const std::string held = Path("held.70");
  fs::copy_file(pair, held);
  fs::copy_file(CompanionPath(pair), CompanionPath(held));
  EditPair([](std::vector<ChannelRecord>& r) { r[1].rxKHz = 5432; });
  const std::vector<uint8_t> records = ReadBytes(pair);
  // A whole image whose lower half differs from the part's.
  std::vector<uint8_t> lower = peer.Part();
  ASSERT_NE(lower[0x7FFF], 0);
  lower[0x7FFF] = static_cast<uint8_t>(lower[0x7FFF] & (lower[0x7FFF] - 1));
  WriteBytes(Path("lower.bin"), lower);
  struct Case {
    const char* what;
    std::string file;
    std::function<void()> setup;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {"a pair that burns", pair, [] {}, 0, "PROGRAM EPROM would write 1 channel record: 2"},
      {"a pair the part holds", held, [] {}, 0, "nothing to program: the part holds"},
      {"a pair refused by the rules", pair,
       [&] { EditPair([](std::vector<ChannelRecord>& r) { r[3].rxKHz = 31000; }); }, 1,
       "PROGRAM EPROM would refuse channel 4"},
      {"an image refused", Path("lower.bin"), [] {}, 1, "its lower half differs"},
  };
  const std::vector<uint8_t> before = peer.Part();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(pair, records);
    c.setup();
    peer.commands.clear();
    const ToolRun r = RunWith({"program", c.file, "--dry-run"});  // no terminal, no --yes
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << r.out << r.err;
    EXPECT_EQ(peer.CommandTrail(), kRead64);
    EXPECT_EQ(peer.Part(), before);
    EXPECT_EQ(r.err.find("[y/N]"), std::string::npos);
  }
}

TEST_F(ProgramTest, JsonTellsWhatWasReadAndArchivedThePlanWhatWasBurntAndTheVerdict) {
  UsedPart(Radio7370);
  archiveDir = Path("archive");
  EditPair([](std::vector<ChannelRecord>& r) { r[1].rxKHz = 5432; });
  const ToolRun dry = RunWith({"program", pair, "--dry-run", "--json"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  const JsonValue d = JsonReader::Parse(dry.out);
  EXPECT_EQ(d["verdict"].text, "would burn");
  EXPECT_TRUE(d["dry_run"].boolean);
  EXPECT_EQ(d["read"]["bytes"].number, 65536);
  EXPECT_NE(d["read"]["archived"].text.find("-7370-read.bin"), std::string::npos);
  EXPECT_TRUE(d["plan"]["burns"].boolean);
  EXPECT_EQ(d["plan"]["channels_written"][0]["channel"].number, 2);
  EXPECT_EQ(d["burnt"].kind, JsonValue::Null);

  const ToolRun r = RunWith({"program", pair, "--yes", "--json"});
  EXPECT_EQ(r.status, 0) << r.err;
  const JsonValue j = JsonReader::Parse(r.out);  // nothing but the object
  EXPECT_EQ(j["file"].text, pair);
  EXPECT_EQ(j["kind"].text, "pair");
  EXPECT_EQ(j["verdict"].text, "programmed");
  EXPECT_EQ(j["read"]["archived"].kind, JsonValue::Null);  // the same part, kept already
  EXPECT_EQ(j["plan"]["channels_written"].items.size(), 1u);
  const std::string burnt = j["burnt"]["archived"].text;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(burnt.find("-7370-burn"), std::string::npos) << burnt;
  EXPECT_EQ(ReadBytes(Path("archive/" + burnt)), UpperHalf());
  EXPECT_EQ(j["burnt"]["read_back"].text, "as burnt");
  EXPECT_FALSE(j["burnt"]["whole_device"].boolean);
  EXPECT_FALSE(j["holds_already"].boolean);

  const ToolRun again = RunWith({"program", pair, "--yes", "--json"});
  EXPECT_EQ(again.status, 0);
  const JsonValue a = JsonReader::Parse(again.out);
  EXPECT_EQ(a["verdict"].text, "holds already");
  EXPECT_TRUE(a["holds_already"].boolean);
  EXPECT_EQ(a["burnt"].kind, JsonValue::Null);

  EditPair([](std::vector<ChannelRecord>& r) { r[3].rxKHz = 31000; });
  const ToolRun refused = RunWith({"program", pair, "--yes", "--json"});
  EXPECT_EQ(refused.status, 1);
  const JsonValue f = JsonReader::Parse(refused.out);
  EXPECT_EQ(f["verdict"].text, "refused");
  EXPECT_FALSE(f["plan"]["burns"].boolean);
  EXPECT_NE(f["plan"]["messages"][0].text.find("would refuse channel 4"), std::string::npos);

  peer.silent = true;
  const ToolRun silent = RunWith({"program", pair, "--yes", "--json"});
  EXPECT_EQ(silent.status, 2);
  const JsonValue t = JsonReader::Parse(silent.out);
  EXPECT_EQ(t["verdict"].text, "trouble");
  EXPECT_EQ(t["read"].kind, JsonValue::Null);
}

}  // namespace
}  // namespace tavir::tool::testing
