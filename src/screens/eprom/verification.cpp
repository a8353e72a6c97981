/*
 * Draws the VERIFY EPROM screens on the Ui it is given and keeps no state between calls.
 * ShowVerifying sets the title and the progress line, one of the two reports follows and waits for
 * a key, and EndVerifyScreen comes last to take the title away, which neither report does.
 */
#include "screens/eprom/verification.h"

#include <string>

#include "eprom/verify_texts.h"

namespace tavir {

namespace {

// Where VERIFY EPROM's screens draw: the line while it verifies, the two lines of a part that
// verified, and the lines of a verify error from the line start.
constexpr int kVerifyingColumn = 22, kVerifyingRow = 12;
constexpr int kVerifiedColumn = 20, kVerifiedRow = 11;
constexpr int kLineStart = 1;
constexpr int kBelongsRow = 3, kNotThisRow = 4, kRetryRow = 5, kAnotherRow = 6, kVerifyErrorRow = 8,
              kHitAKeyRow = 9;

}  // namespace

void ShowVerifying(Ui& ui, RadioType type) {
  ui.ShowTitle(" VERIFY EPROM ");
  ui.ClearWorkArea();
  ui.ShowAt(std::string(" VERIFYING ") + ModelName(type) + " EPROM ", kVerifyingColumn,
            kVerifyingRow, true);
}

void ShowVerifiedCorrectly(Ui& ui) {
  ui.ClearWorkArea();
  ui.ErrorBeep();
  ui.ShowAt(" EPROM Verified Correctly ! ", kVerifiedColumn, kVerifiedRow, true);
  ui.ShowAt("  Hit any key to continue   ", kVerifiedColumn, kVerifiedRow + 1, true);
  ui.WaitKey();
}

void ShowVerifyError(Ui& ui, RadioType type, int step, uint16_t checksum) {
  const VerifyErrorTexts texts = VerifyErrorTextsFor(type, step, checksum);
  // Step 2 alone clears the work area, sets a prompt and, if that text is not empty, names the
  // model the image belongs to on row 3. For the other steps the lines from row 4 down are drawn
  // over what is already there.
  if (step == 2) {
    ui.ClearWorkArea();
    ui.ShowPrompt(" Hit < RETURN > to continue.", false);
    if (!texts.belongs.empty()) ui.ShowAt(texts.belongs, kLineStart, kBelongsRow, true);
  }
  ui.ErrorBeep();
  const std::string model = ModelName(type);
  ui.ShowAt(texts.notThis, kLineStart, kNotThisRow, false);
  ui.ShowAt("Retry with current eprom or insert", kLineStart, kRetryRow, false);
  ui.ShowAt("another " + model + " CMOS EPROM.", kLineStart, kAnotherRow, false);
  ui.ShowAt(" Verify Error : " + std::to_string(step), kLineStart, kVerifyErrorRow, false);
  ui.ShowAt("       Hit a Key...     ", kLineStart, kHitAKeyRow, true);
  ui.WaitKey();
}

void EndVerifyScreen(Ui& ui) {
  ui.ClearTitleLine();
}

}  // namespace tavir
