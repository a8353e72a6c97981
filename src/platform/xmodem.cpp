// The XMODEM engine: a receiver and a sender, each a small state machine that takes one
// step at a time on the program's clock.
#include "platform/xmodem.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace tavir {
namespace {

constexpr uint8_t kSoh = 0x01;
constexpr uint8_t kStx = 0x02;
constexpr uint8_t kEot = 0x04;
constexpr uint8_t kAck = 0x06;
constexpr uint8_t kNak = 0x15;
constexpr uint8_t kCan = 0x18;
constexpr uint8_t kCrcRequest = 'C';
constexpr uint8_t kPad = 0x1A;

constexpr int kPollMs = 20;       // longest single wait of a step
constexpr int kRetries = 10;      // errors in a row before giving up
constexpr int kRequestMs = 3000;  // between the receiver's first requests
constexpr int kCrcRequestsBeforeNak = 3;
constexpr int kBlockStartMs = 10000;    // receiver: from an ACK to the next block start
constexpr int kCharMs = 1000;           // receiver: between the bytes of one block
constexpr int kQuietMs = 1000;          // receiver: silence that ends a drain
constexpr int kDrainLimitMs = 10000;    // receiver: a drain never lasts longer than this
constexpr int kSenderStartMs = 60000;   // sender: wait for the receiver's first request
constexpr int kAckMs = 10000;           // sender: wait for the answer to a block
constexpr size_t kBytesPerStep = 2048;  // bound on the bytes one step takes in

// Elapsed time from a mark. A port may or may not move the clock while it waits; the idle
// waits are counted as well, so a time-out always ends.
class Timer {
 public:
  explicit Timer(Clock& clock) : clock_(clock) { Restart(); }
  void Restart() {
    startCs_ = clock_.NowCs();
    idleMs_ = 0;
  }
  void AddIdle(int ms) { idleMs_ += ms; }
  uint64_t ElapsedMs() const {
    uint64_t byClock = static_cast<uint32_t>(clock_.NowCs() - startCs_) * uint64_t{10};
    return byClock > idleMs_ ? byClock : idleMs_;
  }

 private:
  Clock& clock_;
  uint32_t startCs_ = 0;
  uint64_t idleMs_ = 0;
};

class Sink {
 public:
  virtual ~Sink() = default;
  virtual bool Write(const uint8_t* data, size_t length) = 0;
  // Ends the data; true when all of it is kept.
  virtual bool Finish() { return true; }
  // The DOS I/O code of a failed write or finish, 0 otherwise.
  virtual int FileError() const { return 0; }
};

class VectorSink : public Sink {
 public:
  explicit VectorSink(std::vector<uint8_t>& data) : data_(data) {}
  bool Write(const uint8_t* data, size_t length) override {
    data_.insert(data_.end(), data, data + length);
    return true;
  }

 private:
  std::vector<uint8_t>& data_;
};

class FdSink : public Sink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  ~FdSink() override {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Write(const uint8_t* data, size_t length) override {
    while (length > 0) {
      ssize_t n = ::write(fd_, data, length);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return Failed(n < 0 ? errno : ENOSPC);
      data += n;
      length -= static_cast<size_t>(n);
    }
    return true;
  }
  // The data reaches the disk before the transfer counts as complete: a file that is then
  // put in the place of another must not turn out empty after a power cut.
  bool Finish() override {
    if (fd_ < 0) return error_ == 0;
    int err = fsync(fd_) != 0 && errno != EINVAL ? errno : 0;
    if (::close(fd_) != 0 && err == 0 && errno != EINTR) err = errno;
    fd_ = -1;
    return err == 0 || Failed(err);
  }
  int FileError() const override { return error_; }

 private:
  bool Failed(int err) {
    error_ = IoCodeFromErrno(err, false);
    return false;
  }
  int fd_;
  int error_ = 0;
};

class TransferBase : public FileTransfer {
 public:
  TransferBase(SerialPort& port, Clock& clock, PeerByteWatch* peer)
      : port_(port), clock_(clock), timer_(clock), peer_(peer) {}
  void SetCheckMode(XferCheck mode) override { mode_ = mode; }
  XferState State() const override { return state_; }
  int BlockNumber() const override { return blockNumber_; }
  int ErrorNumber() const override { return error_; }
  int Retries() const override { return retries_; }
  void Cancel() override {
    if (state_ == XferState::Running) Abort(kXferStopped, true);
  }

