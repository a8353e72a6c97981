#include "screens/eprom/programming.h"

#include <string>

#include "screen/overrun_guard.h"

namespace tavir {
namespace {

void ShowNoticeAndWait(Ui& ui, const char* line1, const char* line2) {
  ui.ErrorBeep();
  ui.ClearWindow();
  ui.ShowAt(line1, 15, 12, true);
  ui.ShowAt(line2, 15, 13, true);
  ui.WaitKey();
}

}  // namespace

void ShowProgramEpromTitle(Ui& ui) {
  ui.ShowTitle(" PROGRAM EPROM");
}

void ShowProcessingPleaseWait(Ui& ui) {
  ui.ShowAt("  Reading and Processing EPROM data, Please Wait...", 10, 12, true);
}

void ShowMissingBlock(Ui& ui, BlockType t) {
  const std::string line1 = std::string(" This EPROM has no ") + BlockName(t) + " block to copy ! ";
  ShowNoticeAndWait(ui, line1.c_str(), " It cannot be programmed. Hit any key to continue. ");
}

bool AskToDeleteChannels(ProgramState& s, Services& sv) {
  Ui& ui = sv.ui;
  ui.ErrorBeep();
  ui.ClearWindow();
  ui.ShowAt(" This programming will now delete channels ", 15, 12, true);
  ui.ShowAt("  they will not be able to be recovered !  ", 15, 13, true);
  ui.ShowAt("        Do you wish to continue ? (Y/N)    ", 15, 14, true);
  CheckOverrunGuard(s.flow, sv);
  const bool yes = ui.AskYesNo();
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
  ui.ShowAt("      EPROM FULL !  No channels added.   ", 15, 12, true);
  ui.ShowAt("           Hit any key to continue.      ", 15, 13, true);
  ui.WaitKey();
}

void ShowContentsCheckFailed(Ui& ui) {
  ShowNoticeAndWait(ui, " The new EPROM contents failed their check ! ",
                    " Nothing was programmed. Hit any key to continue. ");
}

void ShowProgrammingScreen(Ui& ui) {
  ui.ErrorBeep();
  ui.ClearWorkArea();
  ui.ShowTitle(" PROGRAM EPROM");
}

void EndProgrammingScreen(Ui& ui) {
  ui.ClearTitleLine();
}

void ShowProgrammingCompleted(Ui& ui) {
  ui.ShowAt("Programming Completed Successfully !", 10, 11, true);
  ui.ShowAt("      Hit RETURN to continue..      ", 10, 12, true);
  ui.ReadLine();
}

}  // namespace tavir
