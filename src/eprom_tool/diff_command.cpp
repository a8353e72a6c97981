// diff: channels and configuration between two images, two channel file pairs, or an image
// and a pair (then: what a PROGRAM EPROM of the pair over the image would write, planned by
// the programmer's own core).
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

#include "chanfile/channel_file_format.h"
#include "chanfile/pair_loading.h"
#include "channels/record_layout.h"
#include "channels/validation.h"
#include "eprom/programming_plan.h"
#include "eprom_tool/channel_csv.h"
#include "eprom_tool/commands.h"
#include "eprom_tool/configuration_report.h"
#include "eprom_tool/json_writer.h"
#include "eprom_tool/programming_report.h"
#include "platform/text.h"

namespace tavir::tool {
namespace {

// The option lines here mirror the lists DiffCommand hands to ParseArgs, and the exit statuses
// mirror what it and ShowPlanOver return, so a change on one side has to be made on the other.
const char kDiffHelp[] =
    "usage: eprom-tool diff A B [--global FILE] [-o FILE] [--json]\n"
    "\n"
    "A and B are EPROM images or channel file pairs, in any mix (one image may be -,\n"
    "standard input). Lists the channels added (in B only), removed (in A only) and\n"
    "changed field by field, and the configuration changes (two-tone pairs in Hz, option\n"
    "SN, and for images the order and serial numbers).\n"
    "With image A and pair B it also shows exactly what PROGRAM EPROM would write after\n"
    "SELECT FILE loaded the pair over that EPROM (the pair's channels are added to the\n"
    "EPROM's, so a channel the pair leaves out is listed as kept; none is deleted): the\n"
    "channel records with their fields, the deletions marked, each configuration record\n"
    "with how it changes, the configuration the part holds afterwards, the programming\n"
    "date, the bytes used and the addresses written, or EPROM FULL, or where SELECT FILE\n"
    "and the validation would stop (a channel whose two-tone pair has no tones in the\n"
    "configuration to be burnt is refused).\n"
    "  --global FILE  the global configuration file CHOOSE FILE picks\n"
    "  -o FILE        write the 32 KiB image PROGRAM EPROM would burn to FILE (- is\n"
    "                 standard output; the report then goes to standard error)\n"
    "  --json         one JSON object instead (see eprom-tool(1))\n"
    "Exit status: 0 no difference, 1 differences, 2 bad usage or a file that cannot be\n"
    "read or written.\n";

// One input of diff, usable only after LoadSide returned true. Then exactly one of report and pair
// is set, and image tells which. The channels are keyed by number, so both kinds of input are
// walked in ascending channel order whatever order their source had.
struct Side {
  bool image = false;
  std::unique_ptr<ImageReport> report;  // of an image
  std::unique_ptr<ChannelPair> pair;    // of a pair
  RadioType type = Radio7340;
  std::map<uint16_t, ChannelRecord> channels;
  ConfigurationRecords configuration;
  ShownConfiguration shown;
};

// The name alone decides the kind of input: a channel file name goes to the pair loader, anything
// else is read as an image. Both branches fill channels and shown alike, so the comparisons work
// on either. After false, side may be partly filled and error is what the caller prints.
bool LoadSide(const std::string& path, std::istream* in, Side& side, std::string& error) {
  if (IsChannelFileName(path)) {
    side.pair = std::make_unique<ChannelPair>();
    ChannelPair& pair = *side.pair;
    if (!LoadChannelPair(path, pair, error)) return false;
    side.type = pair.type;
    // Assigning by key means that of two records with the same number the later one stays.
    for (const ChannelRecord& r : pair.records) side.channels[r.channelNumber] = r;
    side.configuration = pair.configuration;
    side.shown = ShownOf(pair.configuration);
    return true;
  }
  side.report = std::make_unique<ImageReport>();
  ImageReport& report = *side.report;
  if (!LoadImageFile(path, std::nullopt, report, error, in)) return false;
  side.image = true;
  side.type = report.type;
  for (const ChannelRecord& r : RecordsOf(report.channels)) side.channels[r.channelNumber] = r;
  side.configuration = report.configuration;
  side.shown = ShownOf(report);
  return true;
}

// Copies the records in their order into nodes of list's own. Copying starts at the head, so list
// should come in empty, as both lists in PlanOver do.
void CopyInto(ChannelList& list, const ChannelList& from, RadioType type) {
  ChannelNode* at = list.head();
  for (const ChannelNode* n = from.first(); n != nullptr; n = n->next) {
    InsertAfter(at, type);
    at->record = n->record;
  }
}

// What SELECT FILE would say of loading the pair over the decoded EPROM: where it stops.
void ReportLoad(const LoadFindings& found, const ChannelPair& pair, RadioType type,
                std::vector<std::string>& messages) {
  // These messages do not end the planning: PlanOver carries on with whatever the working list
  // holds after the stop. stoppedAt is an index into the pair's records, not a channel number, and
  // is looked up only for FileFull. Any other stop value adds no message.
  if (found.stop == LoadStop::ListFull)
    messages.push_back("SELECT FILE would add no channel of the pair: the EPROM holds " +
                       std::to_string(found.channelsBefore) + " channels already");
  else if (found.stop == LoadStop::FileFull)
    messages.push_back("SELECT FILE would stop before channel " +
                       std::to_string(pair.records[found.stoppedAt].channelNumber) + ": a " +
                       ModelName(type) + " holds " + std::to_string(found.maxChannels) +
                       " channels");
}

// eprom-tool's rule over the findings of the validation PROGRAM EPROM starts with: it
// refuses what the programmer refuses and also a channel whose two-tone pair has no tones
// in the configuration to be burnt. False when the channels are refused.
bool PassesValidation(const ChannelFindings& found, RadioType type,
                      std::vector<std::string>& messages) {
  // Every fault gets its message, so one run shows all the channels to put right. A fault other
  // than OutsideLimits is worded as the one about LU and O, so a new ChannelFault value needs a
  // branch of its own.
  for (const FaultyChannel& f : found.faults) {
    const std::string channel = "PROGRAM EPROM would refuse channel " + std::to_string(f.channel);
    if (f.fault == ChannelFault::OutsideLimits)
      messages.push_back(channel + ": its number or a frequency lies outside the limits of a " +
                         ModelName(type));
    else
      messages.push_back(channel + ": options LU and O are not available on marine transceivers");
  }
  // The text from WithoutTonesText ends in "in the configuration", which the suffix completes:
  // "nothing would be burnt: channel 5 uses two-tone pair T3, which has no tones in the
  // configuration to be burnt".
  for (const ChannelWithoutTones& w : found.withoutTones)
    messages.push_back("nothing would be burnt: " + WithoutTonesText(w) + " to be burnt");
  return found.faults.empty() && found.withoutTones.empty();
}

// The plan's messages; true when PROGRAM EPROM would stop at one (a missing block, EPROM
// FULL, the contents check).
bool PlanStops(const ProgrammingPlan& plan, std::vector<std::string>& messages) {
  // A record missing from the global file is only a note and does not make the function return
  // true; the three tests below decide that.
  for (const PlanStep& step : plan.steps)
    if (step.kind == PlanStepKind::RecordNotFound)
      messages.push_back("the global configuration file holds no record " +
                         std::to_string(int(step.recordId)) + ": its defaults are written");
  // At most one of the three stops is reported, the first that applies: a plan that is both full
  // and failing its check reads as EPROM FULL.
  if (plan.missingBlock) {
    messages.push_back(std::string("PROGRAM EPROM would not program this EPROM: it has no ") +
                       BlockName(*plan.missingBlock) + " block to copy");
    return true;
  }
  if (plan.full) {
    messages.push_back("PROGRAM EPROM would stop: EPROM FULL !  No channels added.");
    return true;
  }
  if (!plan.checkPassed) {
    messages.push_back("PROGRAM EPROM would stop: the new EPROM contents failed their check");
    return true;
  }
  return false;
}

// What the burnable plan writes, as addresses on the part.
void ReportPlan(const ImageReport& image, const ProgrammingPlan& plan, ProgrammingReport& report) {
  // Call this only after PlanStops returned false, since it decodes and compares the planned image
  // as a finished one.
  const RadioType type = image.type;
  report.burns = true;
  report.written = plan.channelsWritten;
  report.marked = plan.channelsMarked;
  // The configuration records as the part will hold them: the planned image decoded.
  ImageReport after;
  Examine(plan.build.image, type, after);
  const ShownConfiguration before = ShownOf(image);
  report.after = ShownOf(after);
  // Addresses on the part: a 64 KiB part holds the image in its upper half.
  report.base = PartBase(type);
  for (const PlannedRecord& r : plan.records) {
    // Offsets in the plan count from the start of the image, so the base is added to each: with a
    // base of 0x8000, offset 0x0120 is reported as 0x8120. Only the general and two-tone records
    // get a list of changes; for other types it stays empty.
    RecordWritten w{r.type, r.length, report.base + r.offset, r.fromGlobalFile, {}};
    if (r.type == BlockGeneral) w.changes = GeneralChanges(before, report.after);
    if (r.type == BlockTwoTone) w.changes = TwoToneChanges(before, report.after);
    report.records.push_back(w);
  }
  report.date = DateText(plan.historyDate);
  report.historySlot = report.base + plan.historySlot;
  // first keeps the lowest differing offset and last is overwritten at each difference. If only
  // bytes 0x0010 and 0x7F00 differ, bytesChanged is 2 and the range runs from one to the other, so
  // it can span unchanged bytes. Without a difference both stay -1, and the two addresses mean
  // nothing; readers must test bytesChanged first.
  int first = -1, last = -1;
  for (int i = 0; i < kImageSize; ++i) {
    if (image.image[i] == plan.build.image[i]) continue;
    ++report.bytesChanged;
    if (first < 0) first = i;
    last = i;
  }
  report.firstChanged = report.base + first;
  report.lastChanged = report.base + last;
  // This is how far the write position moves, not how many bytes differ: from 0x2000 to 0x2040 it
  // is 64, whatever bytesChanged came to. The base would cancel out in the subtraction.
  report.bytesUsed = plan.build.writePos - image.writePos;
  report.writeFrom = report.base + image.writePos;
  report.writeTo = report.base + plan.build.writePos;
}

}  // namespace

// What PROGRAM EPROM of the pair over the image writes, from the programmer's planning of
// the run. planned gets the image to burn; false when nothing would be burnt.
bool PlanOver(const ImageReport& image, const ChannelPair& pair,
              const std::vector<uint8_t>* globalFile, ToolContext& context,
              ProgrammingReport& report, EpromImage& planned) {
  // The reasons land directly in the report, so the caller can print them after a false return
  // too. planned is assigned only at the very end; ShowPlanOver relies on it staying empty when
  // nothing would be burnt.
  std::vector<std::string>& messages = report.messages;
  // Zero means that no step failed. The test comes first because everything below builds on the
  // channels, descriptors and write position read from this image.
  if (image.verification.failedStep != 0) {
    messages.push_back(
        "PROGRAM EPROM would not program this EPROM: it fails its verification at step " +
        std::to_string(image.verification.failedStep));
    return false;
  }
  const RadioType type = image.type;
  // The pair is loaded into working only. eprom keeps the channels as the part has them, and the
  // planner is given both lists.
  ChannelList working, eprom;
  CopyInto(working, image.channels, type);
  CopyInto(eprom, image.channels, type);
  // A copy, because the loading and the typed numbers change it, while ReportPlan still needs the
  // image's own configuration for the values before the run.
  ConfigurationRecords c = image.configuration;
  // The state SELECT FILE leaves: the pair's channels added to the EPROM's, its two-tone
  // pairs and option SN in the configuration, each a change when it differs from the part.
  ReportLoad(LoadPairOver(working, c, type, pair.records, pair.companion), pair, type, messages);
  // Numbers typed for the run (program --order, --serial): the general record carries them.
  if (pair.configuration.orderNumber != kUntypedOrderNumber ||
      pair.configuration.serialNumber != kUntypedSerialNumber)
    c.generalChanged = true;
  // Each number is replaced on its own: with only an order number typed, the serial number stays
  // the image's, though the general record counts as changed either way.
  if (pair.configuration.orderNumber != kUntypedOrderNumber)
    c.orderNumber = pair.configuration.orderNumber;
  if (pair.configuration.serialNumber != kUntypedSerialNumber)
    c.serialNumber = pair.configuration.serialNumber;
  // The check has to see the merged channels and configuration, not the image's: the pair can
  // bring channels, and also the tones they call with.
  if (!PassesValidation(CheckChannels(working, type, c), type, messages)) return false;
  const RadioLimits limits = LimitsFor(type, c.optionH);
  // Giving a global file is enough to set the flag; its contents are not looked at here.
  if (globalFile != nullptr) c.configFromFile = true;
  // The designated initialisers must stay in the order in which ProgrammingInput declares its
  // members. The time comes from the context's clock, so a caller with a fixed clock gets a
  // repeatable plan time.
  const ProgrammingPlan plan = PlanProgramming(ProgrammingInput{
      .image = image.image,
      .descriptors = image.descriptors,
      .writePos = image.writePos,
      .lastHeaderPos = image.lastHeaderPos,
      .workingList = working,
      .epromList = eprom,
      .configuration = c,
      .radioType = type,
      .modelId = limits.modelId,
      .globalFile = globalFile,
      .now = context.clock.Now(),
      .runBefore = nullptr,
  });
  if (PlanStops(plan, messages)) return false;
  ReportPlan(image, plan, report);
  planned.assign(plan.build.image.begin(), plan.build.image.begin() + kImageSize);
  return true;
}

void PrintProgramming(std::ostream& out, const ProgrammingReport& p) {
  // Messages are printed even when the run would burn, since some are only notes. Without burns
  // the remaining fields were never filled in, so nothing more may be printed from them.
  for (const std::string& m : p.messages) out << m << "\n";
  if (!p.burns) return;
  const size_t written = p.written.size();
  // Each number brings its own leading space, so channels 5 and 12 give "2 channel records: 5 12";
  // with no channels the colon is dropped as well.
  std::string numbers;
  for (const ChannelRecord& r : p.written) numbers += " " + std::to_string(r.channelNumber);
  std::string records;
  for (const RecordWritten& r : p.records)
    records += std::string(", a new ") + BlockName(r.type) + " record";
  out << "PROGRAM EPROM would write " << written << " channel record" << (written == 1 ? "" : "s")
      << (numbers.empty() ? "" : ":" + numbers) << ", mark " << p.marked.size() << " deleted"
      << records << " and the programming date\n";
  for (const ChannelRecord& r : p.written) {
    const auto f = ChannelFields(r);
    out << "  channel " << r.channelNumber << ":";
    // Starts at 1 because the channel number, field 0, is already printed. The fields and
    // kCsvColumns are indexed together, so both must keep the same columns in the same order.
    for (size_t i = 1; i < f.size(); ++i) out << " " << kCsvColumns[i] << "=\"" << f[i] << "\"";
    out << "\n";
  }
  for (uint16_t number : p.marked) out << "  channel " << number << " marked deleted\n";
  for (const RecordWritten& r : p.records) {
    out << "  " << BlockName(r.type) << " record: " << r.length << " bytes at " << Hex4(r.at)
        << (r.fromGlobalFile ? " from the global configuration file" : "") << "\n";
    // Only these two types had their values compared in ReportPlan. For any other record an empty
    // change list says nothing, and it must not reach the line about unchanged values.
    if (r.type != BlockGeneral && r.type != BlockTwoTone) continue;
    if (r.type == BlockGeneral)
      out << "    order number \"" << p.after.orderNumber << "\", serial number \""
          << p.after.serialNumber << "\"\n";
    for (const ConfigurationChange& c : r.changes) out << "    " << c.Text() << "\n";
    if (r.changes.empty()) out << "    the values the part holds already\n";
  }
  out << "  configuration afterwards: ";
  for (int i = 0; i < 4; ++i)
    out << (i == 0 ? "" : ", ") << "T" << i + 1 << " " << PairHzText(p.after.pairs, i);
  out << ", option SN " << (p.after.optionSN ? "on" : "off") << "\n";
  out << "  programming date " << p.date << " in the history slot at " << Hex4(p.historySlot)
      << "\n";
  out << "  bytes used " << p.bytesUsed << " (write position " << Hex4(p.writeFrom) << " -> "
      << Hex4(p.writeTo) << "), " << p.bytesChanged << " bytes changed";
  if (p.bytesChanged > 0) out << " in " << Hex4(p.firstChanged) << "-" << Hex4(p.lastChanged);
  out << "\n";
}

namespace {

// The channel number is written as a JSON number, the other fields as the texts ChannelFields
// gives, under their CSV column names.
void ChannelJson(JsonWriter& json, const ChannelRecord& r) {
  const auto f = ChannelFields(r);
  json.BeginObject();
  json.Member("channel", r.channelNumber);
  for (size_t i = 1; i < f.size(); ++i) json.Member(kCsvColumns[i], f[i]);
  json.EndObject();
}

}  // namespace

// The same report as PrintProgramming, as one object. All keys after messages are there only when
// burns is true, so a reader has to test that first. Addresses are plain numbers here, not
// hexadecimal text.
void ProgrammingJson(JsonWriter& json, const ProgrammingReport& p) {
  json.BeginObject();
  json.Member("burns", p.burns);
  json.Key("messages").BeginArray();
  for (const std::string& m : p.messages) json.String(m);
  json.EndArray();
  if (p.burns) {
    json.Key("channels_written").BeginArray();
    for (const ChannelRecord& r : p.written) ChannelJson(json, r);
    json.EndArray();
    json.Key("channels_marked").BeginArray();
    for (uint16_t n : p.marked) json.Number(n);
    json.EndArray();
    json.Key("records").BeginArray();
    for (const RecordWritten& r : p.records) {
      json.BeginObject();
      json.Member("record", BlockName(r.type));
      json.Member("length", r.length);
      json.Member("at", r.at);
      json.Member("from_global_file", r.fromGlobalFile);
      if (r.type == BlockGeneral) {
        json.Member("order_number", p.after.orderNumber);
        json.Member("serial_number", p.after.serialNumber);
      }
      json.Key("changes").BeginArray();
      for (const ConfigurationChange& c : r.changes) ChangeJson(json, c);
      json.EndArray();
      json.EndObject();
    }
    json.EndArray();
    json.Key("configuration_after");
    ConfigurationJson(json, p.after);
    json.Member("date", p.date);
    json.Member("history_slot", p.historySlot);
    json.Member("bytes_used", p.bytesUsed);
    json.Member("write_position_from", p.writeFrom);
    json.Member("write_position_to", p.writeTo);
    json.Member("bytes_changed", p.bytesChanged);
    // Left out when no byte changes, because there is then no first or last address to give.
    if (p.bytesChanged > 0) {
      json.Member("first_changed", p.firstChanged);
      json.Member("last_changed", p.lastChanged);
    }
  }
  json.EndObject();
}

namespace {

// One differing field of a channel that both sides have; field is the CSV column name.
struct FieldChange {
  uint16_t channel;
  std::string field, from, to;
};

// The channels of A and B side by side, each difference also written on a line of out.
struct ChannelDifferences {
  std::vector<uint16_t> removed;
  std::vector<uint16_t> kept;  // left out by a pair loaded over an image: SELECT FILE keeps them
  std::vector<ChannelRecord> added;
  std::vector<FieldChange> changed;
  // Entries in removed, added and changed, but not in kept. changed counts fields, not channels:
  // one channel removed, one added and one with both tx and rx different make 4.
  int count = 0;
};

// Works in two passes: A's channels that B lacks, then all of B's, new or shared. The lines on out
// therefore list the removed or kept channels first and the added and changed ones after them,
// each group in ascending number.
ChannelDifferences CompareChannels(const Side& A, const Side& B, std::ostream& out) {
  ChannelDifferences d;
  // An image beside a pair: the pair's channels as the part would give them back, so that
  // what the part cannot keep (the spares, the model's own bits) is no difference.
  const bool partView = A.image != B.image;
  // In a part view exactly one side is an image, and its model decides what the part can keep.
  // When both sides are of one kind this value goes unused and the records are compared as they
  // are.
  const RadioType partType = A.image ? A.type : B.type;
  auto shown = [&](const Side& side, const ChannelRecord& r) {
    return partView && !side.image ? AsPartGivesBack(r, partType) : r;
  };
  // SELECT FILE adds a pair's channels to the EPROM's: one the pair leaves out stays.
  const bool loadedOver = A.image && !B.image;
  for (const auto& [number, r] : A.channels) {
    if (B.channels.count(number) != 0) continue;
    if (loadedOver) {
      out << "kept channel " << number << "\n";
      d.kept.push_back(number);
    } else {
      out << "removed channel " << number << "\n";
      d.removed.push_back(number);
      ++d.count;
    }
  }
  for (const auto& [number, r] : B.channels) {
    const auto it = A.channels.find(number);
    if (it == A.channels.end()) {
      const auto f = ChannelFields(r);
      out << "added channel " << number << ": tx " << f[1] << " rx " << f[2] << "\n";
      d.added.push_back(r);
      ++d.count;
      continue;
    }
    const auto fa = ChannelFields(shown(A, it->second));
    const auto fb = ChannelFields(shown(B, r));
    for (size_t i = 1; i < fa.size(); ++i) {
      if (fa[i] == fb[i]) continue;
      out << "channel " << number << " " << kCsvColumns[i] << ": \"" << fa[i] << "\" -> \"" << fb[i]
          << "\"\n";
      d.changed.push_back({number, kCsvColumns[i], fa[i], fb[i]});
      ++d.count;
    }
  }
  return d;
}

// What diff found between A and B.
struct Differences {
  int count = 0;  // a run that would be refused counts
  ChannelDifferences channels;
  std::vector<ConfigurationChange> configuration;
  // Stays null unless A is an image and B a pair; DiffJson then writes null under "programming".
  std::unique_ptr<ProgrammingReport> programming;  // of pair B over image A
};

// Writes to the command's real output, whereas the text lines of a --json run went into a buffer.
// All top-level keys are present in every object, with empty arrays where nothing was found.
void DiffJson(std::ostream& to, const Args& a, const Side& A, const Side& B,
              const Differences& found) {
  const int differences = found.count;
  const ChannelDifferences& channels = found.channels;
  const std::vector<ConfigurationChange>& configuration = found.configuration;
  const ProgrammingReport* programming = found.programming.get();
  JsonWriter json(to);
  json.BeginObject();
  json.Member("a", a.positional[0]);
  json.Member("b", a.positional[1]);
  json.Member("model_a", ModelName(A.type));
  json.Member("model_b", ModelName(B.type));
  json.Member("differences", differences);
  json.Key("removed").BeginArray();
  for (uint16_t n : channels.removed) json.Number(n);
  json.EndArray();
  json.Key("kept").BeginArray();
  for (uint16_t n : channels.kept) json.Number(n);
  json.EndArray();
  json.Key("added").BeginArray();
  for (const ChannelRecord& r : channels.added) ChannelJson(json, r);
  json.EndArray();
  json.Key("changed").BeginArray();
  for (const FieldChange& c : channels.changed) {
    json.BeginObject();
    json.Member("channel", c.channel);
    json.Member("field", c.field);
    json.Member("from", c.from);
    json.Member("to", c.to);
    json.EndObject();
  }
  json.EndArray();
  json.Key("configuration_a");
  ConfigurationJson(json, A.shown);
  json.Key("configuration_b");
  ConfigurationJson(json, B.shown);
  json.Key("configuration_changes").BeginArray();
  for (const ConfigurationChange& c : configuration) ChangeJson(json, c);
  json.EndArray();
  json.Key("programming");
  if (programming != nullptr) {
    ProgrammingJson(json, *programming);
  } else {
    json.Null();
  }
  json.EndObject();
}

// What PROGRAM EPROM would write with pair B loaded over image A, with -o the image it would
// burn, into found.programming. An exit status when the command ends here, else nothing;
// found.count counts a run that would be refused.
std::optional<int> ShowPlanOver(const Args& a, const Side& A, const Side& B, ToolContext& context,
                                std::ostream& out, Differences& found) {
  // A must be an image and B a pair, as the caller checks, because A.report and B.pair are
  // dereferenced below.
  found.programming = std::make_unique<ProgrammingReport>();
  ProgrammingReport& programming = *found.programming;
  int& differences = found.count;
  std::string error;
  std::vector<uint8_t> global;
  const std::string* globalPath = a.Value("--global");
  if (globalPath != nullptr && !ReadFileHead(*globalPath, kGlobalFileSearched, global, error)) {
    context.err << "eprom-tool diff: " << error << "\n";
    return kExitTrouble;
  }
  std::vector<uint8_t> planned;
  // A refused run counts as a difference, so the exit status is not 0 even when channels and
  // configuration agree.
  if (!PlanOver(*A.report, *B.pair, globalPath ? &global : nullptr, context, programming, planned))
    ++differences;
  // Printed before the output file is dealt with, so that the reasons for a refusal come ahead of
  // the message that nothing was written.
  PrintProgramming(out, programming);
  const std::string* output = a.Value("-o");
  if (output == nullptr) return std::nullopt;
  // The output path is not opened in this case, so a file already there keeps its contents. The
  // status is that of a difference, not of trouble: the inputs could be read.
  if (planned.empty()) {
    context.err << "eprom-tool diff: " << *output << ": not written, nothing would be burnt\n";
    return kExitFailed;
  }
  if (!WriteOutputFile(*output, planned, context.out, error)) {
    context.err << "eprom-tool diff: " << error << "\n";
    return kExitTrouble;
  }
  return std::nullopt;
}

}  // namespace

int DiffCommand(const std::vector<std::string>& args, ToolContext& context) {
  Args a;
  std::string error;
  if (!ParseArgs(args, {"--global", "-o"}, {"--json"}, a, error))
    return Usage(context, "diff", error);
  // Tested before the inputs are counted, so that asking for help works without A and B.
  if (a.help) {
    context.out << kDiffHelp;
    return kExitOk;
  }
  if (a.positional.size() != 2) return Usage(context, "diff", "two inputs A and B are needed");
  // The stream can be read through only once, so the second side would find it at its end.
  if (a.positional[0] == kStandardInput && a.positional[1] == kStandardInput)
    return Usage(context, "diff", "standard input can stand for one input only");
  // Both options matter only to ShowPlanOver, which runs for an image A and a pair B. The names
  // are tested the way LoadSide does it, so a wrong mix is refused before a file is read.
  if ((a.Value("--global") != nullptr || a.Value("-o") != nullptr) &&
      (IsChannelFileName(a.positional[0]) || !IsChannelFileName(a.positional[1])))
    return Usage(context, "diff", "--global and -o need an image A and a channel file pair B");
  // With the image on standard output, what diff says goes to standard error.
  const std::string* output = a.Value("-o");
  const bool imageOut = output != nullptr && *output == kStandardOutput;
  // The JSON text would be mixed with the bytes of the image.
  if (imageOut && a.Has("--json"))
    return Usage(context, "diff", "-o - and --json cannot both have standard output");
  Side sides[2];
  for (int i = 0; i < 2; ++i) {
    if (!LoadSide(a.positional[i], context.in, sides[i], error)) {
      context.err << "eprom-tool diff: " << error << "\n";
      return kExitTrouble;
    }
  }
  const Side& A = sides[0];
  const Side& B = sides[1];
  const bool asJson = a.Has("--json");
  // With --json the comparing functions still write their lines, into this buffer, which is never
  // printed; they need no second mode for it. The cast gives the branches of the conditional one
  // common type, std::ostream.
  std::ostringstream text;
  std::ostream& out = asJson     ? static_cast<std::ostream&>(text)
                      : imageOut ? context.err
                                 : context.out;
  Differences found;
  // A reference into found, so that what ShowPlanOver adds to found.count is seen by the tests at
  // the end.
  int& differences = found.count;
  if (A.type != B.type) {
    out << "model: " << ModelName(A.type) << " -> " << ModelName(B.type) << "\n";
    ++differences;
  }
  found.channels = CompareChannels(A, B, out);
  differences += found.channels.count;
  std::vector<ConfigurationChange>& configuration = found.configuration;
  configuration = TwoToneChanges(A.shown, B.shown);
  for (const ConfigurationChange& c : GeneralChanges(A.shown, B.shown)) configuration.push_back(c);
  for (const ConfigurationChange& c : configuration) {
    out << c.Text() << "\n";
    ++differences;
  }
  // Runs after the comparisons, so their lines precede the plan. A status returned here ends the
  // command at once, ahead of the JSON object and the closing line.
  if (A.image && !B.image) {
    if (const auto status = ShowPlanOver(a, A, B, context, out, found)) return *status;
  }
  // Can be decided only now: the model, the channels, the configuration and a refused run all add
  // to the count.
  if (differences == 0) out << "no differences\n";
  if (asJson) DiffJson(context.out, a, A, B, found);
  return differences == 0 ? kExitOk : kExitFailed;
}

}  // namespace tavir::tool
