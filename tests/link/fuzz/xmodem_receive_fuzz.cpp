// libFuzzer target: an XMODEM receive on an in-memory line, on a virtual clock, with the
// input as a script of what the sender puts on the line. Each script byte is an operation:
//   0 raw bytes (a count byte, then that many bytes)
//   1 a block (flags below), 2 a block numbered as the receiver expects next
//   3 EOT, 4 CAN
//   5 wait: step the receiver until it answers, at most 4 x (next byte) + 1 steps
//   6 a block with one byte altered (position from the next two bytes)
//   7 a block cut short (length from the next two bytes)
// Block flags in the operation's bits 3 to 6: 3 a 1024-byte block; 4 the other check than
// the receiver asked for; 5 its data one repeated byte; 6 a block number from the script
// (operations 1, 6, 7). Data comes from the script, padded with 1Ah.
//
// After the script the line goes quiet and the receiver must finish within a bounded number
// of steps (its waits then oversleep, so that takes few). Checked: it answers only with NAK, 'C',
// ACK and CAN; an abort gives a reason and completion none; the data it delivered is whole blocks,
// in block-number order, each one a block with valid check bytes that did come down the line, as
// many as its block count; and completion follows two EOTs and ends with an ACK.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "link/error_text.h"
#include "platform/clock.h"
#include "platform/memory_line.h"
#include "platform/xmodem.h"

using namespace tavir;
using tavir::testing::Frame;
using tavir::testing::MemoryLine;

namespace {

constexpr uint8_t kSoh = 0x01, kStx = 0x02, kEot = 0x04, kAck = 0x06, kNak = 0x15, kCan = 0x18;
constexpr int kQuietSteps = 2000;  // far beyond ten time-outs of 10 s at 500 ms a step

void Check(bool condition) {
  if (!condition) std::abort();
}

// The receiver's side of the line. Once the sender is done, a wait that sees nothing
// oversleeps, as a loaded machine's may, so the receiver's time-outs come in fewer steps.
class ReceiverPort : public SerialPort {
 public:
  ReceiverPort(MemoryLine::End& end, VirtualClock& clock) : end_(end), clock_(clock) {}
  int GetOptions(LineOptions& o) override { return end_.GetOptions(o); }
  int SetOptions(const LineOptions& o) override { return end_.SetOptions(o); }
  int FlushInput() override { return end_.FlushInput(); }
  int FlushOutput() override { return end_.FlushOutput(); }
  int Write(const uint8_t* data, size_t length) override { return end_.Write(data, length); }
  bool ReadByte(uint8_t& byte) override { return end_.ReadByte(byte); }
  bool WaitReadable(int milliseconds) override {
    if (end_.WaitReadable(milliseconds)) return true;
    clock_.Advance(oversleepMs);
    return false;
  }
  int oversleepMs = 0;

