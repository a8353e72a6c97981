/*
 * Converts two-tone pairs between divisors and whole Hz, and finds which channels use a pair or
 * call with an empty one. LoadToneValues and StoreToneValues convert whole sets through
 * DivisorToHz and HzToDivisor. In Hz the lower tone comes first, while in a TonePair it is toneB.
 */
#include "channels/tones.h"

#include <cmath>
#include <utility>

namespace tavir {

namespace {

double Square(double x) {
  return x * x;
}

}  // namespace

int DivisorToHz(uint16_t divisor) {
  // Zero must be caught before the division below.
  if (divisor == kNoTone || divisor == 0) return 0;
  const double d = divisor;
  const double q = kToneClock / d;
  const double rounded = std::round(q);
  const double truncated = std::trunc(q);
  // q is at least 25.4 here, so neither candidate is 0.
  if (Square(kToneClock / truncated - d) < Square(kToneClock / rounded - d))
    return static_cast<int>(truncated);
  return static_cast<int>(rounded);
}

uint16_t HzToDivisor(int hertz) {
  if (hertz <= 0) return kNoTone;
  const double f = hertz;
  const double q = kToneClock / f;
  const double rounded = std::round(q);
  const double truncated = std::trunc(q);
  double result = rounded;
  // Both candidates must be at least 1 before they divide the clock; a tone far above the clock
  // rounds to 0.
  if (truncated >= 1 && rounded >= 1 &&
      Square(kToneClock / truncated - f) < Square(kToneClock / rounded - f))
    result = truncated;
  // Tones below 26 Hz or above the clock have no divisor of their own: take the nearest
  // one that still means a tone.
  if (result < 1) result = 1;
  if (result > 0xFFFE) result = 0xFFFE;
  return static_cast<uint16_t>(result);
}

ToneValues LoadToneValues(const TwoTonePairs& pairs) {
  ToneValues v{};
  for (int p = 0; p < 4; ++p) {
    v[p][0] = DivisorToHz(pairs[p].toneB);
    v[p][1] = DivisorToHz(pairs[p].toneA);
    // 2800 Hz is stored as divisor 595, which reads back as 2800.56 and so 2801. The neighbours
    // 594 and 596 give 2805 and 2796, so no other divisor is altered here.
    for (int& hz : v[p])
      if (hz >= 2801 && hz <= 2804) hz = 2800;
  }
  return v;
}

TwoTonePairs StoreToneValues(ToneValues values) {
  TwoTonePairs pairs{};
  for (int p = 0; p < 4; ++p) {
    int& lower = values[p][0];
    int& higher = values[p][1];
    // The swap moves a single tone to the higher place, from where one below 1000 goes back: {800,
    // 0} becomes {0, 800}, then {800, 0}, stored as toneB 2083 and toneA 0xFFFF.
    if (lower > higher) std::swap(lower, higher);
    if (lower == 0 && higher != 0 && higher < 1000) {
      lower = higher;
      higher = 0;
    } else if (higher == 0 && lower != 0 && lower > 1000) {
      higher = lower;
      lower = 0;
    }
    pairs[p].toneA = HzToDivisor(higher);
    pairs[p].toneB = HzToDivisor(lower);
  }
  return pairs;
}

bool PairInUse(const ChannelList& list, int pair) {
  for (const ChannelNode* n = list.first(); n != nullptr; n = n->next)
    if (n->record.twoToneOff == 0 && n->record.twoTonePair == TonePairCode(pair)) return true;
  return false;
}

bool PairHasTones(const TonePair& pair) {
  return DivisorToHz(pair.toneA) != 0 || DivisorToHz(pair.toneB) != 0;
}

std::vector<ChannelWithoutTones> ChannelsWithoutTones(const ChannelList& list,
                                                      const TwoTonePairs& pairs) {
  std::vector<ChannelWithoutTones> found;
  for (const ChannelNode* n = list.first(); n != nullptr; n = n->next) {
    const ChannelRecord& r = n->record;
    // Codes above 3 would give a negative index below. The subtraction undoes TonePairCode: code 0
    // is pair 3, which is T4.
    if (r.twoToneOff != 0 || r.twoTonePair > 3) continue;
    const int pair = 3 - r.twoTonePair;
    if (!PairHasTones(pairs[pair])) found.push_back({r.channelNumber, pair});
  }
  return found;
}

}  // namespace tavir
