// sheet: the record sheet of an image or a channel file pair, built by the same core as
// PRINT CHANNELS, to standard output, a file or the printer.
#include <cstdlib>
#include <string>

#include "chanfile/pair_loading.h"
#include "channels/channel_list.h"
#include "channels/record_sheet.h"
#include "eprom_tool/commands.h"
#include "platform/printer_setting.h"
#include "platform/text.h"

namespace tavir::tool {
namespace {

const char kSheetHelp[] =
    "usage: eprom-tool sheet IMAGE|CHANNELFILE [--model M] [--order TEXT]\n"
    "                        [--serial TEXT] [-o OUT | --print]\n"
    "\n"
    "The record sheet that PRINT CHANNELS prints, byte for byte (CR LF line ends,\n"
    "form feeds, pages of 80 channels from 100 channels on). Of an EPROM image that\n"
    "verifies: its channels, configuration, identification and issue. Of a channel\n"
    "file pair (NAME.40, .40S, .40B, .70 or .70S with its companion file): its\n"
    "channels in number order, its two-tone pairs and option SN, no identification.\n"
    "  --model M      7340, 7340S, 7340B, 7370 or 7370S (an image's model is found\n"
    "                 from it unless given)\n"
    "  --order TEXT   the order number, up to 20 characters\n"
    "  --serial TEXT  the transceiver serial number, up to 10 characters\n"
    "                 Both take what PRINT CHANNELS lets be typed: 0-9, A-Z, a-z and\n"
    "                 : ; < = > ? @ [ \\ ] ^ _ ` (letters in upper case on the sheet);\n"
    "                 without them the field is blank, as RETURN on an empty field.\n"
    "  -o OUT         into the file OUT instead of standard output (- is standard\n"
    "                 output)\n"
    "  --print        to the printer PROGRAMMER_PRINTER names, as programmer prints:\n"
    "                 a device or file, or |COMMAND for a spooler (|lp -d workshop);\n"
    "                 without it /dev/lp0 when it exists, else |lp when lp is there\n"
    "IMAGE - is standard input.\n"
    "Exit status: 0 done, 1 the image does not verify or SELECT FILE would not load\n"
    "the whole pair (more channels than the model takes), 2 bad usage, a file that\n"
    "cannot be read or written, or a printer that is not ready or did not take the\n"
    "whole sheet.\n";

// The order and serial numbers a sheet carries.
struct SheetNumbers {
  std::string order, serial;
};

// The sheet of a channel file pair into `report`; the exit status when there is none, -1
// when there is.
int SheetOfPair(const std::string& path, const SheetNumbers& numbers, ToolContext& context,
                std::string& report) {
  ChannelPair pair;
  std::string error;
  if (!LoadChannelPair(path, pair, error)) {
    context.err << "eprom-tool sheet: " << error << "\n";
    return kExitTrouble;
  }
  // The channels as SELECT FILE loads the pair into an empty list: in number order, a
  // later record of a number in the place of an earlier one, records numbered 0 left out.
  // Where SELECT FILE would stop, there is no sheet.
  ChannelList list;
  const LoadFindings found = MergeRecords(list, pair.type, pair.records);
  if (found.stop != LoadStop::None) {
    context.err << "eprom-tool sheet: " << path << ": more than the " << found.maxChannels
                << " channels a " << ModelName(pair.type)
                << " takes; SELECT FILE would stop before channel "
                << pair.records[found.stoppedAt].channelNumber << "; no sheet\n";
    return kExitFailed;
  }
  list.SortList();
  pair.configuration.orderNumber = numbers.order;
  pair.configuration.serialNumber = numbers.serial;
  // No EPROM: its identification is left blank in its columns.
  report =
      WriteReport(SheetSource{pair.type, list, pair.configuration, std::string(8, ' '), "      "});
  return -1;
}

// The sheet of an image that verifies into `report`; the exit status when there is none, -1
// when there is.
int SheetOfImage(const std::string& path, std::optional<RadioType> model,
                 const SheetNumbers& numbers, ToolContext& context, std::string& report) {
  ImageReport r;
  std::string error;
  if (!LoadImageFile(path, model, r, error, context.in)) {
    context.err << "eprom-tool sheet: " << error << "\n";
    return kExitTrouble;
  }
  if (r.verification.failedStep != 0) {
    context.err << "eprom-tool sheet: " << path << ": verification " << VerificationText(r)
                << "; PRINT CHANNELS prints only an EPROM that verifies, no sheet\n";
    return kExitFailed;
  }
  r.configuration.orderNumber = numbers.order;
  r.configuration.serialNumber = numbers.serial;
  const std::string version = r.decode.info.versionText.substr(0, 6);
  report = WriteReport(SheetSource{r.type, r.channels, r.configuration, r.epromId, version});
  return -1;
}

// Sends the sheet to the printer PROGRAMMER_PRINTER names; the exit status.
int PrintSheet(const std::string& report, ToolContext& context) {
  const std::string setting =
      PrinterSetting(std::getenv("PROGRAMMER_PRINTER"), kDefaultPrinterDevice, std::getenv("PATH"));
  const std::unique_ptr<Printer> printer = OpenPrinter(setting, CommandOutput::Inherited);
  if (!PrinterReady(*printer)) {
    context.err << "eprom-tool sheet: the printer \"" << setting
                << "\" is either disconnected or offline or out of paper; nothing printed\n";
    return kExitTrouble;
  }
  if (SendSheet(*printer, report).printerFailed) {
    context.err << "eprom-tool sheet: the sheet did not reach the printer \"" << setting
                << "\" whole (it stopped, or the command failed or stopped reading)\n";
    return kExitTrouble;
  }
  return kExitOk;
}

// Writes the paper sheet to standard output or the file `output`; the exit status.
int WriteSheet(const std::string& paper, const std::string* output, ToolContext& context) {
  if (output == nullptr || *output == kStandardInput) {
    context.out << paper;
    return kExitOk;
  }
  std::string error;
  if (!WriteFileBytes(*output, std::vector<uint8_t>(paper.begin(), paper.end()), error)) {
    context.err << "eprom-tool sheet: " << error << "\n";
    return kExitTrouble;
  }
  return kExitOk;
}

}  // namespace

int SheetCommand(const std::vector<std::string>& args, ToolContext& context) {
  Args a;
  std::string error;
  if (!ParseArgs(args, {"--model", "--order", "--serial", "-o"}, {"--print"}, a, error))
    return Usage(context, "sheet", error);
  if (a.help) {
    context.out << kSheetHelp;
    return kExitOk;
  }
  if (a.positional.size() != 1)
    return Usage(context, "sheet", "one IMAGE or CHANNELFILE is needed");
  const std::string& path = a.positional[0];
  const std::string* output = a.Value("-o");
  if (output != nullptr && a.Has("--print"))
    return Usage(context, "sheet", "-o and --print exclude each other");
  if (output != nullptr && output->empty()) return Usage(context, "sheet", "-o needs a file name");
  std::optional<RadioType> model;
  if (const std::string* m = a.Value("--model")) {
    model = ParseModel(*m);
    if (!model) return Usage(context, "sheet", "unknown model " + *m);
  }
  SheetNumbers numbers{std::string(kOrderNumberLength, ' '), std::string(kSerialNumberLength, ' ')};
  if (const std::string* t = a.Value("--order");
      t &&
      !TypedNumberOption("--order", "order number", *t, kOrderNumberLength, numbers.order, error))
    return Usage(context, "sheet", error);
  if (const std::string* t = a.Value("--serial");
      t && !TypedNumberOption("--serial", "serial number", *t, kSerialNumberLength, numbers.serial,
                              error))
    return Usage(context, "sheet", error);
  // The output is tried before any work.
  if (output != nullptr && *output != kStandardInput && !CheckWritable(*output, error)) {
    context.err << "eprom-tool sheet: " << error << "\n";
    return kExitTrouble;
  }

  std::string report;
  const bool isPair = IsChannelFileName(path);
  if (isPair && model)
    return Usage(context, "sheet", "--model is for an image; a pair names its model");
  if (const int status = isPair ? SheetOfPair(path, numbers, context, report)
                                : SheetOfImage(path, model, numbers, context, report);
      status >= 0)
    return status;
  if (a.Has("--print")) return PrintSheet(report, context);
  return WriteSheet(PaperSheet(report), output, context);
}

}  // namespace tavir::tool
