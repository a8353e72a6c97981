// The device steps of one programming run of the MA1000, shared by PROGRAM EPROM and
// eprom-tool program: the wake-up, the device type when it is not known, the blank test,
// the window of a blank 64 KiB part (0000/FFFF, the whole device) or the one the type
// selection set (the image half), the write command and the XMODEM send of the file, the
// setting before programming (I9, N) and the program command with its long wait.
//
// A blank 64 KiB part takes the whole device; when only the image is known (no file of the
// whole device), the run stops after the blank test and nothing is written.
//
// The run says nothing and draws nothing: the caller's hooks are called at the moments a
// screen or a message belongs to, and the result tells how far the run got.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "link/ma1000.h"
#include "platform/drives.h"

namespace tavir {

struct ProgrammingRunInput {
  int partKiB = 32;  // the size of the model's part: 32 or 64
  // The image alone (32 KiB), sent under the window of the type selection.
  std::string imageFile;
  // The whole device (64 KiB: the part's lower half and the image), sent to a blank 64 KiB
  // part; empty when only the image is known.
  std::string wholeDeviceFile;
  // The programmer was told the device type (and the window) in this session already.
  bool typeSet = false;
};

// The steps of the run, in order, for telling where it failed.
enum class RunStep {
  None,
  WakeUp,
  DeviceType,
  Window,    // I2 0000, I5 FFFF
  Prepare,   // the caller's files before the write
  Write,     // W
  Transfer,  // the XMODEM send
  Setting,   // I9 N
  Program,   // PB
};

class ProgrammingRunHooks {
 public:
  virtual ~ProgrammingRunHooks() = default;
  // The device type when the programmer does not know it yet. Without a choice to offer:
  // none is set, and the run fails there.
  virtual TypeChoice SelectType(Ma1000& /*device*/) {
    return {StepResult{LineResult::NoPrompt, {}}};
  }
  // After the wake-up and the type, whatever became of them.
  virtual void TypeSettled() {}
  // A blank 64 KiB part when only the image is known: nothing will be written.
  virtual void WholeDeviceNeeded() {}
  // Just before the write command: false stops the run (a file could not be made).
  virtual bool BeforeWrite(bool /*wholeDevice*/) { return true; }
  // The data is about to go (on the whole device: after the write command).
  virtual void Sending(bool /*wholeDevice*/) {}
  // The write command and the XMODEM send of fileName, afterCommand between the two, on a
  // run that went well so far (else the run calls afterCommand alone). The default sends
  // on the device with Progress() watching.
  virtual StepResult Send(Ma1000& device, Drives& drives, const std::string& fileName, int sizeKiB,
                          const std::function<void()>& afterCommand);
  virtual TransferWatch Progress(int /*sizeKiB*/) { return {}; }
  // After the send (or where it would have been).
  virtual void AfterSend() {}
  // Just before the program command: from here the part may change.
  virtual void BeforeProgram() {}
};

struct ProgrammingRunResult {
  bool ok = false;  // programmed: the program command was answered with '+'
  RunStep failedAt = RunStep::None;
  // The command lines of the step that failed, as the device's vocabulary sent them ("I9 N").
  std::string failedCommands;
  bool acknowledged = false;       // the failed command was acknowledged: its reply wait failed
  bool typeLeft = false;           // the operator left the device-type choice
  bool wholeDeviceNeeded = false;  // a blank 64 KiB part with only the image known
  bool wholeDevice = false;        // the run went to the whole device (a blank 64 KiB part)
  bool partReached = false;        // the program command went out
  bool blank = false;              // the blank test said blank
  // The reply text of the last failed wait among the window, the send, I9/N and PB: the
  // programmer's error text when it gave one.
  std::string reply;
};

// Runs the steps on the device's conversation (its port opened by the caller) with the files
// on drives, up to the first that fails; the result's reply is what the link error screen
// shows.
ProgrammingRunResult RunProgramming(Ma1000& device, Drives& drives,
                                    const ProgrammingRunInput& input, ProgrammingRunHooks& hooks);

// The programmer's own text of a reply, as error_text.h's one reader (ErrorTextOf) reads it:
// what stands between its apostrophes, printable characters only; empty when it holds none.
std::string ProgrammerText(const std::string& reply);

}  // namespace tavir