 protected:
  // Takes one byte, waiting at most one poll interval when none is there. A fruitless
  // wait counts towards the timer.
  bool NextByte(uint8_t& byte, bool& waited) {
    if (port_.ReadByte(byte)) return true;
    if (waited) return false;
    waited = true;
    if (port_.WaitReadable(kPollMs) && port_.ReadByte(byte)) return true;
    timer_.AddIdle(kPollMs);
    messageTimer_.AddIdle(kPollMs);
    return false;
  }
  // A byte the protocol has no use for before the transfer started, or one inside an open
  // message of the other side: the watch's. True when it ended the transfer.
  bool Foreign(uint8_t byte) {
    if (peer_ == nullptr) return false;
    const PeerByteWatch::Verdict verdict = peer_->Take(byte);
    inMessage_ = verdict == PeerByteWatch::Verdict::Message;
    if (inMessage_) messageTimer_.Restart();
    if (verdict != PeerByteWatch::Verdict::End) return false;
    Abort(kXferPeerMessage, false);
    return true;
  }
  // A byte of the protocol inside an open message: it was line noise.
  void BreakOff() {
    if (!inMessage_) return;
    inMessage_ = false;
    peer_->BrokenOff();
  }
  // An open message after a silence: the watch decides. True when it ended the transfer.
  bool MessageWentQuiet() {
    if (!inMessage_ || messageTimer_.ElapsedMs() < kPeerQuietMs) return false;
    inMessage_ = false;
    if (peer_->Quiet() != PeerByteWatch::Verdict::End) return false;
    Abort(kXferPeerMessage, false);
    return true;
  }
  bool Send(const uint8_t* data, size_t length) {
    if (port_.Write(data, length) != 0) {
      Abort(kXferLineWrite, false);
      return false;
    }
    return true;
  }
  bool SendByte(uint8_t byte) { return Send(&byte, 1); }
  // Counts a bad block, a refusal or a silence; true when the transfer has given up.
  bool CountError(int error, bool retry = true) {
    if (retry) ++retries_;
    if (++errors_ >= kRetries) {
      Abort(error, true);
      return true;
    }
    return false;
  }
  void Abort(int error, bool tellPeer) {
    if (tellPeer) {
      static constexpr uint8_t kCancel[8] = {kCan, kCan, kCan, kCan, kCan, kCan, kCan, kCan};
      port_.Write(kCancel, sizeof kCancel);
    }
    error_ = error;
    state_ = XferState::Aborted;
  }
  // Two CAN bytes in a row cancel; any other byte breaks the pair.
  bool CancelSeen(uint8_t byte) {
    if (byte != kCan) {
      lastWasCan_ = false;
      return false;
    }
    if (lastWasCan_) {
      Abort(kXferCancelled, false);
      return true;
    }
    lastWasCan_ = true;
    return false;
  }

  SerialPort& port_;
  Clock& clock_;
  Timer timer_;
  XferCheck mode_ = XferCheck::Checksum;
  XferState state_ = XferState::Running;
  int blockNumber_ = 0;
  int error_ = kXferOk;
  int errors_ = 0;
  int retries_ = 0;
  bool lastWasCan_ = false;
  PeerByteWatch* peer_;
  bool inMessage_ = false;
  Timer messageTimer_{clock_};
};

class Receiver : public TransferBase {
 public:
  Receiver(SerialPort& port, Clock& clock, std::unique_ptr<Sink> sink, PeerByteWatch* peer)
      : TransferBase(port, clock, peer), sink_(std::move(sink)) {}

  XferState Step() override {
    if (state_ != XferState::Running) return state_;
    switch (phase_) {
      case Phase::Request:
        SendRequest();
        return state_;
      case Phase::AwaitHeader:
        AwaitHeader();
        return state_;
      case Phase::InBlock:
        InBlock();
        return state_;
      case Phase::Drain:
        Drain();
        return state_;
    }
    return state_;
  }

  int FileError() const override { return error_ == kXferFileWrite ? sink_->FileError() : 0; }

 private:
  enum class Phase { Request, AwaitHeader, InBlock, Drain };

  void SendRequest() {
    uint8_t request = kNak;
    if (!started_ && mode_ == XferCheck::Crc16) {
      if (requests_ >= kCrcRequestsBeforeNak) {
        mode_ = XferCheck::Checksum;
      } else {
        request = kCrcRequest;
      }
    }
    ++requests_;
    if (!SendByte(request)) return;
    phase_ = Phase::AwaitHeader;
    timer_.Restart();
  }

