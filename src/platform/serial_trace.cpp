/*
 * Wraps a serial port so that its traffic passes through unchanged while a text record is built
 * beside it. TracingPort forwards calls to the inner port and reports bytes and events to a
 * SerialTrace, which gathers bytes into one pending line. A change of direction or millisecond, a
 * full line, a note or a flush ends that line, so notes and bytes keep their order. The trace is
 * held by reference and must outlive the ports that write to it.
 */
#include "platform/serial_trace.h"

#include <cstdio>

namespace tavir {
namespace {

constexpr size_t kBytesPerLine = 16;

class TracingPort : public SerialPort {
 public:
  TracingPort(std::unique_ptr<SerialPort> inner, SerialTrace& trace)
      : inner_(std::move(inner)), trace_(trace) {}
  ~TracingPort() override {
    // Runs before inner_ is destroyed, so the note is written ahead of the actual close.
    trace_.Note("closed");
    trace_.Flush();
  }
  int GetOptions(LineOptions& o) override { return inner_->GetOptions(o); }
  int SetOptions(const LineOptions& o) override {
    const int error = inner_->SetOptions(o);
    char text[96];
    std::snprintf(text, sizeof text, "line %ld baud, %d data bits, %d stop bits, parity %d%s",
                  o.baudRate, o.dataBits, o.stopBits, o.parity, error != 0 ? ": refused" : "");
    trace_.Note(text);
    return error;
  }
  int FlushInput() override { return inner_->FlushInput(); }
  int FlushOutput() override { return inner_->FlushOutput(); }
  int Write(const uint8_t* data, size_t length) override {
    // Recorded before the write, so the bytes stand in the trace even when it fails, ahead of the
    // failure note; they are bytes offered, not bytes confirmed.
    trace_.Sent(data, length);
    const int error = inner_->Write(data, length);
    if (error != 0) trace_.Note("the write failed: error " + std::to_string(error));
    return error;
  }
  bool ReadByte(uint8_t& byte) override {
    if (!inner_->ReadByte(byte)) {
      NoteHangUp();
      return false;
    }
    trace_.Received(byte);
    return true;
  }
  bool WaitReadable(int milliseconds) override {
    const bool readable = inner_->WaitReadable(milliseconds);
    if (!readable) NoteHangUp();
    return readable;
  }
  int Descriptor() const override { return inner_->Descriptor(); }
  bool HungUp() const override { return inner_->HungUp(); }

 private:
  void NoteHangUp() {
    const bool hungUp = inner_->HungUp();
    // Noted only on the change to hung up, since a polling caller comes here again and again; a
    // line that recovers can be noted anew.
    if (hungUp && !hungUp_) trace_.Note("the line hung up");
    hungUp_ = hungUp;
  }

  std::unique_ptr<SerialPort> inner_;
  SerialTrace& trace_;
  bool hungUp_ = false;
};

}  // namespace

void SerialTrace::Opened(const std::string& port) {
  // Bytes still pending belong to the earlier start time, so they are written out before startMs_
  // moves.
  EndLine();
  startMs_ = clock_.MonotonicMs();
  const DateTime d = clock_.Now();
  char text[96];
  std::snprintf(text, sizeof text, "%s opened %04d-%02d-%02d %02d:%02d:%02d", port.c_str(), d.year,
                d.month, d.day, d.hour, d.minute, d.second);
  Note(text);
}

void SerialTrace::Sent(const uint8_t* data, size_t length) {
  for (size_t i = 0; i < length; ++i) Take('>', data[i]);
}

void SerialTrace::Received(uint8_t byte) {
  Take('<', byte);
}

void SerialTrace::Note(const std::string& text) {
  EndLine();
  out_ << "# " << text << "\n" << std::flush;
}

void SerialTrace::Flush() {
  EndLine();
  out_.flush();
}

void SerialTrace::Take(char direction, uint8_t byte) {
  const uint64_t now = clock_.MonotonicMs();
  // Twenty bytes sent within one millisecond give a line of 16 and a line of 4.
  if (direction != direction_ || now != lineMs_ || bytes_.size() >= kBytesPerLine) EndLine();
  if (bytes_.empty()) {
    lineMs_ = now;
    direction_ = direction;
  }
  bytes_.push_back(byte);
}

void SerialTrace::EndLine() {
  if (bytes_.empty()) return;
  char head[32];
  std::snprintf(head, sizeof head, "%10llu %c", static_cast<unsigned long long>(lineMs_ - startMs_),
                direction_);
  std::string hex, text;
  for (const uint8_t b : bytes_) {
    char h[4];
    std::snprintf(h, sizeof h, " %02X", b);
    hex += h;
    text += b >= 32 && b < 127 ? static_cast<char>(b) : '.';
  }
  // Each byte takes three columns, so a line of 5 bytes fills 15 of the 48 and is padded by 33 to
  // keep the character column aligned.
  hex.resize(3 * kBytesPerLine, ' ');
  // Flushed line by line: a program stopped halfway leaves its conversation behind.
  out_ << head << hex << "  " << text << "\n" << std::flush;
  bytes_.clear();
  direction_ = 0;
}

std::unique_ptr<SerialPort> TracedPort(std::unique_ptr<SerialPort> port, SerialTrace& trace,
                                       const std::string& name) {
  // A null port passes through without an "opened" note.
  if (!port) return nullptr;
  trace.Opened(name);
  return std::make_unique<TracingPort>(std::move(port), trace);
}

std::unique_ptr<SerialPort> TracingSerialKit::Open(int comPort, int inQueue, int outQueue,
                                                   int& error) {
  auto port = inner_.Open(comPort, inQueue, outQueue, error);
  const std::string name = name_.empty() ? "COM" + std::to_string(comPort) : name_;
  if (!port) {
    trace_.Note(name + " did not open: error " + std::to_string(error));
    trace_.Flush();
    return nullptr;
  }
  // Wrapped only after the inner kit has opened it, so settings made during that opening are not
  // in the trace.
  return TracedPort(std::move(port), trace_, name);
}

}  // namespace tavir
