#include "operations/encoder.h"

#include <algorithm>
#include <string>
#include <vector>

#include "eprom/programming_plan.h"
#include "operations/eprom_operations.h"
#include "screen/overrun_guard.h"
#include "screens/channels/channel_data.h"
#include "screens/eprom/programming.h"
#include "screens/files/file_dialog.h"

namespace tavir {

void ProgramEprom(ProgramState& s, Services& sv) {
  ProgramEpromWith(s, sv, ProgrammingCalls{FileDialog, ProgramDevice});
}

void ProgramEpromWith(ProgramState& s, Services& sv, const ProgrammingCalls& calls) {
  if (s.flow.operationFailed) return;
  ConfigurationRecords& c = s.work.configuration;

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
  ProgrammingInput input{s.eprom.image,
                         s.eprom.descriptors,
                         s.eprom.writePos,
                         s.eprom.lastHeaderPos,
                         s.work.workingList,
                         s.eprom.epromList,
                         c,
                         s.work.radioType,
                         s.work.limits.modelId,
                         haveGlobalFile ? &globalFile : nullptr,
                         sv.clock.Now(),
                         s.socket.partReadAfterRun() ? s.socket.runSent() : nullptr};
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
        ShowMissingBlock(sv.ui, step.block);
        s.flow.operationFailed = true;
        return;
      case PlanStepKind::DeletionQuestion:
        s.flow.operationFailed = !AskToDeleteChannels(s, sv);
        if (s.flow.operationFailed) return;
        break;
      case PlanStepKind::RecordNotFound:
        ShowGlobalRecordNotFound(sv.ui, step.recordId);
        break;
    }
  }

  if (plan.partHoldsRun) {
    // The part took the last run whole (its reply was lost, or the read after it failed):
    // another would only spend the part's room on a date and a terminator. Nothing was programmed
    // now, and the operator's work stays.
    ShowHoldsChangesAlready(sv.ui);
    s.flow.operationFailed = true;
    return;
  }

  s.eprom.epromFull = plan.full;
  if (s.eprom.epromFull) {
    s.socket.FoundFull();
    s.flow.operationFailed = true;
    ShowEpromFull(sv.ui);
    return;
  }
  if (!plan.checkPassed) {
    ShowContentsCheckFailed(sv.ui);
    s.flow.operationFailed = true;
    return;
  }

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

}  // namespace tavir
