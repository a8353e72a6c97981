#include "link/line_conversation.h"

namespace tavir {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr int kQueueSize = 20000;
constexpr int kWakeAttempts = 100;
constexpr int kWakeAttemptMs = 10;
constexpr int kEchoSends = 11;
constexpr int kEchoPolls = 11;
constexpr int kEchoPollMs = 10;
constexpr int kAckPollMs = 100;
constexpr int kAckPolls = 10000;
constexpr int kReplyPollMs = 10;
constexpr int kPromptPolls = 100;  // after an error text: at most a second for the '+'

// True once the operator has abandoned the conversation.
bool Stopped(LineSession& line) {
  return line.stopped && line.stopped();
}

void FlushInputNoticed(LineSession& line) {
  if (line.port && line.port->FlushInput() != 0 && line.notice)
    line.notice("Flushing the input queue");
}

// Reads one byte, waiting at most waitMs for it; false when none came.
bool ReadWithin(LineSession& line, uint8_t& byte, int waitMs) {
  if (!line.port) {
    // The time still passes without a port, so a caller looping on the clock reaches its time-out
    // instead of spinning.
    line.clock.Pause(waitMs);
    return false;
  }
  if (line.port->ReadByte(byte)) return true;
  return line.port->WaitReadable(waitMs) && line.port->ReadByte(byte);
}

// The rest of an error text, up to the '+' prompt, into reply.
void CollectToPromptOn(LineSession& line, std::string& reply) {
  // A received byte uses up a poll as well, so this adds at most 100 bytes to what reply already
  // holds.
  for (int poll = 0; poll < kPromptPolls; ++poll) {
    uint8_t byte = 0;
    if (!ReadWithin(line, byte, kReplyPollMs)) continue;
    if (reply.size() < kReplyLimit) reply.push_back(static_cast<char>(byte));
    if (byte == '+') return;
  }
}

}  // namespace

OpenedPort OpenProgrammerPort(SerialKit& kit, int comPort, long baudRate) {
  OpenedPort opened;
  int error = 0;
  opened.port = kit.Open(comPort, kQueueSize, kQueueSize, error);
  if (!opened.port) {
    opened.openError = error != 0 ? error : -1;
    opened.troubles.push_back({"Error in OpenA2 = " + std::to_string(opened.openError)});
    return opened;
  }
  SerialPort& port = *opened.port;
  LineOptions options;
  if (const int r = port.GetOptions(options); r != 0)
    opened.troubles.push_back({"Error in retopa2 = " + std::to_string(r)});
  options.baudRate = baudRate;
  options.parity = 0;
  options.dataBits = 8;
  options.stopBits = 1;
  for (bool& sw : options.switches) sw = false;
  if (const int r = port.SetOptions(options); r != 0)
    opened.troubles.push_back({"Error in setopa2 = " + std::to_string(r)});
  if (port.FlushOutput() != 0) opened.troubles.push_back({"Flushing the output queue", false});
  if (port.FlushInput() != 0) opened.troubles.push_back({"Flushing the input queue", false});
  return opened;
}

LineResult WakeProgrammerOn(LineSession& line) {
  if (!line.port) return LineResult::Port;
  // A fast machine would make all its attempts before a real programmer can answer, so each
  // attempt gives the line 10 ms: together they span at least a second.
  for (int attempt = 0; attempt < kWakeAttempts; ++attempt) {
    if (line.port->Write(&kEsc, 1) != 0) return LineResult::Port;
    line.clock.Pause(kWakeAttemptMs);
    uint8_t byte = 0;
    if (line.port->ReadByte(byte) && byte == '+') return LineResult::Done;
  }
  return LineResult::NoPrompt;
}

LineResult SendCommandOn(LineSession& line, const std::string& text, std::string& reply) {
  if (Stopped(line)) return LineResult::Stopped;
  if (!line.port) return LineResult::Port;
  SerialPort& port = *line.port;
  FlushInputNoticed(line);
  line.clock.Pause(10);
  const std::string command = text.substr(0, kReplyLimit);
  for (const char ch : command) {
    const uint8_t c = static_cast<uint8_t>(ch);
    bool echoed = false;
    for (int send = 0; send < kEchoSends && !echoed; ++send) {
      // The port itself refuses to send: no echo or prompt can ever come.
      if (port.Write(&c, 1) != 0) return LineResult::Port;
      for (int poll = 0; poll < kEchoPolls && !echoed; ++poll) {
        line.clock.Pause(kEchoPollMs);
        uint8_t byte = 0;
        echoed = port.ReadByte(byte) && byte == c;
        if (Stopped(line)) return LineResult::Stopped;
      }
    }
    // A character that never echoed is given up; the acknowledgement decides.
  }
  line.clock.Pause(100);
  static const uint8_t kCrLf[] = {0x0D, 0x0A};
  if (port.Write(kCrLf, sizeof kCrLf) != 0) return LineResult::Port;
  // An error text or the '+' prompt instead of the acknowledgement: the programmer has
  // answered the command without confirming it, and no acknowledgement will come.
  uint8_t last = 0;
  std::string answer;
  for (int poll = 1;; ++poll) {
    line.clock.Pause(kAckPollMs);
    uint8_t byte = 0;
    if (port.ReadByte(byte)) {
      last = byte;
      if (answer.size() < kReplyLimit) answer.push_back(static_cast<char>(byte));
    }
    if (last == '.' || last == '=') return LineResult::Done;
    if (IsErrorTextMark(last) || last == '+') {
      if (last != '+') CollectToPromptOn(line, answer);
      reply = answer;
      return last == '+' ? LineResult::NoAcknowledgement : LineResult::DeviceError;
    }
    if (Stopped(line)) return LineResult::Stopped;
    if (poll > kAckPolls) break;
  }
  return LineResult::NoAcknowledgement;
}

