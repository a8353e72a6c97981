// info, channels and export: what an image or a channel file pair holds.
#include <algorithm>
#include <cstdio>
#include <iomanip>
#include <sstream>

#include "chanfile/channel_file_format.h"
#include "channels/channel_fields.h"
#include "eprom/verify_texts.h"
#include "eprom_tool/channel_csv.h"
#include "eprom_tool/commands.h"
#include "eprom_tool/configuration_report.h"
#include "eprom_tool/json_writer.h"
#include "platform/text.h"

namespace tavir::tool {
namespace {

// The layout below is matched by PrintInfo and the statuses by InfoCommand; "verifies" is decided
// by ImageAccepted, which also lets a properly decoded older-layout image pass.
const char kInfoHelp[] =
    "usage: eprom-tool info IMAGE [--model M] [--blocks] [--json]\n"
    "\n"
    "What READ EPROM shows of an EPROM image (a data file of 32 or 64 KiB): identity,\n"
    "version, radio type, order and serial numbers, the configuration (two-tone pairs\n"
    "in Hz, option SN), channels and programming dates, the verification result, the\n"
    "bytes used and free and how many more programming runs of the average size so far\n"
    "fit. The model is found from the image unless given:\n"
    "  --model M  7340, 7340S, 7340B, 7370 or 7370S\n"
    "  --blocks   also the last block of each type in the chain and the write position,\n"
    "             as addresses in the part (a 64 KiB part holds the image from 8000)\n"
    "  --json     one JSON object instead (see eprom-tool(1))\n"
    "IMAGE - is standard input.\n"
    "Exit status: 0 the image verifies, 1 it does not, 2 bad usage or a file that cannot\n"
    "be read.\n";

const char kChannelsHelp[] =
    "usage: eprom-tool channels IMAGE|CHANNELFILE [--model M] [--csv | --json]\n"
    "\n"
    "The channel table of an EPROM image or of a channel file pair (NAME.40, .40S, .40B,\n"
    ".70 or .70S with its companion file), as the record sheet shows it, or with --csv as\n"
    "CSV (RFC 4180, one header row): channel, tx_khz, rx_khz, inhibited, sideband (U, L,\n"
    "LU), options (E S O W), two_tone (T1..T4) and reserved (record bytes, hex), or with\n"
    "--json as one JSON object of the same fields. IMAGE - is standard input.\n"
    "Exit status: 0 done, 1 the image does not verify (nothing listed), 2 bad usage or an\n"
    "input that cannot be read.\n";

const char kExportHelp[] =
    "usage: eprom-tool export CHANNELFILE\n"
    "       eprom-tool export IMAGE [--model M] -o NAME\n"
    "\n"
    "The channels of a channel file pair as CSV on standard output, in file order: the\n"
    "same as channels --csv. Importing it with --config of the same pair gives the pair\n"
    "back byte for byte.\n"
    "Of an EPROM image, the channel file pair NAME.EXT and its companion (EXT from the\n"
    "image's model) with the image's channels and configuration (two-tone pairs, option\n"
    "SN), as SAVE FILE TO after READ EPROM writes them.\n"
    "Exit status: 0 done, 2 bad usage, an input that cannot be read or a pair that\n"
    "cannot be written.\n";

// The index is a position in ImageReport::descriptors, so the order of the names must follow that
// array: 4 gives "two-tone". The loops in InfoJson and PrintInfo run over the same nine entries,
// and an index outside them gives "?" instead of reading past the table.
const char* BlockTypeName(int index) {
  static const char* const kNames[] = {"zero",    "channels", "general",
                                       "history", "two-tone", "selective call",
                                       "NAC",     "response", "type 50"};
  return index >= 0 && index < 9 ? kNames[index] : "?";
}

// The records a channel table shows: those of an image, or a pair's in file order.
// The records of a channel file or an image; false with the reason when the input cannot
// be read. An image that does not verify gives no records: refused says why.
struct TableRecords {
  std::vector<ChannelRecord> records;
  RadioType type = Radio7340;
  std::string refused;  // why an image that does not verify gives none
};
// The file name alone decides between a pair and an image. There are three results: false with
// error set, true with refused set, and true with refused empty, when records and type are valid.
// A caller must test refused before using the records, since an empty table may also be a valid
// one.
bool LoadRecords(const std::string& path, const Args& a, std::istream* in, TableRecords& table,
                 std::string& error) {
  std::vector<ChannelRecord>& records = table.records;
  RadioType& type = table.type;
  std::string& refused = table.refused;
  if (IsChannelFileName(path)) {
    ChannelPair pair;
    if (!LoadChannelPair(path, pair, error)) return false;
    records = pair.records;
    type = pair.type;
    return true;
  }
  std::optional<RadioType> model;
  // An unknown name would give no model here and silently fall back to finding it from the image,
  // so ChannelsCommand rejects such a name before calling.
  if (const std::string* m = a.Value("--model")) model = ParseModel(*m);
  ImageReport report;
  if (!LoadImageFile(path, model, report, error, in)) return false;
  if (!ImageAccepted(report)) {
    refused = (in != nullptr && path == kStandardInput ? "standard input" : path) +
              ": verification " + VerificationText(report) + "; nothing listed";
    return true;
  }
  // Examine has sorted this list, so an image's records come by channel number, while a pair's
  // keep the order of the file.
  records = RecordsOf(report.channels);
  type = report.type;
  return true;
}

// The bytes used and free of a verified image, and the usual size of a run: the chain's runs
// so far, the factory's included.
struct Space {
  int used = 0;
  int free = 0;
  int usualRun = 0;  // 0 when not known
};
// Meant for an image whose verification passed: InfoJson and PrintInfo both test failedStep first,
// because the write position and the signature search tell nothing useful about a broken image.
Space SpaceOf(const ImageReport& r) {
  Space s;
  // The write position is an offset from the start of the image, so it equals the number of bytes
  // before it. At 0x2000, 8192 bytes are used and 24576 of the 32768 are free.
  s.used = r.writePos;
  s.free = kImageSize - r.writePos;
  // The first date is that of making, so it is not counted as a later run.
  const int runs = static_cast<int>(r.decode.info.dates.size()) - 1;
  const ImageView view(r.image.data(), kImageSize);
  const ParameterCheck p = CheckParameters(view);
  // The report does not keep where the chain starts, so the parameter check and signature search
  // are repeated on the image to find it. Without a signature the chain counts as 0 bytes and the
  // usual run becomes 0, which callers take as not known.
  const SignatureSearch sig = FindSignature(view, p.n, p.downward);
  const int chainBytes = sig.found ? s.used - sig.chainStart : 0;
  // The added 1 is the factory's own run. With four dates runs is 3, so a chain of 2000 bytes
  // gives 2000 / 4 = 500 bytes a run. With no dates runs is -1, and max keeps the divisor at 1.
  s.usualRun = chainBytes / std::max(1, runs + 1);
  return s;
}

// Only the first eight characters come from the image's id; the ending is built anew. Models with
// short channel numbers get a fixed "-XXX", the others a suffix worked out from the configuration,
// so the configuration must be decoded before this is called.
std::string EpromIdText(const ImageReport& r) {
  return r.epromId.substr(0, 8) +
         (HasShortChannelNumbers(r.type) ? "-XXX" : EpromIdSuffix(r.configuration));
}

// The last text also serves any kind not named here, so a new DecodeNoticeKind would be shown as a
// block chain error until it gets its own case.
const char* NoticeText(DecodeNoticeKind kind) {
  return kind == DecodeNoticeKind::GenerationError ? "ERROR in GENeration (no signature area)"
         : kind == DecodeNoticeKind::IllegalRecord ? "illegal record"
                                                   : "ERROR in block chain";
}

// Writes the same facts as PrintInfo, but with a fixed set of top-level keys: what is not known
// becomes an empty string, an empty array or null instead of being left out. The two functions
// have to be changed together to stay in step.
void InfoJson(JsonWriter& json, const std::string& path, const ImageReport& r) {
  const EpromInfo& info = r.decode.info;
  const int base = PartBase(r.type);
  // The numbers count only as a pair: if either one still holds its placeholder, both are written
  // empty.
  const bool realNumbers =
      info.orderText != kOrderPlaceholder && info.serialText != kSerialPlaceholder;
  json.BeginObject();
  json.Member("file", path);
  json.Member("model", ModelName(r.type));
  json.Member("model_from_image", r.modelFromImage);
  json.Member("layout", r.decode.olderLayout ? "older" : "block chain");
  json.Member("heading", info.headingText);
  json.Member("eprom_id", EpromIdText(r));
  json.Member("title", info.titleText);
  json.Member("version", info.versionText);
  json.Member("version_note", info.versionNote);
  json.Member("radio_type", info.radioTypeText);
  json.Member("order_number", realNumbers ? info.orderText : "");
  json.Member("serial_number", realNumbers ? info.serialText : "");
  json.Key("configuration");
  ConfigurationJson(json, ShownOf(r));
  json.Member("channels", CountChannels(r.channels.head()));
  json.Key("dates").BeginArray();
  for (const std::string& d : info.dates) json.String(d);
  json.EndArray();
  json.Key("verification").BeginObject();
  json.Member("passed", r.verification.failedStep == 0);
  // May be true while "passed" is false: an older-layout image fails the verification and is still
  // accepted when its decoding succeeded.
  json.Member("accepted", ImageAccepted(r));
  json.Member("failed_step", r.verification.failedStep);
  json.Member("text", VerificationText(r));
  json.EndObject();
  json.Key("notices").BeginArray();
  for (const DecodeNotice& n : r.decode.notices) json.String(NoticeText(n.kind));
  json.EndArray();
  json.Key("space");
  // The key is already written, so a value has to follow in both branches; an image that failed
  // gets null.
  if (r.verification.failedStep == 0) {
    const Space space = SpaceOf(r);
    json.BeginObject();
    json.Member("used", space.used);
    json.Member("free", space.free);
    json.Member("size", kImageSize);
    json.Member("usual_run", space.usualRun);
    // Whole runs only: 24576 bytes free at 500 a run give 49. An unknown run size is 0 and would
    // divide by zero, so it yields 0 runs.
    json.Member("runs_that_fit", space.usualRun > 0 ? space.free / space.usualRun : 0);
    json.EndObject();
  } else {
    json.Null();
  }
  json.Key("blocks").BeginArray();
  for (int i = 0; i < 9; ++i) {
    const BlockDescriptor& d = r.descriptors[i];
    if (!d.present) continue;
    json.BeginObject();
    json.Member("type", BlockTypeName(i));
    // Positions in the report are offsets in the image; adding base makes them addresses in the
    // part. JSON has them as decimal numbers: with a base of 0x8000, offset 0x0123 becomes 33059,
    // which PrintInfo shows as 8123.
    json.Member("at", base + d.blockPos);
    json.Member("items", static_cast<int>(d.count));
    json.Member("item_size", static_cast<int>(d.itemSize));
    json.Member("size_at", base + d.sizeRef);
    json.EndObject();
  }
  json.EndArray();
  json.Member("write_position", base + r.writePos);
  json.Member("last_header", base + r.lastHeaderPos);
  json.EndObject();
}

void ChannelsJson(JsonWriter& json, const std::string& path,
                  const std::vector<ChannelRecord>& records, RadioType type) {
  json.BeginObject();
  json.Member("file", path);
  json.Member("model", ModelName(type));
  json.Key("channels").BeginArray();
  for (const ChannelRecord& r : records) {
    const auto f = ChannelFields(r);
    json.BeginObject();
    json.Member("channel", r.channelNumber);
    // Starts at 1 because column 0 is the channel number, already written from the record itself.
    // The fields and kCsvColumns are paired by index, so a column added to one must be added to
    // the other at the same place.
    for (size_t i = 1; i < f.size(); ++i) json.Member(kCsvColumns[i], f[i]);
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
}

// export IMAGE -o NAME: the pair of the image's channels and configuration.
int ExportImage(const Args& a, ToolContext& context) {
  // LoadRecords is not used here because the pair also needs the configuration, which only the
  // full report holds.
  const std::string* name = a.Value("-o");
  if (name == nullptr) return Usage(context, "export", "-o NAME is needed for an IMAGE");
  std::optional<RadioType> model;
  if (const std::string* m = a.Value("--model")) {
    model = ParseModel(*m);
    if (!model) return Usage(context, "export", "unknown model " + *m);
  }
  std::string error;
  ImageReport report;
  if (!LoadImageFile(a.positional[0], model, report, error, context.in)) {
    context.err << "eprom-tool export: " << error << "\n";
    return kExitTrouble;
  }
  if (!ImageAccepted(report)) {
    context.err << "eprom-tool export: " << a.positional[0] << ": verification "
                << VerificationText(report) << "; nothing written\n";
    return kExitFailed;
  }
  std::string channelPath;
  // The extension follows the type in the report, which may have been found from the image, so the
  // path can only be formed after loading. A NAME that does not fit that type is therefore
  // reported this late, still before anything is written.
  if (!ChannelPathOf(*name, report.type, channelPath, error))
    return Usage(context, "export", error);
  const std::string companionPath = CompanionPath(channelPath);
  const auto companion = EncodeCompanion(report.configuration);
  // Both files or neither.
  if (!WriteFiles(
          {OutputFile{channelPath, EncodeChannelFile(report.channels)},
           OutputFile{companionPath, std::vector<uint8_t>(companion.begin(), companion.end())}},
          error)) {
    context.err << "eprom-tool export: " << error << "\n";
    return kExitTrouble;
  }
  context.out << channelPath << ": " << CountChannels(report.channels.head())
              << " channels, companion " << companionPath << "\n";
  return kExitOk;
}

}  // namespace

// Returns the exit status as well as printing, so that a command can end with "return Usage(...)".
// The text goes to the error stream and leaves the output clean for CSV or JSON.
int Usage(ToolContext& context, const std::string& command, const std::string& message) {
  context.err << "eprom-tool " << command << ": " << message << "\n"
              << "Try 'eprom-tool " << command << " --help'.\n";
  return kExitUsage;
}

// Builds one line from the failed step. Step 2, for example, starts "failed at step 2 (checksum):
// " and goes on with the text for the model, the checksum in hex and what that checksum belongs
// to.
std::string VerificationText(const ImageReport& r) {
  const ImageVerification& v = r.verification;
  if (v.failedStep == 0) return "passed";
  // Indexed by failedStep, which runs from 1 to 4 here; entry 0 only keeps the indexes in line, as
  // a pass has already returned.
  static const char* const kSteps[] = {"", "parameter bytes", "checksum", "signature area",
                                       "block chain"};
  const VerifyErrorTexts texts = VerifyErrorTextsFor(r.type, v.failedStep, v.checksum);
  std::string text = "failed at step " + std::to_string(v.failedStep) + " (" +
                     kSteps[v.failedStep] + "): " + texts.notThis;
  if (v.failedStep == 2) text += " Checksum " + Hex4(v.checksum) + "." + texts.belongs;
  // Only a chain failure has a further cause to tell. Any fault other than a bad type or a block
  // outside the image is reported as a loop.
  if (v.failedStep == 4) {
    text += v.chainFault == ChainFault::BadType   ? " A block of an unknown type."
            : v.chainFault == ChainFault::Outside ? " A block outside the image."
                                                  : " The chain loops.";
  }
  if (v.failedStep != 0 && r.decode.olderDecoded) text += " Decoded in the older layout.";
  return text;
}

// The one rule for whether an image's contents may be used: info takes its exit status from it,
// and channels and export give no records without it. An older-layout image cannot pass the block
// chain steps, so it is accepted on its decoding instead, provided that finished without failure.
bool ImageAccepted(const ImageReport& r) {
  return r.verification.failedStep == 0 || (r.decode.olderDecoded && !r.decode.olderFailed);
}

void PrintInfo(std::ostream& out, const ImageReport& r, bool blocks) {
  const EpromInfo& info = r.decode.info;
  const int channels = CountChannels(r.channels.head());
  out << "Model            : " << ModelName(r.type) << (r.modelFromImage ? " (from the image)" : "")
      << "\n";
  out << "Layout           : "
      << (r.decode.olderLayout ? "older (before Issue 3.0)" : "block chain") << "\n";
  if (!info.headingText.empty()) out << "Heading          : " << info.headingText << "\n";
  out << "EPROM ID         : " << EpromIdText(r) << "\n";
  out << "Title            : " << info.titleText << "\n";
  out << "Version          : " << info.versionText
      << (info.versionNote.empty() ? "" : "  " + info.versionNote) << "\n";
  out << "Radio Type       : " << info.radioTypeText << "\n";
  // The same rule as in InfoJson: one placeholder blanks both numbers, though their labels are
  // still printed.
  const bool realNumbers =
      info.orderText != kOrderPlaceholder && info.serialText != kSerialPlaceholder;
  out << "Order Number     : " << (realNumbers ? info.orderText : "") << "\n";
  out << "Serial Number    : " << (realNumbers ? info.serialText : "") << "\n";
  PrintConfiguration(out, ShownOf(r));
  out << "No. of Channels  : " << channels << "\n";
  for (size_t i = 0; i < info.dates.size(); ++i) {
    // The number is padded to two places so that the colon stays in the column of the other
    // labels. Date 0 is labelled "Made", so the first later run is "Programmed  1".
    char label[48];
    std::snprintf(label, sizeof label, "Programmed %2zu    : ", i);
    out << (i == 0 ? "Made             : " : label) << info.dates[i] << "\n";
  }
  out << "Verification     : " << VerificationText(r) << "\n";
  for (const DecodeNotice& n : r.decode.notices)
    out << "Decoding         : " << NoticeText(n.kind) << "\n";
  if (r.verification.failedStep == 0) {
    const Space space = SpaceOf(r);
    out << "Bytes used       : " << space.used << " of " << kImageSize << ", " << space.free
        << " free\n";
    // Left out when the run size is 0, which also guards the division.
    if (space.usualRun > 0)
      out << "Runs that fit    : " << space.free / space.usualRun << " more of about "
          << space.usualRun << " bytes (the average run so far)\n";
  }
  if (blocks) {
    // Unsigned for Hex4. The base turns image offsets into part addresses, so a block at offset
    // 0x0123 shows as 8123 when the image starts at 8000.
    const unsigned base = static_cast<unsigned>(PartBase(r.type));
    out << "Blocks (last of each type):\n";
    for (int i = 0; i < 9; ++i) {
      const BlockDescriptor& d = r.descriptors[i];
      if (!d.present) continue;
      // The names are padded to 15 columns, one more than "selective call" needs. std::left stays
      // in force on the stream, so std::right puts the alignment back after the name.
      out << "  " << std::left << std::setw(15) << BlockTypeName(i) << std::right << " at "
          << Hex4(base + d.blockPos) << "  items " << static_cast<int>(d.count) << " of "
          << static_cast<int>(d.itemSize) << " bytes (size at " << Hex4(base + d.sizeRef) << ")\n";
    }
    out << "  write position " << Hex4(base + r.writePos) << ", last header "
        << Hex4(base + r.lastHeaderPos) << "\n";
  }
}

int InfoCommand(const std::vector<std::string>& args, ToolContext& context) {
  Args a;
  std::string error;
  if (!ParseArgs(args, {"--model"}, {"--blocks", "--json"}, a, error))
    return Usage(context, "info", error);
  if (a.help) {
    context.out << kInfoHelp;
    return kExitOk;
  }
  if (a.positional.size() != 1) return Usage(context, "info", "one IMAGE is needed");
  std::optional<RadioType> model;
  if (const std::string* m = a.Value("--model")) {
    model = ParseModel(*m);
    if (!model) return Usage(context, "info", "unknown model " + *m);
  }
  ImageReport report;
  if (!LoadImageFile(a.positional[0], model, report, error, context.in)) {
    context.err << "eprom-tool info: " << error << "\n";
    return kExitTrouble;
  }
  const std::string shownName =
      a.positional[0] == kStandardInput ? "standard input" : a.positional[0];
  if (a.Has("--json")) {
    JsonWriter json(context.out);
    InfoJson(json, shownName, report);
  } else {
    context.out << shownName << "\n";
    PrintInfo(context.out, report, a.Has("--blocks"));
  }
  // Decided after the output, so an image that fails is still shown in full with the reason, and
  // only the status tells a script about it.
  return ImageAccepted(report) ? kExitOk : kExitFailed;
}

int ChannelsCommand(const std::vector<std::string>& args, ToolContext& context) {
  Args a;
  std::string error;
  if (!ParseArgs(args, {"--model"}, {"--csv", "--json"}, a, error))
    return Usage(context, "channels", error);
  if (a.help) {
    context.out << kChannelsHelp;
    return kExitOk;
  }
  if (a.positional.size() != 1)
    return Usage(context, "channels", "one IMAGE or CHANNELFILE is needed");
  // LoadRecords parses the model again without a check of its own, so an unknown name has to be
  // stopped here.
  if (const std::string* m = a.Value("--model"); m && !ParseModel(*m))
    return Usage(context, "channels", "unknown model " + *m);
  TableRecords table;
  if (!LoadRecords(a.positional[0], a, context.in, table, error)) {
    context.err << "eprom-tool channels: " << error << "\n";
    return kExitTrouble;
  }
  if (a.Has("--csv") && a.Has("--json"))
    return Usage(context, "channels", "--csv and --json exclude each other");
  const std::vector<ChannelRecord>& records = table.records;
  const RadioType type = table.type;
  const std::string& refused = table.refused;
  // The input could be read but its contents are not accepted, hence kExitFailed and not
  // kExitTrouble. It comes before all three output forms, so none of them prints an empty table
  // for such an image.
  if (!refused.empty()) {
    context.err << "eprom-tool channels: " << refused << "\n";
    return kExitFailed;
  }
  if (a.Has("--csv")) {
    context.out << ChannelsCsv(records, type);
    return kExitOk;
  }
  if (a.Has("--json")) {
    JsonWriter json(context.out);
    ChannelsJson(json, a.positional[0], records, type);
    return kExitOk;
  }
  // The limits only serve CellText in forming the cells; no record is checked or dropped here.
  const RadioLimits limits = LimitsFor(type, false);
  context.out << ModelName(type) << ": " << records.size() << " channels\n";
  context.out << "Chan TxRxFreq  Rx Freq  Options\n";
  for (const ChannelRecord& r : records) {
    // The options come last in the row and are trimmed, so the padding of that cell leaves no
    // blanks at the line's end.
    context.out << CellText(r, ChanField, type, limits) << " "
                << CellText(r, TxRxField, type, limits) << " " << CellText(r, RxField, type, limits)
                << " " << TrimSpaces(CellText(r, OptionsField, type, limits)) << "\n";
  }
  return kExitOk;
}

// Two commands under one name, told apart by the input's file name: a channel file gives CSV on
// the output stream, and anything else is taken as an image and written as a pair of files.
int ExportCommand(const std::vector<std::string>& args, ToolContext& context) {
  Args a;
  std::string error;
  if (!ParseArgs(args, {"--model", "-o"}, {}, a, error)) return Usage(context, "export", error);
  if (a.help) {
    context.out << kExportHelp;
    return kExitOk;
  }
  if (a.positional.size() != 1)
    return Usage(context, "export", "one CHANNELFILE or IMAGE is needed");
  if (!IsChannelFileName(a.positional[0])) return ExportImage(a, context);
  // A pair already fixes its model and its CSV goes to the output stream, so either option is
  // refused instead of being ignored.
  if (a.Value("-o") != nullptr || a.Value("--model") != nullptr)
    return Usage(context, "export", "-o and --model are for an IMAGE");
  ChannelPair pair;
  if (!LoadChannelPair(a.positional[0], pair, error)) {
    context.err << "eprom-tool export: " << error << "\n";
    return kExitTrouble;
  }
  context.out << ChannelsCsv(pair.records, pair.type);
  return kExitOk;
}

}  // namespace tavir::tool
