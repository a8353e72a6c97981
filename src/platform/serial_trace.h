// A record of the conversation on the serial line, to go with a bug report: every byte sent
// and received, with its time in milliseconds since the port opened and its direction, as
// text. A port opened through a TracingSerialKit writes to its trace; the program reads and
// writes it as it would the bare port.
//
//   # COM1 opened 2027-01-03 10:31:05
//         0 > 1B                                               .
//         2 < 2B                                               +
//        14 > 44                                               D
//        15 < 44                                               D
//
// A line holds the bytes that went one way within the same millisecond, at most 16 of
// them: the time, '>' for sent and '<' for received, the bytes in hexadecimal and then as
// characters ('.' for what is not printable ASCII). Lines starting with '#' are the
// trace's own: a port opened or refused, its line settings, a write that failed, the line
// hung up, the port closed. Each line is handed to the stream as it is complete.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/serial_kit.h"

namespace tavir {

class SerialTrace {
 public:
  SerialTrace(std::ostream& out, Clock& clock) : out_(out), clock_(clock) {}
  ~SerialTrace() { Flush(); }
  SerialTrace(const SerialTrace&) = delete;
  SerialTrace& operator=(const SerialTrace&) = delete;

  // A port was opened: the times count from now.
  void Opened(const std::string& port);
  void Sent(const uint8_t* data, size_t length);
  void Received(uint8_t byte);
  // A line of the trace's own, after "# ".
  void Note(const std::string& text);
  // Ends the line of bytes under way and hands everything to the stream.
  void Flush();

 private:
  void Take(char direction, uint8_t byte);
  void EndLine();

  std::ostream& out_;
  Clock& clock_;
  uint64_t startMs_ = 0;
  // The line under way: its time, direction and bytes.
  uint64_t lineMs_ = 0;
  char direction_ = 0;
  std::vector<uint8_t> bytes_;
};

// Opens the inner kit's ports with every byte written to trace. The trace names a port
// "COM1" or "COM2", or name when one is given (a device path).
class TracingSerialKit : public SerialKit {
 public:
  TracingSerialKit(SerialKit& inner, SerialTrace& trace, std::string name = {})
      : inner_(inner), trace_(trace), name_(std::move(name)) {}
  std::unique_ptr<SerialPort> Open(int comPort, int inQueue, int outQueue, int& error) override;

 private:
  SerialKit& inner_;
  SerialTrace& trace_;
  std::string name_;
};

// One port with every byte written to trace; the trace is told it opened, as named.
std::unique_ptr<SerialPort> TracedPort(std::unique_ptr<SerialPort> port, SerialTrace& trace,
                                       const std::string& name);

}  // namespace tavir
