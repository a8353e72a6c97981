/*
 * Plays the far end of a serial line on a virtual clock. Bytes the program writes go through Write
 * to OnByte, where the current mode decides whether they build a command line, steer a block
 * transfer to the program or fill a received block. A finished line goes to OnCommand, which picks
 * the reply, lets Work act on the device memory and may switch to a transfer mode. Answers pass
 * through Emit into a queue of timed bytes, which ReadByte and WaitReadable release once the clock
 * has reached them. Tick adds noise and receiver requests that have fallen due, so it has to run
 * before the queue is looked at.
 */
#include "support/fake_serial.h"

#include <algorithm>
#include <memory>
#include <set>
#include <stdexcept>

namespace tavir::test {

namespace {

constexpr uint8_t kSoh = 0x01, kEot = 0x04, kAck = 0x06, kNak = 0x15, kCan = 0x18, kEsc = 0x1B;
constexpr int kBlock = 128;
constexpr int kIdleRequestMs = 3000;
constexpr int kCrcRequests = 3;  // the receiver's 'C' requests before it falls back to NAK

using sim::TakesParameter;

// The CRC of XMODEM: polynomial 0x1021, start value 0, high bit first. For the single byte 0x01,
// crc starts as 0x0100, seven shifts make it 0x8000, and the eighth pushes the top bit out and
// leaves 0x1021.
uint16_t Crc16(const uint8_t* data, size_t n) {
  uint16_t crc = 0;
  for (size_t i = 0; i < n; ++i) {
    crc = static_cast<uint16_t>(crc ^ (data[i] << 8));
    for (int b = 0; b < 8; ++b)
      crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

// Forwards to the peer and keeps no state of its own. It holds a reference, so the peer must
// outlive the port; constructor and destructor keep the opens and closes that Install compares.
class FakePort : public SerialPort {
 public:
  explicit FakePort(FakeMa1000& peer) : peer_(peer) { ++peer_.opens; }
  ~FakePort() override { peer_.Closed(); }
  int GetOptions(LineOptions& options) override {
    options = peer_.options;
    return 0;
  }
  int SetOptions(const LineOptions& options) override {
    peer_.options = options;
    return 0;
  }
  int FlushInput() override { return peer_.FlushInput(); }
  // Write hands its bytes to the peer at once, so no output is ever waiting.
  int FlushOutput() override { return 0; }
  int Write(const uint8_t* data, size_t length) override { return peer_.Write(data, length); }
  bool ReadByte(uint8_t& byte) override { return peer_.ReadByte(byte); }
  bool WaitReadable(int milliseconds) override { return peer_.WaitReadable(milliseconds); }
  bool HungUp() const override { return peer_.HungUp(); }

 private:
  FakeMa1000& peer_;
};

}  // namespace

FakeMa1000::FakeMa1000(VirtualClock& clock) : clock_(clock) {}

void FakeMa1000::CheckAck(const PeerReply& r) {
  if (r.ackChar != kDeviceAck && r.ackChar != '.' && r.ackChar != '=')
    throw std::invalid_argument("the MA1000 acknowledges with '.' or '=' only");
}

void FakeMa1000::On(const std::string& command, PeerReply r) {
  CheckAck(r);
  replies_[command] = std::move(r);
}

void FakeMa1000::Once(const std::string& command, PeerReply r) {
  CheckAck(r);
  once_[command].push_back(std::move(r));
}

// A line that follows a parameter command is acknowledged with '.', even if its text reads like a
// command. This depends on pending_ still holding the state from before the line.
char FakeMa1000::AckFor(const std::string& line, const PeerReply& r) const {
  if (r.ackChar != kDeviceAck) return r.ackChar;
  return pending_.empty() ? sim::AcknowledgementOf(line) : '.';
}

void FakeMa1000::InsertPart(std::vector<uint8_t> contents) {
  if (contents.size() != 0x8000 && contents.size() != 0x10000)
    throw std::invalid_argument("an EPROM in the socket holds 32768 or 65536 bytes");
  // Compared before the assignment, which replaces the old size.
  const bool sameSize = contents.size() == part_.size();
  part_ = std::move(contents);
  if (!sameSize) memory_.emplace(part_);
}

// The device's own answer to a line the script does not answer: its error text for a command
// it does not know or a setting it does not take.
PeerReply FakeMa1000::Unscripted(const std::string& line, const std::string& command) const {
  // The prompt comes at the end of the transfer. The empty text also lets OnCommand go on to start
  // it, and standing ahead of reply keeps a general reply from turning R or W into a refusal.
  if (line == "R" || line == "W") return NoPrompt();
  if (reply) return *reply;
  // A command that takes a parameter line is answered with '=' alone: the line comes next.
  if (command.empty() && TakesParameter(line)) return NoPrompt();
  std::string error;
  if (!command.empty())
    error = sim::SettingError(command, line, memory_->Size());
  else if (sim::FindCommand(line) == nullptr)
    error = sim::kUnknownCommand;
  return error.empty() ? Prompt() : ErrorText(error);
}

// The work of the line, unless the reply is the device's error text (then the command fails
// before it does anything). A lost reply does not undo the work.
void FakeMa1000::Work(const std::string& line, const std::string& command, PeerReply& r) {
  // Error texts stand between apostrophes, as ErrorText builds them, so an apostrophe in the reply
  // marks a refused command.
  if (!r.acknowledge || r.text.find('\'') != std::string::npos) return;
  std::string error;
  if (!command.empty()) {
    error = memory_->Set(command, line);
  } else if (line == "LB") {
    memory_->Load();
  } else if (line == "DB") {
    if (!memory_->Blank()) error = "NOT BLANK";
  } else if (line == "PB") {
    bool changed = false;
    // deadFrom is a public field a test may change at any moment, so it is passed on before each
    // programming run.
    memory_->SetDeadFrom(deadFrom);
    error = memory_->Program(changed);
    if (changed) ++programmed;
  }
  // An error from the work replaces even a scripted prompt, but an empty text stays empty: a
  // script that withholds the prompt still does so.
  if (!error.empty() && !r.text.empty()) r.text = "\r\n'" + error + "'\r\n+";
}

// The factory captures this, so the peer must live as long as the kit may open ports.
void FakeMa1000::Install(TestSerialKit& kit) {
  kit.factory = [this](int, int& error) -> std::unique_ptr<SerialPort> {
    if (openError != 0) {
      error = openError;
      return nullptr;
    }
    // The port is opened for exclusive use: while one is open, another open is refused as
    // the device refuses it (EBUSY).
    if (opens > closes) {
      error = 16;
      return nullptr;
    }
    error = 0;
    return std::make_unique<FakePort>(*this);
  };
}

// Only the queue is emptied. mode_, line_ and pending_ stay, so the next port meets the peer in
// the state the last one left.
void FakeMa1000::Closed() {
  ++closes;
  queue_.clear();  // what was still on the way is lost with the port
}

size_t FakeMa1000::CountWritten(char c) const {
  return static_cast<size_t>(std::count(written.begin(), written.end(), c));
}

std::string FakeMa1000::CommandTrail(size_t first) const {
  return sim::Trail(commands, first);
}

// All bytes of one call arrive together, and never ahead of what is queued, because the readers
// look only at the front. At time 100 with the last byte due at 120, a delay of 5 gives 120, not
// 105.
void FakeMa1000::Emit(std::string_view bytes, int delayMs) {
  uint64_t at = Now() + static_cast<uint64_t>(std::max(delayMs, 0));
  if (!queue_.empty()) at = std::max(at, queue_.back().at);
  for (char c : bytes) queue_.push_back({at, static_cast<uint8_t>(c)});
}

void FakeMa1000::GuardTime() const {
  if (Now() > timeLimitMs) throw PeerTimeLimit();
}

int FakeMa1000::Write(const uint8_t* data, size_t length) {
  GuardTime();
  if (writeError != 0) return writeError;
  for (size_t i = 0; i < length; ++i) {
    written.push_back(static_cast<char>(data[i]));
    // Asked anew for each byte: the CR that ends the noiseAfter command can turn the noise on, and
    // the rest of the same write is then recorded but not interpreted.
    if (!silent && !NoiseOn()) OnByte(data[i]);
  }
  return 0;
}

bool FakeMa1000::ReadByte(uint8_t& byte) {
  GuardTime();
  // Brings in noise and requests due by now before the queue is judged empty. The clock itself
  // does not move here.
  Tick();
  if (queue_.empty() || queue_.front().at > Now()) return false;
  byte = queue_.front().byte;
  queue_.pop_front();
  return true;
}

// Drops only what has already arrived; bytes scheduled for later still come after the flush.
int FakeMa1000::FlushInput() {
  Tick();
  ++flushes;
  while (!queue_.empty() && queue_.front().at <= Now()) queue_.pop_front();
  return 0;
}

// Noise and receiver requests enter the queue only in Tick, so their due times are weighed here
// beside the front of the queue. UINT64_MAX means nothing is coming.
uint64_t FakeMa1000::NextEvent() const {
  uint64_t next = UINT64_MAX;
  if (!queue_.empty()) next = queue_.front().at;
  if (mode_ == Mode::Receiving) next = std::min(next, nextRequestMs_);
  if (NoiseOn()) next = std::min(next, nextNoiseMs_);
  return next;
}

bool FakeMa1000::WaitReadable(int milliseconds) {
  GuardTime();
  Tick();
  auto available = [this] { return !queue_.empty() && queue_.front().at <= Now(); };
  if (available()) return true;
  const uint64_t deadline = Now() + static_cast<uint64_t>(std::max(milliseconds, 0));
  for (;;) {
    const uint64_t next = NextEvent();
    // Tested before the cast to int below: with nothing scheduled, next is UINT64_MAX and ends
    // here. Past this test the step is no longer than the wait asked for.
    if (next > deadline) {
      clock_.Advance(static_cast<int>(deadline - Now()));
      Tick();
      return available();
    }
    if (next > Now()) clock_.Advance(static_cast<int>(next - Now()));
    Tick();
    if (available()) return true;
  }
}

void FakeMa1000::Tick() {
  if (NoiseOn()) {
    // Catches up on each byte due since the last call, stamped with its own time: next due at 10,
    // every 5 ms and the clock at 30 give five bytes. NoiseOn ensures a step above 0, without
    // which the loop would not end.
    while (nextNoiseMs_ <= Now()) {
      uint8_t b = static_cast<uint8_t>(rng_() & 0xFF);
      if (!noiseAlphabet.empty())
        b = static_cast<uint8_t>(noiseAlphabet[rng_() % noiseAlphabet.size()]);
      queue_.push_back({nextNoiseMs_, b});
      nextNoiseMs_ += static_cast<uint64_t>(noiseEveryMs);
    }
  }
  if (mode_ == Mode::Receiving && nextRequestMs_ <= Now()) {
    // Before the first block: 'C' while the CRC requests last, then NAK; later a NAK asks
    // for the block again.
    const bool first = expected_ == 1 && rx_.empty();
    // OnReceiveByte takes the check mode of the first block from this flag. For a program that
    // keeps waiting, 'C' goes out 30, 3030 and 6030 ms after W, and the first NAK at 9030 ms.
    lastRequestCrc_ = first && requestCrc && requests_ < kCrcRequests;
    if (first) ++requests_;
    Emit(std::string(1, static_cast<char>(lastRequestCrc_ ? 'C' : kNak)));
    nextRequestMs_ = Now() + kIdleRequestMs;
  }
}

void FakeMa1000::OnByte(uint8_t byte) {
  switch (mode_) {
    case Mode::Command:
      // ESC drops a half-typed line and also a parameter still awaited, so the next line is read
      // as a command again.
      if (byte == kEsc) {
        line_.clear();
        pending_.clear();
        if (answerWake) Emit("+", wakeDelayMs);
      } else if (byte == '\r') {
        const std::string line = line_;
        line_.clear();
        OnCommand(line);
      } else if (byte != '\n') {
        // Characters beyond the limit are dropped from the line but still echoed.
        if (line_.size() < sim::kLineLimit) line_.push_back(static_cast<char>(byte));
        if (echo) {
          uint8_t back = byte;
          if (garbledEchoes > 0) {
            --garbledEchoes;
            // Flips the lowest bit of the echo only, 'A' coming back as '@'; line_ has already
            // taken the right character.
            back ^= 0x01;
          }
          Emit(std::string(1, static_cast<char>(back)), echoDelayMs);
        }
      }
      break;
    case Mode::SendAwaitStart:
      // The CR has already switched the mode, so an LF behind it lands here and would otherwise be
      // recorded as a start request.
      if (byte == '\n' && readRequests.empty()) break;  // the end of the R line
      readRequests.push_back(static_cast<char>(byte));
      if ((byte == kNak || byte == 'C') && letGoBy && letGoBy(reads, 1)) break;
      if (byte == kNak || byte == 'C') {
        crc_ = byte == 'C';
        block_ = 1;
        SendBlock();
      }
      break;
    case Mode::Sending:
      // The ACK of block N asks for N + 1. When it is let go by, block_ stays at N, so a later NAK
      // repeats N and a later ACK asks for N + 1 again.
      if (byte == kAck && letGoBy && letGoBy(reads, block_ + 1)) break;
      if (byte == kAck) {
        ++block_;
        SendBlock();
      } else if (byte == kNak) {
        SendBlock();
      } else if (byte == kCan) {
        mode_ = Mode::Command;
        TransferFailed();
      }
      break;
    case Mode::SendAwaitEotAck:
      if (byte == kAck) Emit("+", 5);  // the transfer is done: the prompt
      if (byte == kAck || byte == kCan) mode_ = Mode::Command;
      if (byte == kNak) Emit(std::string(1, static_cast<char>(kEot)), 1);
      break;
    case Mode::Receiving:
      OnReceiveByte(byte);
      break;
  }
}

// Replies are looked up by the line's text in the order Once, On, then the device's own answer.
// Parameter lines go through the same lookup, so a script can answer them too.
void FakeMa1000::OnCommand(const std::string& line) {
  if (line.empty()) return;  // the device takes no empty line
  commands.push_back(line);
  if (onCommand) onCommand(line);
  // Copied because pending_ is replaced below, while Work still needs the command.
  const std::string command = pending_;  // the setting this line is the parameter of
  PeerReply r;
  if (auto it = once_.find(line); it != once_.end() && !it->second.empty()) {
    r = it->second.front();
    it->second.pop_front();
  } else if (auto on = replies_.find(line); on != replies_.end()) {
    r = on->second;
  } else {
    r = Unscripted(line, command);
  }
  // reply is a public field that does not pass through On or Once, so its acknowledgement is first
  // checked here.
  CheckAck(r);
  const char ack = AckFor(line, r);
  // Set after AckFor, which needs the old value. A parameter line clears it whatever its text, so
  // two lines in a row are never both taken as commands awaiting a parameter.
  pending_ = pending_.empty() && TakesParameter(line) ? line : std::string();
  // Runs before anything is sent, since it may turn the reply's text into an error.
  Work(line, command, r);
  if (!r.acknowledge) {
    // The command went no further than its answer: no transfer follows.
    if (!r.text.empty()) Emit(r.text, 5 + r.delayMs);
    return;
  }
  Emit(std::string(1, ack), 5);
  if (noiseEveryMs > 0 && line == noiseAfter) {
    noiseOn_ = true;
    // The acknowledgement is normally due in 5 ms, so the first noise byte falls behind it. The
    // return below drops the reply's text.
    nextNoiseMs_ = Now() + 10;
    return;
  }
  if (!r.text.empty()) {
    // For "R" and "W" a text is the programmer's refusal: no transfer follows.
    Emit(r.text, r.delayMs);
    return;
  }
  if (line == "R") {
    readRequests.clear();
    ++reads;
    mode_ = Mode::SendAwaitStart;
    outgoing_ = memory_->Buffer();
    // Rounds up to whole blocks: 65536 bytes make 512 and 32768 make 256. Nothing is sent until
    // the program's start character sets block_ to 1.
    totalBlocks_ = static_cast<int>((outgoing_.size() + kBlock - 1) / kBlock);
    if (sendBlocks >= 0) totalBlocks_ = std::min(totalBlocks_, sendBlocks);
    block_ = 0;
    corrupted_ = false;
  } else if (line == "W") {
    mode_ = Mode::Receiving;
    requests_ = 0;
    lastRequestCrc_ = false;
    rx_.clear();
    received.clear();
    receiveCompleted = false;
    expected_ = 1;
    nextRequestMs_ = Now() + 30;
  }
}

// Sends the block block_ names, or EOT once it is past the last. It does not advance block_, so
// calling it again repeats the same block.
void FakeMa1000::SendBlock() {
  if (block_ > totalBlocks_) {
    mode_ = Mode::SendAwaitEotAck;
    Emit(std::string(1, static_cast<char>(kEot)), 1);
    return;
  }
  mode_ = Mode::Sending;
  if (block_ == cancelSendAfter) {
    mode_ = Mode::Command;
    Emit(std::string(2, static_cast<char>(kCan)), 1);
    TransferFailed();
    return;
  }
  std::string frame;
  frame.push_back(static_cast<char>(kSoh));
  // The number wraps at 256: block 256 goes out as 00 FF and block 257 as 01 FE.
  frame.push_back(static_cast<char>(block_ & 0xFF));
  frame.push_back(static_cast<char>(0xFF - (block_ & 0xFF)));
  uint8_t data[kBlock];
  for (int i = 0; i < kBlock; ++i) {
    const size_t at = static_cast<size_t>(block_ - 1) * kBlock + static_cast<size_t>(i);
    data[i] = at < outgoing_.size() ? outgoing_[at] : 0x1A;
  }
  // Works on the copy in data, so outgoing_ keeps the original bytes and a repeat starts from
  // them.
  const bool spoilt = alterBlock && alterBlock(reads, block_, data);
  for (uint8_t b : data) frame.push_back(static_cast<char>(b));
  bool corrupt = block_ == corruptBlock && !corrupted_;
  if (corrupt) corrupted_ = true;
  corrupt = corrupt || spoilt;
  if (crc_) {
    uint16_t crc = Crc16(data, kBlock);
    // Only the check value is spoilt; the data bytes go out as they are.
    if (corrupt) crc ^= 0x5555;
    frame.push_back(static_cast<char>(crc >> 8));
    frame.push_back(static_cast<char>(crc & 0xFF));
  } else {
    uint8_t sum = 0;
    for (uint8_t b : data) sum = static_cast<uint8_t>(sum + b);
    if (corrupt) sum ^= 0x55;
    frame.push_back(static_cast<char>(sum));
  }
  Emit(frame, 1);
}

// A transfer that broke off ends as the device ends it: with its error text and the prompt.
void FakeMa1000::TransferFailed() {
  Emit(std::string("\r\n'") + sim::kTransferFailed + "'\r\n+", 20);
}

// Collects one block in rx_, which is empty between blocks; only then are EOT and CAN control
// bytes and not data. Each byte puts off the next request by 3 s.
void FakeMa1000::OnReceiveByte(uint8_t byte) {
  nextRequestMs_ = Now() + kIdleRequestMs;
  if (rx_.empty()) {
    if (byte == kEot) {
      Emit(std::string(1, static_cast<char>(kAck)), 1);
      mode_ = Mode::Command;
      receiveCompleted = true;
      memory_->Store(received);
      Emit("+", 5);  // the file is in the buffer: the prompt
      return;
    }
    if (byte == kCan) {
      mode_ = Mode::Command;
      TransferFailed();
      return;
    }
    if (byte != kSoh) return;
    // The mode is the one the receiver asked for last.
    if (expected_ == 1) crc_ = receivedWithCrc = lastRequestCrc_;
  }
  rx_.push_back(byte);
  // 133 bytes with a CRC, 132 with a checksum.
  const size_t need = 3 + kBlock + (crc_ ? 2 : 1);
  if (rx_.size() < need) return;
  const uint8_t* data = rx_.data() + 3;
  // The second number byte is the complement of the first, so they add up to 0xFF, as 05 and FA
  // do.
  bool valid = static_cast<uint8_t>(rx_[1] + rx_[2]) == 0xFF;
  if (crc_) {
    const uint16_t crc = Crc16(data, kBlock);
    valid = valid && rx_[need - 2] == (crc >> 8) && rx_[need - 1] == (crc & 0xFF);
  } else {
    uint8_t sum = 0;
    for (int i = 0; i < kBlock; ++i) sum = static_cast<uint8_t>(sum + data[i]);
    valid = valid && rx_[need - 1] == sum;
  }
  const uint8_t number = rx_[1];
  if (valid && number == (expected_ & 0xFF)) {
    received.insert(received.end(), data, data + kBlock);
    ++expected_;
    if (onBlockReceived) onBlockReceived(expected_ - 1);
    // expected_ was raised above, so expected_ - 1 counts the blocks taken. The block that
    // triggers the cancel is already in received.
    if (cancelReceiveAfter >= 0 && expected_ - 1 >= cancelReceiveAfter) {
      Emit(std::string(3, static_cast<char>(kCan)), 1);
      mode_ = Mode::Command;
      TransferFailed();
    } else {
      Emit(std::string(1, static_cast<char>(kAck)), 1);
    }
  } else if (valid && number == ((expected_ - 1) & 0xFF)) {
    Emit(std::string(1, static_cast<char>(kAck)), 1);
  } else {
    // Covers a wrong check value as well as a valid block out of sequence.
    Emit(std::string(1, static_cast<char>(kNak)), 1);
  }
  rx_.clear();
}

std::vector<uint8_t> PartHolding(const std::vector<uint8_t>& image, size_t partBytes,
                                 uint8_t lowerFill) {
  constexpr size_t kImage = 0x8000;
  if (image.size() < kImage || (partBytes != kImage && partBytes != 2 * kImage))
    throw std::invalid_argument("a part of 32 or 64 KiB holds an image of 32 KiB");
  // Empty for a 32 KiB part, where lowerFill has no effect. Image bytes past the first 32 KiB are
  // left out.
  std::vector<uint8_t> part(partBytes - kImage, lowerFill);
  part.insert(part.end(), image.begin(), image.begin() + kImage);
  return part;
}

std::vector<uint8_t> ImageIn(const std::vector<uint8_t>& part) {
  constexpr size_t kImage = 0x8000;
  if (part.size() < kImage) throw std::invalid_argument("a part holds an image of 32 KiB");
  return {part.end() - kImage, part.end()};
}

void SendOnlyTheUpperHalf(FakeMa1000& peer, std::function<bool(int, int, uint8_t*)> then) {
  constexpr size_t kHalf = 0x8000;
  if (peer.Part().size() != 2 * kHalf)
    throw std::invalid_argument("only a 64 KiB part has an upper half to send");
  peer.sendBlocks = static_cast<int>(kHalf / kBlock);
  peer.alterBlock = [&peer, then = std::move(then)](int read, int block, uint8_t* data) {
    // Overwrites what SendBlock took from the buffer with cells of the part itself: block 1 from
    // 0x8000, block 256 from 0xFF80.
    std::copy_n(&peer.Part()[kHalf + static_cast<size_t>(block - 1) * kBlock], kBlock, data);
    return then && then(read, block, data);
  };
}

// Replaces any alterBlock and letGoBy set earlier. Reads are counted from the transfers already
// made, so with peer.reads at 2 the first entry applies to transfer 3.
void ScriptReads(FakeMa1000& peer, std::vector<ReadFault> reads) {
  // Shared, so that copies of the stored function remember the same retries.
  auto retried = std::make_shared<std::set<int>>();
  const int before = peer.reads;
  peer.alterBlock = [reads, retried, before](int r, int block, uint8_t* data) {
    const int read = r - before;
    if (read < 1 || read > static_cast<int>(reads.size())) return false;
    const ReadFault& f = reads[static_cast<size_t>(read - 1)];
    if (block == kFlipBlock && f.flips > 0) {
      // flips = 1 alters offsets 4 and 36, flips = 3 offsets 12 and 44. Each flip shifts the byte
      // sum by 128, and two cancel modulo 256. flips must stay at 23 or below, where the second
      // offset is 124, within the 128 data bytes.
      data[4 * f.flips] ^= 0x80;
      data[4 * f.flips + 32] ^= 0x80;
    }
    // insert reports true only the first time, so the block fails once and its repeat passes.
    return block == kRetryBlock && f.retry && retried->insert(read).second;
  };
  // Keyed by read and block, because one read may have both a slow start and a stall.
  auto letGone = std::make_shared<std::set<std::pair<int, int>>>();
  // The list may be moved here only because the function above took its own copy.
  peer.letGoBy = [reads = std::move(reads), letGone, before](int r, int block) {
    const int read = r - before;
    if (read < 1 || read > static_cast<int>(reads.size())) return false;
    const ReadFault& f = reads[static_cast<size_t>(read - 1)];
    const bool due = (block == 1 && f.slowStart) || (block == kRetryBlock + 1 && f.stall);
    return due && letGone->insert({read, block}).second;
  };
}

}  // namespace tavir::test
