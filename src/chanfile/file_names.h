// The names of the channel files: which files a search finds among a directory's entries,
// how they appear as browser entries, and the drive letters.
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

#include <cstddef>
#include <string>
#include <vector>

#include "channels/radio.h"
#include "platform/drives.h"

namespace tavir {

enum FileKind { GlobalConfigFiles = 0, ModelFiles = 1, AllChannelFiles = 2 };

inline constexpr int kMaxListedFiles = 300;

// 1 to 10 for a parameter whose first letter is A to J (either case), else 0.
int DriveNumberOf(const std::string& parameter);
// "A:" .. "J:" with the letter as typed, or "" for the current drive.
std::string DrivePrefixOf(const std::string& parameter);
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

}  // namespace tavir
