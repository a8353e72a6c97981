/*
 * Puts an EPROM image through the check and carries the outcome into the program state and onto
 * the screen. The results, the checksum among them, are stored first, because the error report
 * reads them back from the state.
 */
#include "operations/verify.h"

#include <string>

#include "eprom/image_check.h"
#include "eprom/verify_texts.h"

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
  // Taken over on failure too, so no start found in an earlier image survives.
  s.chainStart = v.chainStart;
  // A failure at step 1 leaves the previous checksum standing.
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
  const VerifyErrorTexts texts = VerifyErrorTextsFor(s.radioType, step, s.imageChecksum);
  // Only the checksum step clears the area first, since its report may add a line on row 3.
  if (step == 2) {
    ui.ClearWorkArea();
    ui.ShowPrompt(" Hit < RETURN > to continue.", false);
    if (!texts.belongs.empty()) ui.ShowAt(texts.belongs, 1, 3, true);
  }
  ui.ErrorBeep();
  const std::string model = ModelName(s.radioType);
  ui.ShowAt(texts.notThis, 1, 4, false);
  ui.ShowAt("Retry with current eprom or insert", 1, 5, false);
  ui.ShowAt("another " + model + " CMOS EPROM.", 1, 6, false);
  ui.ShowAt(" Verify Error : " + std::to_string(step), 1, 8, false);
  ui.ShowAt("       Hit a Key...     ", 1, 9, true);
  ui.WaitKey();
}

}  // namespace tavir
