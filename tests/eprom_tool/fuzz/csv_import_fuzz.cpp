// libFuzzer target: eprom-tool's import of a CSV channel table.
//
// Input: byte 0 chooses the model (mod 5) and option H (bit 3); the low four bits of byte 1
// which two-tone pairs have their tones; the rest is the CSV text.
//
// Checked every time: the import returns, whatever the text. When it accepts the table, its
// channels keep to the model (capacity, limits, marine rules, one record per number), and
// what export makes of them imports again to the same records, byte for byte, and exports
// to the same text.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "channels/channel_fields.h"
#include "eprom_tool/channel_csv.h"

using namespace tavir;
using namespace tavir::tool;

namespace {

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
  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);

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
