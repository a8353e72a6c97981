// program: the write of read, write and verify. The part is read first; a channel file pair
// is loaded over it as SELECT FILE does and planned as diff plans it, an image is checked
// against it; the plan is shown and, once agreed, burnt by the programmer's own device steps
// (link/programming_run.h); then the part is read back and compared.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <istream>
#include <memory>
#include <sstream>

#include "eprom/image_archive.h"
#include "eprom/programming_plan.h"
#include "eprom_tool/archive_store.h"
#include "eprom_tool/commands.h"
#include "eprom_tool/json_writer.h"
#include "eprom_tool/part_link.h"
#include "eprom_tool/programming_report.h"
#include "eprom_tool/progress.h"
#include "link/programming_run.h"
#include "platform/drives.h"
#include "platform/removal_on_signal.h"
#include "platform/text.h"

namespace tavir::tool {
namespace {

const char kProgramHelp[] =
    "usage: eprom-tool program FILE [--global GCF] [--order TEXT] [--serial TEXT]\n"
    "                          [--port P] [--baud N] [--yes] [--no-verify] [--dry-run]\n"
    "                          [--json] [-q] [--trace FILE]\n"
    "\n"
    "PROGRAM EPROM without the screens. The part in the MA1000's socket is read first.\n"
    "FILE is a channel file pair (its companion beside it): its channels are added to the\n"
    "part's as SELECT FILE does, its configuration (two-tone pairs, option SN) is taken,\n"
    "and what diff PART FILE shows is burnt. Or FILE is an image (32 KiB, or a whole 64 KiB\n"
    "part, as diff -o and read write them): burnt only when every byte keeps or clears the\n"
    "bits of the part, its checksum is the model's and its chain verifies.\n"
    "The plan is printed first, then the question \"Program the EPROM in the MA1000? [y/N]\"\n"
    "on the terminal (standard error); a refusal (a channel outside the model's limits or\n"
    "with LU or O on a marine model, as PROGRAM EPROM refuses, and also a channel whose\n"
    "two-tone pair has no tones, which PROGRAM EPROM burns; EPROM FULL, a blank 64 KiB\n"
    "part for an image of 32 KiB) sends nothing, and so does a part that holds FILE already\n"
    "(a plan that writes no channel, no record and no mark). The port stays open and locked\n"
    "from the read to the read-back: leave the part in the socket. The image burnt is kept\n"
    "in the archive. Afterwards the part is read back and compared.\n"
    "  --global GCF  the global configuration file CHOOSE FILE picks (with a pair)\n"
    "  --order TEXT, --serial TEXT\n"
    "                the order number (up to 20 characters) and the transceiver's serial\n"
    "                number (up to 10) for the general record, as PRINT CHANNELS takes\n"
    "                them: 0 to 9, A to Z and the characters between (stored in capitals,\n"
    "                padded with blanks); given, the general record is written. Without\n"
    "                them a general record keeps the numbers the part holds (with a pair)\n"
    "  --yes         program without the question (for scripts; needed without a terminal)\n"
    "  --no-verify   do not read the part back\n"
    "  --dry-run     read the part, print the plan and every refusal, program nothing\n"
    "  --json        one JSON object on standard output instead (see eprom-tool(1))\n"
    "  --port P      COM1, COM2 or a device path; --baud N 2400, 4800, 9600 or 19200\n"
    "                (without them, those of serial.437 in the working directory)\n"
    "  --trace FILE  every byte to and from the MA1000 with its time, as text\n"
    "  -q, --quiet   no progress bar and no notes\n"
    "Exit status: 0 programmed (and verified), the part holds FILE already, or with\n"
    "--dry-run it would be programmed; 1 refused by the rules, not agreed or the part\n"
    "reads back otherwise; 2 trouble (bad usage, a file, the link, the programmer's error\n"
    "text).\n";

constexpr const char* kImageFile = "image.bin";
constexpr const char* kWholeFile = "whole.bin";

bool IsBlank(const std::vector<uint8_t>& bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0xFF; });
}

// What is to be burnt and how the part reads afterwards.
struct Burn {
  RadioType type = Radio7340;
  EpromImage image;               // the 32 KiB image
  std::vector<uint8_t> whole;     // the whole 64 KiB device, when known
  std::vector<uint8_t> expected;  // the part as read, with the image at its place
  std::string what;               // what the result line says was written
};

