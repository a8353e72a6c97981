// The MA1000 conversation on an open port, without a screen: opening the port with the
// line settings, the wake-up, command lines with their echo and acknowledgement, the wait
// for the '+' prompt, and one XMODEM transfer step by step. ProgrammerLink puts the screen
// around these; eprom-tool uses them as they are.
//
// Every wait goes through SerialPort::WaitReadable or Clock::Pause, so on the virtual clock
// a time-out passes at once. A null port is a link that never opened: every step fails.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/error_text.h"
#include "platform/clock.h"
#include "platform/drives.h"
#include "platform/serial_kit.h"
#include "platform/xmodem.h"

namespace tavir {

// What went wrong while a port was opened, in order: text is shown as it comes; reported
// texts are also repeated on the link error screen.
struct OpenTrouble {
  std::string text;
  bool reported = true;
};
struct OpenedPort {
  std::unique_ptr<SerialPort> port;  // null when the kit could not open it
  std::vector<OpenTrouble> troubles;
  int openError = 0;  // with no port: the kit's error number (-1 when it gave none)
};
// Opens the port at baudRate, 8N1 without flow control, and flushes both queues.
OpenedPort OpenProgrammerPort(SerialKit& kit, int comPort, long baudRate);

// One conversation on a port. notice receives the texts of the port's own trouble that
// the screen shows in passing ("Flushing the input queue"). stopped, when given, is asked
// between the polls of every wait; once it says true the step fails at once (the operator
// abandoned the conversation).
struct LineSession {
  SerialPort* port = nullptr;
  Clock& clock;
  std::function<void(const std::string&)> notice;
  std::function<bool()> stopped;
};

// How a step on the line ended: done, stopped by the operator, the port (not open, or it
// refuses to send), no acknowledgement (nor an answer in its place) in its time, no '+'
// prompt in its time, the device's error text, or the XMODEM transfer that broke off. Each
// step answers for itself: none looks at what became of the steps before it.
enum class LineResult {
  Done,
  Stopped,
  Port,
  NoAcknowledgement,
  NoPrompt,
  DeviceError,
  Transfer,
};

// ESC until the '+' prompt answers, at most 100 attempts of at least 10 ms each.
LineResult WakeProgrammerOn(LineSession& line);
// One command line with its echo check, then the acknowledgement. The acknowledgement wait
// ends on '.' or '=', or after about 1000 s of a line that sends neither; an error text or
// the '+' prompt in their place is the programmer's answer to a command it did not confirm:
// the wait fails at once and reply takes that answer (the error text up to its '+'). reply
// is left as it was otherwise.
LineResult SendCommandOn(LineSession& line, const std::string& text, std::string& reply);
// The same where the answer is not shown.
LineResult SendCommandOn(LineSession& line, const std::string& text);
// Waits for the '+' prompt; an apostrophe (an error text) or the time-out fails the wait
// and leaves what arrived in reply, a prompt in time empties it.
LineResult WaitReplyOn(LineSession& line, std::string& reply, uint32_t timeoutCs);

// Progress bar: whether the transfer's block number earns the next cell. The bar has 60
// cells for totalBlocks blocks; the first is due at block 1, the last at 252 of 256 or 504
// of 512.
inline constexpr int kProgressCells = 60;
bool ProgressCellDue(int blockNumber, int totalBlocks, int cellsDrawn);

// One XMODEM transfer of a DOS file on the session's port: onStart once the transfer
// exists, onBlock with each new block number; the session's stopped cancels it. Returns
// false when the transfer could not be made or aborted, with the text of the trouble, the
// DOS I/O code when the file was at fault (else 0) and, when the programmer answered with
// an error text instead of starting, that text up to the '+' prompt behind it in reply
// (reply is left as it was otherwise).
struct TransferWatch {
  // For the steps of link/ma1000.h: once the transfer's command was given, or skipped on a
  // failed conversation, before the transfer is made.
  std::function<void()> afterCommand;
  std::function<void()> onStart;
  std::function<void(int)> onBlock;
};
struct TransferOutcome {
  std::string trouble;
  int fileError = 0;
  int retries = 0;  // the transfer's Retries(): 0 for a clean run
};
// A transfer on the line: its direction, the file (a DOS name on the drives) and its watch.
struct LineTransfer {
  XferDirection direction;
  Drives& drives;
  const std::string& fileName;
  const TransferWatch& watch;
};
bool TransferOn(LineSession& line, const LineTransfer& transfer, TransferOutcome& outcome,
                std::string& reply);

}  // namespace tavir
