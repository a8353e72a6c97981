/*
 * Draws the messages and the one question of PROGRAM EPROM; the programming itself happens
 * elsewhere. Most notices beep, clear the window, show two lines and hold until a key is pressed,
 * so the caller resumes only after the operator has answered. AskToDeleteChannels is the one
 * function here that returns a decision.
 */
#include "screens/eprom/programming.h"

#include <string>

#include "screen/overrun_guard.h"

namespace tavir {
namespace {

// Where PROGRAM EPROM's screens draw: its notices and question (one line below the other from
// kNoticeRow), the processing line, the two lines of the end.
constexpr int kNoticeColumn = 15, kNoticeRow = 12;
constexpr int kProcessingColumn = 10, kProcessingRow = 12;
constexpr int kCompletedColumn = 10, kCompletedRow = 11;

void ShowNoticeAndWait(Ui& ui, const char* line1, const char* line2) {
  ui.ErrorBeep();
  ui.ClearWindow();
  ui.ShowAt(line1, kNoticeColumn, kNoticeRow, true);
  ui.ShowAt(line2, kNoticeColumn, kNoticeRow + 1, true);
  ui.WaitKey();
}

}  // namespace

void ShowProgramEpromTitle(Ui& ui) {
  ui.ShowTitle(" PROGRAM EPROM");
}

// Does not clear anything, so whatever is on the other rows stays visible behind the message.
void ShowProcessingPleaseWait(Ui& ui) {
  ui.ShowAt("  Reading and Processing EPROM data, Please Wait...", kProcessingColumn,
            kProcessingRow, true);
}

void ShowMissingBlock(Ui& ui, BlockType t) {
  // The text is kept in a named string because the notice receives only a pointer to its
  // characters, which must stay valid until the key is pressed.
  const std::string line1 = std::string(" This EPROM has no ") + BlockName(t) + " block to copy ! ";
  ShowNoticeAndWait(ui, line1.c_str(), " It cannot be programmed. Hit any key to continue. ");
}

// Returns true only for a yes, and the caller has to act on it, since nothing is deleted here.
bool AskToDeleteChannels(ProgramState& s, Services& sv) {
  Ui& ui = sv.ui;
  ui.ErrorBeep();
  ui.ClearWindow();
  ui.ShowAt(" This programming will now delete channels ", kNoticeColumn, kNoticeRow, true);
  ui.ShowAt("  they will not be able to be recovered !  ", kNoticeColumn, kNoticeRow + 1, true);
  ui.ShowAt("        Do you wish to continue ? (Y/N)    ", kNoticeColumn, kNoticeRow + 2, true);
  CheckOverrunGuard(s.flow, sv);
  const bool yes = ui.AskYesNo();
  // Replaces the question whichever answer was given, so after a no the caller must draw its next
  // screen over the wait message.
  ui.ShowPleaseWait();
  return yes;
}

void ShowHoldsChangesAlready(Ui& ui) {
  ShowNoticeAndWait(ui, " This EPROM holds these changes already ! ",
                    " Nothing was programmed. Hit any key to continue. ");
}

void ShowEpromFull(Ui& ui) {
  ui.ErrorBeep();
  ui.ClearWindow();
  ui.ShowAt("      EPROM FULL !  No channels added.   ", kNoticeColumn, kNoticeRow, true);
  ui.ShowAt("           Hit any key to continue.      ", kNoticeColumn, kNoticeRow + 1, true);
  ui.WaitKey();
}

void ShowContentsCheckFailed(Ui& ui) {
  ShowNoticeAndWait(ui, " The new EPROM contents failed their check ! ",
                    " Nothing was programmed. Hit any key to continue. ");
}

// Sets the title that EndProgrammingScreen later removes, so the two calls belong in pairs.
void ShowProgrammingScreen(Ui& ui) {
  ui.ErrorBeep();
  ui.ClearWorkArea();
  ui.ShowTitle(" PROGRAM EPROM");
}

void EndProgrammingScreen(Ui& ui) {
  ui.ClearTitleLine();
}

void ShowProgrammingCompleted(Ui& ui) {
  ui.ShowAt("Programming Completed Successfully !", kCompletedColumn, kCompletedRow, true);
  ui.ShowAt("      Hit RETURN to continue..      ", kCompletedColumn, kCompletedRow + 1, true);
  // Reads a line where the other notices take a single key, in keeping with the request for
  // RETURN.
  ui.ReadLine();
}

}  // namespace tavir
