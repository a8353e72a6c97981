/*
 * Sorts a subcommand's arguments into positionals, option values and flags, and turns the text of
 * single arguments into a radio model or a padded number field. ParseArgs itself knows only the
 * help options and "--"; the caller passes the other names it accepts and reads the outcome from
 * Args. Failures come back as false with a message in error, and nothing is printed here.
 */
#include "eprom_tool/tool_args.h"

#include "channels/configuration.h"
#include "eprom_tool/tool_files.h"
#include "platform/text.h"

namespace tavir::tool {

bool ParseArgs(const std::vector<std::string>& args, const std::set<std::string>& valueOptions,
               const std::set<std::string>& flagOptions, Args& parsed, std::string& error) {
  bool options = true;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!options || a == kStandardInput || a.empty() || a[0] != '-') {
      parsed.positional.push_back(a);
      continue;
    }
    if (a == "--") {
      options = false;
      continue;
    }
    if (a == "--help" || a == "-h") {
      parsed.help = true;
      continue;
    }
    // --option=VALUE as well as --option VALUE.
    const size_t eq = a.starts_with("--") ? a.find('=') : std::string::npos;
    // Without a "=" eq is npos and the whole argument is the name. Only the first "=" splits:
    // "--x=a=b" gives the name "--x" and the value "a=b".
    const std::string name = a.substr(0, eq);
    if (valueOptions.count(name) != 0) {
      if (eq != std::string::npos) {
        parsed.values[name] = a.substr(eq + 1);
      } else if (i + 1 >= args.size()) {
        error = "option " + a + " needs a value";
        return false;
      } else {
        // The next argument is taken whatever it looks like, even "--help". A repeated option
        // keeps its last value.
        parsed.values[name] = args[++i];
      }
    } else if (flagOptions.count(name) != 0) {
      if (eq != std::string::npos) {
        error = "option " + name + " takes no value";
        return false;
      }
      parsed.flags.insert(name);
    } else {
      error = "unknown option " + name;
      return false;
    }
  }
  return true;
}

std::optional<RadioType> ParseModel(const std::string& text) {
  for (const RadioModel& m : AllModels())
    if (Upper(text) == m.name) return m.type;
  return std::nullopt;
}

bool TypedNumberOption(const std::string& option, const std::string& label,
                       const std::string& given, size_t width, std::string& stored,
                       std::string& error) {
  if (given.size() > width) {
    error = option + " \"" + given + "\": the " + label + " takes at most " +
            std::to_string(width) + " characters, not " + std::to_string(given.size());
    return false;
  }
  for (char c : given) {
    if (CanBeTypedInNumber(c)) continue;
    error = option + " \"" + given + "\": \"" + std::string(1, c) + "\" cannot be typed in the " +
            label + " (0-9, A-Z, a-z and : ; < = > ? @ [ \\ ] ^ _ ` can)";
    return false;
  }
  // Reached only by an accepted text, so a refusal leaves stored as it was.
  stored = Fit(Upper(given), width);
  return true;
}

}  // namespace tavir::tool
