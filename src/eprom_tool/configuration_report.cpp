/*
 * Brings the configuration of an image or of a channel file pair into one form that can be
 * printed, compared or written as JSON. Both ShownOf overloads fill that form, and the change
 * functions compare two of them whatever their sources. It also loads a configuration for writing
 * a new pair and works out that pair's file name.
 */
#include "eprom_tool/configuration_report.h"

#include <filesystem>

#include "chanfile/channel_file_format.h"
#include "eprom_tool/commands.h"

namespace tavir::tool {

// Used for a pair's configuration, which brings no order or serial number; the members not set
// here keep their defaults.
ShownConfiguration ShownOf(const ConfigurationRecords& c) {
  ShownConfiguration s;
  s.pairs = c.twoTonePairs;
  s.optionSN = c.optionSN;
  return s;
}

ShownConfiguration ShownOf(const ImageReport& report) {
  ShownConfiguration s = ShownOf(report.configuration);
  // Without a two-tone record in the image the pairs shown are defaults, and this flag lets the
  // printed text say so.
  s.pairsFromImage = report.descriptors[DescriptorIndex(BlockTwoTone)].present;
  s.hasNumbers = report.configuration.epromDecoded;
  s.orderNumber = report.decode.info.orderText;
  s.serialNumber = report.decode.info.serialText;
  return s;
}

std::string PairHzText(const TwoTonePairs& pairs, int pair) {
  const ToneValues v = LoadToneValues(pairs);
  // Both tones must be zero; a pair with one tone still prints its two numbers.
  if (v[pair][0] == 0 && v[pair][1] == 0) return "no tones";
  return std::to_string(v[pair][0]) + "/" + std::to_string(v[pair][1]) + " Hz";
}

void PrintConfiguration(std::ostream& out, const ShownConfiguration& c) {
  out << "Two-tone pairs   : ";
  for (int p = 0; p < 4; ++p)
    out << (p == 0 ? "" : ", ") << "T" << p + 1 << " " << PairHzText(c.pairs, p);
  if (!c.pairsFromImage) out << " (the defaults: the image holds no two-tone record)";
  out << "\nOption SN        : " << (c.optionSN ? "on" : "off") << "\n";
}

std::vector<ConfigurationChange> TwoToneChanges(const ShownConfiguration& a,
                                                const ShownConfiguration& b) {
  std::vector<ConfigurationChange> changes;
  for (int p = 0; p < 4; ++p) {
    // Compares the stored divisors and not the hertz, so a change too small to show in hertz is
    // still found.
    if (a.pairs[p] == b.pairs[p]) continue;
    ConfigurationChange c{"two-tone pair T" + std::to_string(p + 1), PairHzText(a.pairs, p),
                          PairHzText(b.pairs, p)};
    // Divisors a hertz apart show the same; the divisors tell the change.
    if (c.from == c.to) {
      const auto divisors = [](const TonePair& t) {
        return " (divisors " + std::to_string(t.toneA) + "/" + std::to_string(t.toneB) + ")";
      };
      c.from += divisors(a.pairs[p]);
      c.to += divisors(b.pairs[p]);
    }
    changes.push_back(c);
  }
  return changes;
}

std::vector<ConfigurationChange> GeneralChanges(const ShownConfiguration& a,
                                                const ShownConfiguration& b) {
  std::vector<ConfigurationChange> changes;
  if (a.optionSN != b.optionSN)
    changes.push_back({"option SN", a.optionSN ? "on" : "off", b.optionSN ? "on" : "off"});
  // The numbers are compared only when both sides have them, so an image against a channel pair
  // does not report them as changed.
  if (a.hasNumbers && b.hasNumbers) {
    if (a.orderNumber != b.orderNumber)
      changes.push_back({"order number", "\"" + a.orderNumber + "\"", "\"" + b.orderNumber + "\""});
    if (a.serialNumber != b.serialNumber)
      changes.push_back(
          {"serial number", "\"" + a.serialNumber + "\"", "\"" + b.serialNumber + "\""});
  }
  return changes;
}

// Changes c and companion only once the source has been accepted, so a failure leaves the caller's
// values alone.
bool LoadConfigurationSource(const std::string& path, ConfigurationRecords& c,
                             std::vector<uint8_t>& companion, std::string& error) {
  if (IsChannelFileName(path)) {
    ChannelPair pair;
    if (!LoadChannelPair(path, pair, error)) return false;
    // Only these two fields are taken from a pair; the rest of c stays as the caller set it.
    c.twoTonePairs = pair.configuration.twoTonePairs;
    c.optionSN = pair.configuration.optionSN;
    companion = pair.companion;
    return true;
  }
  ImageReport report;
  if (!LoadImageFile(path, std::nullopt, report, error)) return false;
  // A file that loads may still fail verification, and its configuration would then not be
  // reliable.
  if (!ImageAccepted(report)) {
    error = path + ": its configuration is not known: the image's verification " +
            VerificationText(report);
    return false;
  }
  c.twoTonePairs = report.configuration.twoTonePairs;
  c.optionSN = report.configuration.optionSN;
  // Option H is only ever added: if the caller has set it, an image without it does not clear it.
  c.optionH = c.optionH || report.configuration.optionH;
  c.variantFlag = report.configuration.variantFlag;
  c.variantCode = report.configuration.variantCode;
  // Encoded after the fields above are set, so the companion agrees with c, including what the
  // caller had put there.
  const auto bytes = EncodeCompanion(c);
  companion.assign(bytes.begin(), bytes.end());
  return true;
}

// With a model whose extension is 40, "SITE" becomes "SITE.40", and "SITE.40" is taken as it is.
// The name is refused if it belongs to another model.
bool ChannelPathOf(const std::string& name, RadioType model, std::string& channelPath,
                   std::string& error) {
  channelPath = name;
  if (name == kStandardOutput) {
    error = std::string("-o - cannot stand for a channel file pair: the pair is two files (NAME.") +
            ModelExtension(model) + " and its companion); give a NAME";
    return false;
  }
  if (const auto given = ModelOfChannelFile(name)) {
    if (*given == model) return true;
    error = name + " is a channel file name of model " + ModelName(*given);
    return false;
  }
  // Looks at the file name only, so a dot in a directory, as in "v1.2/SITE", does no harm.
  if (std::filesystem::path(name).filename().string().find('.') != std::string::npos) {
    error = name + " has an extension of no model";
    return false;
  }
  channelPath += std::string(".") + ModelExtension(model);
  return true;
}

// The pair is stored from 0 and named from 1: pair 0 is T1.
std::string WithoutTonesText(const ChannelWithoutTones& c) {
  return "channel " + std::to_string(c.channel) + " uses two-tone pair T" +
         std::to_string(c.pair + 1) + ", which has no tones in the configuration";
}

// Gives the divisors beside the hertz, because different divisors can show the same hertz. The
// number members are left out, not written empty, when the source has none.
void ConfigurationJson(JsonWriter& json, const ShownConfiguration& c) {
  const ToneValues v = LoadToneValues(c.pairs);
  json.BeginObject();
  json.Key("two_tone").BeginArray();
  for (int p = 0; p < 4; ++p) {
    json.BeginObject();
    json.Member("pair", "T" + std::to_string(p + 1));
    json.Member("lower_hz", v[p][0]);
    json.Member("higher_hz", v[p][1]);
    json.Member("tone_a", c.pairs[p].toneA);
    json.Member("tone_b", c.pairs[p].toneB);
    json.EndObject();
  }
  json.EndArray();
  json.Member("two_tone_from_image", c.pairsFromImage);
  json.Member("option_sn", c.optionSN);
  if (c.hasNumbers) {
    json.Member("order_number", c.orderNumber);
    json.Member("serial_number", c.serialNumber);
  }
  json.EndObject();
}

void ChangeJson(JsonWriter& json, const ConfigurationChange& change) {
  json.BeginObject();
  json.Member("what", change.what);
  json.Member("from", change.from);
  json.Member("to", change.to);
  json.EndObject();
}

}  // namespace tavir::tool
