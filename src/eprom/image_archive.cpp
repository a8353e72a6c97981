#include "eprom/image_archive.h"

#include <cstdio>

namespace tavir {

std::string ArchiveFileName(const DateTime& t, RadioType type, const std::string& kind) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", t.year % 10000, t.month % 100,
                t.day % 100, t.hour % 100, t.minute % 100, t.second % 100);
  return std::string(stamp) + "-" + ModelName(type) + "-" + kind + ".bin";
}

std::optional<ArchiveEntryName> ParseArchiveFileName(const std::string& name) {
  // 8 digits, '-', 6 digits, '-', model, '-', kind, ".bin"
  const std::string suffix = ".bin";
  if (name.size() < 16 + suffix.size() || name.compare(name.size() - 4, 4, suffix) != 0)
    return std::nullopt;
  for (size_t i = 0; i < 15; ++i) {
    const bool dash = i == 8;
    if (dash ? name[i] != '-' : (name[i] < '0' || name[i] > '9')) return std::nullopt;
  }
  if (name[15] != '-') return std::nullopt;
  const std::string rest = name.substr(16, name.size() - 16 - suffix.size());
  const size_t dash = rest.find('-');
  if (dash == std::string::npos || dash == 0 || dash + 1 == rest.size()) return std::nullopt;
  auto number = [&](size_t at, size_t length) { return std::stoi(name.substr(at, length)); };
  ArchiveEntryName e;
  e.time = DateTime{number(0, 4), number(4, 2),  number(6, 2),
                    number(9, 2), number(11, 2), number(13, 2)};
  e.model = rest.substr(0, dash);
  e.kind = rest.substr(dash + 1);
  return e;
}

}  // namespace tavir
