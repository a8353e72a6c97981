// The conversation with the MA1000 EPROM programmer on COM1 or COM2.
//
// The programmer is driven as a remote terminal: each command line is sent character by
// character and every character's echo is awaited, then CR LF; the programmer acknowledges
// with '.' or '=' and later shows its '+' prompt, or an error text between apostrophes.
// EPROM contents move by XMODEM. Each step answers for itself (link/ma1000.h); the
// operation stops at the first that fails, and its outcome is the state's linkOk.
//
// Time-outs are counts of hundredths of a second on the program's monotonic clock; every
// wait for the line goes through SerialPort::WaitReadable, so a test peer on the virtual
// clock answers a 300 s time-out in microseconds and the real port never spins.
//
// ProgrammerLink puts the screen and the program state around the MA1000's vocabulary
// (link/ma1000.h): the serial settings, the trouble written at the cursor, the operator's
// ESC, the progress bar and the SELECT EPROM TYPE menus. The operations speak to the
// programmer through Device(), the conversation of the port opened last.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/eprom_types.h"
#include "link/line_conversation.h"
#include "link/ma1000.h"
#include "platform/xmodem.h"
#include "screen/menu.h"
#include "screen/services.h"
#include "state/program_state.h"

namespace tavir {

// The SELECT EPROM TYPE menu: a caption for each of EpromTypeRows.
MenuData EpromTypeMenu(RadioType type);

class ProgrammerLink {
 public:
  ProgrammerLink(ProgramState& s, Services& sv) : s_(s), sv_(sv) { device_.emplace(Session()); }
  ~ProgrammerLink() { CloseLink(); }
  ProgrammerLink(const ProgrammerLink&) = delete;
  ProgrammerLink& operator=(const ProgrammerLink&) = delete;

  // Opens the port of the serial settings at their baud rate, 8N1, and flushes both queues,
  // and starts a new conversation on it. Trouble is written at the cursor and surfaces as a
  // failed wake-up.
  void OpenLink();
  void CloseLink();
  bool IsOpen() const { return port_ != nullptr; }
  // What OpenLink reported of the kit's errors ("Error in OpenA2 = 2" ...), empty when the
  // port opened cleanly; the link error screen repeats it, since the screen it was written
  // on is cleared before the operator can read it.
  const std::string& OpenReport() const { return openReport_; }

  // The conversation on the port opened last (a link that never opened fails every step).
  // It outlives CloseLink, for its reply text.
  Ma1000& Device() { return *device_; }

  // The device's receive (its read command and the XMODEM receive of a DOS file) and send
  // (its write command and the XMODEM send), on the device's conversation, with the progress
  // bar scaled for sizeKiB. A transfer that cannot be made or that ends aborted writes its
  // trouble at the cursor and fails. When the programmer answers with an error text instead
  // of starting, the transfer ends at once and the device's reply holds the text up to the
  // '+' prompt behind it. afterCommand, when given, runs once the command was given, before
  // the transfer is made: the screen of a send that follows its command.
  StepResult Receive(const std::string& fileName, int sizeKiB);
  StepResult Send(const std::string& fileName, int sizeKiB,
                  const std::function<void()>& afterCommand = {});
  // The DOS I/O code with which the last transfer failed on its file (the file could not be
  // created, or a write to it failed), 0 when the file was not at fault.
  int FileError() const { return device_->LastTransfer().fileError; }
  // Whether the last transfer ran without a single retry (no bad or repeated block, no
  // time-out, no refusal, no stray byte).
  bool LastTransferClean() const { return device_->LastTransfer().retries == 0; }

  // Whether an ESC of the operator abandoned this conversation.
  bool Abandoned() const { return abandoned_; }
  // Whether an ESC may abandon the conversation from now on (true at the start).
  void AllowEscape(bool allow) { escapeAllowed_ = allow; }

  // Makes sure the programmer knows the inserted device type (its signature, else the
  // operator's choice); unless forCopy, sets the 8000/7FFF window of the 64 KiB models, and
  // sets epromTypeSet from the outcome. The choice tells whether the operator left the menu
  // with ESC. The replies of the selection are its own: the operation that shows a link
  // error after a failed selection shows none of them.
  TypeChoice SelectEpromType(bool forCopy);
  // The two halves of SelectEpromType around the window, for a run that sets the window
  // itself (link/read_run.h): the device type from the signature, else the operator's
  // choice in the menu; then, whatever became of the type and the window, epromTypeSet.
  TypeChoice ChooseEpromType();
  void TypeSelectionEnded(bool typeSet);

  // The port, for the copy monitor; null while closed.
  SerialPort* port() { return port_.get(); }

 private:
  StepResult Transfer(XferDirection direction, const std::string& fileName, int sizeKiB,
                      const std::function<void()>& afterCommand);
  LineSession Session();
  // Looks for the operator's ESC; true once the conversation is abandoned.
  bool Stopped();
  void ReportOpenError(const std::string& text);
  std::string openReport_;

  ProgramState& s_;
  Services& sv_;
  std::unique_ptr<SerialPort> port_;
  std::optional<Ma1000> device_;
  bool abandoned_ = false;
  bool escapeAllowed_ = true;
};

}  // namespace tavir
