// The rule by which a read of the part is believed, on scripted reads.
#include "link/agreed_read.h"

#include <gtest/gtest.h>

namespace tavir {
namespace {

// Each row scripts the results that successive reads return and gives the outcome and the number
// of reads they must lead to. The scripts stop at three reads, because three that all differ end
// as Disagreed.
TEST(ReadUntilAgreed, ACleanReadOrTwoThatAgreeAreTakenAndAFailureEndsAtOnce) {
  // good and clean hold the same bytes and differ only in the second flag, so they agree with each
  // other. wrongA and wrongB differ from these bytes and from one another, so neither can confirm
  // another read.
  const PartRead good{true, false, {1, 2, 3}}, clean{true, true, {1, 2, 3}};
  const PartRead wrongA{true, false, {1, 2, 4}}, wrongB{true, true, {1, 0, 3}};
  const PartRead failed{false, false, {}};
  struct Case {
    const char* what;
    std::vector<PartRead> reads;
    AgreedOutcome outcome;
    int readsMade;
  };
  const Case cases[] = {
      {"clean first read", {clean}, AgreedOutcome::Taken, 1},
      {"first read fails", {failed}, AgreedOutcome::Failed, 1},
      {"retried, the second agrees", {good, clean}, AgreedOutcome::Taken, 2},
      {"retried, the second fails", {good, failed}, AgreedOutcome::Failed, 2},
      {"first and third agree", {good, wrongB, good}, AgreedOutcome::Taken, 3},
      {"second and third agree", {wrongA, good, clean}, AgreedOutcome::Taken, 3},
      {"a clean second read alone is not enough",
       {wrongA, clean, wrongB},
       AgreedOutcome::Disagreed,
       3},
      {"the third fails", {wrongA, clean, failed}, AgreedOutcome::Failed, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    size_t next = 0;
    const AgreedRead r = ReadUntilAgreed([&] {
      EXPECT_LT(next, c.reads.size()) << "read once too often";
      // A call beyond the script gets a failed read, so a miscount is reported without indexing
      // past the vector.
      return next < c.reads.size() ? c.reads[next++] : failed;
    });
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.reads, c.readsMade);
    // The reported count is checked above; this compares it with the calls really made.
    EXPECT_EQ(next, static_cast<size_t>(c.readsMade));
    // What is taken is the right copy, and it is the last read's.
    if (c.outcome == AgreedOutcome::Taken) {
      EXPECT_EQ(r.bytes, good.bytes);
      EXPECT_EQ(r.bytes, c.reads.back().bytes);
    }
  }
}

}  // namespace
}  // namespace tavir
