// libFuzzer target: eprom-tool's import of a CSV channel table.
//
// Input: byte 0 chooses the model (mod 5) and option H (bit 3); the low four bits of byte 1
// which two-tone pairs have their tones, and its bits 4 and 5 put a header of every column
// in front of the text (separated by commas, or by semicolons), so that the rows are reached
// from an empty corpus; the rest is the CSV text, in which the bytes 01 to 0E stand for
// the words and numbers of a channel table (INHIBIT, yes, TRUE, a frequency, T1, ...), which
// blind mutation would take long to spell.
//
// Checked every time: the import returns, whatever the text. When it accepts the table, its
// channels keep to the model (capacity, limits, marine rules, one record per number), and
// what export makes of them imports again to the same records, byte for byte, and exports
// to the same text.
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <set>
#include <string>

#include "channels/channel_fields.h"
#include "eprom_tool/channel_csv.h"

using namespace tavir;
using namespace tavir::tool;

namespace {

const char* const kTokens[] = {
    "INHIBIT", "yes",     "no",     "TRUE",    "FALSE",  "T1",       "T3",
    "LU",      "4125.50", "2182.0", "2182.00", "8291,5", "4125.505", "00FFFF000300030101011701"};

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const auto type = static_cast<RadioType>(data[0] % 5);
  const bool optionH = (data[0] & 0x08) != 0;
  TwoTonePairs pairs{};
  for (int i = 0; i < 4; ++i)
    pairs[i] = (data[1] >> i & 1) != 0 ? TonePair{static_cast<uint16_t>(1000 + i), 1700}
                                       : TonePair{0xFFFF, 0xFFFF};
  std::string text;
  if ((data[1] & 0x10) != 0) {
    for (size_t i = 0; i < kCsvColumns.size(); ++i) text += (i ? "," : "") + kCsvColumns[i];
    text += "\r\n";
  } else if ((data[1] & 0x20) != 0) {
    for (size_t i = 0; i < kCsvColumns.size(); ++i) text += (i ? ";" : "") + kCsvColumns[i];
    text += "\r\n";
  }
  for (size_t i = 2; i < size; ++i) {
    const uint8_t b = data[i];
    if (b >= 1 && b <= std::size(kTokens))
      text += kTokens[b - 1];
    else
      text += static_cast<char>(b);
  }

  const CsvImport first = ImportChannelsCsv(text, type, optionH, pairs);
  if (!first.ok()) {
    Check(first.fileFault || !first.problems.empty());
    return 0;
  }
  Check(first.problems.empty());
  const RadioLimits limits = LimitsFor(type, optionH);
  Check(first.records.size() <= limits.maxChannels);
  std::set<uint16_t> numbers;
  for (const ChannelRecord& r : first.records) {
    Check(numbers.insert(r.channelNumber).second);
    Check(r.channelNumber >= 1 && WithinModelLimits(r, limits));
    Check(!HasMarineRefusedOptions(r, type));
  }

  const std::string exported = ChannelsCsv(first.records, type);
  const CsvImport second = ImportChannelsCsv(exported, type, optionH, pairs);
  Check(second.ok());
  Check(second.records.size() == first.records.size());
  for (size_t i = 0; i < first.records.size(); ++i)
    Check(second.records[i].ToBytes() == first.records[i].ToBytes());
  Check(ChannelsCsv(second.records, type) == exported);
  return 0;
}
