// mkimage: writes a synthetic channel EPROM image for the demo and for manual tests.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/text.h"
#include "tools/mkimage/mkimage.h"

namespace {

// NAME stands for the name the program was started by.
const char* kHelp =
    "Usage: NAME --model MODEL --out FILE [options]\n"
    "Writes a synthetic channel EPROM image of a TAVIR transceiver.\n"
    "\n"
    "  --model MODEL      7340, 7340S, 7340B, 7370 or 7370S\n"
    "  --out FILE         the data file to write\n"
    "  --channels N       factory channels 1..N (default 10), each one that CHANNEL ENTRY\n"
    "                     shows and lets go of with the default two-tone pairs\n"
    "  --any-options      the channels take every option bit at random instead (option A,\n"
    "                     S or E with a two-tone pair, options on inhibited channels, a\n"
    "                     simplex frequency below the transmit range): channels that the\n"
    "                     validation or CHANNEL ENTRY refuses\n"
    "  --runs N           further programming runs, each changing a few channels and\n"
    "                     adding a history date (default 0)\n"
    "  --deleted N        the last run deletes the N highest channels (default 0)\n"
    "  --signature N      length of the signature area, 1 to 255 (default 64)\n"
    "  --downward         the signature search runs from the top of the image down\n"
    "  --size KIB         32 or 64: a 64 KiB data file holds the image in its upper half\n"
    "                     (default: the part size of the model)\n"
    "  --order TEXT       order number of the general record (20 characters)\n"
    "  --serial TEXT      serial number of the general record (10 characters)\n"
    "  --older            the pre-Issue 3.0 layout (channels up to 99)\n"
    "  --base4000         with --older: addresses offset by 4000h\n"
    "  --seed N           the program area's bytes and the channels (default 1)\n"
    "  --help             this text\n"
    "  --version          the version of NAME\n";

// The text with NAME replaced by the program's name.
std::string Named(std::string text, const std::string& name) {
  // The search resumes behind the inserted name, so a program name that itself contains NAME is
  // not replaced again without end.
  for (size_t at = text.find("NAME"); at != std::string::npos;
       at = text.find("NAME", at + name.size()))
    text.replace(at, 4, name);
  return text;
}

// The match is exact, capital letters included; type keeps its value when no model fits.
bool ParseModel(const std::string& name, tavir::RadioType& type) {
  static const struct {
    const char* name;
    tavir::RadioType type;
  } kModels[] = {{"7340", tavir::Radio7340},
                 {"7340S", tavir::Radio7340S},
                 {"7340B", tavir::Radio7340B},
                 {"7370", tavir::Radio7370},
                 {"7370S", tavir::Radio7370S}};
  for (const auto& m : kModels) {
    if (name == m.name) {
      type = m.type;
      return true;
    }
  }
  return false;
}

bool ParseInt(const char* text, int lo, int hi, int& value) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // Refuses text without digits, text with anything behind them (12x) and values out of range. On
  // overflow strtol returns the largest or smallest long, which the range check refuses because
  // the limits used here lie inside it. On failure value stays as it was.
  if (end == text || *end != '\0' || v < lo || v > hi) return false;
  value = static_cast<int>(v);
  return true;
}

// Returns the exit status 2, so callers can report and leave in one statement.
int Fail(const std::string& name, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n(see %s --help)\n", name.c_str(), message.c_str(), name.c_str());
  return 2;
}

// What the command line asks for.
struct Options {
  tavir::RadioType type = tavir::Radio7370;
  bool haveModel = false;
  std::string out;
  // A size of 0 means not given; TakeOptions then puts in the model's part size.
  int channels = 10, runs = 0, deleted = 0, signature = 64, size = 0, seed = 1;
  bool downward = false, older = false, base4000 = false, anyOptions = false;
  std::string order, serial;
};

