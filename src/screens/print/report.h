// The record sheet "isoprint.prn": header lines with the model, EPROM identification and
// issue, serial and order numbers and the tones in use, the column heading twice, then
// the channels two to a line. Fewer than 100 channels fit one sheet in two blocks (1-20
// beside 21-40, then 41-70 beside 71-99); 100 or more go in pages of 80 channels. Lines
// end with CR LF; pages end with form feeds.
//
// Everything here is pure: texts from the state in, bytes out.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "channels/channel_record.h"
#include "state/program_state.h"

namespace tavir {

inline constexpr char kReportFileName[] = "isoprint.prn";
inline constexpr char kReportHeading[] = "Chan TxRxFreq  RxFreq  Options Enabled  ";

// A text from an EPROM on its way to the printer: every control byte becomes a blank, so
// the data can never send the printer a form feed or an escape sequence.
std::string PrintableText(std::string_view text);

// "12345.67", " 2182.5 ", "  250.05": whole kHz in 5 columns, then the hundredths.
std::string ReportFrequencyText(uint16_t kHz, uint8_t hundredths);
// One 39-character channel cell: number, TxRx and Rx columns, OptionsText.
std::string ChannelCell(const ChannelRecord& r);

// The tone texts T1..T4 as they go on the sheet (empty for a pair without tones or not
// used by any channel).
std::array<std::string, 4> ToneTexts(const ProgramState& s);
// The issue from epromVersion: what follows the first "V", without blanks, 6 wide.
std::string IssueText(std::string_view epromVersion);

// The lines of a report file as they go to the printer: split at CR LF (a lone CR, LF or
// form feed stays in its line), each cut to its first 80 characters.
std::vector<std::string> ReportLines(std::string_view bytes);

// The bytes of "isoprint.prn" for the workingList and configuration of the state.
std::string WriteReport(const ProgramState& s);

}  // namespace tavir
