// XMODEM file transfer over a serial port, shaped like the serial kit's: make a transfer
// for a port, a direction and a file, take one protocol step at a time, read the current
// block number and the outcome, release it.
//
// Receiving starts in the mode set before the first step (the 8-bit checksum asks with NAK,
// CRC-16 with 'C') and accepts 128- and 1024-byte blocks. Sending uses 128-byte blocks with
// the checksum or CRC-16, as the receiver asks. Each step waits for the line at most a short
// time, on the program's clock, so a caller can draw progress between steps.
#pragma once

#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/drives.h"
#include "platform/serial_kit.h"

namespace tavir {

enum class XferDirection { Receive, Send };
enum class XferCheck { Checksum, Crc16 };
enum class XferState { Running, Completed, Aborted };

class FileTransfer {
 public:
  virtual ~FileTransfer() = default;
  virtual void SetCheckMode(XferCheck mode) = 0;
  // One protocol step; returns the state after it.
  virtual XferState Step() = 0;
  virtual XferState State() const = 0;
  // Number of the block last sent or received (1 for the first block, counting on past 255).
  virtual int BlockNumber() const = 0;
  // Why the transfer aborted (non-zero), 0 otherwise.
  virtual int ErrorNumber() const = 0;
};

// MakeFT: null with a non-zero error when the transfer cannot be created (for a send, the
// file cannot be read; for a receive, it cannot be created). The file is a DOS name on the
// drives. A received file is created at once and written as blocks arrive (the padding of
// the last block included), so a failed receive leaves a short file, never an older one.
std::unique_ptr<FileTransfer> MakeFT(SerialPort& port, Clock& clock, Drives& drives,
                                     XferDirection direction, const std::string& fileName,
                                     int& error);

}  // namespace tavir
