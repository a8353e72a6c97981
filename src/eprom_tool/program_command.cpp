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

#include "eprom/image_archive.h"
#include "eprom/programming_plan.h"
#include "eprom_tool/archive_store.h"
#include "eprom_tool/commands.h"
#include "eprom_tool/part_link.h"
#include "eprom_tool/programming_report.h"
#include "eprom_tool/progress.h"
#include "link/programming_run.h"
#include "platform/drives.h"
#include "platform/removal_on_signal.h"

namespace tavir::tool {
namespace {

const char kProgramHelp[] =
    "usage: eprom-tool program FILE [--global GCF] [--port P] [--baud N] [--yes]\n"
    "                          [--no-verify]\n"
    "\n"
    "PROGRAM EPROM without the screens. The part in the MA1000's socket is read first.\n"
    "FILE is a channel file pair (its companion beside it): its channels are added to the\n"
    "part's as SELECT FILE does, its configuration (two-tone pairs, option SN) is taken,\n"
    "and what diff PART FILE shows is burnt. Or FILE is an image (32 KiB, or a whole 64 KiB\n"
    "part, as diff -o and read write them): burnt only when every byte keeps or clears the\n"
    "bits of the part, its checksum is the model's and its chain verifies.\n"
    "The plan is printed first, then the question \"Program the EPROM in the MA1000? [y/N]\"\n"
    "on a terminal; a refusal by the programmer's rules (a channel outside the model's\n"
    "limits, a two-tone pair without tones, EPROM FULL, a blank 64 KiB part for an image\n"
    "of 32 KiB) sends nothing. The image burnt is kept in the archive. Afterwards the part\n"
    "is read back and compared.\n"
    "  --global GCF  the global configuration file CHOOSE FILE picks (with a pair)\n"
    "  --yes         program without the question (for scripts; needed without a terminal)\n"
    "  --no-verify   do not read the part back\n"
    "  --port P      COM1, COM2 or a device path; --baud N 2400, 4800, 9600 or 19200\n"
    "                (without them, those of serial.437 in the working directory)\n"
    "Exit status: 0 programmed (and verified), 1 refused by the rules, not agreed or the\n"
    "part reads back otherwise, 2 trouble (bad usage, a file, the link, the programmer's\n"
    "error text).\n";

constexpr const char* kImageFile = "image.bin";
constexpr const char* kWholeFile = "whole.bin";

bool IsBlank(const std::vector<uint8_t>& bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0xFF; });
}

std::string Hex4(size_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04zX", v);
  return buf;
}

// What is to be burnt and how the part reads afterwards.
struct Burn {
  RadioType type = Radio7340;
  EpromImage image;               // the 32 KiB image
  std::vector<uint8_t> whole;     // the whole 64 KiB device, when known
  std::vector<uint8_t> expected;  // the part as read, with the image at its place
  std::string what;               // what the result line says was written
};

// The part as read with the image at its place (the upper half of a 64 KiB part).
std::vector<uint8_t> WithImage(const std::vector<uint8_t>& part, const EpromImage& image) {
  std::vector<uint8_t> out = part;
  std::copy(image.begin(), image.begin() + kImageSize, out.end() - kImageSize);
  return out;
}

// A pair over the part: what diff plans. False when nothing is to be burnt.
bool PlanPair(const ChannelPair& pair, const ImageReport& part, const std::vector<uint8_t>* global,
              ToolContext& context, Burn& burn) {
  ProgrammingReport report;
  EpromImage planned;
  const bool burns = PlanOver(part, pair, global, context, report, planned);
  PrintProgramming(context.out, report);
  if (!burns) return false;
  burn.image = planned;
  const size_t written = report.written.size();
  burn.what = std::to_string(written) + " channel record" + (written == 1 ? "" : "s");
  for (const RecordWritten& r : report.records)
    burn.what += std::string(", a ") + BlockName(r.type) + " record";
  burn.what += ", the programming date " + report.date + " (" +
               std::to_string(report.bytesChanged) + " bytes in " +
               Hex4(static_cast<size_t>(report.firstChanged)) + "-" +
               Hex4(static_cast<size_t>(report.lastChanged)) + ")";
  return true;
}

// What the checks of an image make of it.
enum class ImageCheck { Refused, Holds, Burns };

