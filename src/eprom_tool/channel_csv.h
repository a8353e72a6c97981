// Channel tables as CSV (RFC 4180: comma-separated, CRLF line ends, fields with a comma, a
// quote or a line end quoted, quotes doubled) with one header row. The columns show each
// channel as the record sheet does; the column "reserved" carries the record bytes no other
// column shows, as hex, so that a file pair comes back byte for byte.
#pragma once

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

// Splits CSV text into rows of fields; false with the line of a broken quote.
struct CsvRow {
  int line = 0;  // where the row starts, from 1
  std::vector<std::string> fields;
};
bool ParseCsv(const std::string& text, std::vector<CsvRow>& rows, int& badLine);

// One data row checked by the channel field rules of the model: the record, or the reason.
struct RowReading {
  bool ok = false;
  ChannelRecord record;
  std::string reason;
};
// columnOf maps each column name of kCsvColumns to its index in the row (-1: absent).
RowReading ReadChannelRow(const std::vector<std::string>& fields, const std::vector<int>& columnOf,
                          RadioType type, bool optionH, const TwoTonePairs& pairs);

}  // namespace tavir::tool
