#include "screens/eprom/verification.h"

#include <string>

#include "eprom/verify_texts.h"

namespace tavir {

void ShowVerifying(Ui& ui, RadioType type) {
  ui.ShowTitle(" VERIFY EPROM ");
  ui.ClearWorkArea();
  ui.ShowAt(std::string(" VERIFYING ") + ModelName(type) + " EPROM ", 22, 12, true);
}

void ShowVerifiedCorrectly(Ui& ui) {
  ui.ClearWorkArea();
  ui.ErrorBeep();
  ui.ShowAt(" EPROM Verified Correctly ! ", 20, 11, true);
  ui.ShowAt("  Hit any key to continue   ", 20, 12, true);
  ui.WaitKey();
}

void ShowVerifyError(Ui& ui, RadioType type, int step, uint16_t checksum) {
  const VerifyErrorTexts texts = VerifyErrorTextsFor(type, step, checksum);
  if (step == 2) {
    ui.ClearWorkArea();
    ui.ShowPrompt(" Hit < RETURN > to continue.", false);
    if (!texts.belongs.empty()) ui.ShowAt(texts.belongs, 1, 3, true);
  }
  ui.ErrorBeep();
  const std::string model = ModelName(type);
  ui.ShowAt(texts.notThis, 1, 4, false);
  ui.ShowAt("Retry with current eprom or insert", 1, 5, false);
  ui.ShowAt("another " + model + " CMOS EPROM.", 1, 6, false);
  ui.ShowAt(" Verify Error : " + std::to_string(step), 1, 8, false);
  ui.ShowAt("       Hit a Key...     ", 1, 9, true);
  ui.WaitKey();
}

void EndVerifyScreen(Ui& ui) {
  ui.ClearTitleLine();
}

}  // namespace tavir