  void AwaitHeader() {
    bool waited = false;
    for (size_t i = 0; i < kBytesPerStep; ++i) {
      uint8_t byte;
      if (!NextByte(byte, waited)) break;
      const bool meaningful = byte == kSoh || byte == kStx || byte == kEot || byte == kCan;
      if (inMessage_ && !meaningful) {
        if (Foreign(byte)) return;
        continue;
      }
      BreakOff();
      if (CancelSeen(byte)) return;
      if (byte == kCan) {
        ++retries_;  // a lone CAN is noise
        continue;
      }
      if (byte == kSoh || byte == kStx) {
        blockSize_ = byte == kSoh ? 128 : 1024;
        block_.clear();
        if (eotSeen_) ++retries_;  // the EOT refused was noise
        eotSeen_ = false;
        started_ = true;
        phase_ = Phase::InBlock;
        timer_.Restart();
        InBlock();
        return;
      }
      if (byte == kEot) {
        // The first EOT is refused once; the sender repeats a true one.
        if (eotSeen_) {
          if (!sink_->Finish()) {
            Abort(kXferFileWrite, true);
            return;
          }
          SendByte(kAck);
          if (state_ == XferState::Running) state_ = XferState::Completed;
        } else {
          eotSeen_ = true;
          SendByte(kNak);
          timer_.Restart();
        }
        return;
      }
      // Anything else where a block should start: let the line settle, then ask again.
      // Before the first block it may be the start of a message of the other side.
      if (!started_) {
        if (Foreign(byte)) return;
        if (inMessage_) continue;
      }
      StartDrain();
      Drain();
      return;
    }
    if (MessageWentQuiet()) return;
    uint64_t limit = started_ ? kBlockStartMs : kRequestMs;
    if (timer_.ElapsedMs() >= limit) {
      // A request repeated on a silent line before the first block put no data at risk: it
      // counts towards giving up, not as a retry.
      if (CountError(kXferTimedOut, started_)) return;
      eotSeen_ = false;
      phase_ = Phase::Request;
    }
  }

  size_t CheckLength() const { return mode_ == XferCheck::Crc16 ? 2 : 1; }

  void InBlock() {
    const size_t total = 2 + blockSize_ + CheckLength();
    bool waited = false;
    while (block_.size() < total) {
      uint8_t byte;
      if (!NextByte(byte, waited)) {
        if (timer_.ElapsedMs() >= kCharMs) StartNakNow();
        return;
      }
      block_.push_back(byte);
      // The rest of what is waiting, without a look at the clock for each byte (for the
      // 1029 bytes of a long block that cost more than all the rest of its handling); the
      // timer restarts at the last of them, as it would have after each.
      while (block_.size() < total && port_.ReadByte(byte)) block_.push_back(byte);
      timer_.Restart();
    }
    lastWasCan_ = false;
    CheckBlock();
  }

  void CheckBlock() {
    const uint8_t number = block_[0];
    const uint8_t complement = block_[1];
    const uint8_t* data = block_.data() + 2;
    bool good = static_cast<uint8_t>(number ^ complement) == 0xFF;
    if (good) {
      if (mode_ == XferCheck::Crc16) {
        uint16_t want = static_cast<uint16_t>(block_[2 + blockSize_] << 8 | block_[3 + blockSize_]);
        good = XmodemCrc16(data, blockSize_) == want;
      } else {
        good = XmodemChecksum(data, blockSize_) == block_[2 + blockSize_];
      }
    }
    if (!good) {
      StartDrain();
      return;
    }
    const uint8_t expected = static_cast<uint8_t>(blockNumber_ + 1);
    if (number == expected) {
      if (!sink_->Write(data, blockSize_)) {
        Abort(kXferFileWrite, true);
        return;
      }
      ++blockNumber_;
      errors_ = 0;
      SendByte(kAck);
    } else if (blockNumber_ > 0 && number == static_cast<uint8_t>(blockNumber_)) {
      // Our ACK was lost: acknowledge again, keep the data once.
      if (CountError(kXferTooManyErrors)) return;
      SendByte(kAck);
    } else {
      Abort(kXferOutOfSequence, true);
      return;
    }
    phase_ = Phase::AwaitHeader;
    timer_.Restart();
  }

