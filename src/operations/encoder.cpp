#include "operations/encoder.h"

#include <algorithm>
#include <string>
#include <vector>

#include "eprom/programming_plan.h"
#include "operations/eprom_operations.h"
#include "screen/overrun_guard.h"
#include "screens/channels/channel_data.h"
#include "screens/files/file_dialog.h"

namespace tavir {
namespace {

void ShowNoticeAndWait(Ui& ui, const char* line1, const char* line2) {
  ui.ErrorBeep();
  ui.ClearWindow();
  ui.ShowAt(line1, 15, 12, true);
  ui.ShowAt(line2, 15, 13, true);
  ui.WaitKey();
}

void ShowMissingBlock(Ui& ui, BlockType t) {
  const std::string line1 = std::string(" This EPROM has no ") + BlockName(t) + " block to copy ! ";
  ShowNoticeAndWait(ui, line1.c_str(), " It cannot be programmed. Hit any key to continue. ");
}

// The deletion question; true when the operator agrees.
bool AskToDelete(ProgramState& s, Services& sv) {
  Ui& ui = sv.ui;
  ui.ErrorBeep();
  ui.ClearWindow();
  ui.ShowAt(" This programming will now delete channels ", 15, 12, true);
  ui.ShowAt("  they will not be able to be recovered !  ", 15, 13, true);
  ui.ShowAt("        Do you wish to continue ? (Y/N)    ", 15, 14, true);
  CheckOverrunGuard(s, sv);
  const bool yes = ui.AskYesNo();
  s.operationFailed = !yes;
  ui.ShowPleaseWait();
  return yes;
}

}  // namespace

void ProgramEprom(ProgramState& s, Services& sv) {
  ProgramEpromWith(s, sv, ProgrammingCalls{FileDialog, ProgramDevice});
}

void ProgramEpromWith(ProgramState& s, Services& sv, const ProgrammingCalls& calls) {
  if (s.operationFailed) return;
  Ui& ui = sv.ui;
  ConfigurationRecords& c = s.configuration;

  ui.ShowTitle(" PROGRAM EPROM");
  s.fileDialogMode = DialogChooseFile;
  CheckOverrunGuard(s, sv);
  calls.fileDialog(s, sv);
  ui.ShowAt("  Reading and Processing EPROM data, Please Wait...", 10, 12, true);

  // The run is planned on a copy: the image, the descriptors and the write position stay as
  // the verification left them until the programmer reports success.
  std::vector<uint8_t> globalFile;
  const bool haveGlobalFile =
      !c.globalConfigName.empty() && sv.drives.ReadAll(c.globalConfigName, globalFile) == 0;
  ProgrammingInput input{s.image,
                         s.descriptors,
                         s.writePos,
                         s.lastHeaderPos,
                         s.workingList,
                         s.epromList,
                         c,
                         s.radioType,
                         s.limits.modelId,
                         haveGlobalFile ? &globalFile : nullptr,
                         sv.clock.Now(),
                         s.partReadAfterRun};
  ProgrammingPlan plan = PlanProgramming(input);
  for (size_t i = 0; i <= plan.steps.size(); ++i) {
    // The history is dated when the run gets there, after the screens before it: the same
    // plan, dated then.
    if (i == plan.stepsBeforeHistory && i > 0) {
      input.now = sv.clock.Now();
      plan = PlanProgramming(input);
    }
    if (i == plan.steps.size()) break;
    const PlanStep& step = plan.steps[i];
    switch (step.kind) {
      case PlanStepKind::MissingBlock:
        ShowMissingBlock(ui, step.block);
        s.operationFailed = true;
        return;
      case PlanStepKind::DeletionQuestion:
        if (!AskToDelete(s, sv)) return;
        break;
      case PlanStepKind::RecordNotFound:
        ShowGlobalRecordNotFound(ui, step.recordId);
        break;
    }
  }

  if (plan.partHoldsRun) {
    // A run whose reply was lost burnt it all: another would only spend the part's room on
    // a date and a terminator. Nothing was programmed now, and the operator's work stays.
    ShowNoticeAndWait(ui, " This EPROM holds these changes already ! ",
                      " Nothing was programmed. Hit any key to continue. ");
    s.operationFailed = true;
    return;
  }

  s.epromFull = plan.full;
  if (s.epromFull) {
    ui.ErrorBeep();
    ui.ClearWindow();
    ui.ShowAt("      EPROM FULL !  No channels added.   ", 15, 12, true);
    ui.ShowAt("           Hit any key to continue.      ", 15, 13, true);
    s.imageLoaded = false;
    s.operationFailed = true;
    ui.WaitKey();
    return;
  }
  if (!plan.checkPassed) {
    ShowNoticeAndWait(ui, " The new EPROM contents failed their check ! ",
                      " Nothing was programmed. Hit any key to continue. ");
    s.operationFailed = true;
    return;
  }

  ui.ErrorBeep();
  ui.ClearWorkArea();
  ui.ShowTitle(" PROGRAM EPROM");
  EpromImage original = std::move(s.image);
  s.image = plan.build.image;
  s.partReached = false;
  calls.programDevice(s, sv);
  ui.ClearTitleLine();
  if (s.operationFailed) {
    s.image = std::move(original);
    // Until the program command went out the part is as it was read, and the next attempt
    // builds on it again. After it the part's state is unknown: the next operation that
    // needs it reads it again, and takes from it only what describes the part.
    if (s.partReached) {
      s.imageLoaded = false;
      s.epromVerified = false;
    }
    return;
  }
  s.descriptors = plan.build.descriptors;
  s.writePos = static_cast<uint16_t>(plan.build.writePos);
  s.lastHeaderPos = static_cast<uint16_t>(plan.build.lastHeaderPos);
}

}  // namespace tavir
