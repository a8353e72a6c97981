// The image archive's names and rules, without touching a file.
//
// Every image the programmer acquires from a part or is about to burn into one is kept as a
// file named
//
//   YYYYMMDD-HHMMSS-MODEL-KIND.bin      e.g. 20261224-193005-7370-read.bin
//
// with the local date and time it was taken, the model text ("7340", "7340S", "7340B",
// "7370", "7370S") and the kind ("read" or "burn"). A further file taken within the same
// second gets a sequence number before ".bin" ("-2", "-3", ...), one past the highest of that
// second whatever its model and kind, so time and sequence order every file of the archive.
// A plain listing sorts by time to the second.
//
// A file holds the 32 KiB image as the program held it. A 64 KiB file (a whole 27C512 part)
// is also understood: its image is its upper half.
//
// An image identical to the newest file's image is not stored again.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "channels/radio.h"
#include "platform/clock.h"

namespace tavir {

enum class ArchiveKind : uint8_t { Read, Burn };

// "read" or "burn".
const char* ArchiveKindName(ArchiveKind kind);

struct ArchiveName {
  DateTime time;
  RadioType model = Radio7340;
  ArchiveKind kind = ArchiveKind::Read;
  int sequence = 1;  // 1 for the first file of its second (no suffix), then 2, 3, ...
};

// The file name of an entry. The time's fields must be in range (as a clock gives them).
std::string FormatArchiveName(const ArchiveName& entry);
// The entry a file name stands for; nothing for any name that FormatArchiveName would not
// have made (other files, temporary files, a wrong date, an unknown model or kind).
std::optional<ArchiveName> ParseArchiveName(std::string_view fileName);
// True when a was taken before b (time, then sequence).
bool ArchivedBefore(const ArchiveName& a, const ArchiveName& b);

struct ArchiveEntry {
  std::string fileName;
  ArchiveName name;
};
// The archive files among the names, newest first; other names are left out.
std::vector<ArchiveEntry> ArchiveNewestFirst(const std::vector<std::string>& fileNames);
// The sequence number of a new file taken at time: one past the highest of that second.
int NextArchiveSequence(const std::vector<std::string>& fileNames, const DateTime& time);

// The image an archive file holds: the whole of a 32 KiB file, the upper half of a 64 KiB
// one; empty for a file of any other size.
std::span<const uint8_t> ArchivedImage(std::span<const uint8_t> fileBytes);
// Whether image is to be stored, given the bytes of the newest archive file (nothing when
// the archive holds none or it could not be read): not when that file holds the same image.
bool ArchiveWants(std::span<const uint8_t> image,
                  const std::optional<std::vector<uint8_t>>& newestFile);

}  // namespace tavir
