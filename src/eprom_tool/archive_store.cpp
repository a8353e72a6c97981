#include "eprom_tool/archive_store.h"

#include <algorithm>
#include <filesystem>

#include "eprom_tool/tool_common.h"

namespace tavir::tool {

bool ListArchive(const std::string& dir, std::vector<ArchiveEntry>& entries, std::string& error) {
  entries.clear();
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec);
  if (ec) {
    error = dir + ": " + ec.message();
    return false;
  }
  for (const auto& e : it) {
    const std::string file = e.path().filename().string();
    if (const auto name = ParseArchiveFileName(file)) entries.push_back({file, *name});
  }
  // The names start with the time, so the newest sorts last by name.
  std::sort(entries.begin(), entries.end(),
            [](const ArchiveEntry& a, const ArchiveEntry& b) { return a.file > b.file; });
  return true;
}

std::string ArchiveImage(ToolContext& context, const std::vector<uint8_t>& bytes, RadioType type,
                         const std::string& kind, std::string& error) {
  error.clear();
  if (context.archiveDir == "off" || context.archiveDir.empty()) return {};
  std::error_code ec;
  std::filesystem::create_directories(context.archiveDir, ec);
  std::vector<ArchiveEntry> entries;
  if (!ListArchive(context.archiveDir, entries, error)) return {};
  if (!entries.empty()) {
    std::vector<uint8_t> newest;
    std::string ignored;
    if (ReadFileBytes((std::filesystem::path(context.archiveDir) / entries[0].file).string(),
                      newest, ignored) &&
        newest == bytes)
      return {};
  }
  const std::string name = ArchiveFileName(context.clock.Now(), type, kind);
  if (!WriteFileBytes((std::filesystem::path(context.archiveDir) / name).string(), bytes, error))
    return {};
  return name;
}

}  // namespace tavir::tool
