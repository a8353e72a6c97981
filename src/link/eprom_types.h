// What the MA1000 is told of an EPROM and how long it may take to answer: the reply
// time-outs, the size class of a model's part, the address windows and the device-type
// commands behind each row of the SELECT EPROM TYPE menu. Plain data: Ma1000's steps send
// them; the menu's captions are the screen's (screens/link/eprom_type_captions.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "channels/radio.h"
#include "eprom/block_descriptor.h"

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

// Where the image sits in a part. Every part holds the image in its last 32 KiB: a 32 KiB
// part is all image, a 64 KiB part (the models' table says which) holds it in its upper
// half. These answer it for every caller.
//
// The bytes of a whole 64 KiB part, the largest the MA1000 sends.
inline constexpr size_t kWholePartBytes = 0x10000;
// The bytes of a model's part.
inline size_t PartBytes(RadioType t) {
  return static_cast<size_t>(EpromSizeKiB(t)) * 1024;
}
// The address in the part of the image's first byte: 8000 on a 64 KiB part, else 0.
inline size_t ImageAddressInPart(RadioType t) {
  return PartBytes(t) - static_cast<size_t>(kImageSize);
}
// Where the image starts in bytes as the programmer sent them (or a data file of them):
// behind the lower half of a whole 64 KiB part when they hold more than one image; 32 KiB
// (a 32 KiB part, or the image window of a 64 KiB one) are the image.
inline size_t ImageOffsetInData(size_t bytes) {
  return bytes > static_cast<size_t>(kImageSize) ? static_cast<size_t>(kImageSize) : 0;
}
// The part a transfer of received bytes brought: 32 KiB or a whole 64 KiB part (XMODEM pads
// its last block, so more may come); 0 when the transfer ended before a whole one.
inline size_t PartSizeOfTransfer(size_t received) {
  const size_t size = received > static_cast<size_t>(kImageSize) ? kWholePartBytes
                                                                 : static_cast<size_t>(kImageSize);
  return received < size ? 0 : size;
}
// Whether bytes are the data of a whole part: 32 KiB or a whole 64 KiB part.
inline bool IsPartData(size_t bytes) {
  return bytes == static_cast<size_t>(kImageSize) || bytes == kWholePartBytes;
}
// The window a read and the image's programming set for a model: the image's 32 KiB of a
// 64 KiB part; none on a 32 KiB part, which is all image.
inline std::optional<AddressWindow> ImageWindowOf(RadioType t) {
  if (PartBytes(t) == kWholePartBytes) return kImageWindow;
  return std::nullopt;
}
// The XMODEM blocks of 128 bytes in sizeKiB: a transfer's length, the progress bar's scale.
inline int TransferBlocks(int sizeKiB) {
  return 8 * sizeKiB;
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