  void StartDrain() {
    watchDrain_ = !started_;
    phase_ = Phase::Drain;
    drainTimer_.Restart();
    timer_.Restart();
  }

  // Asks for the block again, the line being quiet; every such request counts.
  void StartNakNow() {
    if (CountError(kXferTooManyErrors)) return;
    if (SendByte(kNak)) {
      phase_ = Phase::AwaitHeader;
      timer_.Restart();
    }
  }

  // Throws away whatever arrives until the line has been quiet for a while, then NAKs.
  void Drain() {
    bool waited = false;
    for (size_t i = 0; i < kBytesPerStep; ++i) {
      uint8_t byte;
      if (!NextByte(byte, waited)) break;
      timer_.Restart();
      // Before the first block what arrives may be a message of the other side, until
      // something that belongs to the protocol shows it is not.
      if (watchDrain_) {
        if (byte == kSoh || byte == kStx || byte == kEot || byte == kCan) {
          watchDrain_ = false;
          BreakOff();
        } else if (Foreign(byte)) {
          return;
        }
      }
    }
    if (MessageWentQuiet()) return;
    if (timer_.ElapsedMs() >= kQuietMs || drainTimer_.ElapsedMs() >= kDrainLimitMs) {
      lastWasCan_ = false;
      StartNakNow();
    }
  }

  std::unique_ptr<Sink> sink_;
  Phase phase_ = Phase::Request;
  Timer drainTimer_{clock_};
  std::vector<uint8_t> block_;
  size_t blockSize_ = 128;
  int requests_ = 0;
  bool started_ = false;
  bool eotSeen_ = false;
  bool watchDrain_ = false;
};

class Sender : public TransferBase {
 public:
  Sender(SerialPort& port, Clock& clock, std::vector<uint8_t> data, int blockSize,
         PeerByteWatch* peer)
      : TransferBase(port, clock, peer), data_(std::move(data)), blockSize_(blockSize) {}

  XferState Step() override {
    if (state_ != XferState::Running) return state_;
    switch (phase_) {
      case Phase::AwaitStart:
        AwaitStart();
        break;
      case Phase::SendBlock:
        SendBlock();
        break;
      case Phase::AwaitAck:
        AwaitAck();
        break;
    }
    return state_;
  }

 private:
  enum class Phase { AwaitStart, SendBlock, AwaitAck };

  size_t Blocks() const {
    return (data_.size() + static_cast<size_t>(blockSize_) - 1) / static_cast<size_t>(blockSize_);
  }
  bool AllSent() const { return static_cast<size_t>(next_) > Blocks(); }

  void AwaitStart() {
    bool waited = false;
    for (size_t i = 0; i < kBytesPerStep; ++i) {
      uint8_t byte;
      if (!NextByte(byte, waited)) break;
      // Inside a message of the other side a 'C' is a letter; NAK and CAN never are.
      if (inMessage_ && byte != kNak && byte != kCan) {
        if (Foreign(byte)) return;
        continue;
      }
      BreakOff();
      if (CancelSeen(byte)) return;
      if (byte == kNak || byte == kCrcRequest) {
        mode_ = byte == kNak ? XferCheck::Checksum : XferCheck::Crc16;
        phase_ = Phase::SendBlock;
        SendBlock();
        return;
      }
      if (byte != kCan && Foreign(byte)) return;
    }
    if (MessageWentQuiet()) return;
    if (timer_.ElapsedMs() >= kSenderStartMs) Abort(kXferTimedOut, true);
  }

  void SendBlock() {
    if (AllSent()) {
      if (!SendByte(kEot)) return;
    } else {
      const size_t size = static_cast<size_t>(blockSize_);
      const size_t offset = static_cast<size_t>(next_ - 1) * size;
      frame_.assign(3, 0);
      frame_[0] = size == 1024 ? kStx : kSoh;
      frame_[1] = static_cast<uint8_t>(next_);
      frame_[2] = static_cast<uint8_t>(~next_);
      const size_t have = std::min(size, data_.size() - offset);
      frame_.insert(frame_.end(), data_.begin() + static_cast<ptrdiff_t>(offset),
                    data_.begin() + static_cast<ptrdiff_t>(offset + have));
      frame_.resize(3 + size, kPad);
      if (mode_ == XferCheck::Crc16) {
        uint16_t crc = XmodemCrc16(frame_.data() + 3, size);
        frame_.push_back(static_cast<uint8_t>(crc >> 8));
        frame_.push_back(static_cast<uint8_t>(crc));
      } else {
        frame_.push_back(XmodemChecksum(frame_.data() + 3, size));
      }
      if (!Send(frame_.data(), frame_.size())) return;
      blockNumber_ = next_;
    }
    phase_ = Phase::AwaitAck;
    timer_.Restart();
  }

