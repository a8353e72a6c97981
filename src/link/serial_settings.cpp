#include "link/serial_settings.h"

namespace tavir {

SerialSettings SerialSettingsFromBytes(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < kSerialSettingsSize) return SerialSettings{};
  return SerialSettings{static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)),
                        static_cast<uint16_t>(bytes[2] | (bytes[3] << 8))};
}

std::vector<uint8_t> SerialSettingsBytes(const SerialSettings& settings) {
  return {
      static_cast<uint8_t>(settings.baudRate & 0xFF), static_cast<uint8_t>(settings.baudRate >> 8),
      static_cast<uint8_t>(settings.comPort & 0xFF), static_cast<uint8_t>(settings.comPort >> 8)};
}

SerialSettings ReadSerialSettings(const Drives& drives) {
  std::vector<uint8_t> bytes;
  // Only the two words are read, and only from a regular file (ReadRange refuses the rest).
  if (drives.ReadRange(kSerialSettingsFile, 0, kSerialSettingsSize, bytes) != 0)
    return SerialSettings{};
  return SerialSettingsFromBytes(bytes);
}

}  // namespace tavir
