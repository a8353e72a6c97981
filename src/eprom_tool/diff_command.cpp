// diff: channels and configuration between two images, two channel file pairs, or an image
// and a pair (then: the channels a PROGRAM EPROM of the pair over the image would write).
#include <map>

#include "eprom_tool/channel_csv.h"
#include "eprom_tool/commands.h"

namespace tavir::tool {
namespace {

const char kDiffHelp[] =
    "usage: eprom-tool diff A B\n"
    "\n"
    "A and B are EPROM images or channel file pairs, in any mix. Lists the channels added\n"
    "(in B only), removed (in A only) and changed field by field, and the configuration\n"
    "changes (two-tone pairs, option SN, and for images the order and serial numbers).\n"
    "With image A and pair B it also lists the channels that PROGRAM EPROM would write\n"
    "from the pair over that EPROM: the new and changed ones, and the removed ones it\n"
    "marks deleted.\n"
    "Exit status: 0 no difference, 1 differences (or an input cannot be read), 2 bad\n"
    "usage.\n";

struct Side {
  bool image = false;
  RadioType type = Radio7340;
  std::map<uint16_t, ChannelRecord> channels;
  ConfigurationRecords configuration;
};

bool LoadSide(const std::string& path, Side& side, std::string& error) {
  if (IsChannelFileName(path)) {
    ChannelPair pair;
    if (!LoadChannelPair(path, pair, error)) return false;
    side.type = pair.type;
    for (const ChannelRecord& r : pair.records) side.channels[r.channelNumber] = r;
    side.configuration = pair.configuration;
    return true;
  }
  ImageReport report;
  if (!LoadImageFile(path, std::nullopt, report, error)) return false;
  side.image = true;
  side.type = report.type;
  for (const ChannelRecord& r : RecordsOf(report.channels)) side.channels[r.channelNumber] = r;
  side.configuration = report.configuration;
  return true;
}

std::string PairText(const TonePair& p) {
  return std::to_string(p.toneA) + "/" + std::to_string(p.toneB);
}

}  // namespace

int DiffCommand(const std::vector<std::string>& args, ToolContext& context) {
  Args a;
  std::string error;
  if (!ParseArgs(args, {}, {}, a, error)) return Usage(context, "diff", error);
  if (a.help) {
    context.out << kDiffHelp;
    return kExitOk;
  }
  if (a.positional.size() != 2) return Usage(context, "diff", "two inputs A and B are needed");
  Side sides[2];
  for (int i = 0; i < 2; ++i) {
    if (!LoadSide(a.positional[i], sides[i], error)) {
      context.err << "eprom-tool diff: " << error << "\n";
      return kExitFailed;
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
  for (const auto& [number, r] : A.channels) {
    if (B.channels.count(number) == 0) {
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
  if (A.image && !B.image) {
    // The channels a programming run takes: those not on the EPROM or different there by
    // the bytes the EPROM keeps, and the deletion marks of the removed ones.
    int program = 0;
    int deleted = 0;
    std::string numbers;
    for (const auto& [number, r] : B.channels) {
      const auto it = A.channels.find(number);
      if (it != A.channels.end() && RecordsEqual(it->second, r)) continue;
      numbers += " " + std::to_string(number);
      ++program;
    }
    for (const auto& [number, r] : A.channels)
      if (B.channels.count(number) == 0) ++deleted;
    out << "PROGRAM EPROM would write " << program << " channel record" << (program == 1 ? "" : "s")
        << (numbers.empty() ? "" : ":" + numbers) << ", mark " << deleted << " deleted";
    // Loading a pair over a decoded EPROM marks the records whose settings it changes.
    const bool twoTone = ca.twoTonePairs != cb.twoTonePairs;
    const bool general = ca.optionSN != cb.optionSN;
    out << (general ? ", a new general record" : "") << (twoTone ? ", a new two-tone record" : "")
        << " and the programming date\n";
  }
  if (differences == 0) out << "no differences\n";
  return differences == 0 ? kExitOk : kExitFailed;
}

}  // namespace tavir::tool