// What the run found and did, for --json.
struct ProgramOutcome {
  bool read = false;
  size_t partBytes = 0;
  std::string readArchived;
  bool planned = false;  // a plan was made over the part read
  ProgrammingReport pairPlan;
  std::vector<std::string> refusals;  // of an image
  int bytesChanged = 0;
  size_t firstChanged = 0, lastChanged = 0;
  bool holds = false;
  bool sent = false;  // the programming run started
  std::string burnArchived;
  bool wholeDevice = false;
  std::string readBack = "not read";  // "as burnt", "otherwise", "failed"
  size_t differing = 0;
  std::string verdict = "trouble";
};

// The part as read with the image at its place (the upper half of a 64 KiB part).
std::vector<uint8_t> WithImage(const std::vector<uint8_t>& part, const EpromImage& image) {
  std::vector<uint8_t> out = part;
  std::copy(image.begin(), image.begin() + kImageSize,
            out.begin() + static_cast<long>(ImageOffsetInData(out.size())));
  return out;
}

// What the checks of an image or the plan of a pair make of it.
enum class ImageCheck { Refused, Holds, Burns };

// A pair, the part it is planned over, and the global file of --global (none without it).
struct PairOverPart {
  const ChannelPair& pair;
  const ImageReport& part;
  const std::vector<uint8_t>* global = nullptr;
};

// A pair over the part: what diff plans. A plan that writes no channel, no record and no
// mark would only date the part again: the part holds the pair already.
ImageCheck PlanPair(const std::string& name, const PairOverPart& over, ToolContext& context,
                    Burn& burn, ProgrammingReport& report) {
  const ChannelPair& pair = over.pair;
  const ImageReport& part = over.part;
  const std::vector<uint8_t>* global = over.global;
  EpromImage planned;
  const bool burns = PlanOver(part, pair, global, context, report, planned);
  PrintProgramming(context.out, report);
  if (!burns) return ImageCheck::Refused;
  if (report.written.empty() && report.marked.empty() && report.records.empty()) {
    context.out << "nothing to program: the part holds " << name
                << " already (only a programming date would be written)\n";
    return ImageCheck::Holds;
  }
  burn.image = planned;
  const size_t written = report.written.size();
  burn.what = std::to_string(written) + " channel record" + (written == 1 ? "" : "s");
  for (const RecordWritten& r : report.records)
    burn.what += std::string(", a ") + BlockName(r.type) + " record";
  burn.what += ", the programming date " + report.date + " (" +
               std::to_string(report.bytesChanged) + " bytes in " +
               Hex4(static_cast<size_t>(report.firstChanged)) + "-" +
               Hex4(static_cast<size_t>(report.lastChanged)) + ")";
  return ImageCheck::Burns;
}

// An image file: its bytes as read and what the cores make of it.
struct ImageFile {
  const std::vector<uint8_t>& bytes;
  const ImageReport& report;
};

