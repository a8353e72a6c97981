// The conversation with the MA1000 EPROM programmer on COM1 or COM2.
//
// The programmer is driven as a remote terminal: each command line is sent character by
// character and every character's echo is awaited, then CR LF; the programmer acknowledges
// with '.' or '=' and later shows its '+' prompt, or an error text between apostrophes.
// EPROM contents move by XMODEM. One conversation shares one linkOk flag: a failed step
// clears it, and every later SendCommand and WaitReply does nothing.
//
// Time-outs are counts of hundredths of a second on the program's monotonic clock; every
// wait for the line goes through SerialPort::WaitReadable, so a test peer on the virtual
// clock answers a 300 s time-out in microseconds and the real port never spins.
//
// ProgrammerLink puts the screen and the program state around the conversation of
// link/line_conversation.h: the serial settings, the trouble written at the cursor, the
// operator's ESC, the progress bar and the SELECT EPROM TYPE menus.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "link/eprom_types.h"
#include "link/line_conversation.h"
#include "platform/xmodem.h"
#include "screen/menu.h"
#include "screen/services.h"
#include "state/program_state.h"

namespace tavir {

// The SELECT EPROM TYPE menu: a caption for each of EpromTypeRows.
MenuData EpromTypeMenu(RadioType type);

class ProgrammerLink {
 public:
  ProgrammerLink(ProgramState& s, Services& sv) : s_(s), sv_(sv) {}
  ~ProgrammerLink() { CloseLink(); }
  ProgrammerLink(const ProgrammerLink&) = delete;
  ProgrammerLink& operator=(const ProgrammerLink&) = delete;

  // Opens the port of the serial settings at their baud rate, 8N1, and flushes both queues.
  // Trouble is written at the cursor and surfaces as a failed WakeProgrammer.
  void OpenLink();
  void CloseLink();
  bool IsOpen() const { return port_ != nullptr; }
  // What OpenLink reported of the kit's errors ("Error in OpenA2 = 2" ...), empty when the
  // port opened cleanly; the link error screen repeats it, since the screen it was written
  // on is cleared before the operator can read it.
  const std::string& OpenReport() const { return openReport_; }

  // ESC until the '+' prompt answers, at most 100 attempts of at least 10 ms each. Runs
  // whatever linkOk is on entry; clears it on failure.
  void WakeProgrammer(bool& linkOk);
  // One command line with its echo check, then the acknowledgement.
  void SendCommand(const std::string& text, bool& linkOk);
  // Waits for the '+' prompt; an apostrophe (an error text) or the time-out fails the wait
  // and leaves what arrived in reply.
  void WaitReply(bool& linkOk, std::string& reply, uint32_t timeoutCs);

  // One XMODEM transfer of a DOS file from or to the programmer, with the progress bar
  // scaled for sizeKiB. A transfer that cannot be made or that ends aborted clears linkOk.
  // When the programmer answers with an error text instead of starting, the transfer ends
  // at once and reply holds the text up to the '+' prompt behind it; otherwise reply is
  // left as it was.
  void ReceiveFile(const std::string& fileName, int sizeKiB, bool& linkOk, std::string& reply);
  void SendFile(const std::string& fileName, int sizeKiB, bool& linkOk, std::string& reply);
  // The DOS I/O code with which the last transfer failed on its file (the file could not be
  // created, or a write to it failed), 0 when the file was not at fault.
  int FileError() const { return fileError_; }
  // Whether the last transfer ran without a single retry (no bad or repeated block, no
  // time-out, no refusal, no stray byte).
  bool LastTransferClean() const { return lastRetries_ == 0; }

  // Whether an ESC of the operator abandoned this conversation.
  bool Abandoned() const { return abandoned_; }
  // Whether an ESC may abandon the conversation from now on (true at the start).
  void AllowEscape(bool allow) { escapeAllowed_ = allow; }

  // Makes sure the programmer knows the inserted device type ("DS", else the operator's
  // choice); unless forCopy, sets the 8000/7FFF window of the 64 KiB models. Sets linkOk
  // and epromTypeSet. With linkOk false on entry nothing is sent and no menu is shown.
  // Returns true when the operator left the menu with ESC.
  bool SelectEpromType(bool& linkOk, bool forCopy);

  // The port, for the copy monitor; null while closed.
  SerialPort* port() { return port_.get(); }
  // The conversation on the open port as the link's own steps hold it: its notices written
  // at the cursor, the operator's ESC abandoning it while allowed.
  LineSession Session();

 private:
  void Transfer(XferDirection direction, const std::string& fileName, int sizeKiB, bool& linkOk,
                std::string& reply);
  // Looks for the operator's ESC; true once the conversation is abandoned.
  bool Stopped();
  void ReportOpenError(const std::string& text);
  std::string openReport_;
  int fileError_ = 0;
  int lastRetries_ = -1;
  void SendRow(const EpromTypeRow& row, bool& linkOk);

  ProgramState& s_;
  Services& sv_;
  std::unique_ptr<SerialPort> port_;
  bool abandoned_ = false;
  bool escapeAllowed_ = true;
};

}  // namespace tavir
