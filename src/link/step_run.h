// What the device-step runs (read_run.h, programming_run.h, copy_run.h) share: a run goes on
// while its steps go well and stops at the first that fails, which its result names.
#pragma once

#include "link/ma1000.h"

namespace tavir {

// Takes a step's outcome into the run's: on the first step that fails, result notes it
// (failedAt, and failedCommands and acknowledged of the device's last step) and ok turns
// false. True while the run goes well.
template <typename Result, typename Step>
bool TakeStep(bool& ok, Result& result, Step step, bool done, const Ma1000& device) {
  if (!done && ok) {
    result.failedAt = step;
    result.failedCommands = device.LastStep().commands;
    result.acknowledged = device.LastStep().acknowledged;
  }
  ok = ok && done;
  return ok;
}

}  // namespace tavir
