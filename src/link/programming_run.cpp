#include "link/programming_run.h"

#include <vector>

#include "link/eprom_types.h"

namespace tavir {
namespace {

// The run's one conversation flag and what it needs to say where it failed.
class Run {
 public:
  Run(LineSession& line, ProgrammingRunResult& result) : line_(line), result_(result) {}

  // Command lines, then the reply wait when timeoutCs is not 0; a failure is noted at step.
  void Commands(const std::vector<std::string>& lines, uint32_t timeoutCs, RunStep step) {
    if (!linkOk) return;
    for (const std::string& l : lines) SendCommandOn(line_, l, linkOk);
    const bool acknowledged = linkOk;
    if (timeoutCs != 0) WaitReplyOn(line_, linkOk, result_.reply, timeoutCs);
    Failed(step, acknowledged);
  }
  // Notes the step at which linkOk went false, once.
  void Failed(RunStep step, bool acknowledged = false) {
    if (linkOk || result_.failedAt != RunStep::None) return;
    result_.failedAt = step;
    result_.acknowledged = acknowledged;
  }

  bool linkOk = true;

 private:
  LineSession& line_;
  ProgrammingRunResult& result_;
};

}  // namespace

bool ProgrammingRunHooks::Send(LineSession& line, Drives& drives, const std::string& fileName,
                               int sizeKiB, std::string& reply) {
  return TransferOn(line, drives, XferDirection::Send, fileName, Progress(sizeKiB), transferOutcome,
                    reply);
}

ProgrammingRunResult RunProgramming(LineSession& line, Drives& drives,
                                    const ProgrammingRunInput& input, ProgrammingRunHooks& hooks) {
  ProgrammingRunResult result;
  Run run(line, result);
  WakeProgrammerOn(line, run.linkOk);
  run.Failed(RunStep::WakeUp);
  if (run.linkOk && !input.typeSet) {
    result.typeLeft = hooks.SelectType(run.linkOk);
    run.Failed(RunStep::DeviceType);
  }
  hooks.TypeSettled();
  if (!run.linkOk) return result;

  // The blank test has a reply of its own, never shown. The wait runs even when the
  // command failed, and either failure only means the part is taken as used.
  bool blankTestSent = true;
  SendCommandOn(line, "DB", blankTestSent);
  bool blank = true;
  std::string blankReply;
  WaitReplyOn(line, blank, blankReply, reply_timeout::kBlankTest);
  result.blank = blank;
  const bool whole = blank && input.partKiB == 64;
  if (whole && input.wholeDeviceFile.empty()) {
    result.wholeDeviceNeeded = true;
    run.linkOk = false;
    hooks.WholeDeviceNeeded();
  } else if (whole) {
    result.wholeDevice = true;
    run.Commands({"I2", "0000"}, reply_timeout::kWindow, RunStep::Window);
    run.Commands({"I5", "FFFF"}, reply_timeout::kWindow, RunStep::Window);
    if (run.linkOk && !hooks.BeforeWrite(true)) run.linkOk = false;
    run.Failed(RunStep::Prepare);
    run.Commands({"W"}, 0, RunStep::Write);
    hooks.Sending(true);
    if (run.linkOk && !hooks.Send(line, drives, input.wholeDeviceFile, 64, result.reply))
      run.linkOk = false;
    run.Failed(RunStep::Transfer);
  } else {
    hooks.Sending(false);
    if (run.linkOk && !hooks.BeforeWrite(false)) run.linkOk = false;
    run.Failed(RunStep::Prepare);
    run.Commands({"W"}, 0, RunStep::Write);
    if (run.linkOk && !hooks.Send(line, drives, input.imageFile, 32, result.reply))
      run.linkOk = false;
    run.Failed(RunStep::Transfer);
  }
  hooks.AfterSend();
  if (run.linkOk) {
    run.Commands({"I9", "N"}, reply_timeout::kWindow, RunStep::Setting);
    if (run.linkOk) {
      hooks.BeforeProgram();
      result.partReached = true;
      run.Commands({"PB"}, reply_timeout::kProgram, RunStep::Program);
    }
  }
  result.ok = run.linkOk;
  return result;
}

std::string ProgrammerText(const std::string& reply) {
  const size_t open = reply.find('\'');
  if (open == std::string::npos) return {};
  const size_t close = reply.find('\'', open + 1);
  const std::string inner = close == std::string::npos ? reply.substr(open + 1)
                                                       : reply.substr(open + 1, close - open - 1);
  std::string text;
  for (const char ch : inner)
    if (ch >= 32 && ch < 127) text += ch;
  return text;
}

}  // namespace tavir