// An image over the part: the checks of a burn that only clears bits, the reason printed
// when it may not be burnt.
ImageCheck CheckImage(const std::string& name, const ImageFile& image,
                      const std::vector<uint8_t>& part, ToolContext& context, Burn& burn,
                      ProgramOutcome& outcome) {
  const std::vector<uint8_t>& file = image.bytes;
  const ImageReport& fileReport = image.report;
  auto refuse = [&](const std::string& why) {
    context.err << "eprom-tool program: " << name << ": " << why << "; nothing was programmed\n";
    outcome.refusals.push_back(why);
    return ImageCheck::Refused;
  };
  const bool partBlank = IsBlank(part);
  const bool part64 = part.size() == kWholePartBytes;
  if (part64 && PartBytes(burn.type) != kWholePartBytes)
    return refuse("a " + std::string(ModelName(burn.type)) +
                  " image, but the part is a 64 KiB EPROM");
  if (!part64 && file.size() > part.size())
    return refuse("64 KiB, but the programmer sent " + std::to_string(part.size()) + " bytes");
  if (!partBlank) {
    const EpromImage partImage(part.begin() + static_cast<long>(ImageOffsetInData(part.size())),
                               part.end());
    const uint16_t sum = ImageWordSum(ImageView(partImage.data(), kImageSize));
    if (sum != ModelIdOf(burn.type))
      return refuse("a " + std::string(ModelName(burn.type)) +
                    " image, but the part's checksum is " + Hex4(sum) + ", not that of a " +
                    ModelName(burn.type) + " EPROM");
  }
  if (PartBytes(burn.type) == kWholePartBytes && partBlank &&
      file.size() == static_cast<size_t>(kImageSize))
    return refuse(
        "A blank 64k EPROM needs the whole device: the file holds only the image half (give "
        "a 64 KiB image)");
  // The bytes the file and the part both hold, from their ends.
  const size_t overlap = std::min(file.size(), part.size());
  size_t changed = 0, first = 0, last = 0;
  for (size_t i = 0; i < overlap; ++i) {
    const uint8_t want = file[file.size() - overlap + i];
    const uint8_t have = part[part.size() - overlap + i];
    const size_t at = part.size() - overlap + i;
    if ((have & want) != want)
      return refuse("byte " + Hex4(at) + " would need a bit from 0 to 1 (the part holds " +
                    Hex4(have).substr(2) + ", the file " + Hex4(want).substr(2) + ")");
    if (have == want) continue;
    if (changed++ == 0) first = at;
    last = at;
  }
  // Only the image half is programmed on a used part: the rest must be the part's already.
  if (part64 && file.size() == part.size() && !partBlank && changed > 0 &&
      first < ImageOffsetInData(part.size()))
    return refuse("its lower half differs from the part's at " + Hex4(first) +
                  ", and only the image half of a used part is programmed");
  burn.image = fileReport.image;
  outcome.bytesChanged = static_cast<int>(changed);
  outcome.firstChanged = first;
  outcome.lastChanged = last;
  burn.what = changed == 0
                  ? std::string("nothing changed")
                  : std::to_string(changed) + " bytes in " + Hex4(first) + "-" + Hex4(last);
  context.out << name << ": a " << ModelName(burn.type) << " image of "
              << RecordsOf(fileReport.channels).size() << " channels over the part: " << burn.what
              << "\n";
  if (changed == 0) {
    context.out << "nothing to program: the part holds " << name << " already\n";
    return ImageCheck::Holds;
  }
  if (part64 && file.size() == part.size()) burn.whole = file;
  return ImageCheck::Burns;
}

// The screens of the programmer, as lines: what is sent, the progress bar on a terminal.
class ToolRunHooks : public ProgrammingRunHooks {
 public:
  ToolRunHooks(ToolContext& context, const Burn& burn, ProgramOutcome& outcome)
      : context_(context), burn_(burn), outcome_(outcome) {}
  bool BeforeWrite(bool) override {
    std::string error;
    const std::string archived =
        ArchiveImage(context_, burn_.image, burn_.type, error, ArchiveKind::Burn);
    if (!error.empty()) context_.err << "eprom-tool program: archive: " << error << "\n";
    if (!archived.empty()) {
      context_.Notes() << "the image to burn archived as " << archived << "\n";
      outcome_.burnArchived = archived;
    }
    return true;
  }
  void Sending(bool wholeDevice) override {
    context_.Notes() << (wholeDevice ? "the part is blank: sending the whole device (64 KiB)"
                                     : "sending the image (32 KiB)")
                     << " to the MA1000\n";
  }
  TransferWatch Progress(int sizeKiB) override {
    // A send's length is known: the file the programmer receives.
    bar_ = std::make_unique<TransferBar>(sizeKiB * 1024 / kBlockBytes, context_.clock, context_.out,
                                         context_.Bar());
    TransferWatch watch;
    watch.onBlock = [this](int block) { bar_->Block(block); };
    return watch;
  }
  StepResult Send(Ma1000& device, Drives& drives, const std::string& fileName, int sizeKiB,
                  const std::function<void()>& afterCommand) override {
    const StepResult result =
        ProgrammingRunHooks::Send(device, drives, fileName, sizeKiB, afterCommand);
    if (bar_) bar_->Finish(result.Done());
    return result;
  }
  void BeforeProgram() override { context_.Notes() << "programming the EPROM...\n" << std::flush; }

