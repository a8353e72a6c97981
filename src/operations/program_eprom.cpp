#include "operations/program_eprom.h"

#include <algorithm>
#include <string>
#include <vector>

#include "eprom/programming_plan.h"
#include "operations/eprom_operations.h"
#include "screen/overrun_guard.h"
#include "screens/channels/channel_validation.h"
#include "screens/eprom/programming.h"
#include "screens/files/file_dialog.h"

namespace tavir {

void ProgramEprom(ProgramState& s, Services& sv) {
  ProgramEpromWith(s, sv, ProgrammingCalls{FileDialog, ProgramDevice});
}

namespace {

// What the run is planned from: the part as the verification left it (the plan works on a
// copy) and the operator's work.
ProgrammingInput InputOf(const ProgramState& s, Services& sv,
                         const std::vector<uint8_t>* globalFile) {
  return ProgrammingInput{
      .image = s.eprom.image,
      .descriptors = s.eprom.descriptors,
      .writePos = s.eprom.writePos,
      .lastHeaderPos = s.eprom.lastHeaderPos,
      .workingList = s.work.workingList,
      .epromList = s.eprom.epromList,
      .configuration = s.work.configuration,
      .radioType = s.work.radioType,
      .modelId = s.work.limits.modelId,
      .globalFile = globalFile,
      .now = sv.clock.Now(),
      .runBefore = s.socket.partReadAfterRun() ? s.socket.runSent() : nullptr,
  };
}

// Shows the plan's steps in the order of the run; false when the run stops at one (a missing
// block, the deletions refused). The history is dated when the run gets there, after the
// screens before it: the same plan, dated then.
bool WalkSteps(ProgramState& s, Services& sv, ProgrammingInput& input, ProgrammingPlan& plan) {
  for (size_t i = 0; i <= plan.steps.size(); ++i) {
    if (i == plan.stepsBeforeHistory && i > 0) {
      input.now = sv.clock.Now();
      plan = PlanProgramming(input);
    }
    if (i == plan.steps.size()) break;
    const PlanStep& step = plan.steps[i];
    switch (step.kind) {
      case PlanStepKind::MissingBlock:
        ShowMissingBlock(sv.ui, step.block);
        s.flow.operationFailed = true;
        return false;
      case PlanStepKind::DeletionQuestion:
        s.flow.operationFailed = !AskToDeleteChannels(s, sv);
        if (s.flow.operationFailed) return false;
        break;
      case PlanStepKind::RecordNotFound:
        ShowGlobalRecordNotFound(sv.ui, step.recordId);
        break;
    }
  }
  return true;
}

// Whether the plan leaves nothing to burn: the part holds the run already, is full, or the
// image fails its contents check (each shown, and the operation failed).
bool NothingToBurn(ProgramState& s, Services& sv, const ProgrammingPlan& plan) {
  if (plan.partHoldsRun) {
    // The part took the last run whole (its reply was lost, or the read after it failed):
    // another would only spend the part's room on a date and a terminator. Nothing was programmed
    // now, and the operator's work stays.
    ShowHoldsChangesAlready(sv.ui);
    s.flow.operationFailed = true;
    return true;
  }
  s.eprom.epromFull = plan.full;
  if (s.eprom.epromFull) {
    s.socket.FoundFull();
    s.flow.operationFailed = true;
    ShowEpromFull(sv.ui);
    return true;
  }
  if (!plan.checkPassed) {
    ShowContentsCheckFailed(sv.ui);
    s.flow.operationFailed = true;
    return true;
  }
  return false;
}

// Has the programmer burn the plan's image; the state follows what became of the part.
void Burn(ProgramState& s, Services& sv, const ProgrammingCalls& calls,
          const ProgrammingPlan& plan) {
  ShowProgrammingScreen(sv.ui);
  EpromImage original = std::move(s.eprom.image);
  s.eprom.image = plan.build.image;
  s.socket.RunStarts();
  calls.programDevice(s, sv);
  EndProgrammingScreen(sv.ui);
  if (s.flow.operationFailed) {
    s.eprom.image = std::move(original);
    // Until the program command went out the part is as it was read, and the next attempt
    // builds on it again. After it the part's state is unknown: the next operation that
    // needs it reads it again, and takes from it only what describes the part.
    s.socket.RunFailed(s.eprom.image, plan.build.image);
    return;
  }
  s.eprom.descriptors = plan.build.descriptors;
  s.eprom.writePos = static_cast<uint16_t>(plan.build.writePos);
  s.eprom.lastHeaderPos = static_cast<uint16_t>(plan.build.lastHeaderPos);
}

}  // namespace

void ProgramEpromWith(ProgramState& s, Services& sv, const ProgrammingCalls& calls) {
  if (s.flow.operationFailed) return;
  const ConfigurationRecords& c = s.work.configuration;

  ShowProgramEpromTitle(sv.ui);
  // The file dialog two lines below reads it: CHOOSE FILE for a global configuration file.
  s.flow.fileDialogMode = DialogChooseFile;
  CheckOverrunGuard(s.flow, sv);
  calls.fileDialog(s, sv);
  ShowProcessingPleaseWait(sv.ui);

  // The run is planned on a copy: the image, the descriptors and the write position stay as
  // the verification left them until the programmer reports success.
  std::vector<uint8_t> globalFile;
  const bool haveGlobalFile =
      !c.globalConfigName.empty() && sv.drives.ReadAll(c.globalConfigName, globalFile) == 0;
  ProgrammingInput input = InputOf(s, sv, haveGlobalFile ? &globalFile : nullptr);
  ProgrammingPlan plan = PlanProgramming(input);
  if (!WalkSteps(s, sv, input, plan)) return;
  if (NothingToBurn(s, sv, plan)) return;
  Burn(s, sv, calls, plan);
}

}  // namespace tavir
