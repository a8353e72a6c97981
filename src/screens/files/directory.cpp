/*
 * Turns a search of a drive into the menu data the file browser shows, and tells whether a file
 * exists and how much space is left. ListFiles and FileExists both read a whole directory and
 * filter it by extension pattern; a drive that cannot be searched counts as empty in both.
 */
#include "screens/files/directory.h"

#include <algorithm>

namespace tavir {
namespace {

std::string DirectoryOf(const std::string& parameter) {
  return DrivePrefixOf(parameter);
}

}  // namespace

std::string ChannelFilePrefix(const StartupState& s) {
  return DrivePrefixOf(s.channelDrive);
}

void SortNames(MenuData& menuData) {
  // A negative itemCount becomes 0 and one beyond the vector is cut to its size, so the loops stay
  // in bounds.
  const size_t n =
      std::min(static_cast<size_t>(std::max(menuData.itemCount, 0)), menuData.items.size());
  std::vector<std::string> keys;
  keys.reserve(n);
  for (size_t i = 0; i < n; ++i) keys.push_back(menuData.items[i].substr(0, 20));
  // std::string compares as unsigned bytes, a prefix first.
  std::sort(keys.begin(), keys.end());
  // Only the items are reordered, not their help lines, which ListFiles makes the same for each
  // entry.
  for (size_t i = 0; i < n; ++i) menuData.items[i] = keys[i].substr(0, 18);
}

bool ListFiles(const ProgramState& s, Services& sv, MenuData& menuData, FileKind kind) {
  const std::string& parameter =
      kind == GlobalConfigFiles ? s.startup.globalConfigDrive : s.startup.channelDrive;
  std::vector<DirEntry> entries;
  // A drive or directory that cannot be searched simply holds no files.
  if (sv.drives.List(DirectoryOf(parameter), entries) != 0) entries.clear();
  menuData = MenuData{};
  for (auto& entry : MatchingEntries(entries, "????????", ExtensionPattern(kind, s.work.radioType),
                                     kMaxListedFiles))
    menuData.Add(std::move(entry), {" "});
  menuData.mode = 0;
  menuData.title = "SELECT FILE";
  const bool found = menuData.itemCount > 0;
  if (found && kind != GlobalConfigFiles) SortNames(menuData);
  return found;
}

bool FileExists(const ProgramState& s, Services& sv, const std::string& fileName, FileKind kind) {
  const std::string& parameter =
      kind == GlobalConfigFiles ? s.startup.globalConfigDrive : s.startup.channelDrive;
  std::string base = fileName.substr(0, fileName.find('.'));
  if (base.empty() || base.size() > 8) return false;
  // "ABC" becomes "ABC" and five blanks, filling the same eight places as the question marks in
  // ListFiles.
  base.resize(8, ' ');
  std::vector<DirEntry> entries;
  if (sv.drives.List(DirectoryOf(parameter), entries) != 0) return false;
  return !MatchingEntries(entries, base, ExtensionPattern(kind, s.work.radioType), 1).empty();
}

int64_t FreeDiskBytes(const StartupState& s, Services& sv) {
  return sv.drives.FreeBytes(DriveNumberOf(s.channelDrive));
}

}  // namespace tavir