 private:
  MemoryLine::End& end_;
  VirtualClock& clock_;
};

class Script {
 public:
  Script(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Done() const { return pos_ >= size_; }
  uint8_t Next() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::vector<uint8_t> Take(size_t n) {
    n = std::min(n, size_ - pos_);
    std::vector<uint8_t> out(data_ + pos_, data_ + pos_ + n);
    pos_ += n;
    return out;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// The data of every frame on the line with a valid number pair and valid check bytes, in
// either check mode, by block number.
std::set<std::pair<uint8_t, std::vector<uint8_t>>> ValidFrames(const std::vector<uint8_t>& line) {
  std::set<std::pair<uint8_t, std::vector<uint8_t>>> frames;
  for (size_t at = 0; at + 3 < line.size(); ++at) {
    if (line[at] != kSoh && line[at] != kStx) continue;
    if (static_cast<uint8_t>(line[at + 1] ^ line[at + 2]) != 0xFF) continue;
    const size_t size = line[at] == kSoh ? 128 : 1024;
    if (at + 3 + size >= line.size()) continue;
    const uint8_t* body = line.data() + at + 3;
    const size_t end = at + 3 + size;
    const bool sumOk = XmodemChecksum(body, size) == line[end];
    const bool crcOk =
        end + 1 < line.size() && XmodemCrc16(body, size) == (line[end] << 8 | line[end + 1]);
    if (sumOk || crcOk) frames.emplace(line[at + 1], std::vector<uint8_t>(body, body + size));
  }
  return frames;
}

// True when data splits into `blocks` pieces, the j-th the data of a valid frame numbered
// j (modulo 256).
bool IsBlockSequence(const std::vector<uint8_t>& data, int blocks,
                     const std::set<std::pair<uint8_t, std::vector<uint8_t>>>& frames) {
  if (data.size() % 128 != 0) return false;
  // reach[i] holds the piece counts that end exactly at byte 128 i.
  std::vector<std::set<int>> reach(data.size() / 128 + 1);
  reach[0].insert(0);
  for (size_t i = 0; i + 1 < reach.size(); ++i) {
    for (const int j : reach[i]) {
      for (const size_t units : {size_t{1}, size_t{8}}) {
        if (i + units >= reach.size()) continue;
        const auto from = data.begin() + static_cast<long>(128 * i);
        const std::vector<uint8_t> piece(from, from + static_cast<long>(128 * units));
        if (frames.count({static_cast<uint8_t>(j + 1), piece}) != 0) reach[i + units].insert(j + 1);
      }
    }
  }
  return reach.back().count(blocks) != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Script script(data, size);
  const uint8_t setup = script.Next();

  VirtualClock clock;
  MemoryLine line(clock);
  MemoryLine::End& port = line.a;
  ReceiverPort receiverPort(port, clock);
  std::vector<uint8_t> received;
  ErrorTextWatch refusal;
  auto rx = MakeMemoryTransfer(receiverPort, clock, XferDirection::Receive, received,
                               XferOptions{128, &refusal});
  rx->SetCheckMode((setup & 1) != 0 ? XferCheck::Crc16 : XferCheck::Checksum);

  std::vector<uint8_t> onLine;  // everything the sender put on the line
  auto send = [&](const std::vector<uint8_t>& bytes) {
    port.Inject(bytes);
    onLine.insert(onLine.end(), bytes.begin(), bytes.end());
  };
  // The check the receiver asked for: its last request before its first ACK.
  auto askedForCrc = [&] {
    bool crc = false;
    for (const auto& [ms, byte] : port.sent) {
      if (byte == kAck) break;
      if (byte == 'C') crc = true;
      if (byte == kNak) crc = false;
    }
    return crc;
  };
  auto step = [&] {
    rx->Step();
    line.b.inbox.clear();  // the sender reads its answers from port.sent
  };

  while (!script.Done() && rx->State() == XferState::Running) {
    const uint8_t op = script.Next();
    const int kind = op & 7;
    switch (kind) {
      case 0:
        send(script.Take(script.Next()));
        break;
      case 3:
        send({kEot});
        break;
      case 4:
        send({kCan});
        break;
      case 5: {
        const size_t answers = port.sent.size();
        const int limit = 4 * script.Next() + 1;
        for (int i = 0;
             i < limit && port.sent.size() == answers && rx->State() == XferState::Running; ++i)
          step();
        break;
      }
      default: {
        const bool oneK = (op & 0x08) != 0;
        const bool crc = askedForCrc() != ((op & 0x10) != 0);
        uint8_t number = static_cast<uint8_t>(rx->BlockNumber() + 1);
        if (kind != 2 && (op & 0x40) != 0) number = script.Next();
        const size_t blockSize = oneK ? 1024 : 128;
        std::vector<uint8_t> body;
        if ((op & 0x20) != 0) {
          body.assign(blockSize, script.Next());
        } else {
          body = script.Take(blockSize);
        }
        std::vector<uint8_t> frame = Frame(number, body, crc, oneK);
        if (kind == 6) {
          const size_t at = (script.Next() << 8 | script.Next()) % frame.size();
          frame[at] = static_cast<uint8_t>(frame[at] ^ (script.Next() | 1));
        } else if (kind == 7) {
          frame.resize((script.Next() << 8 | script.Next()) % frame.size());
        }
        send(frame);
        break;
      }
    }
    if (rx->State() == XferState::Running) step();
  }
  // The sender has gone quiet: every wait of the receiver is bounded.
  receiverPort.oversleepMs = 480;
  for (int i = 0; i < kQuietSteps && rx->State() == XferState::Running; ++i) step();
  Check(rx->State() != XferState::Running);

  const std::vector<uint8_t> answers = port.SentBytes();
  for (const uint8_t b : answers) Check(b == kNak || b == 'C' || b == kAck || b == kCan);

  const int blocks = rx->BlockNumber();
  const int acks = static_cast<int>(std::count(answers.begin(), answers.end(), kAck));
  Check(acks >= blocks);
  if (rx->State() == XferState::Completed) {
    Check(rx->ErrorNumber() == kXferOk);
    Check(!answers.empty() && answers.back() == kAck && acks >= blocks + 1);
    Check(std::count(onLine.begin(), onLine.end(), kEot) >= 2);
  } else {
    // A memory line and a memory sink never fail a write.
    const int e = rx->ErrorNumber();
    Check(e == kXferCancelled || e == kXferTimedOut || e == kXferTooManyErrors ||
          e == kXferOutOfSequence || e == kXferPeerMessage);
    // An error text of the programmer ends a transfer only before its first block, and the
    // text it keeps opens with an apostrophe somewhere and stays within its bound.
    if (e == kXferPeerMessage) {
      Check(blocks == 0 && received.empty());
      const std::string& text = refusal.Text();
      Check(text.size() <= 78 && text.find('\'') != std::string::npos);
    }
  }

  Check(received.size() % 128 == 0 && received.size() <= onLine.size());
  Check(received.size() >= 128 * static_cast<size_t>(blocks) &&
        received.size() <= 1024 * static_cast<size_t>(blocks));
  Check(IsBlockSequence(received, blocks, ValidFrames(onLine)));
  return 0;
}
