#include "link/copy_run.h"

namespace tavir {

CopyRunResult PrepareCopies(Ma1000& device, CopyRunHooks& hooks) {
  CopyRunResult result;
  // Notes the step at which the conversation failed, once.
  auto failed = [&device, &result](CopyStep step) {
    if (device.Ok() || result.failedAt != CopyStep::None) return;
    result.failedAt = step;
    result.failedCommands = device.LastStep().commands;
    result.acknowledged = device.LastStep().acknowledged;
  };
  hooks.Starting(CopyStep::WakeUp);
  device.Wake();
  failed(CopyStep::WakeUp);
  if (device.Ok()) {
    hooks.Starting(CopyStep::DeviceType);
    result.typeLeft = hooks.SelectType(device);
    failed(CopyStep::DeviceType);
    if (result.typeLeft) return result;
  }
  hooks.Starting(CopyStep::Load);
  device.LoadBuffer(Ma1000::LoadFor::Copy);
  failed(CopyStep::Load);
  if (device.Ok()) hooks.Starting(CopyStep::Setting);
  device.CopySetting();
  failed(CopyStep::Setting);
  result.ok = device.Ok();
  return result;
}

}  // namespace tavir
