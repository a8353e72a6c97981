// Channel tables as CSV (RFC 4180: comma-separated, CRLF line ends, fields with a comma, a
// quote or a line end quoted, quotes doubled) with one header row. The columns show each
// channel as the record sheet does; the column "reserved" carries the record bytes no other
// column shows, as hex, so that a file pair comes back byte for byte.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "channels/channel_record.h"
#include "channels/configuration.h"
#include "channels/radio.h"

namespace tavir::tool {

extern const std::vector<std::string> kCsvColumns;

// The fields of one record, in the order of kCsvColumns.
std::vector<std::string> ChannelFields(const ChannelRecord& r);
std::string ChannelsCsv(const std::vector<ChannelRecord>& records, RadioType type);

// Splits CSV text into rows of fields, separated by separator; false with the line of a
// broken quote. Rows of empty fields only (a spreadsheet's formatted empty rows) are left out.
struct CsvRow {
  int line = 0;  // where the row starts, from 1
  std::vector<std::string> fields;
};
bool ParseCsv(const std::string& text, std::vector<CsvRow>& rows, int& badLine,
              char separator = ',');
// ';' when the header row is separated by semicolons (as a spreadsheet saves CSV where the
// decimal mark is a comma), else ','.
char CsvSeparator(const std::string& text);

// One data row checked by the channel field rules of the model: the record, or every reason
// the row is refused. decimalComma: frequencies are written with a decimal comma.
struct RowReading {
  bool ok = false;
  ChannelRecord record;
  std::vector<std::string> reasons;
};
// columnOf maps each column name of kCsvColumns to its index in the row (-1: absent).
RowReading ReadChannelRow(const std::vector<std::string>& fields, const std::vector<int>& columnOf,
                          RadioType type, bool optionH, const TwoTonePairs& pairs,
                          bool decimalComma = false);

// A whole CSV channel table read for a model: the records in file order, or what is wrong.
struct CsvProblem {
  int line = 0;
  std::string reason;
};
struct CsvImport {
  std::vector<ChannelRecord> records;
  // A fault of the file as a whole (a broken quote, the header): nothing else is checked.
  std::optional<CsvProblem> fileFault;
  std::vector<CsvProblem> problems;  // every reason of every bad row, in line order
  int badRows = 0;
  bool ok() const { return !fileFault && badRows == 0; }
};
CsvImport ImportChannelsCsv(const std::string& text, RadioType type, bool optionH,
                            const TwoTonePairs& pairs);

}  // namespace tavir::tool
