// The directory side of the channel files: which files a search finds, how they appear as
// browser entries, and the free space of the channel-file drive.
//
// A search takes the files whose names are DOS 8.3 names matching a name and an extension
// pattern ('?' matches any character, blank padding included), without regard to case,
// and shows each as the 18-character entry " [ NAME    .EXT ] " in upper case. Names a DOS
// directory could not hold are not listed, so the name rebuilt from an entry is always
// the file's own. At most 300 entries are taken.
//
// Drive letters A to J (either case) are drives 1 to 10 everywhere: in the search, the
// free space and the prefix pasted in front of channel-file names; any other first letter,
// or no parameter, is the current drive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/drives.h"
#include "platform/services.h"
#include "shell/menu.h"
#include "shell/program_state.h"

namespace tavir {

enum FileKind { GlobalConfigFiles = 0, ModelFiles = 1, AllChannelFiles = 2 };

inline constexpr int kMaxListedFiles = 300;

// 1 to 10 for a parameter whose first letter is A to J (either case), else 0.
int DriveNumberOf(const std::string& parameter);
// "A:" .. "J:" with the letter as typed, or "" for the current drive.
std::string DrivePrefixOf(const std::string& parameter);
// The prefix of every channel-file and companion-file name.
std::string ChannelFilePrefix(const ProgramState& s);

// The extension pattern of a kind: "GCF", the model's ("40 ", "40S", ...) or "?0?".
std::string ExtensionPattern(FileKind kind, RadioType type);
// Whether an 8.3 name matches an 8-character name pattern and a 3-character extension
// pattern, both blank-padded.
bool MatchesSearch(const std::string& name, const std::string& namePattern,
                   const std::string& extPattern);
// " [ " + name field of 8 + "." + extension field of 3 + " ] ", upper case.
std::string EntryText(const std::string& name);
// The file name of an entry: every blank, "[" and "]" removed.
std::string NameFromEntry(const std::string& entry);
// The entries of the matching files among a directory's entries, in directory order, at
// most limit of them.
std::vector<std::string> MatchingEntries(const std::vector<DirEntry>& entries,
                                         const std::string& namePattern,
                                         const std::string& extPattern, size_t limit);

// Ascending byte order of the whole entry, items 1 to itemCount.
void SortNames(MenuData& menuData);

// Fills menuData with the files of kind on its drive; true when something was found.
bool ListFiles(const ProgramState& s, Services& sv, MenuData& menuData, FileKind kind);
// Whether a file with the base name of fileName and the extension pattern of kind exists.
bool FileExists(const ProgramState& s, Services& sv, const std::string& fileName, FileKind kind);
// Free bytes of the channel-file drive; -1 when that drive does not exist.
int64_t FreeDiskBytes(const ProgramState& s, Services& sv);

}  // namespace tavir
