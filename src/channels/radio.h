// Transceiver models and their limits.
#pragma once

#include <cstdint>
#include <string>

namespace tavir {

enum RadioType : uint8_t {
  Radio7340 = 0,
  Radio7340S = 1,
  Radio7340B = 2,
  Radio7370 = 3,
  Radio7370S = 4,
};

inline bool IsMarine(RadioType t) { return t == Radio7340S || t == Radio7370S; }
// Models 7340 and 7340S use one-byte channel numbers and 27C256 parts.
inline bool HasShortChannelNumbers(RadioType t) { return t == Radio7340 || t == Radio7340S; }
inline int EpromSizeKiB(RadioType t) { return HasShortChannelNumbers(t) ? 32 : 64; }
// "7340", "7340S", "7340B", "7370", "7370S".
const char* ModelName(RadioType t);
// Channel file extension without the dot: "40", "40S", "40B", "70", "70S".
const char* ModelExtension(RadioType t);

struct RadioLimits {
  uint16_t maxChannels = 99;
  uint16_t maxChannelNumber = 99;
  uint16_t txMinKHz = 2000;
  uint16_t txMaxKHz = 18000;
  uint16_t rxMinKHz = 1600;
  uint16_t rxMaxKHz = 18000;
  uint16_t modelId = 0x7340;
};

// The limits of a model; with option H the transmit limit of models 7340B to 7370S drops
// to 23000 kHz.
RadioLimits LimitsFor(RadioType type, bool optionH);
uint16_t ModelIdOf(RadioType type);

}  // namespace tavir
