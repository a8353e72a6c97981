#include "operations/verify.h"

#include "eprom/image_check.h"
#include "screens/eprom/verification.h"

namespace tavir {

void VerifyEprom(ProgramState& s, Services& sv, bool showResult) {
  if (s.operationFailed) return;
  ShowVerifying(sv.ui, s.radioType);

  const ImageVerification v =
      VerifyImage(s.image, s.limits.modelId, s.descriptors, s.writePos, s.lastHeaderPos);
  s.chainStart = v.chainStart;
  if (v.failedStep != 1) s.imageChecksum = v.checksum;
  if (v.failedStep != 0) {
    s.operationFailed = true;
    ShowVerifyError(sv.ui, s.radioType, v.failedStep, s.imageChecksum);
  } else if (showResult) {
    ShowVerifiedCorrectly(sv.ui);
  }
  EndVerifyScreen(sv.ui);
}

}  // namespace tavir
