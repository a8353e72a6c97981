// The names of archived EPROM images: "YYYYMMDD-HHMMSS-MODEL-KIND.bin", so that a listing
// sorts by time and tells what each file is (KIND "read" for an image acquired from a part,
// "burn" for one about to be programmed). Pure: names in, names out.
#pragma once

#include <optional>
#include <string>

#include "channels/radio.h"
#include "platform/clock.h"

namespace tavir {

std::string ArchiveFileName(const DateTime& time, RadioType type, const std::string& kind);

struct ArchiveEntryName {
  DateTime time;
  std::string model;  // as in the name: "7370", "7340S", ...
  std::string kind;   // "read", "burn", ...
};
// Nothing for a name of another shape.
std::optional<ArchiveEntryName> ParseArchiveFileName(const std::string& name);

}  // namespace tavir
