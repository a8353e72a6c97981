#include "chanfile/file_names.h"

#include "platform/text.h"

namespace tavir {
namespace {

// Base and extension of an 8.3 name, each blank-padded to its field.
void SplitFields(const std::string& name, std::string& base, std::string& ext) {
  // Without a dot, substr takes the whole name as the base and the extension is all blanks.
  const auto dot = name.find('.');
  base = name.substr(0, dot);
  ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  // resize also cuts a field that is too long, not just pads a short one.
  base.resize(8, ' ');
  ext.resize(3, ' ');
}

bool FieldMatches(const std::string& field, const std::string& pattern) {
  for (size_t i = 0; i < field.size(); ++i) {
    // A short pattern counts as blank-padded: "40" matches the field "40 " but not "40S".
    const char p = i < pattern.size() ? pattern[i] : ' ';
    if (p != '?' && UpperChar(p) != UpperChar(field[i])) return false;
  }
  return true;
}

}  // namespace

int DriveNumberOf(const std::string& parameter) {
  if (parameter.empty()) return 0;
  const char c = UpperChar(parameter[0]);
  return c >= 'A' && c <= 'J' ? c - 'A' + 1 : 0;
}

std::string DrivePrefixOf(const std::string& parameter) {
  return DriveNumberOf(parameter) > 0 ? parameter.substr(0, 1) + ":" : "";
}

std::string ExtensionPattern(FileKind kind, RadioType type) {
  switch (kind) {
    case GlobalConfigFiles:
      return "GCF";
    case AllChannelFiles:
      // The last '?' also matches the padding blank, so this finds "40" and "70" as well as "40S"
      // and "70S".
      return "?0?";
    case ModelFiles:
      break;
  }
  std::string ext = ModelExtension(type);
  ext.resize(3, ' ');
  return ext;
}

bool MatchesSearch(const std::string& name, const std::string& namePattern,
                   const std::string& extPattern) {
  // Must come before the split, which would cut an over-long base to 8 characters and could then
  // match a different name.
  if (!IsDosName(name)) return false;
  std::string base, ext;
  SplitFields(name, base, ext);
  return FieldMatches(base, namePattern) && FieldMatches(ext, extPattern);
}

std::string EntryText(const std::string& name) {
  std::string base, ext;
  SplitFields(Upper(name), base, ext);
  // "a.40s" becomes " [ A       .40S ] ": 3 + 8 + 1 + 3 + 3 = 18 characters.
  return " [ " + base + "." + ext + " ] ";
}

std::string NameFromEntry(const std::string& entry) {
  std::string name;
  for (char c : entry)
    if (c != ' ' && c != '[' && c != ']') name.push_back(c);
  return name;
}

std::vector<std::string> MatchingEntries(const std::vector<DirEntry>& entries,
                                         const std::string& namePattern,
                                         const std::string& extPattern, size_t limit) {
  std::vector<std::string> found;
  for (const DirEntry& e : entries) {
    // Only matches count towards the limit, not skipped entries; a limit of 0 gives an empty list.
    if (found.size() >= limit) break;
    if (e.isDirectory || e.isSpecial || !MatchesSearch(e.name, namePattern, extPattern)) continue;
    found.push_back(EntryText(e.name));
  }
  return found;
}

}  // namespace tavir
