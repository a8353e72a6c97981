// The files eprom-tool reads and writes: the limit of each kind, standard input and output
// for "-", and files written whole or not at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "link/eprom_types.h"

namespace tavir::tool {

// The file name that stands for standard input where one file is read, and for standard
// output where a command writes one file.
inline constexpr char kStandardInput[] = "-";
inline constexpr char kStandardOutput[] = "-";

// A kind of file eprom-tool reads, and the most bytes a valid one has: no more is ever read.
struct FileKind {
  size_t limit;
  const char* name;  // as messages name it
};
inline constexpr FileKind kDataFileKind{kWholePartBytes, "EPROM data file"};  // a whole 27C512
inline constexpr FileKind kCsvKind{1 << 20, "channel table"};  // 1 MiB: far beyond 501 rows
inline constexpr FileKind kAnyKind{1 << 20, "file eprom-tool reads"};
// Reads a whole regular file (a FIFO, a device or a directory is refused without waiting
// on it) of no more bytes than the kind's limit; false with the reason, naming the file.
// With in, the name "-" reads in instead, to the same limit.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& error,
                   const FileKind& kind = kAnyKind, std::istream* in = nullptr);
// The head of a global configuration file that CHOOSE FILE's records are searched in.
inline constexpr size_t kGlobalFileSearched = 5000;
// The first count bytes of a regular file (all of a shorter one), for the readers that take
// only a file's head.
bool ReadFileHead(const std::string& path, size_t count, std::vector<uint8_t>& bytes,
                  std::string& error);

// Files written whole or not at all: each is written to a new temporary file beside its
// target, and only when all of them are written are they renamed over their targets. On
// any failure every temporary file is removed and no target is touched (a failed rename
// leaves the targets renamed before it in place, and says so).
struct OutputFile {
  std::string path;
  std::vector<uint8_t> bytes;
};
bool WriteFiles(const std::vector<OutputFile>& files, std::string& error);
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);
// The one file a command writes: to standard output (out) for "-", else as WriteFileBytes.
bool WriteOutputFile(const std::string& path, const std::vector<uint8_t>& bytes, std::ostream& out,
                     std::string& error);
// Whether a file can be written at path (its directory takes a new file, and path is no
// directory), tried before work that would be lost if it could not; false with the reason.
bool CheckWritable(const std::string& path, std::string& error);

}  // namespace tavir::tool
