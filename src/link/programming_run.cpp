#include "link/programming_run.h"

#include "link/eprom_types.h"
#include "link/step_run.h"

namespace tavir {

StepResult ProgrammingRunHooks::Send(Ma1000& device, Drives& drives, const std::string& fileName,
                                     int sizeKiB, const std::function<void()>& afterCommand) {
  TransferWatch watch = Progress(sizeKiB);
  watch.afterCommand = afterCommand;
  return device.Send(drives, fileName, watch);
}

ProgrammingRunResult RunProgramming(Ma1000& device, Drives& drives,
                                    const ProgrammingRunInput& input, ProgrammingRunHooks& hooks) {
  ProgrammingRunResult result;
  bool ok = true;
  // The type selection's replies are its own: a run that fails there shows the reply the
  // conversation had before it.
  const std::string replyBefore = device.Reply();
  auto took = [&](RunStep step, bool done) { return TakeStep(ok, result, step, done, device); };
  // The write command and its transfer, or, on a run that failed before, only what follows
  // the command.
  auto send = [&](const std::string& file, int sizeKiB, const std::function<void()>& after) {
    if (!ok) {
      if (after) after();
      return;
    }
    const StepResult sent = hooks.Send(device, drives, file, sizeKiB, after);
    const bool writeRefused = device.LastStep().commands == "W" && !device.LastStep().acknowledged;
    took(writeRefused ? RunStep::Write : RunStep::Transfer, sent.Done());
  };
  took(RunStep::WakeUp, device.Wake().Done());
  if (ok && !input.typeSet) {
    const TypeChoice choice = hooks.SelectType(device);
    result.typeLeft = choice.left;
    took(RunStep::DeviceType, choice.Set());
  }
  hooks.TypeSettled();
  if (ok) {
    // The blank test has a reply of its own, never shown; a failure of its command only
    // means the part is taken as used.
    result.blank = device.BlankTest().Done();
    const bool whole = result.blank && input.partKiB == 64;
    if (whole && input.wholeDeviceFile.empty()) {
      result.wholeDeviceNeeded = true;
      ok = false;
      hooks.WholeDeviceNeeded();
    } else if (whole) {
      result.wholeDevice = true;
      if (took(RunStep::Window, device.SetWindow(kWholeDevice).Done()) && !hooks.BeforeWrite(true))
        took(RunStep::Prepare, false);
      send(input.wholeDeviceFile, 64, [&hooks] { hooks.Sending(true); });
    } else {
      hooks.Sending(false);
      if (!hooks.BeforeWrite(false)) took(RunStep::Prepare, false);
      send(input.imageFile, 32, nullptr);
    }
    hooks.AfterSend();
    if (ok) took(RunStep::Setting, device.SettingBeforeProgramming().Done());
    if (ok) {
      hooks.BeforeProgram();
      result.partReached = true;
      took(RunStep::Program, device.Program().Done());
    }
  }
  result.ok = ok;
  result.reply = result.failedAt == RunStep::DeviceType ? replyBefore : device.Reply();
  return result;
}

std::string ProgrammerText(const std::string& reply) {
  return ErrorTextOf(reply);
}

}  // namespace tavir
