// Plain text helpers shared by the screens, the image cores and the update program.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavir {

// "3.22   ": the program's version text.
std::string VersionText();
// Pads with blanks or cuts a text to exactly width characters.
std::string Fit(std::string_view text, size_t width);
// a to z made capitals; every other byte stays, whatever the locale.
char UpperChar(char c);
std::string Upper(std::string s);
// The name a program was started by: the last component of argv[0] (tavir-mkimage when
// installed under that name), or otherwise when there is none.
std::string ProgramName(const char* argv0, const char* otherwise);
// A value in capital hex digits, at least four ("00A0", "7340", "1F2E4"): an address, a
// checksum or a byte (the last two digits of "00C3").
std::string Hex4(unsigned long value);

}  // namespace tavir
