// What the subcommands share: the arguments, the models, and the two kinds of input, an
// EPROM image (a data file of 32 KiB, or of 64 KiB whose upper half holds the image) and a
// channel file pair (the channel file with its companion beside it).
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "channels/channel_list.h"
#include "channels/configuration.h"
#include "channels/radio.h"
#include "eprom/block_descriptor.h"
#include "eprom/image_check.h"
#include "eprom/image_decoder.h"
#include "eprom_tool/tool.h"

namespace tavir::tool {

struct Args {
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;  // --option VALUE
  std::set<std::string> flags;                // --flag
  bool help = false;
  bool Has(const std::string& flag) const { return flags.count(flag) != 0; }
  const std::string* Value(const std::string& option) const {
    const auto it = values.find(option);
    return it == values.end() ? nullptr : &it->second;
  }
};
// False with the reason for an unknown option or one without its value.
bool ParseArgs(const std::vector<std::string>& args, const std::set<std::string>& valueOptions,
               const std::set<std::string>& flagOptions, Args& parsed, std::string& error);

// "7340", "7340S", ... in any case.
std::optional<RadioType> ParseModel(const std::string& text);
// The model whose id the image's word sum is (7340 for 7340 and 7340S alike).
std::optional<RadioType> ModelOfChecksum(uint16_t checksum);

// Reads a whole file; false with the reason.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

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
                   std::string& error);

// A channel file pair: the records in file order, and the companion's configuration.
struct ChannelPair {
  RadioType type = Radio7340;
  std::vector<ChannelRecord> records;
  ConfigurationRecords configuration;
  std::vector<uint8_t> companion;  // the companion file's bytes
};
// The model of a channel file name's extension.
std::optional<RadioType> ModelOfChannelFile(const std::string& path);
bool LoadChannelPair(const std::string& path, ChannelPair& pair, std::string& error);
// The companion file's path beside a channel file; empty for a name of no model.
std::string CompanionPath(const std::string& channelPath);

// Either kind of input, told apart by the channel file extension.
bool IsChannelFileName(const std::string& path);

// The records of a list, in list order.
std::vector<ChannelRecord> RecordsOf(const ChannelList& list);

}  // namespace tavir::tool