 private:
  ToolContext& context_;
  const Burn& burn_;
  ProgramOutcome& outcome_;
  std::unique_ptr<TransferBar> bar_;
};

// The step of the run that failed: the commands it sent, or what it was.
std::string StepName(const ProgrammingRunResult& run) {
  switch (run.failedAt) {
    case RunStep::WakeUp:
      return "wake-up (ESC)";
    case RunStep::DeviceType:
      return "device type";
    case RunStep::Prepare:
      return "the files to send";
    case RunStep::Transfer:
      return "XMODEM send";
    case RunStep::Window:
    case RunStep::Write:
    case RunStep::Setting:
    case RunStep::Program:
      return run.failedCommands;
    case RunStep::None:
      break;
  }
  return "the run";
}

// Why the run failed, as the other link commands say it.
void ReportRun(ToolContext& context, const ProgrammingRunResult& run, const TransferOutcome& t) {
  std::ostream& err = context.err;
  err << "eprom-tool program: " << StepName(run) << ": ";
  const std::string text = ProgrammerText(run.reply);
  if (run.failedAt == RunStep::WakeUp)
    err << "the MA1000 does not answer the wake-up (no '+' to ESC)";
  else if (run.failedAt == RunStep::Transfer)
    err << (t.trouble.empty() ? "the transfer broke off" : t.trouble + ": the transfer broke off")
        << (text.empty() ? "" : ": the programmer answered \"" + text + "\"");
  else if (!text.empty())
    err << "the programmer answered \"" + text + "\"";
  else if (!run.acknowledged)
    err << "no echo or acknowledgement";
  else
    err << "no '+' prompt";
  err << (run.partReached ? ": the part may have changed; read it again before anything else"
                          : ": nothing was programmed")
      << ": Reset MA1000, check cables and try again\n";
}

// The read-back against what the part should now hold: the exit status.
int Verify(PartLink& link, ToolContext& context, const Burn& burn, ProgramOutcome& outcome) {
  std::vector<uint8_t> back;
  if (!link.Read(back, burn.type)) {
    context.err << "eprom-tool program: the part was programmed but could not be read back\n";
    outcome.readBack = "failed";
    return kExitTrouble;
  }
  const std::vector<uint8_t>& want = burn.whole.empty() ? burn.expected : burn.whole;
  const size_t n = std::min(back.size(), want.size());
  size_t differing = 0, first = 0, last = 0;
  for (size_t i = 0; i < n; ++i) {
    if (back[back.size() - n + i] == want[want.size() - n + i]) continue;
    if (differing++ == 0) first = back.size() - n + i;
    last = back.size() - n + i;
  }
  outcome.differing = differing;
  outcome.readBack = differing == 0 ? "as burnt" : "otherwise";
  if (differing == 0) return kExitOk;
  context.err << "eprom-tool program: the part reads back otherwise: " << differing
              << " bytes differ from what was burnt, in " << Hex4(first) << "-" << Hex4(last)
              << "\n";
  return kExitFailed;
}

// What program burns, from FILE: a channel file pair (with the global file of --global) or
// an image that verifies as a model's. An exit status when FILE cannot serve.
struct BurnSource {
  ChannelPair pair;
  ImageReport fileReport;
  std::vector<uint8_t> file, global;
};

std::optional<int> LoadBurnSource(const Args& a, ToolContext& context, bool isPair, Burn& burn,
                                  BurnSource& source) {
  const std::string& name = a.positional[0];
  std::string error;
  if (isPair) {
    if (!LoadChannelPair(name, source.pair, error)) {
      context.err << "eprom-tool program: " << error << "\n";
      return kExitTrouble;
    }
    burn.type = source.pair.type;
    if (const std::string* g = a.Value("--global");
        g && !ReadFileHead(*g, kGlobalFileSearched, source.global, error)) {
      context.err << "eprom-tool program: " << error << "\n";
      return kExitTrouble;
    }
    return std::nullopt;
  }
  EpromImage image;
  if (!ReadFileBytes(name, source.file, error, kDataFileKind) ||
      !ImageOfDataFile(source.file, image, error)) {
    context.err << "eprom-tool program: " << (error.find(name) == 0 ? "" : name + ": ") << error
                << "\n";
    return kExitTrouble;
  }
  ImageReport& fileReport = source.fileReport;
  Examine(image, std::nullopt, fileReport);
  if (!fileReport.modelFromImage) {
    context.err << "eprom-tool program: " << name << ": its checksum "
                << Hex4(ImageWordSum(ImageView(image.data(), kImageSize)))
                << " is the identification word of no model; nothing was programmed\n";
    return kExitFailed;
  }
  if (fileReport.verification.failedStep != 0) {
    context.err << "eprom-tool program: " << name
                << ": its chain does not verify: " << VerificationText(fileReport)
                << "; nothing was programmed\n";
    return kExitFailed;
  }
  burn.type = fileReport.type;
  return std::nullopt;
}

