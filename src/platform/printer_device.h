// A printer that is a path: a device, a file or a FIFO (see printer_setting.h).
//
// - A character device: a parallel port (or a USB printer) whose port status, read with
//   LPGETSTATUS, is mapped to the BIOS status byte of the first parallel printer: 0x90 is
//   ready (not busy and selected, no error, no paper-out). A character device without a
//   port status (a serial printer, /dev/null) counts as always ready.
// - A regular file or a FIFO: always ready; output is appended raw, CR LF line ends and
//   form feeds unchanged, which serves printing to a file or into a spooler.
// - A path that does not exist: a file, created on the first write, when its directory
//   exists and is not /dev; otherwise (a missing /dev/lp0, a mistyped device name) a
//   printer that is not connected, and nothing is created.
// - Anything else (a directory, a socket): a printer that is not connected.
//
// The output is opened at the first write of a printout and closed at its end, so that a
// spooler reading a FIFO sees each sheet as one job; a write that fails closes it too.
#pragma once

#include <cstdint>
#include <string>

#include "platform/printer.h"

namespace tavir {

// The BIOS status byte for a parallel port status register as Linux reports it: bits 7
// to 3 kept, acknowledge (6) and error (3) inverted, as the BIOS did.
inline int BiosPrinterStatus(int portStatus) {
  return (portStatus & 0xF8) ^ 0x48;
}

class DevicePrinter : public Printer {
 public:
  explicit DevicePrinter(std::string path);
  ~DevicePrinter() override;
  DevicePrinter(const DevicePrinter&) = delete;
  DevicePrinter& operator=(const DevicePrinter&) = delete;

  const std::string& path() const { return path_; }

  int Status() override;
  bool Write(std::string_view bytes) override;
  bool EndOfJob() override {
    Close();
    return true;
  }

 private:
  bool Open();
  void Close();

  std::string path_;
  int fd_ = -1;
};

}  // namespace tavir
