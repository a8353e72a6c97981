/*
 * Runs wake-up, type choice, buffer load and copy setting in order, and sends the device no
 * further step once one has failed.
 */
#include "link/copy_run.h"

#include "link/step_run.h"

namespace tavir {

CopyRunResult PrepareCopies(Ma1000& device, CopyRunHooks& hooks) {
  CopyRunResult result;
  bool ok = true;
  auto took = [&](CopyStep step, bool done) { return TakeStep(ok, result, step, done, device); };
  hooks.Starting(CopyStep::WakeUp);
  if (took(CopyStep::WakeUp, device.Wake().Done())) {
    hooks.Starting(CopyStep::DeviceType);
    const TypeChoice choice = hooks.SelectType(device);
    result.typeLeft = choice.left;
    took(CopyStep::DeviceType, choice.Set());
    // Returns before result.ok is assigned, so ok stays false and typeLeft alone marks the
    // operator's choice.
    if (result.typeLeft) return result;
  }
  hooks.Starting(CopyStep::Load);
  if (ok) took(CopyStep::Load, device.LoadBuffer(Ma1000::LoadFor::Copy).Done());
  if (ok) hooks.Starting(CopyStep::Setting);
  if (ok) took(CopyStep::Setting, device.CopySetting().Done());
  result.ok = ok;
  return result;
}

}  // namespace tavir