// The programming run itself: the files the programmer receives, in a private directory of
// their own, and the device steps PROGRAM EPROM runs, on the port held since the read. An
// exit status when it fails; burn.whole is the whole device when the run sent it.
std::optional<int> RunBurn(PartLink& link, ToolContext& context, Burn& burn,
                           ProgramOutcome& outcome) {
  std::string error;
  RemovalOnSignal removal;  // the directory goes with its files if a signal ends the program
  const std::filesystem::path dir = MakePrivateTempDirectory("eprom-tool-", &removal);
  if (dir.empty()) {
    context.err << "eprom-tool program: no temporary directory for the transfer: "
                << std::strerror(errno) << "\n";
    return kExitTrouble;
  }
  std::vector<uint8_t> image(burn.image.begin(), burn.image.begin() + kImageSize);
  bool written = WriteFileBytes((dir / kImageFile).string(), image, error);
  if (written && !burn.whole.empty())
    written = WriteFileBytes((dir / kWholeFile).string(), burn.whole, error);
  std::error_code ec;
  if (!written) {
    std::filesystem::remove_all(dir, ec);
    context.err << "eprom-tool program: " << error << "; nothing was programmed\n";
    return kExitTrouble;
  }
  Ma1000& device = *link.Device();
  std::array<std::string, 10> roots{};
  roots[2] = dir.string();
  Drives drives(roots, dir.string());
  const ProgrammingRunInput input{EpromSizeKiB(burn.type), kImageFile,
                                  burn.whole.empty() ? "" : kWholeFile, true};
  ToolRunHooks hooks(context, burn, outcome);
  outcome.sent = true;
  const ProgrammingRunResult run = RunProgramming(device, drives, input, hooks);
  std::filesystem::remove_all(dir, ec);
  outcome.wholeDevice = run.wholeDevice;
  if (run.wholeDeviceNeeded) {
    context.err << "eprom-tool program: the part in the socket is blank now: A blank 64k EPROM "
                   "needs the whole device read first; nothing was programmed\n";
    outcome.verdict = "refused";
    return kExitFailed;
  }
  if (!run.ok) {
    ReportRun(context, run, device.LastTransfer());
    return kExitTrouble;
  }
  if (run.wholeDevice && burn.whole.empty()) burn.whole = burn.expected;
  return std::nullopt;
}

// The number of option (--order, --serial) as PRINT CHANNELS stores it: in capitals, padded
// with blanks to width; "" when the option is not given. False with the reason for a text
// PRINT CHANNELS could not take.
bool TypedNumber(const Args& a, const std::string& option, size_t width, bool isPair,
                 std::string& number, std::string& error) {
  number.clear();
  const std::string* text = a.Value(option);
  if (text == nullptr) return true;
  if (!isPair) {
    error = option + " goes with a channel file pair";
    return false;
  }
  return TypedNumberOption(option, option == "--order" ? "order number" : "serial number", *text,
                           width, number, error);
}

// The numbers of --order and --serial, checked: "" for one not given.
struct TypedNumbers {
  std::string order;
  std::string serial;
};

// Reads the part as it is now into `part` and `partImage`, and keeps it in the archive as
// read does; false when it cannot be read.
bool TakePartAsItIs(PartLink& link, ToolContext& context, const Burn& burn, ProgramOutcome& outcome,
                    std::vector<uint8_t>& part, EpromImage& partImage) {
  if (!link.Read(part, burn.type)) return false;
  outcome.read = true;
  outcome.partBytes = part.size();
  std::string error;
  ImageOfDataFile(part, partImage, error);
  if (const std::string kept = ArchiveImage(context, partImage, burn.type, error); !kept.empty()) {
    context.Notes() << "the part as read archived as " << kept << "\n";
    outcome.readArchived = kept;
  }
  if (!error.empty()) context.err << "eprom-tool program: archive: " << error << "\n";
  return true;
}

