// What the subcommands share: the arguments, the models, and the two kinds of input, an
// EPROM image (a data file of 32 KiB, or of 64 KiB whose upper half holds the image) and a
// channel file pair (the channel file with its companion beside it).
#pragma once

#include <istream>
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
#include "link/eprom_types.h"

namespace tavir::tool {

struct Args {
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;  // --option VALUE or --option=VALUE
  std::set<std::string> flags;                // --flag
  bool help = false;
  bool Has(const std::string& flag) const { return flags.count(flag) != 0; }
  const std::string* Value(const std::string& option) const {
    const auto it = values.find(option);
    return it == values.end() ? nullptr : &it->second;
  }
};
// False with the reason for an unknown option or one without its value. "--" ends the
// options: every argument after it is positional, as is "-" (standard input).
bool ParseArgs(const std::vector<std::string>& args, const std::set<std::string>& valueOptions,
               const std::set<std::string>& flagOptions, Args& parsed, std::string& error);

// "7340", "7340S", ... in any case.
std::optional<RadioType> ParseModel(const std::string& text);
// The model whose id the image's word sum is (7340 for 7340 and 7340S alike).
std::optional<RadioType> ModelOfChecksum(uint16_t checksum);

// The file name that stands for standard input where one file is read, and for standard
// output where a command writes one file.
inline constexpr char kStandardInput[] = "-";
inline constexpr char kStandardOutput[] = "-";

// A kind of file eprom-tool reads, and the most bytes a valid one has: no more is ever read.
struct FileKind {
  size_t limit;
  const char* name;  // as messages name it
};
inline constexpr FileKind kDataFileKind{kWholePartBytes, "EPROM data file"};  // a whole 27C512
inline constexpr FileKind kCsvKind{1 << 20, "channel table"};  // 1 MiB: far beyond 501 rows
inline constexpr FileKind kAnyKind{1 << 20, "file eprom-tool reads"};
// The records of the most channels any model holds.
FileKind ChannelFileKind();

// Reads a whole regular file (a FIFO, a device or a directory is refused without waiting
// on it) of no more bytes than the kind's limit; false with the reason, naming the file.
// With in, the name "-" reads in instead, to the same limit.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& error,
                   const FileKind& kind = kAnyKind, std::istream* in = nullptr);
// The head of a global configuration file that CHOOSE FILE's records are searched in.
inline constexpr size_t kGlobalFileSearched = 5000;
// The first count bytes of a regular file (all of a shorter one), for the readers that take
// only a file's head.
bool ReadFileHead(const std::string& path, size_t count, std::vector<uint8_t>& bytes,
                  std::string& error);

// Files written whole or not at all: each is written to a new temporary file beside its
// target, and only when all of them are written are they renamed over their targets. On
// any failure every temporary file is removed and no target is touched (a failed rename
// leaves the targets renamed before it in place, and says so).
struct OutputFile {
  std::string path;
  std::vector<uint8_t> bytes;
};
bool WriteFiles(const std::vector<OutputFile>& files, std::string& error);
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);
// The one file a command writes: to standard output (out) for "-", else as WriteFileBytes.
bool WriteOutputFile(const std::string& path, const std::vector<uint8_t>& bytes, std::ostream& out,
                     std::string& error);
// Whether a file can be written at path (its directory takes a new file, and path is no
// directory), tried before work that would be lost if it could not; false with the reason.
bool CheckWritable(const std::string& path, std::string& error);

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

// The text of --order or --serial as PRINT CHANNELS would have taken it typed: at most width
// characters from "0" to "z", stored in capitals and padded with blanks; false with the
// reason, naming the option and the label ("order number").
bool TypedNumberOption(const std::string& option, const std::string& label,
                       const std::string& given, size_t width, std::string& stored,
                       std::string& error);

// The records of a list, in list order.
std::vector<ChannelRecord> RecordsOf(const ChannelList& list);

}  // namespace tavir::tool
