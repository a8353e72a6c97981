// The line printer on the first parallel port: a BIOS-style status byte (0x90 = selected
// and not busy, no error) and raw output.
#pragma once

#include <string_view>

namespace tavir {

class Printer {
 public:
  virtual ~Printer() = default;
  virtual int Status() = 0;
  // Sends raw bytes; false when the printer failed.
  virtual bool Write(std::string_view bytes) = 0;
  // The end of one printout (a sheet), so that a spooler behind the printer sees a job.
  virtual void EndOfJob() {}
};

inline constexpr int kPrinterReadyStatus = 0x90;

// The ready test of the first parallel printer: the status byte is exactly 0x90.
inline bool PrinterReady(Printer& printer) {
  return printer.Status() == kPrinterReadyStatus;
}

}  // namespace tavir
