/*
 * Repeats the caller's read and compares each result with all earlier ones, until one is taken, a
 * read fails or the limit is reached.
 */
#include "link/agreed_read.h"

namespace tavir {

AgreedRead ReadUntilAgreed(const std::function<PartRead()>& readOnce) {
  AgreedRead result;
  std::vector<std::vector<uint8_t>> earlier;
  while (result.reads < kMostReads) {
    PartRead read = readOnce();
    ++result.reads;
    if (!read.ok) {
      result.outcome = AgreedOutcome::Failed;
      return result;
    }
    bool agrees = result.reads == 1 && read.clean;
    // With reads A, B, A the third is taken: the match need not be the read just before.
    for (const auto& other : earlier) agrees = agrees || other == read.bytes;
    if (agrees) {
      result.outcome = AgreedOutcome::Taken;
      result.bytes = std::move(read.bytes);
      return result;
    }
    earlier.push_back(std::move(read.bytes));
  }
  result.outcome = AgreedOutcome::Disagreed;
  return result;
}

}  // namespace tavir
