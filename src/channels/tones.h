// Two-tone frequencies and the divisors the radio keeps: a tone of f Hz is the divisor d
// with f = kToneClock / d. A divisor of 0xFFFF, and likewise 0, is no tone.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "channels/channel_list.h"
#include "channels/configuration.h"

namespace tavir {

inline constexpr double kToneClock = 1666333.333;
inline constexpr uint16_t kNoTone = 0xFFFF;

// The whole frequency whose own divisor comes nearest to d; 0 for no tone.
int DivisorToHz(uint16_t divisor);
// The divisor nearest to f Hz, kept within 1..0xFFFE so that a tone never turns into
// "no tone"; 0xFFFF for 0 Hz (and for a negative value).
uint16_t HzToDivisor(int hertz);

// The pairs in Hz as the two-tone editor shows them: per pair T1..T4, [0] the lower and
// [1] the higher tone; 0 is no tone.
using ToneValues = std::array<std::array<int, 2>, 4>;

// The pairs as the editor shows them (a stored 2800 Hz reads back as 2801, shown as 2800).
ToneValues LoadToneValues(const TwoTonePairs& pairs);
// Lower before higher; a single tone below 1000 Hz in the lower place, one of 1000 Hz or
// more in the higher place; then toneA from the higher and toneB from the lower value.
TwoTonePairs StoreToneValues(ToneValues values);

// The code a channel record gives pair 0..3 (T1..T4) in its twoTonePair field: 3, 2, 1, 0.
inline uint8_t TonePairCode(int pair) {
  return static_cast<uint8_t>(3 - pair);
}
// True when some channel of the list has two-tone on and uses pair 0..3 (T1..T4).
bool PairInUse(const ChannelList& list, int pair);

// True when at least one of the pair's divisors is a tone.
bool PairHasTones(const TonePair& pair);

// A channel that calls with a two-tone pair that has no tones.
struct ChannelWithoutTones {
  uint16_t channel = 0;
  int pair = 0;  // 0..3 for T1..T4
};
// Every channel of the list, in list order, whose two-tone pair has no tones in pairs: the
// configuration such channels are burnt with would make them call with nothing.
std::vector<ChannelWithoutTones> ChannelsWithoutTones(const ChannelList& list,
                                                      const TwoTonePairs& pairs);

}  // namespace tavir
