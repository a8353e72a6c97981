// PRINT CHANNELS: the channel record sheet. The printer is checked first (with the SELECT
// ACTION menu while it is not ready), the order and serial numbers are typed and kept for
// the next programming, the sheet is written to "isoprint.prn", copied line by line to the
// printer (SELECT ACTION again when it did not arrive whole, PRINT AGAIN sending it once
// more), and the file is erased again, whatever happened on the way.
#pragma once

#include <string>

#include "channels/record_sheet.h"
#include "screen/services.h"
#include "state/program_state.h"

namespace tavir {

void PrintChannels(ProgramState& s, Services& sv);

// What the sheet is built from: the workingList, the configuration and the EPROM's texts.
SheetSource SheetSourceOf(const ProgramState& s);

// abandoned: the printer is still not ready when the operator stops asking for it.
void CheckPrinter(WorkState& s, Services& sv, bool& abandoned);

// A line of up to largest characters at row 4 from column 19, stored in upper case; the
// key code alone counts, so an arrow key types the letter of its scan code.
void ReadTextField(Ui& ui, std::string& text, int largest, bool& escaped);

struct SendOutcome {
  int ioCode = 0;              // reading "isoprint.prn"
  bool printerFailed = false;  // the printer refused a line
  int linesSent = 0;
};
// Copies "isoprint.prn" to the printer, stopping at the first line the printer refuses;
// printerFailed also when the printer says the printout did not arrive whole.
SendOutcome SendReport(Services& sv);

}  // namespace tavir
