// The device steps of one read of the part, shared by READ EPROM, eprom-tool read and
// compare, and eprom-tool program's read before the plan and read-back after the run: the
// wake-up, the device type (the signature, or the operator's choice through a hook), the
// window of the model's part, then the load into the programmer's buffer (LB) and the
// XMODEM receive (R) of each read, as often as the agreed-read rule asks, and the part out
// of the bytes the programmer sent.
//
// The run says nothing and draws nothing: the caller's hooks are called at the moments a
// screen or a message belongs to, make the transfer into a file of their own and give back
// its bytes; the result tells how far the run got and what it brought.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/agreed_read.h"
#include "link/eprom_types.h"
#include "link/ma1000.h"

namespace tavir {

struct ReadRunInput {
  // The window set after the device type (ImageWindowOf the model); none leaves the
  // programmer's own.
  std::optional<AddressWindow> window;
};

// The steps of the run, in order, for telling where it failed.
enum class ReadStep {
  None,
  WakeUp,
  DeviceType,
  Window,     // I2 8000, I5 7FFF
  Prepare,    // the caller's place for the transfers
  Load,       // LB
  Transfer,   // R and the XMODEM receive
  Bytes,      // the received file's bytes
  Disagreed,  // kMostReads reads and no two alike
};

class ReadRunHooks {
 public:
  virtual ~ReadRunHooks() = default;
  // The device type after a wake-up that answered: the device signature (DS) by default.
  // Unless it is set, the run goes no further on the device.
  virtual TypeChoice SelectType(Ma1000& device) { return {device.DeviceSignature()}; }
  // After the wake-up, the type and the window, whatever became of them: typeSet when all
  // three went well.
  virtual void TypeSettled(bool /*typeSet*/) {}
  // Once before the first load, on a conversation that went well so far: false stops the
  // run (no place for the transfers; the hook has said why).
  virtual bool Prepare() { return true; }
  // A step is about to be given: the wake-up, the device type, the window, and each read's
  // load and transfer (read counts from 1). The first read's load and transfer are announced
  // whatever became of the steps before them, as READ EPROM's screens show them.
  virtual void Starting(ReadStep /*step*/, int /*read*/) {}
  // The read command and the XMODEM receive into the caller's file (on a conversation that
  // went well so far), and how they ended.
  virtual StepResult Receive(Ma1000& device, int read) = 0;
  // The bytes the transfer of read brought, from the caller's file: false stops the run
  // (the hook has said why).
  virtual bool TakeBytes(std::vector<uint8_t>& bytes) = 0;
  // A read went through with its transfer's outcome (retries and all).
  virtual void Received(int /*read*/, const TransferOutcome& /*outcome*/) {}
};

struct ReadRunResult {
  bool ok = false;  // a read was taken by the agreed-read rule
  ReadStep failedAt = ReadStep::None;
  // The command lines of the step that failed, as the device's vocabulary sent them, and
  // whether they were acknowledged (so that the reply wait, or the transfer, failed).
  std::string failedCommands;
  bool acknowledged = false;
  bool typeLeft = false;  // the operator left the device-type choice
  int reads = 0;          // reads made
  size_t received = 0;    // with ok: the bytes the transfer taken brought
  // With ok: the part as the programmer sent it, 32 KiB or a whole 64 KiB part (XMODEM's
  // padding dropped); empty when the transfer ended before a whole one
  // (PartSizeOfTransfer). The image is its last 32 KiB (ImageOffsetInData).
  std::vector<uint8_t> part;
};

// Runs the steps on the device's conversation (its port opened by the caller), up to the
// first that fails. The device's reply text tells the caller what the link error screen
// shows.
ReadRunResult RunRead(Ma1000& device, const ReadRunInput& input, ReadRunHooks& hooks);

}  // namespace tavir