// An option that takes a value: whether `a` is one, and `ok` false when `v` is bad.
bool TakeValue(const std::string& a, const char* v, Options& o, bool& ok) {
  ok = true;
  if (a == "--model") {
    ok = o.haveModel = ParseModel(v, o.type);
  } else if (a == "--out") {
    o.out = v;
  } else if (a == "--channels") {
    // 501 is only a first bound; the model's own limit is checked in TakeOptions, because --model
    // may come after --channels.
    ok = ParseInt(v, 0, 501, o.channels);
  } else if (a == "--runs") {
    ok = ParseInt(v, 0, 200, o.runs);
  } else if (a == "--deleted") {
    ok = ParseInt(v, 0, 501, o.deleted);
  } else if (a == "--signature") {
    ok = ParseInt(v, 1, 255, o.signature);
  } else if (a == "--size") {
    // The range alone would let 33 to 63 through.
    ok = ParseInt(v, 32, 64, o.size) && (o.size == 32 || o.size == 64);
  } else if (a == "--seed") {
    ok = ParseInt(v, 0, 1 << 30, o.seed);
  } else if (a == "--order") {
    o.order = v;
  } else if (a == "--serial") {
    o.serial = v;
  } else {
    return false;
  }
  return true;
}

// Reads the command line into `o`; the exit status when mkimage ends here (help, version,
// a bad option or value), -1 when it goes on.
int TakeOptions(int argc, char** argv, const std::string& name, Options& o) {
  using namespace tavir;
  const auto fail = [&name](const std::string& message) { return Fail(name, message); };
  // Arguments are handled from left to right: --help or --version ends the run at once, but a bad
  // option before them is reported first.
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(Named(kHelp, name).c_str(), stdout);
      return 0;
    }
    if (a == "--version") {
      std::printf("%s %s\n", name.c_str(), VersionText().substr(0, 4).c_str());
      return 0;
    }
    if (a == "--downward") {
      o.downward = true;
    } else if (a == "--older") {
      o.older = true;
    } else if (a == "--base4000") {
      o.base4000 = true;
    } else if (a == "--any-options") {
      o.anyOptions = true;
    } else {
      // Anything that is not a flag takes the next argument as its value before TakeValue judges
      // the name. So an unknown name at the end of the line is reported as lacking a value, and
      // "--out --older" names a file called --older.
      const char* v = i + 1 < argc ? argv[++i] : nullptr;
      if (v == nullptr) return fail("option " + a + " needs a value");
      bool ok = true;
      if (!TakeValue(a, v, o, ok)) return fail("unknown option " + a);
      if (!ok) return fail("bad value for " + a + ": " + v);
    }
  }
  // From here on the checks need the whole command line, since the options may come in any order.
  if (!o.haveModel) return fail("--model is required (7340, 7340S, 7340B, 7370 or 7370S)");
  if (o.out.empty()) return fail("--out is required");
  const int maxChannels = LimitsFor(o.type, false).maxChannels;
  if (o.channels > maxChannels)
    return fail("a " + std::string(ModelName(o.type)) + " holds at most " +
                std::to_string(maxChannels) + " channels");
  // FurtherRuns counts down from the highest channel, so this keeps the deleted numbers at 1 or
  // above.
  if (o.deleted > o.channels) return fail("--deleted cannot exceed --channels");
  if (o.size == 0) o.size = EpromSizeKiB(o.type);
  return -1;
}

