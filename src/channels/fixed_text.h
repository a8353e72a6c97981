// Texts of a fixed width, as the records and the screens keep them.
#pragma once

#include <string>
#include <string_view>

namespace tavir {

// Pads with blanks or cuts a text to exactly width characters.
std::string Fit(std::string_view text, size_t width);

}  // namespace tavir
