// The port and baud rate of the programmer link, as serial.437 keeps them: two little-endian
// words, the baud rate and then the COM port number. A file that is missing, shorter than
// the two words or not a regular file gives the defaults, COM1 at 9600 baud; bytes after
// the two words are never read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/drives.h"

namespace tavir {

struct SerialSettings {
  uint16_t baudRate = 9600;
  uint16_t comPort = 1;
};

inline constexpr char kSerialSettingsFile[] = "serial.437";
inline constexpr size_t kSerialSettingsSize = 4;

// The settings of the file's first bytes; the defaults when there are fewer than four.
SerialSettings SerialSettingsFromBytes(const std::vector<uint8_t>& bytes);
// The four bytes of the file.
std::vector<uint8_t> SerialSettingsBytes(const SerialSettings& settings);
// serial.437 in the current directory of the default drive, or the defaults.
SerialSettings ReadSerialSettings(const Drives& drives);

}  // namespace tavir
