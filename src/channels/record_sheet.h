// The channel record sheet: header lines with the model, EPROM identification and issue,
// serial and order numbers and the tones in use, the column heading twice, then the
// channels two to a line. Fewer than 100 channels fit one sheet in two blocks (1-20 beside
// 21-40, then 41-70 beside 71-99); 100 or more go in pages of 80 channels. Lines end with
// CR LF; pages end with form feeds.
//
// PRINT CHANNELS and eprom-tool sheet both build the sheet here. Everything is pure but
// SendSheet, which hands the paper's lines to a printer.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "channels/channel_list.h"
#include "channels/channel_record.h"
#include "channels/configuration.h"
#include "channels/radio.h"
#include "platform/printer.h"

namespace tavir {

inline constexpr char kReportFileName[] = "isoprint.prn";
inline constexpr char kReportHeading[] = "Chan TxRxFreq  RxFreq  Options Enabled  ";

// The order and serial numbers as the sheet and the general record keep them: typed
// characters "0" to "z" in upper case, padded with blanks to their length.
inline constexpr size_t kOrderNumberLength = 20;
inline constexpr size_t kSerialNumberLength = 10;

// What a sheet is built from: the model, the channels (in list order), the configuration
// with the order and serial numbers as they go on the sheet, and the EPROM's identification
// and version texts (empty and blank when no EPROM was read).
struct SheetSource {
  RadioType radioType = Radio7340;
  const ChannelList& channels;
  const ConfigurationRecords& configuration;
  std::string_view epromId;
  std::string_view epromVersion;
};

// A text from an EPROM on its way to the printer: every control byte becomes a blank, so
// the data can never send the printer a form feed or an escape sequence.
std::string PrintableText(std::string_view text);

// "12345.67", " 2182.5 ", "  250.05": whole kHz in 5 columns, then the hundredths.
std::string ReportFrequencyText(uint16_t kHz, uint8_t hundredths);
// One 39-character channel cell: number, TxRx and Rx columns, OptionsText.
std::string ChannelCell(const ChannelRecord& r);

// The tone texts T1..T4 as they go on the sheet (empty for a pair without tones or not
// used by any channel).
std::array<std::string, 4> ToneTexts(const ChannelList& channels, const TwoTonePairs& pairs);
// The issue from epromVersion: what follows the first "V", without blanks, 6 wide.
std::string IssueText(std::string_view epromVersion);

// The lines of a report file as they go to the printer: split at CR LF (a lone CR, LF or
// form feed stays in its line), each cut to its first 80 characters.
std::vector<std::string> ReportLines(std::string_view bytes);

// The bytes of the report file "isoprint.prn".
std::string WriteReport(const SheetSource& source);
// The bytes that reach the paper from a report file: each of its lines followed by CR LF.
std::string PaperSheet(std::string_view report);

// Sends the report's lines to the printer, each with CR LF, and ends the printout.
// printerFailed: a line was refused (the rest is not sent) or the printer says the
// printout did not arrive whole.
struct SheetSent {
  bool printerFailed = false;
  int linesSent = 0;
};
SheetSent SendSheet(Printer& printer, std::string_view report);

}  // namespace tavir
