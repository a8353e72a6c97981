// The --json objects of probe, compare and archive (info, channels and diff build theirs
// beside their text).
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "eprom/archive_names.h"

namespace tavir::tool {

// {"port":"COM1","baud":9600,"answers":true,"seconds":0.42}
void ProbeJson(std::ostream& out, const std::string& port, long baud, bool answers,
               uint32_t centiseconds);

// A run of differing bytes, both ends included, as addresses on the part.
struct ByteRange {
  size_t from = 0;
  size_t to = 0;
};
// {"file":...,"identical":false,"file_bytes":32768,"part_bytes":65536,"differing":12,
//  "ranges":[{"from":33024,"to":33035}],"burnable":true}
// What compare found: the file, the two sizes, where they differ, whether the file can be
// burnt over the part and whether only the programming date differs.
struct CompareReport {
  std::string file;
  size_t fileBytes = 0;
  size_t partBytes = 0;
  std::vector<ByteRange> ranges;
  bool burnable = true;
  bool onlyProgrammingDate = false;
};
void CompareJson(std::ostream& out, const CompareReport& report);

// {"directory":...,"off":false,"images":[{"file":...,"time":...,"model":...,"kind":...,
//  "readable":true,"eprom_id":...,"channels":7,"runs":2,"verifies":true}]}
void ArchiveJson(std::ostream& out, const std::string& dir, bool off,
                 const std::vector<ArchiveEntry>& entries);

}  // namespace tavir::tool
