// The channel file pair on disk, as plain bytes. The channel file is a run of 27-byte
// channel records (little-endian words, the records' own byte images) with no header and
// no count; its companion file holds the four two-tone pairs (big-endian divisors) and the
// general option flags in 22 bytes. The extension of the channel file names the model;
// the companion's extension follows from it (.40 GL0, .40S GL1, .40B GL2, .70 GL3,
// .70S GL4).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "channels/channel_list.h"
#include "channels/configuration.h"

namespace tavir {

inline constexpr int kCompanionSize = 22;
// The companion bytes that a load takes: the eight divisors and option SN.
inline constexpr int kCompanionReadSize = 17;

// The name of the companion file: the channel-file name up to and including its first "."
// with the companion extension of its model. Nothing for an extension outside the five
// model extensions (compared without regard to case).
std::optional<std::string> CompanionName(const std::string& channelFileName);

// The channel file of a list: every channel node after the head, in list order.
std::vector<uint8_t> EncodeChannelFile(const ChannelList& list);
// The 22 companion bytes of a configuration.
std::array<uint8_t, kCompanionSize> EncodeCompanion(const ConfigurationRecords& c);
// Takes the two-tone pairs and option SN from the first 17 companion bytes. Bytes 17 to
// 21 are not read back. A shorter file changes nothing and gives false.
bool ApplyCompanion(const std::vector<uint8_t>& bytes, ConfigurationRecords& c);

}  // namespace tavir
