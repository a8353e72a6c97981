// XMODEM file transfer over a serial port, shaped like the serial kit's: make a transfer
// for a port, a direction and a file, take one protocol step at a time, read the current
// block number and the outcome, release it.
//
// Receiving starts in the mode set before the first step (the 8-bit checksum asks with NAK,
// CRC-16 with 'C'; a CRC request that gets no answer three times falls back to NAK) and
// accepts 128- and 1024-byte blocks. Sending uses 128-byte blocks with the checksum or
// CRC-16, as the receiver asks, and pads the last block with 1Ah. Each step waits for the
// line at most a short time, on the program's clock, so a caller can draw progress between
// steps; a step handles at most one block.
//
// The receiver checks each block number against its complement and its check bytes, drains
// the line until it is quiet before it asks again with NAK, acknowledges a repeated block
// again without writing it, needs two CAN bytes in a row before it treats the transfer as
// cancelled, and answers the first EOT with NAK and a repeated EOT with ACK, so that a
// stray 04h where a block should start cannot end a transfer early.
//
// Before the first block moves, the other side may answer with something outside the
// protocol instead (a device refusing to start with a message of its own). A caller that
// knows the other side hands the transfer a PeerByteWatch: the bytes the protocol has no use
// for at that point go to it. Once the watch says a message of the other side is open, every
// byte goes to it, a 'C' too, until the watch ends the transfer (kXferPeerMessage) or a byte
// that means something at that point (NAK and CAN for a sender, a block start, EOT and CAN
// for a receiver) breaks the message off as line noise; a message that the line leaves open
// is put to the watch once more after kPeerQuietMs of silence. Without a watch such bytes
// are line noise.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/drives.h"
#include "platform/serial_kit.h"

namespace tavir {

enum class XferDirection { Receive, Send };
enum class XferCheck { Checksum, Crc16 };
enum class XferState { Running, Completed, Aborted };

// Why a transfer aborted (FileTransfer::ErrorNumber).
enum XferError : int {
  kXferOk = 0,
  kXferCancelled = 1,      // the other side sent two CAN bytes
  kXferTimedOut = 2,       // the line stayed silent through every retry
  kXferTooManyErrors = 3,  // ten bad blocks or refusals in a row
  kXferOutOfSequence = 4,  // a block number that is neither the next nor the last one
  kXferFileWrite = 5,      // the received data could not be written to the file
  kXferLineWrite = 6,      // the serial port refused to send
  kXferPeerMessage = 7,    // the watch ended it on the other side's bytes outside the protocol
  kXferStopped = 8,        // this side gave up (Cancel), and told the other side
};

// The silence after which an open message of the other side is put to the watch again.
inline constexpr int kPeerQuietMs = 1000;

// What the caller knows of the other side's bytes outside the protocol (see above).
class PeerByteWatch {
 public:
  enum class Verdict {
    Noise,    // not (or no longer) a message: the protocol goes on
    Message,  // a message is open: the bytes that follow are the watch's
    End,      // the message is complete: the transfer ends (kXferPeerMessage)
  };
  virtual ~PeerByteWatch() = default;
  // One byte outside the protocol, or inside an open message.
  virtual Verdict Take(uint8_t byte) = 0;
  // An open message after kPeerQuietMs of silence: End, or Noise to go on.
  virtual Verdict Quiet() = 0;
  // A byte of the protocol broke the open message off.
  virtual void BrokenOff() = 0;
};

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
  // Every time the transfer had to try again: a bad or repeated block, a time-out, a
  // refusal, a stray byte drained; 0 for a clean run. A check byte can pass a wrong block,
  // so a caller that must not take a wrong copy may want a transfer that needed none. A
  // receiver's request repeated because the line stayed silent before the first block (a
  // sender slow to start) is no retry: nothing had arrived that could be wrong.
  virtual int Retries() const = 0;
  // For a receive that failed on its file (kXferFileWrite): the DOS I/O code of that
  // failure (101 for a full disk, 5 for access denied); 0 otherwise.
  virtual int FileError() const { return 0; }
  // Ends a running transfer at once and tells the other side (CAN), for a user who gives up.
  virtual void Cancel() = 0;
};

// The file a transfer sends or receives: a DOS name on the drives, and, when given, the watch
// on the other side's bytes outside the protocol (it must outlive the transfer).
struct FileToTransfer {
  XferDirection direction = XferDirection::Send;
  std::string fileName;
  PeerByteWatch* peer = nullptr;
};

// Opens the file (read whole for a send, created for a receive) and makes its transfer; null
// with a non-zero error when the transfer cannot be created (for a send, the file cannot be
// read; for a receive, it cannot be created; the error is the DOS I/O code of the drives). A
// received file is created at once (replacing any file of that name) and written as blocks
// arrive (the padding of the last block included); the transfer completes only once the file
// is closed and on the disk. A failed receive leaves a short file: a caller that must keep an
// older file whole receives into a file of its own.
std::unique_ptr<FileTransfer> OpenFileTransfer(SerialPort& port, Clock& clock, Drives& drives,
                                               const FileToTransfer& file, int& error);

// Settings of a transfer on bytes in memory.
struct XferOptions {
  int sendBlockSize = 128;        // 128 (SOH) or 1024 (STX) for a send
  PeerByteWatch* peer = nullptr;  // the watch on the other side's bytes outside the protocol
};

// A transfer on bytes in memory: a send sends `data`; a receive appends what arrives to
// `data`. `data` must outlive the transfer. Used by the device simulator and by tests.
std::unique_ptr<FileTransfer> MakeMemoryTransfer(SerialPort& port, Clock& clock,
                                                 XferDirection direction,
                                                 std::vector<uint8_t>& data,
                                                 const XferOptions& options = {});

// The CRC-16 of XMODEM (polynomial 1021h, start 0) and the 8-bit sum of the data.
uint16_t XmodemCrc16(const uint8_t* data, size_t length);
uint8_t XmodemChecksum(const uint8_t* data, size_t length);

}  // namespace tavir
