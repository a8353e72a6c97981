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

const char kImportHelp[] =
    "usage: eprom-tool import CSV --model M [--option-h] (--config IMAGE|PAIR |\n"
    "                         --default-config) -o NAME\n"
    "\n"
    "Makes the channel file pair NAME.EXT and its companion (EXT from the model: 40, 40S,\n"
    "40B, 70, 70S) from a CSV with the columns of 'channels --csv' (header row; the order\n"
    "of the columns is free, reserved may be left out). Every row is checked as CHANNEL\n"
    "ENTRY checks it: channel numbers, frequency ranges (with --option-h the transmit\n"
    "limit of option H), option letters, the marine rules, duplicate numbers, the\n"
    "model's capacity, and a two-tone pair without tones in the configuration. Every bad\n"
    "row is reported with its line number; nothing is written unless all rows pass.\n"
    "The configuration (two-tone pairs, option SN) is never taken unasked, one of:\n"
    "  --config IMAGE|PAIR  that of an EPROM image (as read from the radio; its option H\n"
    "                       counts as --option-h) or a copy of a pair's companion\n"
    "  --default-config     the defaults (T1 880/1240 Hz, T2 880/1320 Hz, option SN off)\n"
    "Exit status: 0 written, 1 bad rows or a file that cannot be read or written, 2 bad\n"
    "usage.\n";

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
  const std::string* modelText = a.Value("--model");
  if (!modelText) return Usage(context, "import", "--model is needed");
  const auto model = ParseModel(*modelText);
  if (!model) return Usage(context, "import", "unknown model " + *modelText);
  const std::string* name = a.Value("-o");
  if (!name) return Usage(context, "import", "-o NAME is needed");
  const std::string& csvPath = a.positional[0];

  std::string channelPath;
  if (!ChannelPathOf(*name, *model, channelPath, error)) return Usage(context, "import", error);
  const std::string companionPath = CompanionPath(channelPath);

  const std::string* config = a.Value("--config");
  if ((config == nullptr) == !a.Has("--default-config"))
    return Usage(context, "import",
                 config == nullptr ? kConfigNeeded
                                   : "--config and --default-config exclude "
                                     "each other");
  ConfigurationRecords configuration;
  configuration.optionH = a.Has("--option-h");
  std::vector<uint8_t> companion;
  if (config != nullptr) {
    if (!LoadConfigurationSource(*config, configuration, companion, error)) {
      context.err << "eprom-tool import: " << error << "\n";
      return kExitFailed;
    }
  } else {
    const auto bytes = EncodeCompanion(configuration);
    companion.assign(bytes.begin(), bytes.end());
  }

  std::vector<uint8_t> text;
  if (!ReadFileBytes(csvPath, text, error)) {
    context.err << "eprom-tool import: " << error << "\n";
    return kExitFailed;
  }
  std::vector<CsvRow> rows;
  int badLine = 0;
  if (!ParseCsv(std::string(text.begin(), text.end()), rows, badLine)) {
    context.err << "eprom-tool import: " << csvPath << ":" << badLine
                << ": a quoted field is not closed\n";
    return kExitFailed;
  }
  if (rows.empty()) {
    context.err << "eprom-tool import: " << csvPath << ": no header row\n";
    return kExitFailed;
  }
  std::vector<int> columnOf(kCsvColumns.size(), -1);
  for (size_t i = 0; i < rows[0].fields.size(); ++i) {
    const auto it =
        std::find(kCsvColumns.begin(), kCsvColumns.end(), TrimSpaces(rows[0].fields[i]));
    if (it != kCsvColumns.end()) columnOf[it - kCsvColumns.begin()] = static_cast<int>(i);
  }
  for (const char* needed : {"channel", "tx_khz", "rx_khz"}) {
    const auto it = std::find(kCsvColumns.begin(), kCsvColumns.end(), needed);
    if (columnOf[it - kCsvColumns.begin()] < 0) {
      context.err << "eprom-tool import: " << csvPath << ":" << rows[0].line
                  << ": the header has no column " << needed << "\n";
      return kExitFailed;
    }
  }

  const RadioLimits limits = LimitsFor(*model, configuration.optionH);
  ChannelList list;
  ChannelNode* last = list.head();
  std::map<uint16_t, int> lineOfNumber;
  int bad = 0;
  int count = 0;
  for (size_t i = 1; i < rows.size(); ++i) {
    const CsvRow& row = rows[i];
    RowReading reading = ReadChannelRow(row.fields, columnOf, *model, configuration.optionH,
                                        configuration.twoTonePairs);
    if (reading.ok) {
      const auto [it, fresh] = lineOfNumber.emplace(reading.record.channelNumber, row.line);
      if (!fresh) {
        reading.ok = false;
        reading.reason = "channel " + std::to_string(reading.record.channelNumber) +
                         " is already on line " + std::to_string(it->second);
      } else if (++count > limits.maxChannels) {
        reading.ok = false;
        reading.reason = "more than the " + std::to_string(limits.maxChannels) + " channels a " +
                         ModelName(*model) + " holds";
      }
    }
    if (!reading.ok) {
      context.err << csvPath << ":" << row.line << ": " << reading.reason << "\n";
      ++bad;
      continue;
    }
    InsertAfter(last, *model);
    last->record = reading.record;
  }
  if (bad > 0) {
    context.err << "eprom-tool import: " << bad << " bad row" << (bad == 1 ? "" : "s")
                << "; nothing written\n";
    return kExitFailed;
  }
  if (!WriteFileBytes(channelPath, EncodeChannelFile(list), error) ||
      !WriteFileBytes(companionPath, companion, error)) {
    context.err << "eprom-tool import: " << error << "\n";
    return kExitFailed;
  }
  context.out << channelPath << ": " << count << " channels, companion " << companionPath << "\n";
  return kExitOk;
}

}  // namespace tavir::tool
