// The configuration of an image or a channel file pair as eprom-tool shows it: the two-tone
// pairs in Hz as the two-tone editor shows them, option SN, and for an image the order and
// serial numbers of its general record; the changes between two of them; and the channels
// that would call with a pair that has no tones.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "channels/configuration.h"
#include "channels/tones.h"
#include "eprom_tool/image_input.h"
#include "eprom_tool/json_writer.h"

namespace tavir::tool {

struct ShownConfiguration {
  TwoTonePairs pairs = DefaultTwoTonePairs();
  bool optionSN = false;
  bool pairsFromImage = true;  // false: an image without a two-tone record, the defaults
  bool hasNumbers = false;     // an image's general record: the texts below are its own
  std::string orderNumber;
  std::string serialNumber;
};
ShownConfiguration ShownOf(const ImageReport& report);
ShownConfiguration ShownOf(const ConfigurationRecords& c);  // a pair's: no numbers

// "880/1240 Hz" (lower/higher; 0 for a place without a tone) or "no tones".
std::string PairHzText(const TwoTonePairs& pairs, int pair);
// The lines info shows: "Two-tone pairs   : T1 880/1240 Hz, ..." and "Option SN        : off".
void PrintConfiguration(std::ostream& out, const ShownConfiguration& c);

// One change of the configuration: "two-tone pair T3: no tones -> 1100/1700 Hz" (with the
// divisors when they differ and the Hz do not), "option SN: off -> on", "order number:
// "A" -> "B"".
struct ConfigurationChange {
  std::string what;  // "two-tone pair T3", "option SN", "order number", "serial number"
  std::string from;
  std::string to;
  std::string Text() const { return what + ": " + from + " -> " + to; }
};
// The two-tone pairs that differ.
std::vector<ConfigurationChange> TwoToneChanges(const ShownConfiguration& a,
                                                const ShownConfiguration& b);
// Option SN and, when both have them, the order and serial numbers.
std::vector<ConfigurationChange> GeneralChanges(const ShownConfiguration& a,
                                                const ShownConfiguration& b);

// The configuration to give a new channel file pair, from the image or channel file pair at
// path: a pair's companion is copied as it is, an image's configuration encoded into one.
// False with the reason when path cannot be read, or is an image that neither verifies nor
// decodes in the older layout.
bool LoadConfigurationSource(const std::string& path, ConfigurationRecords& c,
                             std::vector<uint8_t>& companion, std::string& error);

// The channel file of a pair to write: NAME with the model's extension, or NAME itself when
// it has that extension already. False with the reason for the extension of another model
// or of none, and for "-": standard output cannot hold two files.
bool ChannelPathOf(const std::string& name, RadioType model, std::string& channelPath,
                   std::string& error);

// "channel 5 uses two-tone pair T3, which has no tones in the configuration".
std::string WithoutTonesText(const ChannelWithoutTones& c);

// {"two_tone":[{"pair":"T1","lower_hz":880,"higher_hz":1240,"tone_a":1344,"tone_b":1894},
// ...],"option_sn":false[,"order_number":"...","serial_number":"..."]} as the value of the
// current key.
void ConfigurationJson(JsonWriter& json, const ShownConfiguration& c);
// {"what":...,"from":...,"to":...}
void ChangeJson(JsonWriter& json, const ConfigurationChange& change);

}  // namespace tavir::tool