// The exit status when the check sends nothing: refused, held already, or a dry run.
std::optional<int> SendsNothing(ImageCheck check, bool dryRun, ToolContext& context,
                                ProgramOutcome& outcome) {
  if (check == ImageCheck::Refused) {
    outcome.verdict = "refused";
    return kExitFailed;
  }
  if (check == ImageCheck::Holds) {
    outcome.holds = true;
    outcome.verdict = "holds already";
    return kExitOk;
  }
  if (dryRun) {
    context.out << "dry run: the part would be programmed; nothing was sent\n";
    outcome.verdict = "would burn";
    return kExitOk;
  }
  return std::nullopt;
}

// The question before the burn, on the terminal, never into standard output (the port is
// held meanwhile); whether the operator agreed.
bool AgreedToProgram(ToolContext& context, ProgramOutcome& outcome) {
  context.err << "Leave this EPROM in the MA1000's socket: the plan is for the part read.\n"
              << "Program the EPROM in the MA1000? [y/N] " << std::flush;
  std::string answer;
  std::getline(*context.in, answer);
  if (answer == "y" || answer == "Y" || answer == "yes" || answer == "YES") return true;
  context.out << "nothing was programmed\n";
  outcome.verdict = "not agreed";
  return false;
}

// The burn and, unless --no-verify, the read-back; the exit status.
int BurnAndReadBack(const Args& a, PartLink& link, ToolContext& context, Burn& burn,
                    ProgramOutcome& outcome) {
  if (const auto status = RunBurn(link, context, burn, outcome)) return *status;
  const bool verify = !a.Has("--no-verify");
  if (verify) {
    if (const int status = Verify(link, context, burn, outcome); status != kExitOk) {
      if (status == kExitFailed) outcome.verdict = "reads back otherwise";
      return status;
    }
  }
  context.out << "programmed: " << burn.what
              << (verify ? "; the part reads back as burnt" : "; not read back (--no-verify)")
              << "\n";
  outcome.verdict = "programmed";
  return kExitOk;
}

// The run after the arguments: the exit status, and what it found and did in outcome.
int Program(const Args& a, const TypedNumbers& numbers, ToolContext& context,
            ProgramOutcome& outcome) {
  const std::string& name = a.positional[0];
  const bool isPair = IsChannelFileName(name);
  const bool dryRun = a.Has("--dry-run");
  const bool ask = !a.Has("--yes") && !dryRun;
  Burn burn;
  BurnSource source;
  if (const auto status = LoadBurnSource(a, context, isPair, burn, source)) {
    if (*status == kExitFailed) outcome.verdict = "refused";
    return *status;
  }
  // The part as it is now, kept in the archive as read does. The port stays open and locked
  // from here to the read-back: no other program reaches the part in between.
  PartLink link(a, context, "program");
  std::vector<uint8_t> part;
  EpromImage partImage;
  if (!TakePartAsItIs(link, context, burn, outcome, part, partImage)) return kExitTrouble;

  ImageCheck check = ImageCheck::Burns;
  outcome.planned = true;
  if (isPair) {
    if (!numbers.order.empty()) source.pair.configuration.orderNumber = numbers.order;
    if (!numbers.serial.empty()) source.pair.configuration.serialNumber = numbers.serial;
    ImageReport partReport;
    Examine(partImage, burn.type, partReport);
    const PairOverPart over{source.pair, partReport,
                            a.Value("--global") ? &source.global : nullptr};
    check = PlanPair(name, over, context, burn, outcome.pairPlan);
    if (check == ImageCheck::Refused)
      context.err << "eprom-tool program: " << name << ": nothing was programmed\n";
  } else {
    check =
        CheckImage(name, ImageFile{source.file, source.fileReport}, part, context, burn, outcome);
  }
  if (const auto status = SendsNothing(check, dryRun, context, outcome)) return *status;
  burn.expected = WithImage(part, burn.image);
  // A 64 KiB part read whole gives the whole device for a blank part in the socket.
  if (burn.whole.empty() && part.size() == kWholePartBytes && !IsBlank(part))
    burn.whole = burn.expected;
  if (ask && !AgreedToProgram(context, outcome)) return kExitFailed;
  return BurnAndReadBack(a, link, context, burn, outcome);
}

