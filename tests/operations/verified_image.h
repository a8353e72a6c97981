// The image in memory verified and decoded as READ EPROM leaves a part it read, for the
// tests of the operations that follow a read.
#pragma once

#include "operations/decode_eprom.h"
#include "operations/verify.h"

namespace tavir::ops_test {

// The verification without its report, the decode without its screens, and the socket told.
inline void VerifiedAndDecoded(ProgramState& s, Services& sv) {
  VerifyEprom(s, sv, false);
  DecodeEprom(s, sv);
  s.socket.Verified(!s.flow.operationFailed);
}

}  // namespace tavir::ops_test
