#include "operations/verify.h"

#include "eprom/image_check.h"
#include "screens/eprom/verification.h"

namespace tavir {

void VerifyEprom(ProgramState& s, Services& sv, bool showResult) {
  if (s.flow.operationFailed) return;
  ShowVerifying(sv.ui, s.work.radioType);

  const ImageVerification v = VerifyImage(s.eprom.image, s.work.limits.modelId, s.eprom.descriptors,
                                          s.eprom.writePos, s.eprom.lastHeaderPos);
  s.eprom.chainStart = v.chainStart;
  if (v.failedStep != 1) s.eprom.imageChecksum = v.checksum;
  if (v.failedStep != 0) {
    s.flow.operationFailed = true;
    ShowVerifyError(sv.ui, s.work.radioType, v.failedStep, s.eprom.imageChecksum);
  } else if (showResult) {
    ShowVerifiedCorrectly(sv.ui);
  }
  EndVerifyScreen(sv.ui);
}

}  // namespace tavir
