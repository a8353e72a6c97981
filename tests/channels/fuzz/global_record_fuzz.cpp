// libFuzzer target: the scan of a global configuration file. The first input byte is the
// record id looked for, the next two give the start byte in the EPROM record (-8 to 263, so
// both ends of the allowed range are crossed); the file is 20 x (byte 3) copies of byte 4,
// so that short inputs reach the end of the scanned part, followed by the rest. The outcome is
// checked against a search for the five-byte marker-and-id pattern, and the EPROM record bytes the
// scan must not write are checked to be untouched.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "channels/configuration.h"

using namespace tavir;

namespace {

constexpr size_t kScanLimit = 5000;
constexpr uint8_t kSentinel = 0xA5;

struct Expected {
  bool found = false;
  size_t dataAt = 0;
  int length = 0;
};

// The first marker-and-id pattern inside the bytes the scan looks at decides.
Expected Reference(const std::vector<uint8_t>& file, uint8_t id, int startByte) {
  Expected e;
  const auto end = file.begin() + static_cast<long>(std::min(file.size(), kScanLimit));
  const std::array<uint8_t, 5> pattern = {0x16, 0x16, 0x16, 0x16, id};
  const auto at = std::search(file.begin(), end, pattern.begin(), pattern.end());
  if (at == end) return e;
  const size_t k = static_cast<size_t>(at - file.begin());
  const size_t n = static_cast<size_t>(end - file.begin());
  if (k + 7 > n) return e;  // the length byte and the unused byte must be there
  const int l = file[k + 5];
  if (k + 7 + static_cast<size_t>(l) > n) return e;
  if (startByte < 1 || startByte + l - 1 > 255) return e;
  e.found = true;
  e.dataAt = k + 7;
  e.length = l;
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const uint8_t id = data[0];
  const int startByte = ((data[1] << 8 | data[2]) % 272) - 8;
  std::vector<uint8_t> file(20 * size_t{data[3]}, data[4]);
  file.insert(file.end(), data + 5, data + size);

  EpromRecord record;
  record.fill(kSentinel);
  int length = -1;
  const bool found = ScanGlobalRecord(file, id, record, startByte, length);

  const Expected want = Reference(file, id, startByte);
  if (found != want.found) std::abort();
  if (!found) {
    if (length != 0) std::abort();
    for (uint8_t b : record)
      if (b != kSentinel) std::abort();
    return 0;
  }
  if (length != want.length) std::abort();
  const size_t from = static_cast<size_t>(startByte - 1);
  for (size_t i = 0; i < record.size(); ++i) {
    const bool inside = i >= from && i < from + static_cast<size_t>(length);
    const uint8_t expected = inside ? file[want.dataAt + (i - from)] : kSentinel;
    if (record[i] != expected) std::abort();
  }
  return 0;
}
