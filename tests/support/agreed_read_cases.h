// The reads of the part the agreed-read rule is tested on, one table for both front ends
// (READ EPROM, and eprom-tool read and compare): the faults of each read the in-process
// MA1000 sends, how many reads the rule makes and whether the part is taken.
#pragma once

#include <vector>

#include "support/fake_serial.h"

namespace tavir::test {

struct AgreedReadCase {
  const char* what;
  std::vector<ReadFault> reads;
  int readsMade;
  bool taken;
  int firstReadRetries = 1;  // the retries of the first read, when it needed any
};

inline const std::vector<AgreedReadCase>& AgreedReadCases() {
  static const std::vector<AgreedReadCase> cases = {
      {"a clean line: one read", {}, 1, true},
      {"a retry, the second read agrees", {{true, 0}}, 2, true},
      {"a retry and a wrong block, two good reads", {{true, 1}}, 3, true},
      {"a retry, a wrong second read, the third agrees with the first",
       {{true, 0}, {false, 2}},
       3,
       true},
      {"both retries agree", {{true, 0}, {true, 0}}, 2, true},
      {"three reads, no two alike", {{true, 1}, {false, 2}, {true, 3}}, 3, false},
      // A request repeated before the first block is no retry; from the first block on
      // every one counts (a time-out, then the block sent again).
      {"a slow start: one read", {{false, 0, true}}, 1, true},
      {"a slow start and a bad block", {{true, 0, true}}, 2, true},
      {"a time-out after the first block", {{false, 0, false, true}}, 2, true, 2},
  };
  return cases;
}

}  // namespace tavir::test
