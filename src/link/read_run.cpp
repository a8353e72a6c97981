/*
 * Brings the programmer to the right type and window, then lets ReadUntilAgreed call one
 * load-and-receive step as often as its rule asks, and cuts the bytes taken to the part's size.
 * All steps share one ok flag through took: the first failure clears it and is the one recorded,
 * and later device steps are skipped while their announcements may still be made.
 */
#include "link/read_run.h"

#include "link/step_run.h"

namespace tavir {

ReadRunResult RunRead(Ma1000& device, const ReadRunInput& input, ReadRunHooks& hooks) {
  ReadRunResult result;
  bool ok = true;
  auto took = [&](ReadStep step, bool done) { return TakeStep(ok, result, step, done, device); };
  hooks.Starting(ReadStep::WakeUp, 0);
  if (took(ReadStep::WakeUp, device.Wake().Done())) {
    hooks.Starting(ReadStep::DeviceType, 0);
    const TypeChoice choice = hooks.SelectType(device);
    result.typeLeft = choice.left;
    // The window's two commands, each announced: a report times the one that fails.
    if (took(ReadStep::DeviceType, choice.Set()) && input.window) {
      hooks.Starting(ReadStep::Window, 0);
      if (took(ReadStep::Window, device.SetFirstAddress(input.window->firstAddress).Done())) {
        hooks.Starting(ReadStep::Window, 0);
        took(ReadStep::Window, device.SetLastAddress(input.window->lastBlockAddress).Done());
      }
    }
  }
  hooks.TypeSettled(ok);
  if (ok && !hooks.Prepare()) {
    took(ReadStep::Prepare, false);
    return result;
  }
  // One load and transfer of the part; the agreed-read rule stops at the first that fails.
  auto readOnce = [&]() {
    PartRead read;
    const int number = ++result.reads;
    hooks.Starting(ReadStep::Load, number);
    // The lambda is also entered after an earlier failure, for its announcements; testing ok first
    // keeps LB off the line then.
    const bool loaded = ok && took(ReadStep::Load, device.LoadBuffer(Ma1000::LoadFor::Read).Done());
    hooks.Starting(ReadStep::Transfer, number);
    if (loaded) took(ReadStep::Transfer, hooks.Receive(device, number).Done());
    if (ok && !hooks.TakeBytes(read.bytes)) took(ReadStep::Bytes, false);
    read.ok = ok;
    // A transfer that needed retries, or none having run (-1), does not count as clean.
    read.clean = device.LastTransfer().retries == 0;
    if (read.ok) hooks.Received(number, device.LastTransfer());
    return read;
  };
  AgreedRead agreed = ReadUntilAgreed(readOnce);
  if (agreed.outcome == AgreedOutcome::Disagreed) {
    // Set directly because no device command failed, so none is named.
    result.failedAt = ReadStep::Disagreed;
    return result;
  }
  if (agreed.outcome != AgreedOutcome::Taken) return result;
  result.ok = true;
  // Counted before the cut below, so padding is included.
  result.received = agreed.bytes.size();
  if (const size_t size = PartSizeOfTransfer(agreed.bytes.size()); size != 0) {
    agreed.bytes.resize(size);
    result.part = std::move(agreed.bytes);
  }
  return result;
}

}  // namespace tavir
