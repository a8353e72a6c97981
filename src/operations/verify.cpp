#include "operations/verify.h"

#include <string>

#include "eprom/image_check.h"

namespace tavir {

void VerifyEprom(ProgramState& s, Services& sv, bool showResult) {
  if (s.operationFailed) return;
  Ui& ui = sv.ui;
  ui.ShowTitle(" VERIFY EPROM ");
  ui.ClearWorkArea();
  s.operationFailed = false;
  ui.ShowAt(std::string(" VERIFYING ") + ModelName(s.radioType) + " EPROM ", 22, 12, true);

  const ImageVerification v =
      VerifyImage(s.image, s.limits.modelId, s.descriptors, s.writePos, s.lastHeaderPos);
  if (v.failedStep != 1) s.imageChecksum = v.checksum;
  if (v.failedStep != 0) {
    s.operationFailed = true;
    ReportVerifyError(s, sv, v.failedStep);
  } else if (showResult) {
    ui.ClearWorkArea();
    ui.ErrorBeep();
    ui.ShowAt(" EPROM Verified Correctly ! ", 20, 11, true);
    ui.ShowAt("  Hit any key to continue   ", 20, 12, true);
    ui.WaitKey();
  }
  ui.ClearTitleLine();
}

void ReportVerifyError(ProgramState& s, Services& sv, int step) {
  Ui& ui = sv.ui;
  if (step == 2) {
    ui.ClearWorkArea();
    ui.ShowPrompt(" Hit < RETURN > to continue.", false);
    const char* belongs = nullptr;
    switch (s.imageChecksum) {
      case 0x7340:
        belongs = " This is an 7340(S) EPROM !";
        break;
      case 0xB340:
        belongs = " This is an 7340B EPROM !";
        break;
      case 0x7370:
        belongs = " This is an 7370 EPROM !";
        break;
      case 0xC370:
        belongs = " This is an 7370S EPROM !";
        break;
      default:
        break;
    }
    if (belongs != nullptr) ui.ShowAt(belongs, 1, 3, true);
  }
  ui.ErrorBeep();
  const std::string model = ModelName(s.radioType);
  std::string notThis = "This is not an " + model + " EPROM.";
  if (s.radioType == Radio7340) notThis += " (It maybe a Pre-Issue 3.0 EPROM)";
  ui.ShowAt(notThis, 1, 4, false);
  ui.ShowAt("Retry with current eprom or insert", 1, 5, false);
  ui.ShowAt("another " + model + " CMOS EPROM.", 1, 6, false);
  ui.ShowAt(" Verify Error : " + std::to_string(step), 1, 8, false);
  ui.ShowAt("       Hit a Key...     ", 1, 9, true);
  ui.WaitKey();
}

}  // namespace tavir
