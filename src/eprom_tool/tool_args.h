// A subcommand's command line: its options and arguments, a model's name, and the order
// and serial numbers as PRINT CHANNELS lets them be typed.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "channels/radio.h"

namespace tavir::tool {

struct Args {
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;  // --option VALUE or --option=VALUE
  std::set<std::string> flags;                // --flag
  bool help = false;
  bool Has(const std::string& flag) const { return flags.count(flag) != 0; }
  const std::string* Value(const std::string& option) const {
    const auto it = values.find(option);
    return it == values.end() ? nullptr : &it->second;
  }
};
// False with the reason for an unknown option or one without its value. "--" ends the
// options: every argument after it is positional, as is "-" (standard input).
bool ParseArgs(const std::vector<std::string>& args, const std::set<std::string>& valueOptions,
               const std::set<std::string>& flagOptions, Args& parsed, std::string& error);

// "7340", "7340S", ... in any case.
std::optional<RadioType> ParseModel(const std::string& text);
// The text of --order or --serial as PRINT CHANNELS would have taken it typed: at most width
// characters from "0" to "z", stored in capitals and padded with blanks; false with the
// reason, naming the option and the label ("order number").
bool TypedNumberOption(const std::string& option, const std::string& label,
                       const std::string& given, size_t width, std::string& stored,
                       std::string& error);

}  // namespace tavir::tool
