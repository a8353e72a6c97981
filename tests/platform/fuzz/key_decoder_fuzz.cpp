// libFuzzer target: the key decoder on bytes as a terminal could send them, with one of a few
// key-string tables (none, an xterm-like entry, the Linux console's with ESC TAB, one whose
// strings are prefixes of each other and of the grammar's forms). The first input byte picks
// the table and the keypad mode; in the rest a byte FF and the next one let that many
// milliseconds pass (the escape delay may expire), every other byte is fed as it came.
//
// Checked: every code is 0..255 and a 0 is always followed by its scan code; the decoder is
// never left unfinished once the delay is over; MsToExpiry is -1 exactly when nothing is
// unfinished; and the keys do not depend on how the bytes were cut into reads: the same
// stretch fed whole and byte by byte gives the same codes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/key_decoder.h"

using namespace tavir;

namespace {

KeyStrings Table(int which) {
  switch (which % 4) {
    case 1:
      return {{"\x1bOA", {0, 72}},     {"\x1bOB", {0, 80}}, {"\x1b[3~", {0, 83}},
              {"\x1bOH", {0, 71}},     {"\x1bOw", {0, 71}}, {"\x1bOu", {}},
              {"\x1b[1;5D", {0, 115}}, {"\x1bOM", {13}}};
    case 2:
      return {{"\x1b\t", {0, 15}}, {"\x1b[[A", {0, 59}}, {"\x1b[G", {}}, {"\x1b[1~", {0, 71}}};
    case 3:
      return {{"\x1b[", {0, 1}},    {"\x1b[1", {0, 2}}, {"\x1b[11", {0, 3}},
              {"\x1b[11~", {0, 4}}, {"\x1b\x1b", {27}}, {"\x1bO", {0, 5}},
              {"\x1bx", {0, 6}},    {"\x7f", {0, 83}},  {"", {0, 9}}};
    default:
      return {};
  }
}

void Take(KeyDecoder& d, std::vector<int>& out) {
  while (d.HasCode()) {
    const int code = d.TakeCode();
    if (code < 0 || code > 255) std::abort();
    out.push_back(code);
  }
}

void CheckPairs(const std::vector<int>& codes) {
  for (size_t i = 0; i < codes.size(); ++i)
    if (codes[i] == 0 && ++i >= codes.size()) std::abort();  // an extended key cut in two
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const KeyStrings table = Table(data[0] & 3);
  const bool transmit = (data[0] & 4) == 0;
  KeyDecoder whole(table), bytewise(table);
  whole.SetKeypadTransmit(transmit);
  bytewise.SetKeypadTransmit(transmit);
  std::vector<int> a, b;
  uint64_t now = 1000;
  std::string stretch;
  const auto flush = [&] {
    whole.Feed(stretch, now);
    for (char c : stretch) bytewise.Feed(std::string_view(&c, 1), now);
    stretch.clear();
  };
  for (size_t i = 1; i < size; ++i) {
    if (data[i] == 0xFF && i + 1 < size) {
      flush();
      now += data[++i];
      for (KeyDecoder* d : {&whole, &bytewise}) {
        const int wait = d->MsToExpiry(now);
        if ((wait == -1) != !d->Unfinished()) std::abort();
        const bool expired = d->ExpireIfDue(now);
        if (expired != (wait == 0)) std::abort();
        if (expired && d->Unfinished()) std::abort();
      }
      continue;
    }
    stretch.push_back(static_cast<char>(data[i]));
  }
  flush();
  now += KeyDecoder::kEscapeDelayMs;
  whole.ExpireIfDue(now);
  bytewise.ExpireIfDue(now);
  if (whole.Unfinished() || bytewise.Unfinished()) std::abort();
  Take(whole, a);
  Take(bytewise, b);
  if (a != b) std::abort();  // the keys depend on how the bytes were cut into reads
  CheckPairs(a);
  return 0;
}
