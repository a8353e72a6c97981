// The archive directory of EPROM images (PROGRAMMER_ARCHIVE, default archive/ in the
// working directory, "off" for none): storing an image under its time-stamped name unless
// it is the same as the newest one there, and listing the entries newest first.
#pragma once

#include <string>
#include <vector>

#include "channels/radio.h"
#include "eprom/image_archive.h"
#include "eprom_tool/tool.h"

namespace tavir::tool {

// The name stored, or empty when the archive is off or the image is the newest one already
// (error empty), or when it could not be written (error says why).
std::string ArchiveImage(ToolContext& context, const std::vector<uint8_t>& bytes, RadioType type,
                         const std::string& kind, std::string& error);

struct ArchiveEntry {
  std::string file;  // the name inside the directory
  ArchiveEntryName name;
};
// The archive's entries, newest first; false with the reason when the directory cannot be
// listed.
bool ListArchive(const std::string& dir, std::vector<ArchiveEntry>& entries, std::string& error);

}  // namespace tavir::tool
