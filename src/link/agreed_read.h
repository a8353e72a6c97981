// The rule by which a read of the part is believed. A block check (an 8-bit sum above all)
// can pass a wrong block: two flips of bit 7 in one block leave its sum as it was. On a line
// that needed no retry there is no sign of noise and one read is taken as it is. A read
// whose transfer had to try again is taken only when another read of the part agrees with
// it byte for byte: up to kMostReads reads, the first two that agree are taken; when no two
// agree the read has failed.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace tavir {

inline constexpr int kMostReads = 3;

// One read of the part: whether it went through, whether its transfer was clean (no retry
// at all; a request repeated before the first block, a programmer slow to start, is none)
// and what it brought.
struct PartRead {
  bool ok = false;
  bool clean = false;
  std::vector<uint8_t> bytes;
};

enum class AgreedOutcome {
  Taken,      // a clean first read, or two reads that agree
  Failed,     // a read did not go through: its own trouble stands
  Disagreed,  // kMostReads reads and no two of them agree
};

struct AgreedRead {
  AgreedOutcome outcome = AgreedOutcome::Failed;
  int reads = 0;               // reads made
  std::vector<uint8_t> bytes;  // with Taken: the bytes taken, those of the last read made
};

// Calls readOnce until the rule above decides; it stops at the first read that fails.
// Taken bytes are always those of the last read, so a caller that keeps only the last
// read's file keeps the bytes taken.
AgreedRead ReadUntilAgreed(const std::function<PartRead()>& readOnce);

}  // namespace tavir