// An image over the part: the checks of a burn that only clears bits, the reason printed
// when it may not be burnt.
ImageCheck CheckImage(const std::string& name, const std::vector<uint8_t>& file,
                      const ImageReport& fileReport, const std::vector<uint8_t>& part,
                      ToolContext& context, Burn& burn) {
  auto refuse = [&](const std::string& why) {
    context.err << "eprom-tool program: " << name << ": " << why << "; nothing was programmed\n";
    return ImageCheck::Refused;
  };
  const bool partBlank = IsBlank(part);
  const bool part64 = part.size() == static_cast<size_t>(2 * kImageSize);
  if (part64 && EpromSizeKiB(burn.type) != 64)
    return refuse("a " + std::string(ModelName(burn.type)) +
                  " image, but the part is a 64 KiB EPROM");
  if (!part64 && file.size() > part.size())
    return refuse("64 KiB, but the programmer sent " + std::to_string(part.size()) + " bytes");
  if (!partBlank) {
    const EpromImage partImage(part.end() - kImageSize, part.end());
    const uint16_t sum = ImageWordSum(ImageView(partImage.data(), kImageSize));
    if (sum != ModelIdOf(burn.type))
      return refuse("a " + std::string(ModelName(burn.type)) +
                    " image, but the part's checksum is " + Hex4(sum) + ", not that of a " +
                    ModelName(burn.type) + " EPROM");
  }
  if (EpromSizeKiB(burn.type) == 64 && partBlank && file.size() == static_cast<size_t>(kImageSize))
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
      first < static_cast<size_t>(kImageSize))
    return refuse("its lower half differs from the part's at " + Hex4(first) +
                  ", and only the image half of a used part is programmed");
  burn.image = fileReport.image;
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
  ToolRunHooks(ToolContext& context, const Burn& burn) : context_(context), burn_(burn) {}
  bool BeforeWrite(bool) override {
    std::string error;
    const std::string archived =
        ArchiveImage(context_, burn_.image, burn_.type, error, ArchiveKind::Burn);
    if (!error.empty()) context_.err << "eprom-tool program: archive: " << error << "\n";
    if (!archived.empty()) context_.out << "the image to burn archived as " << archived << "\n";
    return true;
  }
  void Sending(bool wholeDevice) override {
    context_.out << (wholeDevice ? "the part is blank: sending the whole device (64 KiB)"
                                 : "sending the image (32 KiB)")
                 << " to the MA1000\n";
  }
  TransferWatch Progress(int sizeKiB) override {
    // A send's length is known: the file the programmer receives.
    bar_ = std::make_unique<TransferBar>(sizeKiB * 1024 / kBlockBytes, context_.clock, context_.out,
                                         context_.outIsTerminal);
    TransferWatch watch;
    watch.onBlock = [this](int block) { bar_->Block(block); };
    return watch;
  }
  void Send(Ma1000& device, Drives& drives, const std::string& fileName, int sizeKiB,
            const std::function<void()>& afterCommand) override {
    ProgrammingRunHooks::Send(device, drives, fileName, sizeKiB, afterCommand);
    if (bar_) bar_->Finish(device.Ok());
  }
  void BeforeProgram() override { context_.out << "programming the EPROM...\n" << std::flush; }

 private:
  ToolContext& context_;
  const Burn& burn_;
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
int Verify(const Args& a, ToolContext& context, const Burn& burn) {
  std::vector<uint8_t> back;
  if (!ReadThePart(a, context, "program", back, burn.type)) {
    context.err << "eprom-tool program: the part was programmed but could not be read back\n";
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
// their own, the port and the device steps PROGRAM EPROM runs. An exit status when it
// fails; burn.whole is the whole device when the run sent it.
std::optional<int> RunBurn(const Args& a, ToolContext& context, Burn& burn) {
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
  OpenedPort opened;
  std::string portName;
  if (!OpenThePort(a, context, "program", opened, portName)) {
    std::filesystem::remove_all(dir, ec);
    return kExitTrouble;
  }
  Ma1000 device(LineSession{opened.port.get(), context.clock,
                            [&context](const std::string& text) {
                              context.err << "eprom-tool program: " << text << "\n";
                            },
                            nullptr});
  std::array<std::string, 10> roots{};
  roots[2] = dir.string();
  Drives drives(roots, dir.string());
  const ProgrammingRunInput input{EpromSizeKiB(burn.type), kImageFile,
                                  burn.whole.empty() ? "" : kWholeFile, true};
  ToolRunHooks hooks(context, burn);
  const ProgrammingRunResult run = RunProgramming(device, drives, input, hooks);
  opened.port.reset();
  std::filesystem::remove_all(dir, ec);
  if (run.wholeDeviceNeeded) {
    context.err << "eprom-tool program: the part in the socket is blank now: A blank 64k EPROM "
                   "needs the whole device read first; nothing was programmed\n";
    return kExitFailed;
  }
  if (!run.ok) {
    ReportRun(context, run, device.LastTransfer());
    return kExitTrouble;
  }
  if (run.wholeDevice && burn.whole.empty()) burn.whole = burn.expected;
  return std::nullopt;
}

}  // namespace

int ProgramCommand(const std::vector<std::string>& args, ToolContext& context) {
  Args a;
  std::string error;
  if (!ParseArgs(args, {"--port", "--baud", "--global"}, {"--yes", "--no-verify"}, a, error))
    return Usage(context, "program", error);
  if (a.help) {
    context.out << kProgramHelp;
    return kExitOk;
  }
  if (a.positional.size() != 1) return Usage(context, "program", "one FILE is needed");
  const std::string& name = a.positional[0];
  const bool isPair = IsChannelFileName(name);
  if (a.Value("--global") != nullptr && !isPair)
    return Usage(context, "program", "--global goes with a channel file pair");
  if (!LinkArgsValid(a, context, error)) return Usage(context, "program", error);
  // Only a terminal can be asked; a script says --yes.
  const bool ask = !a.Has("--yes");
  if (ask && (!context.inIsTerminal || context.in == nullptr)) {
    context.err << "eprom-tool program: standard input is not a terminal to ask on: give --yes "
                   "to program without the question; nothing was programmed\n";
    return kExitTrouble;
  }

  Burn burn;
  BurnSource source;
  if (const auto status = LoadBurnSource(a, context, isPair, burn, source)) return *status;
  // The part as it is now, kept in the archive as read does.
  std::vector<uint8_t> part;
  if (!ReadThePart(a, context, "program", part, burn.type)) return kExitTrouble;
  EpromImage partImage;
  ImageOfDataFile(part, partImage, error);
  if (const std::string kept = ArchiveImage(context, partImage, burn.type, error); !kept.empty())
    context.out << "the part as read archived as " << kept << "\n";
  if (!error.empty()) context.err << "eprom-tool program: archive: " << error << "\n";

  if (isPair) {
    ImageReport partReport;
    Examine(partImage, burn.type, partReport);
    if (!PlanPair(source.pair, partReport, a.Value("--global") ? &source.global : nullptr, context,
                  burn)) {
      context.err << "eprom-tool program: " << name << ": nothing was programmed\n";
      return kExitFailed;
    }
  } else if (const ImageCheck c =
                 CheckImage(name, source.file, source.fileReport, part, context, burn);
             c != ImageCheck::Burns) {
    return c == ImageCheck::Holds ? kExitOk : kExitFailed;
  }
  burn.expected = WithImage(part, burn.image);
  // A 64 KiB part read whole gives the whole device for a blank part in the socket.
  if (burn.whole.empty() && part.size() == static_cast<size_t>(2 * kImageSize) && !IsBlank(part))
    burn.whole = burn.expected;

  if (ask) {
    context.out << "Program the EPROM in the MA1000? [y/N] " << std::flush;
    std::string answer;
    std::getline(*context.in, answer);
    if (answer != "y" && answer != "Y" && answer != "yes" && answer != "YES") {
      context.out << "nothing was programmed\n";
      return kExitFailed;
    }
  }

  if (const auto status = RunBurn(a, context, burn)) return *status;
  const bool verify = !a.Has("--no-verify");
  if (verify) {
    if (const int status = Verify(a, context, burn); status != kExitOk) return status;
  }
  context.out << "programmed: " << burn.what
              << (verify ? "; the part reads back as burnt" : "; not read back (--no-verify)")
              << "\n";
  return kExitOk;
}

}  // namespace tavir::tool
