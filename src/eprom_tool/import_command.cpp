// import: a channel file pair from CSV, every row checked by the channel field rules.
#include <algorithm>
#include <set>

#include "chanfile/channel_file_format.h"
#include "channels/channel_fields.h"
#include "eprom_tool/channel_csv.h"
#include "eprom_tool/commands.h"
#include "eprom_tool/configuration_report.h"

namespace tavir::tool {
namespace {

// The options and exit statuses are restated here by hand, so a change to the ParseArgs lists or
// the return values in ImportCommand needs the same change in this text.
const char kImportHelp[] =
    "usage: eprom-tool import CSV --model M [--option-h] (--config IMAGE|PAIR |\n"
    "                         --default-config) -o NAME\n"
    "\n"
    "Makes the channel file pair NAME.EXT and its companion (EXT from the model: 40, 40S,\n"
    "40B, 70, 70S) from a CSV with the columns of 'channels --csv' (header row, names in\n"
    "any case; the order of the columns is free, reserved may be left out; CSV - is\n"
    "standard input). A header separated by ';' makes ';' the separator and a comma the\n"
    "decimal mark of the frequencies, as a spreadsheet saves CSV in many languages;\n"
    "inhibited takes yes, no, TRUE and FALSE. Every row is checked as CHANNEL ENTRY\n"
    "checks it: channel numbers, frequency ranges (with --option-h the transmit limit of\n"
    "option H), option letters, the marine rules, duplicate numbers, the model's\n"
    "capacity, and a two-tone pair without tones in the configuration. Every fault of\n"
    "every bad row is reported with its line number; nothing is written unless all rows\n"
    "pass.\n"
    "The configuration (two-tone pairs, option SN) is never taken unasked, one of:\n"
    "  --config IMAGE|PAIR  that of an EPROM image (as read from the radio; its option H\n"
    "                       counts as --option-h) or a copy of a pair's companion\n"
    "  --default-config     the defaults (T1 880/1240 Hz, T2 880/1320 Hz, option SN off)\n"
    "Exit status: 0 written, 1 bad rows, 2 bad usage or a file that cannot be read or\n"
    "written.\n";

const char kConfigNeeded[] =
    "the configuration is needed: --config IMAGE|PAIR takes the two-tone pairs and option SN "
    "of an EPROM image or a channel file pair, --default-config the defaults";

}  // namespace

int ImportCommand(const std::vector<std::string>& args, ToolContext& context) {
  Args a;
  std::string error;
  if (!ParseArgs(args, {"--model", "--config", "-o"}, {"--option-h", "--default-config"}, a, error))
    return Usage(context, "import", error);
  if (a.help) {
    context.out << kImportHelp;
    return kExitOk;
  }
  if (a.positional.size() != 1) return Usage(context, "import", "one CSV file is needed");
  // "-" names standard input only when the caller supplies a stream; without one it is refused
  // here, before any file is opened.
  if (a.positional[0] == kStandardInput && context.in == nullptr)
    return Usage(context, "import", "standard input cannot be read here");
  const std::string* modelText = a.Value("--model");
  if (!modelText) return Usage(context, "import", "--model is needed");
  const auto model = ParseModel(*modelText);
  if (!model) return Usage(context, "import", "unknown model " + *modelText);
  const std::string* name = a.Value("-o");
  if (!name) return Usage(context, "import", "-o NAME is needed");
  const std::string& csvPath = a.positional[0];

  std::string channelPath;
  // The extension depends only on --model, so the output paths are settled before anything is
  // read, and a NAME that does not fit is a usage error, not a file error.
  if (!ChannelPathOf(*name, *model, channelPath, error)) return Usage(context, "import", error);
  const std::string companionPath = CompanionPath(channelPath);

  const std::string* config = a.Value("--config");
  // True when both or neither of the two options are given. With neither, config is null and !Has
  // is true, so the sides are equal; with both, each side is false. Exactly one option makes them
  // differ and passes. The message then tells the two cases apart by config.
  if ((config == nullptr) == !a.Has("--default-config"))
    return Usage(context, "import",
                 config == nullptr ? kConfigNeeded
                                   : "--config and --default-config exclude "
                                     "each other");
  ConfigurationRecords configuration;
  // Set before the configuration is loaded, because LoadConfigurationSource works on the same
  // record and the row checks below read option H from there, whichever way it was asked for.
  configuration.optionH = a.Has("--option-h");
  std::vector<uint8_t> companion;
  if (config != nullptr) {
    if (!LoadConfigurationSource(*config, configuration, companion, error)) {
      context.err << "eprom-tool import: " << error << "\n";
      return kExitTrouble;
    }
  } else {
    const auto bytes = EncodeCompanion(configuration);
    companion.assign(bytes.begin(), bytes.end());
  }

  std::vector<uint8_t> text;
  if (!ReadFileBytes(csvPath, text, error, kCsvKind, context.in)) {
    context.err << "eprom-tool import: " << error << "\n";
    return kExitTrouble;
  }
  const std::string shownPath = csvPath == kStandardInput ? "standard input" : csvPath;
  // The rows can only be checked once the configuration is known: option H affects the transmit
  // limit, and a two-tone letter needs its pair to have tones.
  const CsvImport csv = ImportChannelsCsv(std::string(text.begin(), text.end()), *model,
                                          configuration.optionH, configuration.twoTonePairs);
  // A fault of the file as a whole ends the import with one message, before any row problem is
  // listed. The file was readable, so the status is kExitFailed and not kExitTrouble.
  if (csv.fileFault) {
    context.err << "eprom-tool import: " << shownPath << ":" << csv.fileFault->line << ": "
                << csv.fileFault->reason << "\n";
    return kExitFailed;
  }
  // Every problem is printed before the import gives up, so one run shows them all. The decision
  // rests on badRows, which counts rows: one row with two faults gives two lines here but "1 bad
  // row" below.
  for (const CsvProblem& p : csv.problems)
    context.err << shownPath << ":" << p.line << ": " << p.reason << "\n";
  if (csv.badRows > 0) {
    context.err << "eprom-tool import: " << csv.badRows << " bad row"
                << (csv.badRows == 1 ? "" : "s") << "; nothing written\n";
    return kExitFailed;
  }
  ChannelList list;
  // Appends in CSV order. InsertAfter has to move last on to the new node, since the record is
  // stored through last right after the call; otherwise each row would overwrite the head. The
  // list is not sorted here, so the channel file keeps the order of the rows.
  ChannelNode* last = list.head();
  for (const ChannelRecord& r : csv.records) {
    InsertAfter(last, *model);
    last->record = r;
  }
  const size_t count = csv.records.size();
  // Both files or neither.
  if (!WriteFiles(
          {OutputFile{channelPath, EncodeChannelFile(list)}, OutputFile{companionPath, companion}},
          error)) {
    context.err << "eprom-tool import: " << error << "\n";
    return kExitTrouble;
  }
  context.out << channelPath << ": " << count << " channels, companion " << companionPath << "\n";
  return kExitOk;
}

}  // namespace tavir::tool
