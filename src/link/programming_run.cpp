#include "link/programming_run.h"

#include "link/eprom_types.h"

namespace tavir {

void ProgrammingRunHooks::Send(Ma1000& device, Drives& drives, const std::string& fileName,
                               int sizeKiB, const std::function<void()>& afterCommand) {
  TransferWatch watch = Progress(sizeKiB);
  watch.afterCommand = afterCommand;
  device.Send(drives, fileName, watch);
}

ProgrammingRunResult RunProgramming(Ma1000& device, Drives& drives,
                                    const ProgrammingRunInput& input, ProgrammingRunHooks& hooks) {
  ProgrammingRunResult result;
  // Notes the step at which the conversation failed, once.
  auto failed = [&device, &result](RunStep step) {
    if (device.Ok() || result.failedAt != RunStep::None) return;
    result.failedAt = step;
    result.failedCommands = device.LastStep().commands;
    result.acknowledged = device.LastStep().acknowledged;
  };
  auto sent = [&device, &failed] {
    const bool writeRefused =
        !device.Ok() && device.LastStep().commands == "W" && !device.LastStep().acknowledged;
    failed(writeRefused ? RunStep::Write : RunStep::Transfer);
  };
  device.Wake();
  failed(RunStep::WakeUp);
  if (device.Ok() && !input.typeSet) {
    result.typeLeft = hooks.SelectType(device);
    failed(RunStep::DeviceType);
  }
  hooks.TypeSettled();
  if (device.Ok()) {
    // The blank test has a reply of its own, never shown; a failure of its command only
    // means the part is taken as used.
    result.blank = device.BlankTest();
    device.Resume();
    const bool whole = result.blank && input.partKiB == 64;
    if (whole && input.wholeDeviceFile.empty()) {
      result.wholeDeviceNeeded = true;
      device.Fail();
      hooks.WholeDeviceNeeded();
    } else if (whole) {
      result.wholeDevice = true;
      device.SetWindow(kWholeDevice);
      failed(RunStep::Window);
      if (device.Ok() && !hooks.BeforeWrite(true)) device.Fail();
      failed(RunStep::Prepare);
      hooks.Send(device, drives, input.wholeDeviceFile, 64, [&hooks] { hooks.Sending(true); });
      sent();
    } else {
      hooks.Sending(false);
      if (!hooks.BeforeWrite(false)) device.Fail();
      failed(RunStep::Prepare);
      hooks.Send(device, drives, input.imageFile, 32, nullptr);
      sent();
    }
    hooks.AfterSend();
    device.SettingBeforeProgramming();
    failed(RunStep::Setting);
    if (device.Ok()) {
      hooks.BeforeProgram();
      result.partReached = true;
      device.Program();
      failed(RunStep::Program);
    }
  }
  result.ok = device.Ok();
  result.reply = device.Reply();
  return result;
}

std::string ProgrammerText(const std::string& reply) {
  return ErrorTextOf(reply);
}

}  // namespace tavir