void OutcomeJson(std::ostream& out, const Args& a, const ProgramOutcome& o) {
  JsonWriter json(out);
  const bool isPair = IsChannelFileName(a.positional[0]);
  json.BeginObject();
  json.Member("file", a.positional[0]);
  json.Member("kind", isPair ? "pair" : "image");
  json.Member("dry_run", a.Has("--dry-run"));
  json.Key("read");
  if (o.read) {
    json.BeginObject();
    json.Member("bytes", static_cast<unsigned long>(o.partBytes));
    json.Key("archived");
    if (o.readArchived.empty())
      json.Null();
    else
      json.String(o.readArchived);
    json.EndObject();
  } else {
    json.Null();
  }
  json.Key("plan");
  if (!o.planned) {
    json.Null();
  } else if (isPair) {
    ProgrammingJson(json, o.pairPlan);
  } else {
    json.BeginObject();
    json.Member("burns", o.refusals.empty());
    json.Key("messages").BeginArray();
    for (const std::string& m : o.refusals) json.String(m);
    json.EndArray();
    if (o.refusals.empty()) {
      json.Member("bytes_changed", o.bytesChanged);
      if (o.bytesChanged > 0) {
        json.Member("first_changed", static_cast<unsigned long>(o.firstChanged));
        json.Member("last_changed", static_cast<unsigned long>(o.lastChanged));
      }
    }
    json.EndObject();
  }
  json.Member("holds_already", o.holds);
  json.Key("burnt");
  if (o.sent) {
    json.BeginObject();
    json.Key("archived");
    if (o.burnArchived.empty())
      json.Null();
    else
      json.String(o.burnArchived);
    json.Member("whole_device", o.wholeDevice);
    json.Member("read_back", o.readBack);
    if (o.readBack == "otherwise")
      json.Member("bytes_differing", static_cast<unsigned long>(o.differing));
    json.EndObject();
  } else {
    json.Null();
  }
  json.Member("verdict", o.verdict);
  json.EndObject();
}

}  // namespace

int ProgramCommand(const std::vector<std::string>& args, ToolContext& context) {
  Args a;
  std::string error;
  if (!ParseArgs(args, LinkValueOptions({"--global", "--order", "--serial"}),
                 LinkFlagOptions({"--yes", "--no-verify", "--dry-run", "--json"}), a, error))
    return Usage(context, "program", error);
  if (a.help) {
    context.out << kProgramHelp;
    return kExitOk;
  }
  if (a.positional.size() != 1) return Usage(context, "program", "one FILE is needed");
  const bool isPair = IsChannelFileName(a.positional[0]);
  if (a.Value("--global") != nullptr && !isPair)
    return Usage(context, "program", "--global goes with a channel file pair");
  TypedNumbers numbers;
  if (!TypedNumber(a, "--order", 20, isPair, numbers.order, error) ||
      !TypedNumber(a, "--serial", 10, isPair, numbers.serial, error))
    return Usage(context, "program", error);
  if (!LinkArgsValid(a, context, error)) return Usage(context, "program", error);
  // Only a terminal can be asked; a script says --yes.
  const bool ask = !a.Has("--yes") && !a.Has("--dry-run");
  if (ask && (!context.inIsTerminal || context.in == nullptr)) {
    context.err << "eprom-tool program: standard input is not a terminal to ask on: give --yes "
                   "to program without the question; nothing was programmed\n";
    return kExitTrouble;
  }
  ProgramOutcome outcome;
  if (!a.Has("--json")) return Program(a, numbers, context, outcome);
  // The text goes nowhere, and no progress bar gets in the way of the JSON object.
  std::ostringstream text;
  ToolContext inner{text,       context.err,         context.serial,     context.clock,
                    false,      context.openDevice,  context.archiveDir, context.workDir,
                    context.in, context.inIsTerminal};
  const int status = Program(a, numbers, inner, outcome);
  OutcomeJson(context.out, a, outcome);
  return status;
}

}  // namespace tavir::tool
