/*
 * Lists an archive directory from its file names alone and adds images to it; ListArchive reports
 * trouble by returning false, ArchiveImage through error.
 */
#include "eprom_tool/archive_store.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "eprom/image_archive.h"
#include "platform/archive_directory.h"

namespace tavir::tool {

bool ListArchive(const std::string& dir, std::vector<ArchiveEntry>& entries, std::string& error) {
  // Cleared first, so a failed listing leaves no earlier entries behind.
  entries.clear();
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec);
  if (ec) {
    error = dir + ": " + ec.message();
    return false;
  }
  std::vector<std::string> names;
  for (const auto& e : it) names.push_back(e.path().filename().string());
  entries = ArchiveNewestFirst(names);
  return true;
}

std::string ArchiveImage(ToolContext& context, const EpromImage& image, RadioType type,
                         std::string& error, ArchiveKind kind) {
  error.clear();
  const auto path = HostArchiveDirectory::PathFromSetting(context.archiveDir.c_str());
  // An archive that is switched off is no failure: both the returned name and error are empty.
  if (!path) return {};
  HostArchiveDirectory directory(*path);
  ImageArchive archive(directory, context.clock);
  const std::string name = archive.Keep(image, type, kind);
  error = archive.Problem();
  return name;
}

}  // namespace tavir::tool
