/*
 * Builds fixed-layout strings by value, with no shared state.
 */
#include "platform/text.h"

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

}  // namespace tavir