  void AwaitAck() {
    bool waited = false;
    for (size_t i = 0; i < kBytesPerStep; ++i) {
      uint8_t byte;
      if (!NextByte(byte, waited)) break;
      if (CancelSeen(byte)) return;
      if (byte == kAck) {
        errors_ = 0;
        if (AllSent()) {
          state_ = XferState::Completed;
          return;
        }
        ++next_;
        phase_ = Phase::SendBlock;
        return;
      }
      if (byte == kNak || (byte == kCrcRequest && next_ == 1)) {
        // A receiver may refuse the first EOT on purpose, to hear it again.
        const bool firstEotRefused = AllSent() && !eotRefused_;
        eotRefused_ = eotRefused_ || AllSent();
        if (CountError(kXferTooManyErrors, !firstEotRefused)) return;
        phase_ = Phase::SendBlock;
        return;
      }
    }
    if (timer_.ElapsedMs() >= kAckMs) {
      if (CountError(kXferTimedOut)) return;
      phase_ = Phase::SendBlock;
    }
  }

  std::vector<uint8_t> data_;
  int blockSize_;
  std::vector<uint8_t> frame_;
  Phase phase_ = Phase::AwaitStart;
  int next_ = 1;  // block to send; one past the last means EOT
  bool eotRefused_ = false;
};

}  // namespace

namespace {

// The CRC of each byte value, so that a block costs one lookup a byte: bit by bit, the
// branch on the top bit of random data is mispredicted half the time, and on a fast line
// the two checks of each block (the sender's and the receiver's) stood between every block
// and its ACK.
constexpr std::array<uint16_t, 256> MakeCrcTable() {
  std::array<uint16_t, 256> table{};
  for (unsigned value = 0; value < 256; ++value) {
    auto crc = static_cast<uint16_t>(value << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021)
                           : static_cast<uint16_t>(crc << 1);
    }
    table[value] = crc;
  }
  return table;
}

constexpr std::array<uint16_t, 256> kCrcTable = MakeCrcTable();

}  // namespace

uint16_t XmodemCrc16(const uint8_t* data, size_t length) {
  uint16_t crc = 0;
  for (size_t i = 0; i < length; ++i)
    crc = static_cast<uint16_t>((crc << 8) ^ kCrcTable[static_cast<uint8_t>((crc >> 8) ^ data[i])]);
  return crc;
}

uint8_t XmodemChecksum(const uint8_t* data, size_t length) {
  uint8_t sum = 0;
  for (size_t i = 0; i < length; ++i) sum = static_cast<uint8_t>(sum + data[i]);
  return sum;
}

std::unique_ptr<FileTransfer> OpenFileTransfer(SerialPort& port, Clock& clock, Drives& drives,
                                               const FileToTransfer& file, int& error) {
  const std::string& fileName = file.fileName;
  PeerByteWatch* const peer = file.peer;
  error = 0;
  if (file.direction == XferDirection::Send) {
    std::vector<uint8_t> bytes;
    error = drives.ReadAll(fileName, bytes);
    if (error != 0) return nullptr;
    return std::make_unique<Sender>(port, clock, std::move(bytes), 128, peer);
  }
  int code = 0;
  auto path = drives.PathForCreate(fileName, code);
  if (!path) {
    error = code != 0 ? code : 3;
    return nullptr;
  }
  int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = IoCodeFromErrno(errno, false);
    return nullptr;
  }
  return std::make_unique<Receiver>(port, clock, std::make_unique<FdSink>(fd), peer);
}

std::unique_ptr<FileTransfer> MakeMemoryTransfer(SerialPort& port, Clock& clock,
                                                 XferDirection direction,
                                                 std::vector<uint8_t>& data,
                                                 const XferOptions& options) {
  if (direction == XferDirection::Send) {
    return std::make_unique<Sender>(port, clock, data, options.sendBlockSize == 1024 ? 1024 : 128,
                                    options.peer);
  }
  return std::make_unique<Receiver>(port, clock, std::make_unique<VectorSink>(data), options.peer);
}

}  // namespace tavir
