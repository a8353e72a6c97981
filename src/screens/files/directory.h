// The directory side of the channel files on the drives: the listing of a search into the
// file browser's menu data, whether a file exists, and the free space of the channel-file
// drive. The name rules themselves are in chanfile/file_names.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "chanfile/file_names.h"
#include "platform/drives.h"
#include "screen/menu.h"
#include "screen/services.h"
#include "state/program_state.h"

namespace tavir {

// The prefix of every channel-file and companion-file name.
std::string ChannelFilePrefix(const StartupState& s);

// Ascending byte order of the whole entry, items 1 to itemCount.
void SortNames(MenuData& menuData);

// Fills menuData with the files of kind on its drive; true when something was found.
bool ListFiles(const ProgramState& s, Services& sv, MenuData& menuData, FileKind kind);
// Whether a file with the base name of fileName and the extension pattern of kind exists.
bool FileExists(const ProgramState& s, Services& sv, const std::string& fileName, FileKind kind);
// Free bytes of the channel-file drive; -1 when that drive does not exist.
int64_t FreeDiskBytes(const StartupState& s, Services& sv);

}  // namespace tavir
