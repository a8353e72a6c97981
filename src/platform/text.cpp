#include "platform/text.h"

#include <cstdio>

namespace tavir {

std::string VersionText() {
  std::string v = std::to_string(32);
  // Turns "32" into "3.2"; the suffix completes 3.22.
  v.insert(1, ".");
  return v + "2   ";
}

std::string Fit(std::string_view text, size_t width) {
  std::string s(text.substr(0, width));
  s.resize(width, ' ');
  return s;
}

char UpperChar(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string Upper(std::string s) {
  for (char& c : s) c = UpperChar(c);
  return s;
}

std::string ProgramName(const char* argv0, const char* otherwise) {
  std::string_view name = argv0 != nullptr ? argv0 : "";
  const size_t slash = name.rfind('/');
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  return name.empty() ? otherwise : std::string(name);
}

std::string Hex4(unsigned long value) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%04lX", value);
  return buf;
}

}  // namespace tavir
