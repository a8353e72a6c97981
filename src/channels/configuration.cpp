/*
 * Resets the configuration, packs its option flags into one byte and back, derives the
 * identification suffix from the same flags, and copies a record out of a global file's bytes.
 * EncodeGeneralOptions and DecodeGeneralOptions must agree on each bit; the three flags are
 * active-low in the byte.
 */
#include "channels/configuration.h"

#include <algorithm>

namespace tavir {

TwoTonePairs DefaultTwoTonePairs() {
  return TwoTonePairs{TonePair{1344, 1894}, TonePair{1262, 1894}, TonePair{0xFFFF, 0xFFFF},
                      TonePair{0xFFFF, 0xFFFF}};
}

void ResetConfiguration(ConfigurationRecords& c) {
  // Saved first, because the assignment below replaces the whole struct.
  const std::string keepName = c.globalConfigName;
  c = ConfigurationRecords{};
  c.globalConfigName = keepName;
}

std::string EpromIdSuffix(const ConfigurationRecords& c) {
  int digit = 0;
  // With variantFlag clear the digits run 0 to 5, with it set 6 to 9, so the suffix stays four
  // characters long. Variant C with option H and the flag clear gives 2 + 3 = 5.
  if (!c.variantFlag) {
    digit = (c.variantCode == VariantA   ? 0
             : c.variantCode == VariantB ? 1
                                         : 2) +
            (c.optionH ? 3 : 0);
  } else {
    digit = (c.variantCode == VariantB ? 6 : 7) + (c.optionH ? 2 : 0);
  }
  return "-" + std::to_string(digit) + "XX";
}

uint8_t EncodeGeneralOptions(const ConfigurationRecords& c) {
  uint8_t b = 0x50;  // bits 4 and 6 set, bit 7 clear
  if (!c.optionSN) b |= 0x01;
  if (!c.optionH) b |= 0x02;
  // Bits 3-2 hold 3, 2 or 1 for A, B or C. The defaults add up as 0x50 + 0x01 + 0x02 + 0x08 + 0x20
  // = 0x7B.
  b |= c.variantCode == VariantA ? 0x0C : c.variantCode == VariantB ? 0x08 : 0x04;
  if (!c.variantFlag) b |= 0x20;
  return b;
}

void DecodeGeneralOptions(uint8_t byte, ConfigurationRecords& c) {
  c.optionSN = (byte & 0x01) == 0;
  c.optionH = (byte & 0x02) == 0;
  c.variantFlag = (byte & 0x20) == 0;
  switch ((byte >> 2) & 0x03) {
    case 3:
      c.variantCode = VariantA;
      break;
    case 2:
      c.variantCode = VariantB;
      break;
    case 1:
      c.variantCode = VariantC;
      break;
    default:
      break;  // 00 leaves the variant as it was
  }
}

bool ScanGlobalRecord(const std::vector<uint8_t>& bytes, uint8_t id, EpromRecord& record,
                      int startByte, int& length) {
  length = 0;
  const size_t n = std::min<size_t>(bytes.size(), 5000);
  // Written as k + 4 < n because n is unsigned: n - 4 would wrap on fewer than four bytes.
  for (size_t k = 0; k + 4 < n; ++k) {
    if (bytes[k] != 0x16 || bytes[k + 1] != 0x16 || bytes[k + 2] != 0x16 || bytes[k + 3] != 0x16 ||
        bytes[k + 4] != id)
      continue;
    // The first record of the id decides; one that reaches past the bytes read or past
    // byte 255 of the EPROM record counts as not found.
    if (k + 6 >= n) return false;
    // The length sits after the id, and the data starts at k + 7; the byte between them is not
    // examined.
    const int l = bytes[k + 5];
    if (k + 7 + static_cast<size_t>(l) > n) return false;
    // startByte counts from 1. From 250, six bytes end at 255 and fit, seven do not. A length of 0
    // copies nothing and still counts as found.
    if (startByte < 1 || startByte + l - 1 > 255) return false;
    std::copy_n(bytes.begin() + static_cast<long>(k + 7), l, record.begin() + (startByte - 1));
    length = l;
    return true;
  }
  return false;
}

}  // namespace tavir
