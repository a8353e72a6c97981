#include "link/read_run.h"

namespace tavir {

ReadRunResult RunRead(Ma1000& device, const ReadRunInput& input, ReadRunHooks& hooks) {
  ReadRunResult result;
  // Notes the step at which the conversation failed, once.
  auto failed = [&device, &result](ReadStep step) {
    if (device.Ok() || result.failedAt != ReadStep::None) return;
    result.failedAt = step;
    result.failedCommands = device.LastStep().commands;
    result.acknowledged = device.LastStep().acknowledged;
  };
  hooks.Starting(ReadStep::WakeUp, 0);
  if (!device.Wake()) {
    failed(ReadStep::WakeUp);
  } else {
    hooks.Starting(ReadStep::DeviceType, 0);
    result.typeLeft = hooks.SelectType(device);
    if (result.typeLeft) device.Fail();
    failed(ReadStep::DeviceType);
    // The window's two commands, each announced: a report times the one that fails.
    if (device.Ok() && input.window) {
      hooks.Starting(ReadStep::Window, 0);
      if (device.SetFirstAddress(input.window->firstAddress)) {
        hooks.Starting(ReadStep::Window, 0);
        device.SetLastAddress(input.window->lastBlockAddress);
      }
      failed(ReadStep::Window);
    }
  }
  hooks.TypeSettled(device, result.typeLeft);
  if (device.Ok() && !hooks.Prepare()) {
    device.Fail();
    failed(ReadStep::Prepare);
    return result;
  }
  // One load and transfer of the part; the agreed-read rule stops at the first that fails.
  auto readOnce = [&]() {
    PartRead read;
    const int number = ++result.reads;
    hooks.Starting(ReadStep::Load, number);
    const bool loaded = device.LoadBuffer(Ma1000::LoadFor::Read).Done();
    failed(ReadStep::Load);
    hooks.Starting(ReadStep::Transfer, number);
    if (loaded) hooks.Receive(device, number);
    failed(ReadStep::Transfer);
    if (device.Ok() && !hooks.TakeBytes(read.bytes)) {
      device.Fail();
      failed(ReadStep::Bytes);
    }
    read.ok = device.Ok();
    read.clean = device.LastTransfer().retries == 0;
    if (read.ok) hooks.Received(number, device.LastTransfer());
    return read;
  };
  AgreedRead agreed = ReadUntilAgreed(readOnce);
  if (agreed.outcome == AgreedOutcome::Disagreed) {
    result.failedAt = ReadStep::Disagreed;
    return result;
  }
  if (agreed.outcome != AgreedOutcome::Taken) return result;
  result.ok = true;
  result.received = agreed.bytes.size();
  if (const size_t size = PartSizeOfTransfer(agreed.bytes.size()); size != 0) {
    agreed.bytes.resize(size);
    result.part = std::move(agreed.bytes);
  }
  return result;
}

}  // namespace tavir
