/*
 * Cuts a long text first, then fills a short one.
 */
#include "channels/fixed_text.h"

namespace tavir {

std::string Fit(std::string_view text, size_t width) {
  std::string s(text.substr(0, width));
  s.resize(width, ' ');
  return s;
}

}  // namespace tavir
