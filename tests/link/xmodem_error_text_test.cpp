// The XMODEM receiver with the MA1000's error-text watch: the programmer's answer in place
// of a transfer ends it on the text, and an open text that is never closed is noise.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "link/error_text.h"
#include "platform/memory_line.h"
#include "platform/xmodem.h"

namespace tavir {
namespace {

using testing::MemoryLine;
using testing::RunPair;

std::vector<uint8_t> Pattern(size_t size, uint32_t seed = 1) {
  std::vector<uint8_t> v(size);
  std::mt19937 rng(seed);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

TEST(XmodemReceive, NoiseBeforeAnErrorTextNeverCrowdsTheTextOut) {
  // More noise than the kept text can hold, then the programmer's error text: the transfer
  // ends on the text and keeps it whole, for the operator to read.
  for (const size_t noise : {size_t{0}, size_t{77}, size_t{200}}) {
    SCOPED_TRACE(noise);
    VirtualClock clock;
    MemoryLine line(clock);
    std::vector<uint8_t> got;
    ErrorTextWatch refusal;
    auto r =
        MakeMemoryTransfer(line.b, clock, XferDirection::Receive, got, XferOptions{128, &refusal});
    std::vector<uint8_t> bytes(noise, 0x97);
    const std::string text = "'BUFFER ERROR'";
    bytes.insert(bytes.end(), text.begin(), text.end());
    line.b.Inject(bytes);
    for (int i = 0; i < 1000 && r->Step() == XferState::Running; ++i) {
    }
    EXPECT_EQ(r->State(), XferState::Aborted);
    EXPECT_EQ(r->ErrorNumber(), kXferPeerMessage);
    const std::string kept = refusal.Text();
    EXPECT_LE(kept.size(), 78u);
    ASSERT_GE(kept.size(), text.size());
    EXPECT_EQ(kept.substr(kept.size() - text.size()), text);
    EXPECT_TRUE(got.empty());
  }
}

TEST(XmodemReceive, AnOpenTextWithoutThePromptIsNoiseWhenTheLineGoesQuiet) {
  // An apostrophe and letters before the first block, never closed and with no '+' behind
  // them, then a quiet line: noise, not the programmer's answer. The file that follows
  // arrives whole.
  VirtualClock clock;
  MemoryLine line(clock);
  std::vector<uint8_t> got;
  ErrorTextWatch refusal;
  auto r =
      MakeMemoryTransfer(line.b, clock, XferDirection::Receive, got, XferOptions{128, &refusal});
  r->SetCheckMode(XferCheck::Checksum);
  r->Step();             // the first request
  line.a.inbox.clear();  // lost: the sender starts on the next one
  line.b.Inject({'\'', 'E', 'R', 'R'});
  const uint64_t start = clock.NowMs();
  while (clock.NowMs() - start < 2500 && r->Step() == XferState::Running) {
  }
  ASSERT_EQ(r->State(), XferState::Running) << r->ErrorNumber();
  std::vector<uint8_t> data = Pattern(3 * 128);
  auto s = MakeMemoryTransfer(line.a, clock, XferDirection::Send, data);
  RunPair(*r, *s);
  ASSERT_EQ(r->State(), XferState::Completed) << r->ErrorNumber();
  EXPECT_EQ(got, data);
}

}  // namespace
}  // namespace tavir
