// One channel: the 27-byte record kept in memory and, byte for byte, in channel files.
// Words are little-endian. Options are active-low (0 = enabled).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "channels/radio.h"

namespace tavir {

inline constexpr int kChannelRecordSize = 27;
using ChannelBytes = std::array<uint8_t, kChannelRecordSize>;

struct ChannelRecord {
  uint8_t spare0 = 0;
  uint16_t spare1 = 0xFFFF;
  uint16_t channelNumber = 0xFFFF;
  uint16_t rxKHz = 0xFFFF;
  uint8_t rxTenHz = 0xFF;
  uint16_t txKHz = 0xFFFF;
  uint8_t txTenHz = 0xFF;
  uint8_t optBit11 = 0;
  uint8_t optE = 1;
  uint8_t optW = 1;
  uint8_t modelBits = 3;  // bits 2-1 of option byte 1 as a part gives them back: the model's
  uint8_t txEnabled = 1;
  uint8_t optO = 1;
  uint8_t twoToneOff = 1;
  uint8_t optBit18 = 0;
  uint8_t twoTonePair = 3;
  uint8_t sideband = 2;
  uint8_t optBit21 = 1;
  uint8_t optBit22 = 1;
  uint8_t optS = 1;
  uint8_t optA = 1;
  uint8_t spare25 = 23;
  uint8_t spare26 = 1;

  bool operator==(const ChannelRecord&) const = default;

  ChannelBytes ToBytes() const;
  static ChannelRecord FromBytes(const uint8_t* bytes);
  // A new record with the defaults of the model (blank channel number 255 or 0xFFFF).
  static ChannelRecord Default(RadioType type);
  // The record of a list head: channel number 0, zeros in bytes 0 to 10.
  static ChannelRecord Head();
};

inline uint16_t BlankChannelNumber(RadioType type) {
  return HasShortChannelNumbers(type) ? 255 : 0xFFFF;
}

// Equal in bytes 0, 3-10 and 12-26 (spare1 and optBit11 are ignored). Whether a part holds
// a channel already is SameInPart (channels/record_layout.h).
bool RecordsEqual(const ChannelRecord& a, const ChannelRecord& b);

// The 16-character options text of CHANNEL ENTRY and the record sheet: A, E, LU or L, S, O,
// W and T1..T4 in their places.
std::string OptionsText(const ChannelRecord& r);

}  // namespace tavir