// The further programming runs: each retunes a few channels of `list`; the last (or one of
// its own when there is none) deletes the highest channels.
std::vector<tavir::mkimage::ProgrammingRun> FurtherRuns(
    const Options& o, const std::vector<tavir::ChannelRecord>& list) {
  using namespace tavir;
  std::vector<mkimage::ProgrammingRun> runs;
  for (int r = 0; r < o.runs; ++r) {
    mkimage::ProgrammingRun run;
    // Days stop at 28, so each date exists in its month: r = 13 gives 14 February 2006, 9:13. From
    // r = 60 the years start again at 1993.
    run.date = DateTime{1993 + r % 60, 1 + r % 12, 1 + r % 28, 9, r % 60, 0};
    // Each run retunes up to three channels, to frequencies inside both ranges (so
    // that a simplex channel's stays inside the transmit range).
    const RadioLimits l = LimitsFor(o.type, true);
    const int lo = std::max(l.rxMinKHz, l.txMinKHz);
    const int span = std::min(l.rxMaxKHz, l.txMaxKHz) - lo;
    // The index goes through the list three at a time and wraps: with 10 channels r = 0 takes
    // channels 1 to 3 and r = 3 takes 10, 1 and 2. The bound on o.channels keeps a run from taking
    // a channel twice and avoids a remainder by zero.
    for (int k = 0; k < 3 && k < o.channels; ++k) {
      ChannelRecord c = list[(r * 3 + k) % o.channels];
      // The remainder keeps the frequency at least 1 kHz below the top, which leaves room for the
      // unchanged 10 Hz part. With a wide enough span r = 0 gives lo + 100, 101 and 102.
      c.rxKHz = static_cast<uint16_t>(lo + (100 * (r + 1) + k) % span);
      run.channels.push_back(c);
    }
    // With 10 channels and 3 to delete the numbers are 10, 9 and 8.
    if (r == o.runs - 1)
      for (int d = 0; d < o.deleted; ++d)
        run.deleted.push_back(static_cast<uint16_t>(o.channels - d));
    runs.push_back(run);
  }
  // With no run to carry the deletions, one without channel records is added; it keeps
  // ProgrammingRun's default date.
  if (o.runs == 0 && o.deleted > 0) {
    mkimage::ProgrammingRun run;
    for (int d = 0; d < o.deleted; ++d)
      run.deleted.push_back(static_cast<uint16_t>(o.channels - d));
    runs.push_back(run);
  }
  return runs;
}

// The image the options describe; throws std::invalid_argument when it cannot be built.
tavir::EpromImage BuildImage(const Options& o) {
  using namespace tavir;
  // One seed serves the channels and the program area, so equal options give equal images.
  const std::vector<ChannelRecord> list = mkimage::SampleChannels(
      o.type, o.channels, static_cast<uint32_t>(o.seed), 1,
      o.anyOptions ? mkimage::SampleKind::AnyOptionBits : mkimage::SampleKind::Editable);
  // This path has no block chain: the signature, downward, runs, deleted, order and serial options
  // have no effect on it.
  if (o.older) {
    mkimage::OlderSpec plan;
    plan.base4000 = o.base4000;
    plan.channels = list;
    for (ChannelRecord& r : plan.channels) r.rxTenHz = static_cast<uint8_t>(r.rxTenHz / 10 * 10);
    plan.seed = static_cast<uint32_t>(o.seed);
    return mkimage::BuildOlderImage(plan);
  }
  mkimage::FactoryPlan plan;
  plan.type = o.type;
  plan.signatureLength = o.signature;
  plan.downward = o.downward;
  plan.seed = static_cast<uint32_t>(o.seed);
  plan.channels = list;
  // An empty text leaves the configuration's own default in place.
  if (!o.order.empty()) plan.configuration.orderNumber = o.order;
  if (!o.serial.empty()) plan.configuration.serialNumber = o.serial;
  plan.runs = FurtherRuns(o, list);
  return mkimage::BuildFactoryImage(plan);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tavir;
  const std::string name = ProgramName(argc > 0 ? argv[0] : nullptr, "mkimage");
  Options o;
  if (const int status = TakeOptions(argc, argv, name, o); status >= 0) return status;
  EpromImage image;
  // Catches plans that overfill the image or for which no layout is found; they end with status 2.
  // The output file is not open yet, so such a failure leaves an existing file as it was.
  try {
    image = BuildImage(o);
  } catch (const std::invalid_argument& e) {
    return Fail(name, e.what());
  }
  const std::vector<uint8_t> file = mkimage::DataFile(image, o.size);
  std::ofstream f(o.out, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  f.close();
  // Tested after close, so one check covers a failed open, a failed write and a failed final
  // flush.
  if (!f) return Fail(name, "cannot write " + o.out);
  std::printf("%s: %s image, %d KiB, %d channels, %d runs%s\n", o.out.c_str(), ModelName(o.type),
              o.size, o.channels, o.older ? 0 : o.runs,
              o.older ? (o.base4000 ? ", older layout, base 4000h" : ", older layout") : "");
  return 0;
}
