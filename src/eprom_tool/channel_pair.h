// The second kind of input: a channel file pair (the channel file with its companion beside
// it), told from an image by the channel file's extension.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "channels/channel_list.h"
#include "channels/configuration.h"
#include "channels/radio.h"
#include "eprom_tool/tool_files.h"

namespace tavir::tool {

// The records of the most channels any model holds.
FileKind ChannelFileKind();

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
