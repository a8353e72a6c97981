// eprom-tool's side of the image archive (PROGRAMMER_ARCHIVE, default archive/ in the
// working directory, "off" for none): the same files, names and rules as the programmer's
// (eprom/archive_names.h, eprom/image_archive.h).
#pragma once

#include <string>
#include <vector>

#include "channels/radio.h"
#include "eprom/archive_names.h"
#include "eprom/block_descriptor.h"
#include "eprom_tool/tool.h"

namespace tavir::tool {

// Keeps the 32 KiB image read from a part (or, of kind Burn, about to be burnt into one).
// The name stored, or empty when the archive is off or holds that image already as its
// newest (error empty), or when it could not be written (error says why).
std::string ArchiveImage(ToolContext& context, const EpromImage& image, RadioType type,
                         std::string& error, ArchiveKind kind = ArchiveKind::Read);

// The archive's entries, newest first; false with the reason when the directory cannot be
// listed (a listing never creates it).
bool ListArchive(const std::string& dir, std::vector<ArchiveEntry>& entries, std::string& error);

}  // namespace tavir::tool
