// The configuration kept beside the channels: the general record's texts and option
// flags, the four two-tone pairs, the change flags and the channels deleted in CHANNEL
// ENTRY. The global configuration file supplies EPROM records for programming.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "channels/radio.h"

namespace tavir {

class Ui;

enum VariantCode : uint8_t { VariantA, VariantB, VariantC };

struct TonePair {
  uint16_t toneA = 0xFFFF;
  uint16_t toneB = 0xFFFF;
  bool operator==(const TonePair&) const = default;
};
using TwoTonePairs = std::array<TonePair, 4>;  // T1..T4

TwoTonePairs DefaultTwoTonePairs();

// The reset values of the order and serial number: dashes, which PRINT CHANNELS cannot
// take, so a number that holds them was never typed.
inline const std::string kUntypedOrderNumber(20, '-');
inline const std::string kUntypedSerialNumber(10, '-');
// What PRINT CHANNELS takes as a character of those numbers: '0' to 'z' (stored in capitals).
inline bool CanBeTypedInNumber(char c) {
  return c >= '0' && c <= 'z';
}

struct ConfigurationRecords {
  std::string orderNumber = kUntypedOrderNumber;
  std::string serialNumber = kUntypedSerialNumber;
  bool optionSN = false;
  bool optionH = false;
  bool variantFlag = false;
  VariantCode variantCode = VariantB;
  TwoTonePairs twoTonePairs = DefaultTwoTonePairs();
  bool generalChanged = false;
  bool twoToneChanged = false;
  bool epromDecoded = false;
  bool configFromFile = false;
  std::string globalConfigName;
  bool channelsDeleted = false;
  std::vector<uint16_t> deletedChannels;  // in the order removed; its size is the count
};

// Back to the defaults; globalConfigName is kept.
void ResetConfiguration(ConfigurationRecords& c);

// The four-character suffix of the EPROM identification ("-1XX" with the defaults).
std::string EpromIdSuffix(const ConfigurationRecords& c);
// The general record's option byte (0x7B with the defaults) and its reading back.
uint8_t EncodeGeneralOptions(const ConfigurationRecords& c);
void DecodeGeneralOptions(uint8_t byte, ConfigurationRecords& c);

// An EPROM record being built: at most 255 bytes (its length is one byte).
using EpromRecord = std::array<uint8_t, 256>;

// The pure scan of a global configuration file's bytes (at most its first 5000): the first
// record of the id whose marker, id, length and data all lie inside the bytes and whose
// data fits bytes startByte.. 255 of the EPROM record. Copies the data and gives L.
bool ScanGlobalRecord(const std::vector<uint8_t>& bytes, uint8_t id, EpromRecord& record,
                      int startByte, int& length);

}  // namespace tavir
