#include "screens/config/tones.h"

#include <cmath>

namespace tavir {

namespace {

double Square(double x) {
  return x * x;
}

}  // namespace

int DivisorToHz(uint16_t divisor) {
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
  if (truncated >= 1 && rounded >= 1 &&
      Square(kToneClock / truncated - f) < Square(kToneClock / rounded - f))
    result = truncated;
  // Tones below 26 Hz or above the clock have no divisor of their own: take the nearest
  // one that still means a tone.
  if (result < 1) result = 1;
  if (result > 0xFFFE) result = 0xFFFE;
  return static_cast<uint16_t>(result);
}

bool PairInUse(const ChannelList& list, int pair) {
  for (const ChannelNode* n = list.first(); n != nullptr; n = n->next)
    if (n->record.twoToneOff == 0 && n->record.twoTonePair == TonePairCode(pair)) return true;
  return false;
}

}  // namespace tavir
