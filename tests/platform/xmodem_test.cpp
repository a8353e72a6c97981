// The XMODEM engine on a virtual clock, over a line in memory.
#include "platform/xmodem.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/memory_line.h"

namespace tavir {
namespace {

using testing::Frame;
using testing::MemoryLine;
using testing::RunPair;

// NAK plays two parts: before the first block it is the receiver's request for checksum blocks,
// where 'C' asks for CRC ones; later it refuses a block or an EOT.
constexpr uint8_t kEot = 0x04, kAck = 0x06, kNak = 0x15, kCan = 0x18;

// The fixed seed makes the bytes the same on every run, so a failing case can be repeated. Equal
// seeds also give equal beginnings: Pattern(100) is the start of Pattern(300).
std::vector<uint8_t> Pattern(size_t size, uint32_t seed = 1) {
  std::vector<uint8_t> v(size);
  std::mt19937 rng(seed);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

// Rounds the size up to whole blocks and fills the new tail with 1Ah, as the sender must. With
// blocks of 128, 129 bytes become 256, 128 stay as they are, and an empty vector stays empty.
std::vector<uint8_t> Padded(std::vector<uint8_t> v, size_t block) {
  v.resize((v.size() + block - 1) / block * block, 0x1A);
  return v;
}

TEST(XmodemCheck, KnownValues) {
  const std::string text = "123456789";
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  EXPECT_EQ(XmodemCrc16(p, text.size()), 0x31C3);  // CRC-16/XMODEM check value
  // The digits '1' to '9' are 31h to 39h and add up to 477 = 1DDh; the checksum keeps the low
  // byte, DDh.
  EXPECT_EQ(XmodemChecksum(p, text.size()), static_cast<uint8_t>(0x1DD & 0xFF));
}

// The CRC as XMODEM defines it, one bit at a time: the reference for the table-driven one.
uint16_t BitwiseCrc16(const std::vector<uint8_t>& data) {
  uint16_t crc = 0;
  for (uint8_t byte : data) {
    // The byte enters at the top of the register because bits leave from the top. For the single
    // byte 01h the register is 0100h, seven shifts make it 8000h, and the eighth drops the top bit
    // and leaves 1021h.
    crc = static_cast<uint16_t>(crc ^ (byte << 8));
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

TEST(XmodemCheck, CrcMatchesTheBitwiseDefinition) {
  // Every byte value alone and after a prefix, so that each table entry is used from a
  // non-zero register too, and whole blocks of random data.
  for (int value = 0; value < 256; ++value) {
    // The two-byte prefix leaves the same register each time, so the 256 last bytes still select
    // 256 different table entries.
    for (const std::vector<uint8_t>& data :
         {std::vector<uint8_t>{static_cast<uint8_t>(value)},
          std::vector<uint8_t>{0xA5, 0x3C, static_cast<uint8_t>(value)}}) {
      EXPECT_EQ(XmodemCrc16(data.data(), data.size()), BitwiseCrc16(data)) << value;
    }
  }
  // The first two sizes are the data lengths of the two XMODEM block formats; 1000 shows that the
  // CRC does not depend on such a length.
  for (size_t size : {size_t{128}, size_t{1024}, size_t{1000}}) {
    const auto data = Pattern(size, static_cast<uint32_t>(size));
    EXPECT_EQ(XmodemCrc16(data.data(), data.size()), BitwiseCrc16(data)) << size;
  }
}

// blockSize is the sender's choice and mode the receiver's, so the two are set on different ends
// in the test.
struct RoundTripCase {
  XferCheck mode;
  size_t size;
  int blockSize;
};

class XmodemRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(XmodemRoundTrip, ReceiverGetsTheDataPaddedToWholeBlocks) {
  const auto c = GetParam();
  VirtualClock clock;
  // End a belongs to the sender and end b to the receiver. Both transfers must share this one
  // clock, or their time-outs would not be comparable.
  MemoryLine line(clock);
  std::vector<uint8_t> data = Pattern(c.size, static_cast<uint32_t>(c.size));
  std::vector<uint8_t> got;
  auto sender =
      MakeMemoryTransfer(line.a, clock, XferDirection::Send, data, XferOptions{c.blockSize});
  auto receiver = MakeMemoryTransfer(line.b, clock, XferDirection::Receive, got);
  // Set on the receiver alone: the sender has to learn the mode from the first request byte.
  receiver->SetCheckMode(c.mode);
  RunPair(*receiver, *sender);
  ASSERT_EQ(sender->State(), XferState::Completed) << sender->ErrorNumber();
  ASSERT_EQ(receiver->State(), XferState::Completed) << receiver->ErrorNumber();
  EXPECT_EQ(got, Padded(data, static_cast<size_t>(c.blockSize)));
  // Rounded up: 129 bytes in blocks of 128 make 2, and an empty file makes 0. The case of 65536
  // bytes makes 512, so BlockNumber() must go on counting although the number in the frame is a
  // single byte.
  const int blocks = static_cast<int>((c.size + c.blockSize - 1) / c.blockSize);
  EXPECT_EQ(sender->BlockNumber(), blocks);
  EXPECT_EQ(receiver->BlockNumber(), blocks);
  EXPECT_EQ(receiver->Retries(), 0) << "a clean run";
  EXPECT_EQ(sender->Retries(), 0);
  EXPECT_EQ(line.b.SentBytes().front(), c.mode == XferCheck::Crc16 ? 'C' : kNak);
  // Each 128-byte block carries one or two check bytes as the receiver asked.
  const size_t frame = 3 + static_cast<size_t>(c.blockSize) + (c.mode == XferCheck::Crc16 ? 2 : 1);
  EXPECT_EQ(line.a.SentBytes().size(), blocks * frame + 2);  // and EOT twice
}

INSTANTIATE_TEST_SUITE_P(Sizes, XmodemRoundTrip,
                         ::testing::Values(RoundTripCase{XferCheck::Checksum, 0, 128},
                                           RoundTripCase{XferCheck::Checksum, 1, 128},
                                           RoundTripCase{XferCheck::Checksum, 128, 128},
                                           RoundTripCase{XferCheck::Crc16, 129, 128},
                                           RoundTripCase{XferCheck::Crc16, 32768, 128},
                                           RoundTripCase{XferCheck::Checksum, 65536,
                                                         128},  // block numbers wrap
                                           RoundTripCase{XferCheck::Crc16, 3000, 1024},
                                           RoundTripCase{XferCheck::Checksum, 1024, 1024}));

// Three unanswered 'C' requests are followed by NAKs at the same pace. The change must alter the
// check expected in the next block too, not just the request byte.
TEST(XmodemReceive, CrcRequestsFallBackToNakWhenUnanswered) {
  VirtualClock clock;
  MemoryLine line(clock);
  std::vector<uint8_t> got;
  auto r = MakeMemoryTransfer(line.b, clock, XferDirection::Receive, got);
  r->SetCheckMode(XferCheck::Crc16);
  // The step limit turns a receiver that stops asking into a failed assertion instead of an
  // endless loop.
  for (int i = 0; i < 4000 && line.b.sent.size() < 5; ++i) r->Step();
  // An ASSERT, because the loop below indexes the first five entries.
  ASSERT_GE(line.b.sent.size(), 5u);
  EXPECT_EQ(line.b.SentBytes(), (std::vector<uint8_t>{'C', 'C', 'C', kNak, kNak}));
  for (size_t i = 1; i < 5; ++i) {
    // Entries of sent are pairs of the virtual time and the byte. The 100 ms of slack allows for
    // the time that one waiting step may add.
    const uint64_t gap = line.b.sent[i].first - line.b.sent[i - 1].first;
    EXPECT_GE(gap, 3000u);
    EXPECT_LT(gap, 3100u);
  }
  // A checksum block is now taken.
  line.b.Inject(Frame(1, {1, 2, 3}, false));
  r->Step();
  EXPECT_EQ(r->BlockNumber(), 1);
  EXPECT_EQ(line.b.SentBytes().back(), kAck);
  EXPECT_EQ(r->Retries(), 0) << "requests on a silent line before the first block";
}

// A watch of the caller's that knows its own peer: '<' opens a message, '>' ends it.
class AngleWatch : public PeerByteWatch {
 public:
  // Setting inside before testing for '>' lets '<' open a message, while a '>' outside one stays
  // noise. In "..<NO PART>" the dots are Noise, '<' to 'T' are Message and the last '>' gives End.
  Verdict Take(uint8_t byte) override {
    taken.push_back(static_cast<char>(byte));
    if (byte == '<') inside = true;
    if (inside && byte == '>') return Verdict::End;
    return inside ? Verdict::Message : Verdict::Noise;
  }
  // Silence drops a message that was begun, so a later '>' cannot end it.
  Verdict Quiet() override {
    inside = false;
    return Verdict::Noise;
  }
  void BrokenOff() override { inside = false; }
  // Keeps the noise bytes as well, so a test can see that the transfer handed over the whole input
  // in order.
  std::string taken;
  bool inside = false;
};

TEST(XmodemReceive, TheBytesOutsideTheProtocolAreTheWatchsToJudge) {
  // The transfer knows no peer's messages of its own: the caller's watch ends it on its
  // message, and without a watch the same bytes (an apostrophe text too) are line noise.
  for (const std::string bytes : {"..<NO PART>", "'BUFFER ERROR'\r\n+"}) {
    for (const bool watched : {true, false}) {
      SCOPED_TRACE(bytes + (watched ? " watched" : " unwatched"));
      VirtualClock clock;
      MemoryLine line(clock);
      std::vector<uint8_t> got;
      // The transfer gets a plain pointer to the watch. Declared before the transfer, the watch is
      // destroyed after it.
      AngleWatch watch;
      auto r = MakeMemoryTransfer(line.b, clock, XferDirection::Receive, got,
                                  XferOptions{128, watched ? &watch : nullptr});
      r->Step();             // the first request
      // What end b sent waits in end a's inbox. If it stayed there, the sender created below would
      // find a request at once and start early.
      line.a.inbox.clear();  // lost: the sender starts on the next one
      line.b.Inject(std::vector<uint8_t>(bytes.begin(), bytes.end()));
      const uint64_t start = clock.NowMs();
      // 2500 ms is less than the 3000 ms between requests, so the loop can end before the next
      // one, which the sender needs. It ends sooner when the watch aborts the transfer.
      while (clock.NowMs() - start < 2500 && r->Step() == XferState::Running) {
      }
      // Index 2 is the '<' of the first text and the 'U' of the second; only the first contains a
      // message that AngleWatch knows.
      const bool ends = watched && bytes[2] == '<';
      if (ends) {
        EXPECT_EQ(r->State(), XferState::Aborted);
        EXPECT_EQ(r->ErrorNumber(), kXferPeerMessage);
        EXPECT_EQ(watch.taken, bytes);
        continue;
      }
      ASSERT_EQ(r->State(), XferState::Running) << r->ErrorNumber();
      // Two whole blocks, so the result can be compared without padding.
      std::vector<uint8_t> data = Pattern(2 * 128);
      auto s = MakeMemoryTransfer(line.a, clock, XferDirection::Send, data);
      RunPair(*r, *s);
      ASSERT_EQ(r->State(), XferState::Completed) << r->ErrorNumber();
      EXPECT_EQ(got, data);
    }
  }
}

TEST(XmodemReceive, SilentLineTimesOutAfterTenRequests) {
  VirtualClock clock;
  MemoryLine line(clock);
  std::vector<uint8_t> got;
  auto r = MakeMemoryTransfer(line.b, clock, XferDirection::Receive, got);
  // The limit on steps is far above what the time-out needs; reaching it leaves the state Running,
  // and the checks below fail.
  int steps = 0;
  while (r->Step() == XferState::Running && steps < 100000) ++steps;
  EXPECT_EQ(r->State(), XferState::Aborted);
  EXPECT_EQ(r->ErrorNumber(), kXferTimedOut);
  const auto sent = line.b.SentBytes();
  // The default mode asks with NAK from the start. Ten requests, each with a wait of 3 s, give the
  // 30 s checked below.
  EXPECT_EQ(std::count(sent.begin(), sent.end(), kNak), 10);
  EXPECT_EQ(sent.back(), kCan);  // the sender is told
  // The clock is new in this test, so its reading serves as the elapsed time.
  EXPECT_GE(clock.NowMs(), 30000u);
  EXPECT_LT(clock.NowMs(), 31000u);
}

TEST(XmodemReceive, TimesOutEvenWhenThePortDoesNotMoveTheClock) {
  // A port whose waits return at once without time passing must not hang the transfer.
  class Deaf : public MemoryLine::End {
   public:
    using End::End;
    // Reports silence at once and leaves the clock alone, so a receiver that relied on its waits
    // to move time forward would step up to the limit below.
    bool WaitReadable(int) override { return false; }
  };
  VirtualClock clock;
  Deaf port(clock);
  std::vector<uint8_t> got;
  auto r = MakeMemoryTransfer(port, clock, XferDirection::Receive, got);
  int steps = 0;
  while (r->Step() == XferState::Running && steps < 100000) ++steps;
  EXPECT_EQ(r->State(), XferState::Aborted);
  EXPECT_EQ(r->ErrorNumber(), kXferTimedOut);
}

// A repeated number means that the sender missed the ACK. The receiver has to answer again, or the
// sender would go on repeating, but must not write the data a second time.
TEST(XmodemReceive, DuplicateBlockIsAcknowledgedAgainAndKeptOnce) {
  VirtualClock clock;
  MemoryLine line(clock);
  std::vector<uint8_t> got;
  auto r = MakeMemoryTransfer(line.b, clock, XferDirection::Receive, got);
  r->Step();  // NAK
  line.b.Inject(Frame(1, {0x11}, false));
  r->Step();
  line.b.Inject(Frame(1, {0x11}, false));  // our ACK was lost on its way
  r->Step();
  line.b.Inject(Frame(2, {0x22}, false));
  r->Step();
  // The first EOT is answered with NAK and the second with ACK, so ending takes two steps.
  line.b.Inject({kEot});
  r->Step();
  line.b.Inject({kEot});
  r->Step();
  EXPECT_EQ(r->State(), XferState::Completed);
  // In order: the request, block 1, its repetition, block 2, the refused EOT, the accepted EOT.
  EXPECT_EQ(line.b.SentBytes(), (std::vector<uint8_t>{kNak, kAck, kAck, kAck, kNak, kAck}));
  // Two blocks, not three. Had the repetition been written, offset 128 would hold 11h instead of
  // 22h.
  ASSERT_EQ(got.size(), 256u);
  EXPECT_EQ(got[0], 0x11);
  EXPECT_EQ(got[128], 0x22);
}

// In each case the last number is the bad one; those before it are good and must stay in the
// output.
struct BadSequenceCase {
  const char* name;
  std::vector<uint8_t> numbers;  // block numbers in the order sent
  size_t kept;                   // bytes written before the bad one
};

class XmodemOutOfSequence : public ::testing::TestWithParam<BadSequenceCase> {};

TEST_P(XmodemOutOfSequence, CancelsTheTransfer) {
  const auto c = GetParam();
  VirtualClock clock;
  MemoryLine line(clock);
  std::vector<uint8_t> got;
  auto r = MakeMemoryTransfer(line.b, clock, XferDirection::Receive, got);
  r->Step();
  for (uint8_t n : c.numbers) {
    // The data starts with the block's own number and fills a whole block, so each accepted frame
    // adds 128 bytes.
    line.b.Inject(Frame(n, {n}, false));
    r->Step();
  }
  EXPECT_EQ(r->State(), XferState::Aborted);
  EXPECT_EQ(r->ErrorNumber(), kXferOutOfSequence);
  const auto sent = line.b.SentBytes();
  // At least two, because a single CAN counts as noise for the other side.
  EXPECT_GE(std::count(sent.begin(), sent.end(), kCan), 2);
  EXPECT_EQ(got.size(), c.kept);
}

// Only a repetition of the block just taken is a duplicate. After 1 and 2 another 1 is an error,
// and so is 0 at the very start, although no block has been counted yet.
INSTANTIATE_TEST_SUITE_P(Cases, XmodemOutOfSequence,
                         ::testing::Values(BadSequenceCase{"skip", {1, 3}, 128},
                                           BadSequenceCase{"backwards", {1, 0}, 128},
                                           BadSequenceCase{"two_back", {1, 2, 1}, 256},
                                           BadSequenceCase{"start_at_two", {2}, 0},
                                           BadSequenceCase{"start_at_zero", {0}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(XmodemReceive, BadBlockIsRefusedOnlyOnceTheLineIsQuiet) {
  VirtualClock clock;
  MemoryLine line(clock);
  std::vector<uint8_t> got;
  auto r = MakeMemoryTransfer(line.b, clock, XferDirection::Receive, got);
  r->Step();
  auto bad = Frame(1, {9}, false);
  // For block 1 the right value is FEh, the number with all bits inverted.
  bad[2] = 0x00;  // complement does not match
  line.b.Inject(bad);
  r->Step();
  // Taken after the step, so it includes any time the receiver spent on the bad block.
  const uint64_t blockEnd = clock.NowMs();
  // The sender's junk keeps arriving for a while: no NAK until it stops.
  for (int i = 0; i < 5; ++i) {
    line.b.Inject({0x55, 0x66});
    // 400 ms is shorter than the second of silence the receiver waits for, so each pair of bytes
    // must start that wait afresh. Five rounds keep the line busy for 2000 ms.
    clock.Advance(400);
    r->Step();
    EXPECT_EQ(line.b.sent.size(), 1u) << "NAK sent while the line was busy";
  }
  const uint64_t junkEnd = clock.NowMs();
  for (int i = 0; i < 200 && line.b.sent.size() == 1; ++i) r->Step();
  ASSERT_EQ(line.b.sent.size(), 2u);
  EXPECT_EQ(line.b.sent[1].second, kNak);
  // The last junk was put in 400 ms before junkEnd, and the silent second may count from there:
  // the NAK may come from junkEnd + 600 on.
  EXPECT_GE(line.b.sent[1].first, junkEnd + 1000 - 400);
  EXPECT_GT(line.b.sent[1].first, blockEnd + 2000);
  // The refused block must leave the expected number at 1, so that the repetition is taken as new.
  line.b.Inject(Frame(1, {9}, false));
  r->Step();
  EXPECT_EQ(r->BlockNumber(), 1);
  EXPECT_EQ(got[0], 9);
}

struct CorruptBlockCase {
  const char* name;
  // Counted from 0: start byte 0, number 1, complement 2, data 3 to 130, then the checksum at 131,
  // or the CRC at 131 and 132 with the high byte first.
  size_t offset;  // byte of the frame to change
  bool crc;
};

class XmodemCorruptBlock : public ::testing::TestWithParam<CorruptBlockCase> {};

TEST_P(XmodemCorruptBlock, IsNeverWrittenAndIsAskedAgain) {
  const auto c = GetParam();
  VirtualClock clock;
  MemoryLine line(clock);
  std::vector<uint8_t> got;
  auto r = MakeMemoryTransfer(line.b, clock, XferDirection::Receive, got);
  r->SetCheckMode(c.crc ? XferCheck::Crc16 : XferCheck::Checksum);
  r->Step();
  auto f = Frame(1, Pattern(128), c.crc);
  // One flipped bit changes a data byte by 16, which even the one-byte checksum notices. In the
  // number or the complement it breaks the match between the two.
  f[c.offset] ^= 0x10;
  line.b.Inject(f);
  // The request is the first byte sent, so the loop runs until the answer to the bad block is out.
  // Several steps are needed because the receiver waits for silence before refusing.
  for (int i = 0; i < 500 && line.b.sent.size() < 2; ++i) r->Step();
  EXPECT_TRUE(got.empty());
  ASSERT_EQ(line.b.sent.size(), 2u);
  EXPECT_EQ(line.b.sent[1].second, kNak);
  EXPECT_EQ(r->State(), XferState::Running);
}

// Offset 132 exists only in a CRC frame, which is 133 bytes long; a checksum frame ends at 131.
INSTANTIATE_TEST_SUITE_P(Cases, XmodemCorruptBlock,
                         ::testing::Values(CorruptBlockCase{"number", 1, false},
                                           CorruptBlockCase{"complement", 2, true},
                                           CorruptBlockCase{"first_data", 3, false},
                                           CorruptBlockCase{"last_data", 130, true},
                                           CorruptBlockCase{"checksum", 131, false},
                                           CorruptBlockCase{"crc_low", 132, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(XmodemReceive, OneCanIsNoiseTwoCancel) {
  VirtualClock clock;
  MemoryLine line(clock);
  std::vector<uint8_t> got;
  auto r = MakeMemoryTransfer(line.b, clock, XferDirection::Receive, got);
  r->Step();
  line.b.Inject({kCan});
  // The block follows the lone CAN directly. One step has to skip the CAN and still find the start
  // of the frame.
  line.b.Inject(Frame(1, {7}, false));
  r->Step();
  EXPECT_EQ(r->State(), XferState::Running);
  EXPECT_EQ(r->BlockNumber(), 1);
  // Nothing lies between these two, which sets them apart from the CAN above.
  line.b.Inject({kCan, kCan});
  r->Step();
  EXPECT_EQ(r->State(), XferState::Aborted);
  EXPECT_EQ(r->ErrorNumber(), kXferCancelled);
}

// The transfer ends on a second EOT with no block between it and the first. One EOT earns a NAK,
// which a real sender answers with another EOT and a misread one with the block again.
TEST(XmodemReceive, StrayEotDoesNotEndTheTransfer) {
  VirtualClock clock;
  MemoryLine line(clock);
  std::vector<uint8_t> got;
  auto r = MakeMemoryTransfer(line.b, clock, XferDirection::Receive, got);
  r->Step();
  line.b.Inject(Frame(1, {1}, false));
  r->Step();
  // Block 4's SOH is lost in the middle of a transfer: its number, 04h, looks like EOT.
  line.b.Inject({kEot});
  r->Step();
  EXPECT_EQ(r->State(), XferState::Running);
  EXPECT_EQ(line.b.SentBytes().back(), kNak);
  line.b.Inject(Frame(2, {2}, false));
  r->Step();
  EXPECT_EQ(r->BlockNumber(), 2);
  EXPECT_EQ(r->State(), XferState::Running);
  // Block 2 has cleared the memory of the earlier EOT. If it had not, this one would count as the
  // second and end the transfer too soon.
  line.b.Inject({kEot});
  r->Step();
  EXPECT_EQ(r->State(), XferState::Running);  // an EOT after a block is refused once again
  line.b.Inject({kEot});
  r->Step();
  EXPECT_EQ(r->State(), XferState::Completed);
  EXPECT_EQ(got.size(), 256u);
}

// The caller gets control back after each block, even with more of them waiting. The frames are
// queued together so that a greedy receiver would jump straight to 5.
TEST(XmodemReceive, StepTakesAtMostOneBlock) {
  VirtualClock clock;
  MemoryLine line(clock);
  std::vector<uint8_t> got;
  auto r = MakeMemoryTransfer(line.b, clock, XferDirection::Receive, got);
  r->Step();
  for (uint8_t n = 1; n <= 5; ++n) line.b.Inject(Frame(n, {n}, false));
  for (int expected = 1; expected <= 5; ++expected) {
    r->Step();
    EXPECT_EQ(r->BlockNumber(), expected);
  }
}

TEST(XmodemReceive, EndlessNoiseEndsInAbortNotAHang) {
  VirtualClock clock;
  MemoryLine line(clock);
  std::mt19937 rng(7);
  // Printable noise, without the apostrophe that would open an error text of the sender.
  line.b.noise = [&rng] {
    // The values run from 20h to 5Fh, so no control byte can occur: nothing starts a block, ends
    // the transfer or cancels it.
    const auto b = static_cast<uint8_t>(0x20 + rng() % 64);
    return b == '\'' ? uint8_t{'"'} : b;
  };
  std::vector<uint8_t> got;
  auto r = MakeMemoryTransfer(line.b, clock, XferDirection::Receive, got);
  int steps = 0;
  while (r->Step() == XferState::Running && steps < 1000000) ++steps;
  EXPECT_EQ(r->State(), XferState::Aborted);
  // The line is never silent, so the receiver must give up by counting errors; a time-out for
  // silence would not come.
  EXPECT_EQ(r->ErrorNumber(), kXferTooManyErrors);
  EXPECT_TRUE(got.empty());
}

TEST(XmodemReceive, BlockCutShortIsAskedAgainAfterTheCharacterTimeOut) {
  VirtualClock clock;
  MemoryLine line(clock);
  std::vector<uint8_t> got;
  auto r = MakeMemoryTransfer(line.b, clock, XferDirection::Receive, got);
  r->Step();
  auto f = Frame(1, {5}, false);
  // 60 of the 132 bytes: the header is good and the data stops halfway, which leaves the receiver
  // waiting inside the block.
  f.resize(60);
  line.b.Inject(f);
  const uint64_t start = clock.NowMs();
  for (int i = 0; i < 500 && line.b.sent.size() < 2; ++i) r->Step();
  ASSERT_EQ(line.b.sent.size(), 2u);
  EXPECT_EQ(line.b.sent[1].second, kNak);
  // The wait for a missing byte is 1 s, not the 3 s between requests. The 200 ms above it covers
  // the steps in which the receiver notices.
  EXPECT_GE(line.b.sent[1].first - start, 1000u);
  EXPECT_LT(line.b.sent[1].first - start, 1200u);
  EXPECT_TRUE(got.empty());
}

TEST(XmodemSend, WaitsForTheRequestAndUsesItsMode) {
  for (uint8_t request : {kNak, static_cast<uint8_t>('C')}) {
    VirtualClock clock;
    MemoryLine line(clock);
    std::vector<uint8_t> data = Pattern(200);
    auto s = MakeMemoryTransfer(line.a, clock, XferDirection::Send, data);
    // Two steps on a line without input: the sender has to wait for the receiver to speak first.
    s->Step();
    s->Step();
    EXPECT_TRUE(line.a.sent.empty()) << "sent before the receiver asked";
    // 41h is neither NAK nor 'C'. It must be skipped in the same step, without being taken for a
    // request.
    line.a.Inject({0x41, request});  // junk first
    s->Step();
    const auto sent = line.a.SentBytes();
    const bool crc = request == 'C';
    // The data has 200 bytes, so the first block is full and no padding enters the comparison. The
    // last argument of Frame selects the CRC form.
    EXPECT_EQ(sent, Frame(1, std::vector<uint8_t>(data.begin(), data.begin() + 128), crc));
    EXPECT_EQ(s->BlockNumber(), 1);
  }
}

// The calls to Step() come in pairs because taking an answer and sending what follows from it may
// fall into different steps.
TEST(XmodemSend, NakSendsTheSameBlockAgainAndEotIsRepeatedUntilAcknowledged) {
  VirtualClock clock;
  MemoryLine line(clock);
  std::vector<uint8_t> data = Pattern(100);
  auto s = MakeMemoryTransfer(line.a, clock, XferDirection::Send, data);
  line.a.Inject({kNak});
  s->Step();
  const auto frame = Frame(1, data, false);
  line.a.Inject({kNak});
  s->Step();
  s->Step();
  // A checksum frame is 132 bytes, so 264 here: the padded block went out twice and nothing else
  // did.
  EXPECT_EQ(line.a.SentBytes().size(), 2 * frame.size());
  line.a.Inject({kAck});
  s->Step();
  s->Step();
  EXPECT_EQ(line.a.SentBytes().back(), kEot);
  line.a.Inject({kNak});
  s->Step();
  s->Step();
  // The two bytes more are the EOT and its repetition. The NAK made the sender repeat the EOT, not
  // go back to the block.
  EXPECT_EQ(line.a.SentBytes().size(), 2 * frame.size() + 2);
  EXPECT_EQ(s->State(), XferState::Running);
  line.a.Inject({kAck});
  s->Step();
  EXPECT_EQ(s->State(), XferState::Completed);
}

TEST(XmodemSend, GivesUpAfterTenRefusals) {
  VirtualClock clock;
  MemoryLine line(clock);
  std::vector<uint8_t> data = Pattern(300);
  auto s = MakeMemoryTransfer(line.a, clock, XferDirection::Send, data);
  line.a.Inject({kNak});
  for (int i = 0; i < 100 && s->State() == XferState::Running; ++i) {
    s->Step();
    // A fresh NAK after each step keeps a refusal ready, so no time-out can mix with the count of
    // errors.
    line.a.Inject({kNak});
  }
  EXPECT_EQ(s->State(), XferState::Aborted);
  EXPECT_EQ(s->ErrorNumber(), kXferTooManyErrors);
  const auto sent = line.a.SentBytes();
  // Guards the subtractions below: the size is unsigned, and 8 taken from a smaller value would
  // wrap to a huge number.
  ASSERT_GE(sent.size(), 8u);
  EXPECT_EQ((sent.size() - 8) % 132, 0u);
  // Ten frames of 132 bytes and 8 closing bytes make 1328 in all.
  EXPECT_EQ((sent.size() - 8) / 132, 10u);  // first try and nine more, then CANs
  EXPECT_EQ(sent.back(), kCan);
}

struct SilentSendCase {
  const char* name;
  bool answerFirst;    // the receiver asks, then goes silent
  // Also the upper limit, with 1000 ms added, so a time-out that comes much too late fails as
  // well.
  uint64_t minimumMs;  // virtual time until the abort
};

class XmodemSilentReceiver : public ::testing::TestWithParam<SilentSendCase> {};

TEST_P(XmodemSilentReceiver, SenderTimesOut) {
  const auto c = GetParam();
  VirtualClock clock;
  MemoryLine line(clock);
  std::vector<uint8_t> data = Pattern(300);
  auto s = MakeMemoryTransfer(line.a, clock, XferDirection::Send, data);
  // Without this byte the sender stays in its wait for the first request; with it, block 1 goes
  // out and the wait for an acknowledgement is tested.
  if (c.answerFirst) line.a.Inject({kNak});
  int steps = 0;
  while (s->Step() == XferState::Running && steps < 1000000) ++steps;
  EXPECT_EQ(s->State(), XferState::Aborted);
  EXPECT_EQ(s->ErrorNumber(), kXferTimedOut);
  EXPECT_GE(clock.NowMs(), c.minimumMs);
  EXPECT_LT(clock.NowMs(), c.minimumMs + 1000);
}

INSTANTIATE_TEST_SUITE_P(Cases, XmodemSilentReceiver,
                         ::testing::Values(SilentSendCase{"never_asks", false, 60000},
                                           SilentSendCase{"never_acknowledges", true, 100000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(XmodemSend, TwoCansCancel) {
  VirtualClock clock;
  MemoryLine line(clock);
  std::vector<uint8_t> data = Pattern(300);
  auto s = MakeMemoryTransfer(line.a, clock, XferDirection::Send, data);
  line.a.Inject({kNak});
  s->Step();
  // The two CANs arrive in different steps, so the sender has to remember the first between calls.
  line.a.Inject({kCan});
  s->Step();
  EXPECT_EQ(s->State(), XferState::Running);
  line.a.Inject({kCan});
  s->Step();
  EXPECT_EQ(s->State(), XferState::Aborted);
  EXPECT_EQ(s->ErrorNumber(), kXferCancelled);
}

TEST(XmodemSend, PortThatRefusesToWriteAborts) {
  VirtualClock clock;
  MemoryLine line(clock);
  std::vector<uint8_t> data = Pattern(300);
  auto s = MakeMemoryTransfer(line.a, clock, XferDirection::Send, data);
  // Set before the request arrives, so the very first block meets the failure. The result is the
  // transfer's own code, not this 5.
  line.a.writeError = 5;
  line.a.Inject({kNak});
  s->Step();
  EXPECT_EQ(s->State(), XferState::Aborted);
  EXPECT_EQ(s->ErrorNumber(), kXferLineWrite);
}

// Faults on the line in either direction: the transfer recovers with the right data.
struct LineFaultCase {
  const char* name;
  bool toReceiver;  // fault on the data (true) or on the answers (false)
  // Counted from 0 over the bytes that one end sends, whichever frame they belong to.
  size_t index;     // which byte of that direction
  bool lose;        // lose it (true) or flip a bit (false)
  XferCheck mode;
  // The sender cannot know that its last EOT arrived when the answer is lost: it gives up
  // and says so, the receiver has the whole file.
  bool senderCompletes = true;
  // A request lost before the first block only delays the start: no retry.
  bool retried = true;
};

class XmodemLineFault : public ::testing::TestWithParam<LineFaultCase> {};

TEST_P(XmodemLineFault, RecoversWithTheRightData) {
  const auto c = GetParam();
  VirtualClock clock;
  MemoryLine line(clock);
  // The filter sits on the end that sends: a sends the blocks, b the answers.
  auto& faulty = c.toReceiver ? line.a : line.b;
  // Returning false drops the byte. The bit is flipped in both cases, which makes no difference to
  // a byte that is lost. One index matches, so the repetition passes unchanged.
  faulty.filter = [&c](size_t index, uint8_t& byte) {
    if (index != c.index) return true;
    byte ^= 0x01;
    return !c.lose;
  };
  // 657 bytes make 6 blocks, the last with 17 bytes of data. In checksum mode the first EOT is
  // therefore byte 6 * 132 = 792.
  std::vector<uint8_t> data = Pattern(5 * 128 + 17);
  std::vector<uint8_t> got;
  auto s = MakeMemoryTransfer(line.a, clock, XferDirection::Send, data);
  auto r = MakeMemoryTransfer(line.b, clock, XferDirection::Receive, got);
  r->SetCheckMode(c.mode);
  RunPair(*r, *s);
  ASSERT_EQ(r->State(), XferState::Completed) << r->ErrorNumber();
  EXPECT_EQ(s->State(), c.senderCompletes ? XferState::Completed : XferState::Aborted);
  EXPECT_EQ(got, Padded(data, 128));
  // The receiver tells that it had to try again (unless the fault came after its end).
  if (c.senderCompletes) {
    EXPECT_EQ(r->Retries() > 0, c.retried) << r->Retries();
  }
}

// The answers of a clean run are: 0 the request, 1 to 6 the ACKs of the blocks, 7 the NAK for the
// first EOT, 8 the last ACK. On the data side, CRC frames are 133 bytes, so 133 + 132 is the last
// CRC byte of block 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmodemLineFault,
    ::testing::Values(
        LineFaultCase{"lost_soh", true, 0, true, XferCheck::Checksum},
        LineFaultCase{"lost_soh_of_block_4", true, 3 * 132, true, XferCheck::Checksum},
        LineFaultCase{"lost_data_byte", true, 200, true, XferCheck::Crc16},
        LineFaultCase{"flipped_data_byte", true, 140, false, XferCheck::Checksum},
        LineFaultCase{"flipped_crc", true, 133 + 132, false, XferCheck::Crc16},
        LineFaultCase{"lost_eot", true, 6 * 132, true, XferCheck::Checksum},
        LineFaultCase{"lost_request", false, 0, true, XferCheck::Checksum, true, false},
        LineFaultCase{"lost_ack", false, 2, true, XferCheck::Checksum},
        LineFaultCase{"ack_turned_to_junk", false, 3, false, XferCheck::Crc16},
        LineFaultCase{"lost_final_ack", false, 8, true, XferCheck::Checksum, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XmodemLineFault, RandomFaultsNeverDeliverAWrongFile) {
  int completed = 0;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    VirtualClock clock;
    MemoryLine line(clock);
    std::mt19937 rng(seed);
    // Both directions draw from one generator through the reference, even though each filter holds
    // its own copy of the lambda. The seed thus fixes the whole pattern of faults.
    auto fault = [&rng](size_t, uint8_t& byte) {
      // One byte in 400 is lost on average and one in 400 replaced by a random value, which may
      // happen to equal the old one. With 132-byte frames, about every second block is hit.
      const uint32_t roll = rng() % 400;
      if (roll == 0) return false;
      if (roll == 1) byte = static_cast<uint8_t>(rng());
      return true;
    };
    line.a.filter = fault;
    line.b.filter = fault;
    // Whole blocks, so no padding is added and even a partial result cannot be longer than the
    // data.
    std::vector<uint8_t> data = Pattern(16 * 128, seed);
    std::vector<uint8_t> got;
    auto s = MakeMemoryTransfer(line.a, clock, XferDirection::Send, data);
    auto r = MakeMemoryTransfer(line.b, clock, XferDirection::Receive, got);
    r->SetCheckMode(seed % 2 ? XferCheck::Crc16 : XferCheck::Checksum);
    RunPair(*r, *s);
    // An abort is allowed here; a transfer that is still running when RunPair returns is not.
    ASSERT_NE(r->State(), XferState::Running) << "seed " << seed;
    if (r->State() == XferState::Completed) {
      ++completed;
      EXPECT_EQ(got, Padded(data, 128)) << "seed " << seed;
    } else {
      // What arrived before the abort is a true prefix, never altered data.
      ASSERT_LE(got.size(), data.size()) << "seed " << seed;
      EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin())) << "seed " << seed;
    }
  }
  // At least 30 of the 40 seeds. Without this limit the test would pass even if every transfer
  // aborted.
  EXPECT_GE(completed, 30);  // a line this noisy still gets most files through
}

// Transfers of files on the drives.
class XmodemFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number and the test name keep runs in parallel out of each other's directories.
    root_ = std::filesystem::temp_directory_path() /
            ("xmodem_files_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A process number can come round again, so files of an earlier run that ended early may still
    // lie here.
    std::filesystem::remove_all(root_);
    // The name of a parameterized test contains a slash, which makes the path one level deeper;
    // create_directories makes the levels between as well.
    std::filesystem::create_directories(root_);
    std::array<std::string, 10> roots{};
    // The tests name files without a drive and find them in this directory, the same one that
    // Host() uses, so they can set up and check files without going through Drives.
    roots[2] = root_.string();
    drives_ = std::make_unique<Drives>(roots, root_.string());
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  std::string Host(const std::string& name) const { return (root_ / name).string(); }
  // A file that cannot be opened gives an empty vector too, so an empty result does not prove that
  // the file exists.
  std::vector<uint8_t> Contents(const std::string& name) const {
    std::ifstream in(Host(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  std::filesystem::path root_;
  // As members, the drives and the clock outlive the transfers, which are locals of the test
  // bodies.
  std::unique_ptr<Drives> drives_;
  VirtualClock clock_;
};

TEST_F(XmodemFiles, SendAndReceiveThroughTheDrives) {
  const auto data = Pattern(32768 + 50);
  {
    // The block closes the stream before the sender opens the file, so all bytes are written by
    // then.
    std::ofstream out(Host("EPROM.DAT"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
  }
  MemoryLine line(clock_);
  // Starts at -1 so that the 0 checked after the call must come from OpenFileTransfer.
  int error = -1;
  // The file is stored as EPROM.DAT: Drives has to find it whatever the case of the letters.
  auto s = OpenFileTransfer(line.a, clock_, *drives_, {XferDirection::Send, "eprom.dat"}, error);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(error, 0);
  auto r = OpenFileTransfer(line.b, clock_, *drives_, {XferDirection::Receive, "COPY.DAT"}, error);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(error, 0);
  RunPair(*r, *s);
  EXPECT_EQ(r->State(), XferState::Completed);
  r.reset();
  // 32818 bytes are padded to 257 blocks, 32896 bytes, so the block number in the frames wraps
  // once here too.
  EXPECT_EQ(Contents("COPY.DAT"), Padded(data, 128));
}

TEST_F(XmodemFiles, ReceivedFileReplacesTheOldOneAtOnceAndGrowsBlockByBlock) {
  {
    std::ofstream out(Host("EPROM.DAT"), std::ios::binary);
    // Longer than the two blocks received below, so remains of the old file would show in the
    // size.
    out << std::string(4096, 'x');
  }
  MemoryLine line(clock_);
  int error = -1;
  auto r = OpenFileTransfer(line.b, clock_, *drives_, {XferDirection::Receive, "EPROM.DAT"}, error);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(Contents("EPROM.DAT").empty());
  r->Step();
  line.b.Inject(Frame(1, {1, 2, 3}, false));
  r->Step();
  line.b.Inject(Frame(2, {4}, false));
  r->Step();
  // Read while the transfer is still open: each block must have reached the file by the end of its
  // step.
  EXPECT_EQ(Contents("EPROM.DAT").size(), 256u);
  line.b.Inject({kCan, kCan});
  r->Step();
  EXPECT_EQ(r->State(), XferState::Aborted);
  r.reset();
  // Cancelling neither removes the file nor brings the old one back; the blocks taken so far stay.
  const auto left = Contents("EPROM.DAT");
  ASSERT_EQ(left.size(), 256u);
  EXPECT_EQ(left[0], 1);
  EXPECT_EQ(left[128], 4);
}

struct MakeFtErrorCase {
  const char* name;
  XferDirection direction;
  const char* file;
  int error;
};

// XmodemFiles already derives from ::testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class XmodemMakeFtError : public XmodemFiles,
                          public ::testing::WithParamInterface<MakeFtErrorCase> {};

TEST_P(XmodemMakeFtError, GivesNoTransferAndTheIoCode) {
  const auto c = GetParam();
  MemoryLine line(clock_);
  // Starts at 0, the value for success, so the expected code must have been set by the call.
  int error = 0;
  auto t = OpenFileTransfer(line.a, clock_, *drives_, {c.direction, c.file}, error);
  EXPECT_EQ(t, nullptr);
  EXPECT_EQ(error, c.error);
  EXPECT_TRUE(line.a.sent.empty());
}

// Receiving creates its file, so a missing name is an error for sending alone; a receiver fails on
// the directory or the drive.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmodemMakeFtError,
    ::testing::Values(MakeFtErrorCase{"send_missing_file", XferDirection::Send, "NONE.DAT", 2},
                      MakeFtErrorCase{"receive_into_missing_dir", XferDirection::Receive,
                                      "\\NODIR\\EPROM.DAT", 3},
                      MakeFtErrorCase{"receive_on_missing_drive", XferDirection::Receive,
                                      "Q:EPROM.DAT", 152}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavir
