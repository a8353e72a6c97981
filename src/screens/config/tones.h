// Two-tone frequencies and the divisors the radio keeps: a tone of f Hz is the divisor d
// with f = kToneClock / d. A divisor of 0xFFFF, and likewise 0, is no tone.
#pragma once

#include <cstdint>

#include "channels/channel_list.h"

namespace tavir {

inline constexpr double kToneClock = 1666333.333;
inline constexpr uint16_t kNoTone = 0xFFFF;

// The whole frequency whose own divisor comes nearest to d; 0 for no tone.
int DivisorToHz(uint16_t divisor);
// The divisor nearest to f Hz, kept within 1..0xFFFE so that a tone never turns into
// "no tone"; 0xFFFF for 0 Hz (and for a negative value).
uint16_t HzToDivisor(int hertz);

// The code a channel record gives pair 0..3 (T1..T4) in its twoTonePair field: 3, 2, 1, 0.
inline uint8_t TonePairCode(int pair) {
  return static_cast<uint8_t>(3 - pair);
}
// True when some channel of the list has two-tone on and uses pair 0..3 (T1..T4).
bool PairInUse(const ChannelList& list, int pair);

}  // namespace tavir