LineResult SendCommandOn(LineSession& line, const std::string& text) {
  std::string answer;
  return SendCommandOn(line, text, answer);
}

LineResult WaitReplyOn(LineSession& line, std::string& reply, uint32_t timeoutCs) {
  if (Stopped(line)) return LineResult::Stopped;
  reply.clear();
  bool errorMark = false;
  const uint32_t start = line.clock.NowCs();
  uint8_t last = 0;
  uint32_t elapsed = 0;
  for (;;) {
    uint8_t byte = 0;
    const bool got = ReadWithin(line, byte, kReplyPollMs);
    if (got) {
      last = byte;
      if (IsErrorTextMark(byte)) errorMark = true;
      if (reply.size() < kReplyLimit) reply.push_back(static_cast<char>(byte));
    }
    // Unsigned difference of a monotonic count: never negative, also across a wrap.
    elapsed = line.clock.NowCs() - start;
    if (last == '+' || elapsed > timeoutCs) break;
    if (Stopped(line)) return LineResult::Stopped;
  }
  if (errorMark) return LineResult::DeviceError;
  if (last == '+' && elapsed < timeoutCs) {
    reply.clear();
    return LineResult::Done;
  }
  return LineResult::NoPrompt;
}

bool ProgressCellDue(int blockNumber, int totalBlocks, int cellsDrawn) {
  // With 60 cells, 256 blocks and 4 cells drawn, block 17 gives 1020 against 1024 and is not due;
  // block 18 gives 1080 and is. With 30 blocks each block makes two cells due, so one call per
  // block would fall behind.
  if (totalBlocks <= 0 || cellsDrawn >= kProgressCells) return false;
  // blockNumber / (totalBlocks / 60) > cellsDrawn, without rounding the quotient.
  return static_cast<int64_t>(blockNumber) * kProgressCells >
         static_cast<int64_t>(cellsDrawn) * totalBlocks;
}

bool TransferOn(LineSession& line, const LineTransfer& transfer, TransferOutcome& outcome,
                std::string& reply) {
  const XferDirection direction = transfer.direction;
  const TransferWatch& watch = transfer.watch;
  outcome = TransferOutcome{};
  if (Stopped(line)) return false;
  if (!line.port) return false;
  int error = 0;
  ErrorTextWatch refusal;
  auto ft = OpenFileTransfer(*line.port, line.clock, transfer.drives,
                             FileToTransfer{direction, transfer.fileName, &refusal}, error);
  if (!ft) {
    // The text the screens have always shown for it, under the kit call's old name.
    outcome.trouble = "Error in params to MakeFT " + std::to_string(error);
    outcome.fileError = error;
    return false;
  }
  if (direction == XferDirection::Receive) ft->SetCheckMode(XferCheck::Checksum);
  if (watch.onStart) watch.onStart();
  int lastBlock = 0;
  XferState state = XferState::Running;
  do {
    state = ft->Step();
    const int block = ft->BlockNumber();
    if (block != lastBlock) {
      if (watch.onBlock) watch.onBlock(block);
      lastBlock = block;
    }
    if (state == XferState::Running && Stopped(line)) {
      ft->Cancel();
      state = ft->State();
    }
  } while (state == XferState::Running);
  outcome.retries = ft->Retries();
  if (state == XferState::Aborted) {
    if (ft->ErrorNumber() == kXferPeerMessage) {
      reply = refusal.Text();
      if (reply.find('+', reply.find(static_cast<char>(kErrorTextMark))) == std::string::npos)
        CollectToPromptOn(line, reply);
    }
    outcome.trouble = "Error in xfer " + std::to_string(ft->ErrorNumber());
    outcome.fileError = ft->FileError();
    return false;
  }
  return true;
}

}  // namespace tavir
