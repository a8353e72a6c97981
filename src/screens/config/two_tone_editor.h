// TWO TONE EDIT: the four two-tone pairs T1..T4 in hertz, a lower and a higher value each,
// edited with the arrow keys, digits and backspace. The pairs are stored back, in order
// and converted to divisors, when the operator leaves with ESC.
#pragma once

#include <array>

#include "channels/configuration.h"
#include "channels/tones.h"
#include "screen/services.h"
#include "state/program_state.h"

namespace tavir {

inline constexpr int kToneLowerColumn = 23;
inline constexpr int kToneHigherColumn = 29;
inline constexpr int kToneFirstRow = 8;  // T1; T4 is on row 11

// A value the cursor may leave: no tone, or 300..2800 Hz.
inline bool IsValidTone(int hz) {
  return hz == 0 || (hz >= 300 && hz <= 2800);
}

// LoadToneValues and StoreToneValues (channels/tones.h) convert the values.
// D: T1 880/1240, T2 880/1320, T3 and T4 without tones.
ToneValues DefaultToneValues();
// Cursor offset behind the digits of a value: 0, 1, 2, or 3 for four digits and more.
int ToneCursorOffset(int hz);

void TwoToneEditor(ProgramState& s, Services& sv);

}  // namespace tavir
