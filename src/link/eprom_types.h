// What the MA1000 is told of an EPROM and how long it may take to answer: the reply
// time-outs, the size class of a model's part, the address windows and the device-type
// commands behind each row of the SELECT EPROM TYPE menu. Plain data: Ma1000's steps send
// them; the menu's captions are the screen's (screens/link/eprom_type_captions.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "channels/radio.h"

namespace tavir {

// Reply time-outs in hundredths of a second.
namespace reply_timeout {
inline constexpr uint32_t kDeviceSignature = 500;  // "DS"
inline constexpr uint32_t kDeviceType = 600;       // "I1" and a device name, "IA" and more
inline constexpr uint32_t kWindow = 800;           // "I2"/"I5" and an address, "I9" "N"
inline constexpr uint32_t kLoadForRead = 1000;     // "LB" on a read
inline constexpr uint32_t kLoadForCopy = 6000;     // "LB" before copying
inline constexpr uint32_t kBlankTest = 30000;      // "DB"
inline constexpr uint32_t kProgram = 27000;        // "PB"
inline constexpr uint32_t kCopySetting = 600;      // "Y96,F5"
}  // namespace reply_timeout

// The programmer's address windows (its first device address and last block address): the
// upper 32 KiB of a 27C512, where the image lies, and the whole device.
struct AddressWindow {
  uint16_t firstAddress;
  uint16_t lastBlockAddress;
};
inline constexpr AddressWindow kImageWindow{0x8000, 0x7FFF};
inline constexpr AddressWindow kWholeDevice{0x0000, 0xFFFF};

// The parts of 64 KiB (the models' table says which) hold the image in their upper half.
inline bool Is64KiBClass(RadioType t) {
  return EpromSizeKiB(t) == 64;
}

// One row of a SELECT EPROM TYPE menu: the commands before the first reply wait and, only
// when that wait succeeded, the commands before a second one.
struct EpromTypeRow {
  std::vector<std::string> first;
  uint32_t firstTimeout = 0;
  std::vector<std::string> second;
  uint32_t secondTimeout = 0;
};

// The rows of the menu for a part (six for the 27C512, five for the 27C256), the first
// reading the device signature.
const std::vector<EpromTypeRow>& EpromTypeRows(EpromPart part);
// The rows for the part of a model.
const std::vector<EpromTypeRow>& EpromTypeRows(RadioType type);

}  // namespace tavir
