/*
 * Converts between in-memory channel data and the bytes of the file pair: records are concatenated
 * as they stand, while the companion block has fixed offsets that EncodeCompanion and
 * ApplyCompanion must keep in step.
 */
#include "chanfile/channel_file_format.h"

#include "platform/text.h"

namespace tavir {

std::optional<std::string> CompanionName(const std::string& channelFileName) {
  const auto dot = channelFileName.find('.');
  if (dot == std::string::npos) return std::nullopt;
  // The extension is everything after the first dot, so "A.B.40" yields "B.40", matches no model
  // and gives nothing.
  const std::string ext = Upper(channelFileName.substr(dot + 1));
  for (const RadioModel& model : AllModels())
    if (ext == model.extension)
      return channelFileName.substr(0, dot + 1) + model.companionExtension;
  return std::nullopt;
}

std::vector<uint8_t> EncodeChannelFile(const ChannelList& list) {
  std::vector<uint8_t> bytes;
  for (const ChannelNode* n = list.first(); n != nullptr; n = n->next) {
    const ChannelBytes b = n->record.ToBytes();
    bytes.insert(bytes.end(), b.begin(), b.end());
  }
  return bytes;
}

std::array<uint8_t, kCompanionSize> EncodeCompanion(const ConfigurationRecords& c) {
  std::array<uint8_t, kCompanionSize> b{};
  int i = 0;
  // Four pairs of two 2-byte divisors leave i at 16, where the flags start.
  for (const TonePair& pair : c.twoTonePairs) {
    for (const uint16_t divisor : {pair.toneA, pair.toneB}) {
      b[i++] = static_cast<uint8_t>(divisor >> 8);
      b[i++] = static_cast<uint8_t>(divisor & 0xFF);
    }
  }
  b[16] = c.optionSN ? 1 : 0;
  b[17] = c.optionH ? 1 : 0;
  // At most one of these three is 1; their order is B, C, A.
  b[18] = c.variantCode == VariantB ? 1 : 0;
  b[19] = c.variantCode == VariantC ? 1 : 0;
  b[20] = c.variantCode == VariantA ? 1 : 0;
  b[21] = c.variantFlag ? 1 : 0;
  return b;
}

bool ApplyCompanion(const std::vector<uint8_t>& bytes, ConfigurationRecords& c) {
  if (bytes.size() < static_cast<size_t>(kCompanionReadSize)) return false;
  for (int t = 0; t < 4; ++t) {
    // High byte first: 300 is stored as 1, 44 and read as 1 * 256 + 44.
    c.twoTonePairs[t].toneA = static_cast<uint16_t>(bytes[4 * t] * 256 + bytes[4 * t + 1]);
    c.twoTonePairs[t].toneB = static_cast<uint16_t>(bytes[4 * t + 2] * 256 + bytes[4 * t + 3]);
  }
  c.optionSN = bytes[16] != 0;
  return true;
}

}  // namespace tavir
