/*
 * Makes and reads the archive's file names, orders them and decides whether an image is new enough
 * to store. FormatArchiveName and ParseArchiveName must stay in step, because sorting and
 * numbering see only the names that parse. Everything works on names and bytes handed in; no file
 * is opened.
 */
#include "eprom/archive_names.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "eprom/block_descriptor.h"

namespace tavir {

namespace {

constexpr std::string_view kSuffix = ".bin";

// The decimal number of a field of exactly its digits; -1 when any is not a digit.
int Digits(std::string_view field) {
  // There is no overflow check: callers pass at most six digits, which an int holds.
  int value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return field.empty() ? -1 : value;
}

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must already be 1 to 12, since it indexes the table.
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The fields in the order that decides which of two files is the older.
std::array<int, 7> Key(const ArchiveName& n) {
  // Arrays compare element by element from the front, so the year weighs most and the sequence
  // decides only within one second.
  return {n.time.year,   n.time.month,  n.time.day, n.time.hour,
          n.time.minute, n.time.second, n.sequence};
}

bool SameSecond(const DateTime& a, const DateTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second;
}

}  // namespace

const char* ArchiveKindName(ArchiveKind kind) {
  return kind == ArchiveKind::Burn ? "burn" : "read";
}

std::string FormatArchiveName(const ArchiveName& entry) {
  const DateTime& t = entry.time;
  char stamp[32];
  // The remainders hold each field to its width, on which the fixed offsets in ParseArchiveName
  // depend. An entry with sequence 2 reads like "20261224-193005-7370-read-2.bin".
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d-", t.year % 10000, t.month % 100,
                t.day % 100, t.hour % 100, t.minute % 100, t.second % 100);
  std::string name = stamp;
  name += ModelName(entry.model);
  name += '-';
  name += ArchiveKindName(entry.kind);
  if (entry.sequence > 1) name += '-' + std::to_string(entry.sequence);
  name += kSuffix;
  return name;
}

std::optional<ArchiveName> ParseArchiveName(std::string_view fileName) {
  // "YYYYMMDD-HHMMSS-" and at least "M-read.bin" after it.
  if (fileName.size() < 16 + 10 || !fileName.ends_with(kSuffix)) return std::nullopt;
  if (fileName[8] != '-' || fileName[15] != '-') return std::nullopt;
  ArchiveName n;
  n.time.year = Digits(fileName.substr(0, 4));
  n.time.month = Digits(fileName.substr(4, 2));
  n.time.day = Digits(fileName.substr(6, 2));
  n.time.hour = Digits(fileName.substr(9, 2));
  n.time.minute = Digits(fileName.substr(11, 2));
  n.time.second = Digits(fileName.substr(13, 2));
  // Digits gives -1 for a bad field, which these ranges reject. The month is tested before
  // DaysInMonth uses it, and second 60 is let through for a leap second.
  if (n.time.year < 0 || n.time.month < 1 || n.time.month > 12 || n.time.day < 1 ||
      n.time.day > DaysInMonth(n.time.year, n.time.month) || n.time.hour < 0 || n.time.hour > 23 ||
      n.time.minute < 0 || n.time.minute > 59 || n.time.second < 0 || n.time.second > 60)
    return std::nullopt;

  // MODEL-KIND or MODEL-KIND-SEQUENCE.
  std::string_view rest = fileName.substr(16, fileName.size() - 16 - kSuffix.size());
  const size_t dash = rest.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::string_view model = rest.substr(0, dash);
  rest.remove_prefix(dash + 1);
  const size_t second = rest.find('-');
  const std::string_view kind = rest.substr(0, second);
  if (second != std::string_view::npos) {
    const std::string_view sequence = rest.substr(second + 1);
    // Exactly as FormatArchiveName writes it: 2 or more, no leading zero, a sane length.
    if (sequence.size() > 6 || sequence.starts_with('0')) return std::nullopt;
    n.sequence = Digits(sequence);
    if (n.sequence < 2) return std::nullopt;
  }
  bool modelKnown = false;
  for (const RadioModel& m : AllModels())
    if (model == m.name) {
      n.model = m.type;
      modelKnown = true;
    }
  if (!modelKnown) return std::nullopt;
  if (kind == "read") {
    n.kind = ArchiveKind::Read;
  } else if (kind == "burn") {
    n.kind = ArchiveKind::Burn;
  } else {
    return std::nullopt;
  }
  return n;
}

bool ArchivedBefore(const ArchiveName& a, const ArchiveName& b) {
  return Key(a) < Key(b);
}

std::vector<ArchiveEntry> ArchiveNewestFirst(const std::vector<std::string>& fileNames) {
  std::vector<ArchiveEntry> entries;
  for (const std::string& f : fileNames)
    if (auto n = ParseArchiveName(f)) entries.push_back({f, *n});
  // The swapped arguments put the newest first. Names with equal time and sequence keep the order
  // in which they were listed.
  std::stable_sort(
      entries.begin(), entries.end(),
      [](const ArchiveEntry& a, const ArchiveEntry& b) { return ArchivedBefore(b.name, a.name); });
  return entries;
}

int NextArchiveSequence(const std::vector<std::string>& fileNames, const DateTime& time) {
  // Model and kind are not compared. If the second already has a 7340 read and a 7370 burn
  // numbered 2, the result is 3; with no file it is 1, and gaps are not filled.
  int highest = 0;
  for (const std::string& f : fileNames)
    if (auto n = ParseArchiveName(f); n && SameSecond(n->time, time))
      highest = std::max(highest, n->sequence);
  return highest + 1;
}

std::span<const uint8_t> ArchivedImage(std::span<const uint8_t> fileBytes) {
  // The result is a view into fileBytes, so those bytes must outlive it.
  if (fileBytes.size() == static_cast<size_t>(kImageSize)) return fileBytes;
  if (fileBytes.size() == 2 * static_cast<size_t>(kImageSize)) return fileBytes.subspan(kImageSize);
  return {};
}

bool ArchiveWants(std::span<const uint8_t> image,
                  const std::optional<std::vector<uint8_t>>& newestFile) {
  if (!newestFile) return true;
  const std::span<const uint8_t> kept = ArchivedImage(*newestFile);
  // The lengths are compared as well: a newest file of an odd size gives an empty view, which
  // differs from a full image, so the image is stored.
  return !std::equal(image.begin(), image.end(), kept.begin(), kept.end());
}

}  // namespace tavir
