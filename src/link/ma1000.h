// The MA1000's vocabulary: one conversation with the programmer on an open port, one named
// step for each of its commands, each with its own reply time-out.
//
// Each step answers for itself: it returns its StepResult (done, or how it failed), and
// looks at nothing the steps before it did; a sequence of steps (link/read_run.h,
// link/programming_run.h, link/copy_run.h) stops at the first failure and keeps the
// operation's outcome. The reply text is the one the link error screen shows: what the
// programmer answered to the last command step (its error text between apostrophes
// included), empty when that step went well or its failure brought no answer. The wake-up
// and the blank test leave it as it was.
//
// A null port is a link that never opened: every step fails.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/eprom_types.h"
#include "link/line_conversation.h"

namespace tavir {

// How long the copy monitor waits for the closing apostrophe of a message.
inline constexpr uint32_t kCopyMessageLimitCs = 500;

// What one step of the conversation came to: done, or how it failed (LineResult), with the
// device's error text (between its apostrophes, printable only) when it answered with one.
struct StepResult {
  LineResult how = LineResult::Done;
  std::string text;
  bool Done() const { return how == LineResult::Done; }
  explicit operator bool() const { return Done(); }
};

// The device type made known to the programmer: the step that set it (or the one that
// failed), and whether the operator left the choice, which is no fault of the link.
struct TypeChoice {
  StepResult result;
  bool left = false;
  bool Set() const { return result.Done() && !left; }
};

class Ma1000 {
 public:
  explicit Ma1000(LineSession line) : line_(std::move(line)) {}

  const std::string& Reply() const { return reply_; }

  // ESC until the '+' prompt answers.
  StepResult Wake();
  // "DS": the device type from the EPROM's signature.
  StepResult DeviceSignature();
  // One row of the SELECT EPROM TYPE menu: its commands ("I1" and a device name), then,
  // only when their wait succeeded, the second ones ("IA" and an algorithm).
  StepResult SelectType(const EpromTypeRow& row);
  // "I2" and the first device address, "I5" and the last block address, each with its wait:
  // SetWindow(0x8000, 0x7FFF) is the upper 32 KiB of a 27C512, SetWindow(0x0000, 0xFFFF)
  // the whole device.
  StepResult SetFirstAddress(uint16_t address);
  StepResult SetLastAddress(uint16_t address);
  StepResult SetWindow(uint16_t firstAddress, uint16_t lastBlockAddress);
  StepResult SetWindow(AddressWindow window) {
    return SetWindow(window.firstAddress, window.lastBlockAddress);
  }
  // "LB": the inserted EPROM into the programmer's buffer, for a read or before copying.
  enum class LoadFor { Read, Copy };
  StepResult LoadBuffer(LoadFor purpose);
  // "DB", then its wait whatever the command did: done when the part is blank. The wait's
  // text is never shown, and the conversation's reply is left as it was. A DB answered in
  // place of its acknowledgement is no blank part, without the wait.
  StepResult BlankTest();
  // "R", then the XMODEM receive of fileName on drives. The watch's afterCommand runs between
  // the two, whatever became of the command.
  StepResult Receive(Drives& drives, const std::string& fileName, const TransferWatch& watch);
  // "W", then the XMODEM send of fileName.
  StepResult Send(Drives& drives, const std::string& fileName, const TransferWatch& watch);
  // "I9" and "N": the setting the programmer takes before PB.
  StepResult SettingBeforeProgramming();
  // "PB": programs the part from the buffer.
  StepResult Program();
  // "Y96,F5": stand-alone copying with the programmer's GO button.
  StepResult CopySetting();

  // The copy monitor's look at the line: reads what the programmer sent and, when it was an
  // error message, its text (without apostrophes) into text. The wait for the closing
  // apostrophe is bounded by kCopyMessageLimitCs; what arrived by then is the text.
  bool ReadMessage(std::string& text);

  // The last command group a step sent, as eprom-tool reports it ("I2 8000"), its reply
  // time-out (0 without a wait) and whether its commands were acknowledged; of a step that
  // failed, the group that failed.
  struct StepRecord {
    std::string commands;
    uint32_t timeoutCs = 0;
    bool acknowledged = true;
  };
  const StepRecord& LastStep() const { return last_; }
  // The last transfer: its trouble, file error and retries (-1 before any transfer ran).
  const TransferOutcome& LastTransfer() const { return transfer_; }

  SerialPort* port() { return line_.port; }
  // The port has been closed: every later step fails.
  void PortClosed() { line_.port = nullptr; }

 private:
  // One exchange: the command lines, each echoed and acknowledged, up to the first that
  // fails, and the reply wait behind them.
  StepResult Exchange(const std::vector<std::string>& commands, uint32_t timeoutCs);
  // The result of a line step, its text from the reply.
  StepResult Answer(LineResult how) const;
  StepResult Transfer(XferDirection direction, const std::string& command, Drives& drives,
                      const std::string& fileName, const TransferWatch& watch);

  LineSession line_;
  std::string reply_;
  StepRecord last_;
  TransferOutcome transfer_{{}, 0, -1};
};

}  // namespace tavir
