// import: a channel file pair from CSV, every row checked by the channel field rules.
#include <algorithm>
#include <filesystem>
#include <set>

#include "chanfile/channel_file_format.h"
#include "channels/channel_fields.h"
#include "eprom_tool/channel_csv.h"
#include "eprom_tool/commands.h"

namespace tavir::tool {
namespace {

const char kImportHelp[] =
    "usage: eprom-tool import CSV --model M [--option-h] [--config PAIR] -o NAME\n"
    "\n"
    "Makes the channel file pair NAME.EXT and its companion (EXT from the model: 40, 40S,\n"
    "40B, 70, 70S) from a CSV with the columns of 'channels --csv' (header row, names in\n"
    "any case; the order of the columns is free, reserved may be left out; CSV - is\n"
    "standard input). A header separated by ';' makes ';' the separator and a comma the\n"
    "decimal mark of the frequencies, as a spreadsheet saves CSV in many languages;\n"
    "inhibited takes yes, no, TRUE and FALSE. Every row is checked as CHANNEL ENTRY\n"
    "checks it: channel numbers, frequency ranges (with --option-h the transmit limit of\n"
    "option H), option letters, the marine rules, duplicate numbers and the model's\n"
    "capacity. Every fault of every bad row is reported with its line number; nothing is\n"
    "written unless all rows pass. The companion gets the default configuration, or a\n"
    "copy of that of the channel file pair PAIR.\n"
    "Exit status: 0 written, 1 bad rows, 2 bad usage or a file that cannot be read or\n"
    "written.\n";

}  // namespace

int ImportCommand(const std::vector<std::string>& args, ToolContext& context) {
  Args a;
  std::string error;
  if (!ParseArgs(args, {"--model", "--config", "-o"}, {"--option-h"}, a, error))
    return Usage(context, "import", error);
  if (a.help) {
    context.out << kImportHelp;
    return kExitOk;
  }
  if (a.positional.size() != 1) return Usage(context, "import", "one CSV file is needed");
  if (a.positional[0] == kStandardInput && context.in == nullptr)
    return Usage(context, "import", "standard input cannot be read here");
  const std::string* modelText = a.Value("--model");
  if (!modelText) return Usage(context, "import", "--model is needed");
  const auto model = ParseModel(*modelText);
  if (!model) return Usage(context, "import", "unknown model " + *modelText);
  const std::string* name = a.Value("-o");
  if (!name) return Usage(context, "import", "-o NAME is needed");
  const std::string& csvPath = a.positional[0];

  // The output: NAME with the model's extension (an extension given must be that one).
  std::string channelPath = *name;
  if (const auto given = ModelOfChannelFile(channelPath)) {
    if (*given != *model)
      return Usage(context, "import",
                   channelPath + " is a channel file name of model " + ModelName(*given));
  } else {
    if (std::filesystem::path(channelPath).filename().string().find('.') != std::string::npos)
      return Usage(context, "import", channelPath + " has an extension of no model");
    channelPath += std::string(".") + ModelExtension(*model);
  }
  const std::string companionPath = CompanionPath(channelPath);

  ConfigurationRecords configuration;
  configuration.optionH = a.Has("--option-h");
  std::vector<uint8_t> companion;
  if (const std::string* config = a.Value("--config")) {
    ChannelPair pair;
    if (!LoadChannelPair(*config, pair, error)) {
      context.err << "eprom-tool import: " << error << "\n";
      return kExitTrouble;
    }
    configuration.twoTonePairs = pair.configuration.twoTonePairs;
    configuration.optionSN = pair.configuration.optionSN;
    companion = pair.companion;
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
  const CsvImport csv = ImportChannelsCsv(std::string(text.begin(), text.end()), *model,
                                          configuration.optionH, configuration.twoTonePairs);
  if (csv.fileFault) {
    context.err << "eprom-tool import: " << shownPath << ":" << csv.fileFault->line << ": "
                << csv.fileFault->reason << "\n";
    return kExitFailed;
  }
  for (const CsvProblem& p : csv.problems)
    context.err << shownPath << ":" << p.line << ": " << p.reason << "\n";
  if (csv.badRows > 0) {
    context.err << "eprom-tool import: " << csv.badRows << " bad row"
                << (csv.badRows == 1 ? "" : "s") << "; nothing written\n";
    return kExitFailed;
  }
  ChannelList list;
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
