// update: converts a channel file of the older format (23-byte records, extension "iso",
// configuration in ".GLO") into the channel file of the 7340 (27-byte records, ".40")
// and renames the configuration file to its companion name (".GL0"). Names are host
// paths as the argument gives them; the file name itself is found whatever its case.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "channels/channel_record.h"

namespace tavir {

inline constexpr int kOldRecordSize = 23;

struct UpdateNames {
  std::string oldChannel;    // the argument, or the argument + ".iso" without a "."
  std::string base;          // up to the first "." of the file-name part
  std::string newChannel;    // base + ".40"
  std::string oldConfig;     // base + ".GLO"
  std::string newCompanion;  // base + ".GL0"
};

UpdateNames UpdateNamesFor(const std::string& argument);

// One old record as the new record: the channel number byte goes to spare1 and
// channelNumber, the frequencies and the 16 option bytes stay as they are.
ChannelBytes ConvertOldRecord(const uint8_t* old);

// The program: banner, usage without an argument, conversion and rename. Exit code 0 for
// every end it reports in its own lines, 1 when a channel file cannot be created, read or
// written.
int RunUpdate(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace tavir
