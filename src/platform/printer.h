// The printer of the record sheet: a BIOS-style status byte as the first parallel printer
// gave it (0x90 = selected and not busy, no error) and raw output, one printout at a time.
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
  // False when the printout did not arrive whole (a spooler command that failed or left
  // some of it unread): the printer was not ready after all.
  virtual bool EndOfJob() { return true; }
};

inline constexpr int kPrinterReadyStatus = 0x90;
// What Status gives for a printer that cannot be reached: time-out and I/O error.
inline constexpr int kPrinterUnreachable = 0x09;

// The ready test of the first parallel printer: the status byte is exactly 0x90.
inline bool PrinterReady(Printer& printer) {
  return printer.Status() == kPrinterReadyStatus;
}

}  // namespace tavir
