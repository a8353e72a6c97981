// diff: channels and configuration between two images, two channel file pairs, or an image
// and a pair (then: what a PROGRAM EPROM of the pair over the image would write, planned by
// the programmer's own core).
#include <cstdio>
#include <map>
#include <memory>

#include "chanfile/channel_file_format.h"
#include "channels/channel_fields.h"
#include "eprom/programming_plan.h"
#include "eprom_tool/channel_csv.h"
#include "eprom_tool/commands.h"

namespace tavir::tool {
namespace {

const char kDiffHelp[] =
    "usage: eprom-tool diff A B [--global FILE] [-o FILE]\n"
    "\n"
    "A and B are EPROM images or channel file pairs, in any mix (one image may be -,\n"
    "standard input). Lists the channels added (in B only), removed (in A only) and\n"
    "changed field by field, and the configuration changes (two-tone pairs, option SN,\n"
    "and for images the order and serial numbers). With image A and pair B it also shows\n"
    "exactly what PROGRAM EPROM would write after SELECT FILE loaded the pair over that\n"
    "EPROM (the pair's channels are added to the EPROM's, so a channel the pair leaves out\n"
    "is listed as kept; none is deleted): the channel records with their fields, the deletions\n"
    "marked, the configuration records, the programming date, the bytes used and the\n"
    "addresses written, or EPROM FULL, or where SELECT FILE and the validation would\n"
    "stop.\n"
    "  --global FILE  the global configuration file CHOOSE FILE picks\n"
    "  -o FILE        write the 32 KiB image PROGRAM EPROM would burn to FILE\n"
    "Exit status: 0 no difference, 1 differences, 2 bad usage or a file that cannot be\n"
    "read or written.\n";

// The head of a global configuration file that CHOOSE FILE's records are searched in.
constexpr size_t kGlobalFileSearched = 5000;

struct Side {
  bool image = false;
  std::unique_ptr<ImageReport> report;  // of an image
  std::unique_ptr<ChannelPair> pair;    // of a pair
  RadioType type = Radio7340;
  std::map<uint16_t, ChannelRecord> channels;
  ConfigurationRecords configuration;
};

bool LoadSide(const std::string& path, std::istream* in, Side& side, std::string& error) {
  if (IsChannelFileName(path)) {
    side.pair = std::make_unique<ChannelPair>();
    ChannelPair& pair = *side.pair;
    if (!LoadChannelPair(path, pair, error)) return false;
    side.type = pair.type;
    for (const ChannelRecord& r : pair.records) side.channels[r.channelNumber] = r;
    side.configuration = pair.configuration;
    return true;
  }
  side.report = std::make_unique<ImageReport>();
  ImageReport& report = *side.report;
  if (!LoadImageFile(path, std::nullopt, report, error, in)) return false;
  side.image = true;
  side.type = report.type;
  for (const ChannelRecord& r : RecordsOf(report.channels)) side.channels[r.channelNumber] = r;
  side.configuration = report.configuration;
  return true;
}

std::string PairText(const TonePair& p) {
  return std::to_string(p.toneA) + "/" + std::to_string(p.toneB);
}

std::string Hex4(long v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04lX", v);
  return buf;
}

void CopyInto(ChannelList& list, const ChannelList& from, RadioType type) {
  ChannelNode* at = list.head();
  for (const ChannelNode* n = from.first(); n != nullptr; n = n->next) {
    InsertAfter(at, type);
    at->record = n->record;
  }
}

// The state SELECT FILE leaves after loading the pair over the decoded EPROM: the pair's
// channels added to the EPROM's (one of the same number replaced) as far as the model holds
// them, the pair's two-tone pairs and option SN in the configuration, each a change when it
// differs from the part. Says where the loading would stop.
void LoadPairOver(ChannelList& working, ConfigurationRecords& c, const ChannelPair& pair,
                  RadioType type, std::ostream& out) {
  const int maxChannels = LimitsFor(type, c.optionH).maxChannels;
  int n = CountChannels(working.head());
  if (n > maxChannels - 2) {
    out << "SELECT FILE would add no channel of the pair: the EPROM holds " << n
        << " channels already\n";
  } else {
    for (const ChannelRecord& r : pair.records) {
      if (++n > maxChannels) {
        out << "SELECT FILE would stop before channel " << r.channelNumber << ": a "
            << ModelName(type) << " holds " << maxChannels << " channels\n";
        break;
      }
      ChannelNode* at = working.head();
      bool found = false;
      FindChannel(static_cast<int16_t>(r.channelNumber), at, found);
      if (found) {
        --n;
        if (at == working.head()) continue;  // number 0 is the list head's: no channel
      } else {
        InsertAfter(at, type);
      }
      at->record = r;
    }
  }
  working.SortList();
  const TwoTonePairs pairsBefore = c.twoTonePairs;
  const bool optionSnBefore = c.optionSN;
  ApplyCompanion(pair.companion, c);
  if (c.twoTonePairs != pairsBefore) c.twoToneChanged = true;
  if (c.optionSN != optionSnBefore) c.generalChanged = true;
}

// The validation PROGRAM EPROM starts with; false when it would refuse the channels.
bool PassesValidation(const ChannelList& working, RadioType type, const RadioLimits& limits,
                      std::ostream& out) {
  bool pass = true;
  for (const ChannelNode* n = working.first(); n != nullptr; n = n->next) {
    const ChannelRecord& r = n->record;
    if (!WithinModelLimits(r, limits)) {
      out << "PROGRAM EPROM would refuse channel " << r.channelNumber
          << ": its number or a frequency lies outside the limits of a " << ModelName(type) << "\n";
      pass = false;
    }
    if (HasMarineRefusedOptions(r, type)) {
      out << "PROGRAM EPROM would refuse channel " << r.channelNumber
          << ": options LU and O are not available on marine transceivers\n";
      pass = false;
    }
  }
  return pass;
}

// What PROGRAM EPROM of the pair over the image writes, from the programmer's planning of
// the run. planned gets the image to burn; false when nothing would be burnt.
bool ShowProgramming(const ImageReport& image, const ChannelPair& pair,
                     const std::vector<uint8_t>* globalFile, ToolContext& context,
                     EpromImage& planned) {
  std::ostream& out = context.out;
  if (image.verification.failedStep != 0) {
    out << "PROGRAM EPROM would not program this EPROM: it fails its verification at step "
        << image.verification.failedStep << "\n";
    return false;
  }
  const RadioType type = image.type;
  ChannelList working, eprom;
  CopyInto(working, image.channels, type);
  CopyInto(eprom, image.channels, type);
  ConfigurationRecords c = image.configuration;
  LoadPairOver(working, c, pair, type, out);
  const RadioLimits limits = LimitsFor(type, c.optionH);
  if (!PassesValidation(working, type, limits, out)) return false;
  if (globalFile != nullptr) c.configFromFile = true;
  const ProgrammingPlan plan = PlanProgramming(
      ProgrammingInput{image.image, image.descriptors, image.writePos, image.lastHeaderPos, working,
                       eprom, c, type, limits.modelId, globalFile, context.clock.Now()});
  for (const PlanStep& step : plan.steps)
    if (step.kind == PlanStepKind::RecordNotFound)
      out << "the global configuration file holds no record " << int(step.recordId)
          << ": its defaults are written\n";
  if (plan.missingBlock) {
    out << "PROGRAM EPROM would not program this EPROM: it has no " << BlockName(*plan.missingBlock)
        << " block to copy\n";
    return false;
  }
  if (plan.full) {
    out << "PROGRAM EPROM would stop: EPROM FULL !  No channels added.\n";
    return false;
  }
  if (!plan.checkPassed) {
    out << "PROGRAM EPROM would stop: the new EPROM contents failed their check\n";
    return false;
  }
  const size_t written = plan.channelsWritten.size();
  std::string numbers;
  for (const ChannelRecord& r : plan.channelsWritten)
    numbers += " " + std::to_string(r.channelNumber);
  std::string records;
  for (const PlannedRecord& r : plan.records)
    records += std::string(", a new ") + BlockName(r.type) + " record";
  out << "PROGRAM EPROM would write " << written << " channel record" << (written == 1 ? "" : "s")
      << (numbers.empty() ? "" : ":" + numbers) << ", mark " << plan.channelsMarked.size()
      << " deleted" << records << " and the programming date\n";
  for (const ChannelRecord& r : plan.channelsWritten) {
    const auto f = ChannelFields(r);
    out << "  channel " << r.channelNumber << ":";
    for (size_t i = 1; i < f.size(); ++i) out << " " << kCsvColumns[i] << "=\"" << f[i] << "\"";
    out << "\n";
  }
  for (uint16_t number : plan.channelsMarked) out << "  channel " << number << " marked deleted\n";
  // Addresses on the part: a 64 KiB part holds the image in its upper half.
  const long base = EpromSizeKiB(type) == 64 ? kImageSize : 0;
  for (const PlannedRecord& r : plan.records)
    out << "  " << BlockName(r.type) << " record: " << r.length << " bytes at "
        << Hex4(base + r.offset) << (r.fromGlobalFile ? " from the global configuration file" : "")
        << "\n";
  out << "  programming date " << DateText(plan.historyDate) << " in the history slot at "
      << Hex4(base + plan.historySlot) << "\n";
  int changed = 0, first = -1, last = -1;
  for (int i = 0; i < kImageSize; ++i) {
    if (image.image[i] == plan.build.image[i]) continue;
    ++changed;
    if (first < 0) first = i;
    last = i;
  }
  out << "  bytes used " << plan.build.writePos - image.writePos << " (write position "
      << Hex4(base + image.writePos) << " -> " << Hex4(base + plan.build.writePos) << "), "
      << changed << " bytes changed";
  if (changed > 0) out << " in " << Hex4(base + first) << "-" << Hex4(base + last);
  out << "\n";
  planned.assign(plan.build.image.begin(), plan.build.image.begin() + kImageSize);
  return true;
}

// The two-tone pairs, option SN and, between images, the order and serial numbers that
// differ, each on a line; gives how many.
int ConfigurationDifferences(const Side& A, const Side& B, std::ostream& out) {
  int differences = 0;
  const ConfigurationRecords& ca = A.configuration;
  const ConfigurationRecords& cb = B.configuration;
  for (int i = 0; i < 4; ++i) {
    if (ca.twoTonePairs[i] == cb.twoTonePairs[i]) continue;
    out << "two-tone pair T" << i + 1 << ": " << PairText(ca.twoTonePairs[i]) << " -> "
        << PairText(cb.twoTonePairs[i]) << "\n";
    ++differences;
  }
  if (ca.optionSN != cb.optionSN) {
    out << "option SN: " << (ca.optionSN ? "on" : "off") << " -> " << (cb.optionSN ? "on" : "off")
        << "\n";
    ++differences;
  }
  if (A.image && B.image) {
    if (ca.orderNumber != cb.orderNumber) {
      out << "order number: \"" << ca.orderNumber << "\" -> \"" << cb.orderNumber << "\"\n";
      ++differences;
    }
    if (ca.serialNumber != cb.serialNumber) {
      out << "serial number: \"" << ca.serialNumber << "\" -> \"" << cb.serialNumber << "\"\n";
      ++differences;
    }
  }
  return differences;
}

}  // namespace

int DiffCommand(const std::vector<std::string>& args, ToolContext& context) {
  Args a;
  std::string error;
  if (!ParseArgs(args, {"--global", "-o"}, {}, a, error)) return Usage(context, "diff", error);
  if (a.help) {
    context.out << kDiffHelp;
    return kExitOk;
  }
  if (a.positional.size() != 2) return Usage(context, "diff", "two inputs A and B are needed");
  if (a.positional[0] == kStandardInput && a.positional[1] == kStandardInput)
    return Usage(context, "diff", "standard input can stand for one input only");
  if ((a.Value("--global") != nullptr || a.Value("-o") != nullptr) &&
      (IsChannelFileName(a.positional[0]) || !IsChannelFileName(a.positional[1])))
    return Usage(context, "diff", "--global and -o need an image A and a channel file pair B");
  Side sides[2];
  for (int i = 0; i < 2; ++i) {
    if (!LoadSide(a.positional[i], context.in, sides[i], error)) {
      context.err << "eprom-tool diff: " << error << "\n";
      return kExitTrouble;
    }
  }
  const Side& A = sides[0];
  const Side& B = sides[1];
  std::ostream& out = context.out;
  int differences = 0;
  if (A.type != B.type) {
    out << "model: " << ModelName(A.type) << " -> " << ModelName(B.type) << "\n";
    ++differences;
  }
  // SELECT FILE adds a pair's channels to the EPROM's: one the pair leaves out stays.
  const bool loadedOver = A.image && !B.image;
  for (const auto& [number, r] : A.channels) {
    if (B.channels.count(number) != 0) continue;
    if (loadedOver) {
      out << "kept channel " << number << "\n";
    } else {
      out << "removed channel " << number << "\n";
      ++differences;
    }
  }
  for (const auto& [number, r] : B.channels) {
    const auto it = A.channels.find(number);
    if (it == A.channels.end()) {
      const auto f = ChannelFields(r);
      out << "added channel " << number << ": tx " << f[1] << " rx " << f[2] << "\n";
      ++differences;
      continue;
    }
    const auto fa = ChannelFields(it->second);
    const auto fb = ChannelFields(r);
    for (size_t i = 1; i < fa.size(); ++i) {
      if (fa[i] == fb[i]) continue;
      out << "channel " << number << " " << kCsvColumns[i] << ": \"" << fa[i] << "\" -> \"" << fb[i]
          << "\"\n";
      ++differences;
    }
  }
  differences += ConfigurationDifferences(A, B, out);
  if (A.image && !B.image) {
    std::vector<uint8_t> global;
    const std::string* globalPath = a.Value("--global");
    if (globalPath != nullptr && !ReadFileHead(*globalPath, kGlobalFileSearched, global, error)) {
      context.err << "eprom-tool diff: " << error << "\n";
      return kExitTrouble;
    }
    std::vector<uint8_t> planned;
    if (!ShowProgramming(*A.report, *B.pair, globalPath ? &global : nullptr, context, planned))
      ++differences;
    const std::string* output = a.Value("-o");
    if (output != nullptr) {
      if (planned.empty()) {
        context.err << "eprom-tool diff: " << *output << ": not written, nothing would be burnt\n";
        return kExitFailed;
      }
      if (!WriteFileBytes(*output, planned, error)) {
        context.err << "eprom-tool diff: " << error << "\n";
        return kExitTrouble;
      }
    }
  }
  if (differences == 0) out << "no differences\n";
  return differences == 0 ? kExitOk : kExitFailed;
}

}  // namespace tavir::tool
