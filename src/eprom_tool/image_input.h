// The first kind of input: an EPROM image (a data file of 32 KiB, or of 64 KiB whose upper
// half holds the image), and what the cores make of it.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "channels/channel_list.h"
#include "channels/configuration.h"
#include "channels/radio.h"
#include "eprom/block_descriptor.h"
#include "eprom/image_check.h"
#include "eprom/image_decoder.h"
#include "link/eprom_types.h"

namespace tavir::tool {

// The model whose id the image's word sum is (7340 for 7340 and 7340S alike).
std::optional<RadioType> ModelOfChecksum(uint16_t checksum);

// Positions are given as addresses in the part, as the MA1000's messages give them: the
// address of the image's first byte, which a 64 KiB part holds in its upper half.
inline int PartBase(RadioType type) {
  return static_cast<int>(ImageAddressInPart(type));
}

// An image and what the cores make of it.
struct ImageReport {
  EpromImage image;  // kImageBufferSize bytes
  RadioType type = Radio7340;
  bool modelFromImage = false;
  ImageVerification verification;
  BlockDescriptors descriptors{};
  uint16_t writePos = 0;
  uint16_t lastHeaderPos = 0;
  DecodeOutcome decode;
  ChannelList channels;  // sorted by number
  ConfigurationRecords configuration;
  std::string epromId;
};
// The 32 KiB image of a data file's bytes; false with the reason for a size that is none.
bool ImageOfDataFile(const std::vector<uint8_t>& bytes, EpromImage& image, std::string& error);
// Verifies and decodes; the model is given, or found from the image (7340 when nothing
// tells it, as an older-layout EPROM is one).
void Examine(const EpromImage& image, std::optional<RadioType> model, ImageReport& report);
bool LoadImageFile(const std::string& path, std::optional<RadioType> model, ImageReport& report,
                   std::string& error, std::istream* in = nullptr);

}  // namespace tavir::tool
