// The device steps of COPY EPROM up to the copy monitor, shared by the programmer's COPY
// EPROM and eprom-tool copy: the wake-up, the device type for copies (no address window:
// the programmer copies the whole part), LB with the master in the socket and Y96,F5, the
// stand-alone copying with the programmer's GO button. The monitor that follows reads the
// programmer's messages with Ma1000::ReadMessage.
//
// The run says nothing and draws nothing: the caller's hooks are called at the moments a
// screen or a message belongs to, and the result tells how far the run got.
#pragma once

#include <string>

#include "link/ma1000.h"

namespace tavir {

// The steps, in order, for telling where the run failed.
enum class CopyStep { None, WakeUp, DeviceType, Load, Setting };

class CopyRunHooks {
 public:
  virtual ~CopyRunHooks() = default;
  // The device type for copies, after a wake-up that answered; when the operator left the
  // choice the run ends there, no fault of the link. The default reads the device signature
  // (DS).
  virtual TypeChoice SelectType(Ma1000& device) { return {device.DeviceSignature()}; }
  // Each step is about to be given (the device type only after a wake-up that answered).
  virtual void Starting(CopyStep /*step*/) {}
};

struct CopyRunResult {
  bool ok = false;        // the programmer is set for copies: the monitor may start
  bool typeLeft = false;  // the operator left the device-type choice
  CopyStep failedAt = CopyStep::None;
  // The command lines of the step that failed, as the device's vocabulary sent them, and
  // whether they were acknowledged (so that the reply wait failed).
  std::string failedCommands;
  bool acknowledged = false;
};

// Runs the steps on the device's conversation (its port opened by the caller), up to the
// first that fails. The device's reply text tells the caller what the link error screen
// shows.
CopyRunResult PrepareCopies(Ma1000& device, CopyRunHooks& hooks);

}  // namespace tavir
