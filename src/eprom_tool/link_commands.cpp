// probe, read and compare: the MA1000 without the screens, through the same conversation
// steps as programmer.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "eprom/image_archive.h"
#include "eprom_tool/archive_store.h"
#include "eprom_tool/commands.h"
#include "eprom_tool/json_reports.h"
#include "eprom_tool/part_link.h"
#include "eprom_tool/progress.h"
#include "link/copy_run.h"
#include "link/error_text.h"
#include "link/line_conversation.h"
#include "link/ma1000.h"
#include "link/programming_run.h"
#include "link/read_run.h"
#include "link/serial_settings.h"
#include "platform/drives.h"
#include "platform/removal_on_signal.h"
#include "platform/serial_trace.h"
#include "platform/text.h"

namespace tavir::tool {
namespace {

// Appended to the help of probe, read, compare and copy, so the options that ParseLinkArgs
// understands are described in one place. As a plain character array it is ready before the help
// strings below are built at program start.
const char kPortOptions[] =
    "  --port P  COM1, COM2 (the devices PROGRAMMER_COM1 and PROGRAMMER_COM2 name,\n"
    "            /dev/ttyS0 and /dev/ttyS1 without them) or a device path\n"
    "  --baud N  2400, 4800, 9600 or 19200\n"
    "Without them, the port and baud rate of serial.437 in the working directory, as\n"
    "programmer saves them; COM1 at 9600 baud without that file.\n"
    "  --trace FILE  every byte sent to and received from the MA1000, with its time in\n"
    "                ms since the port opened, as text into FILE (- standard output)\n"
    "  -q, --quiet   no progress bar and no notes\n";

// Goes only into the help of probe and compare, the two commands here that pass --json to
// ParseArgs.
const char kJsonOption[] =
    "  --json    one JSON object on standard output instead (see eprom-tool(1))\n";

// The first literal is wrapped in std::string because + cannot join two character arrays; from
// there on each + appends to the string. The three help texts below are built the same way.
const std::string kProbeHelp = std::string(
                                   "usage: eprom-tool probe [--port P] [--baud N] [-q] "
                                   "[--trace FILE] [--json]\n"
                                   "\n"
                                   "Opens the port as programmer does, wakes the MA1000 and "
                                   "reads the device signature\n"
                                   "(DS), reporting each answer with its time, or why it "
                                   "failed and what to do.\n") +
                               kPortOptions + kJsonOption +
                               "Exit status: 0 the programmer answered, 2 it did not, or bad "
                               "usage.\n";

const std::string kReadHelp =
    std::string(
        "usage: eprom-tool read [--port P] [--baud N] [--model M] [-q] [--trace FILE] -o FILE\n"
        "\n"
        "READ EPROM without the screens: the part in the MA1000's socket into FILE (and a\n"
        "copy into the archive), then what info says of it. A progress bar is drawn only\n"
        "when the output is a terminal. --model M sets the 8000-7FFF window of the 64 KiB\n"
        "models (7340B, 7370, 7370S) and the model the image is checked against. FILE is\n"
        "tried for writing before the part is read, and gets the bytes as the MA1000 sent\n"
        "them: a whole 64 KiB part, its 32 KiB window 8000-FFFF, or a whole 32 KiB part.\n"
        "-o - writes the part to standard output and what read says of it to standard\n"
        "error.\n") +
    kPortOptions +
    "Exit status: 0 read and verified, 1 the image does not verify, 2 bad usage, FILE\n"
    "cannot be written or the link failed.\n";

const std::string kCompareHelp =
    std::string(
        "usage: eprom-tool compare FILE [--port P] [--baud N] [--model M] [-q] [--trace FILE]\n"
        "                          [--json]\n"
        "\n"
        "Reads the part and compares it with FILE byte by byte: identical, or the\n"
        "differing addresses in the part and whether FILE could still be burnt over\n"
        "it (only bits going from 1 to 0), and when the only differences are the\n"
        "programming date and its compensation word. FILE - is standard input.\n") +
    kPortOptions + kJsonOption +
    "Exit status: 0 identical, 1 different, 2 bad usage, FILE cannot be read or the link\n"
    "failed.\n";

const std::string kCopyHelp =
    std::string(
        "usage: eprom-tool copy [--port P] [--baud N] [--type TYPE] [-q] [--trace FILE]\n"
        "\n"
        "COPY EPROM without the screens. With the master EPROM in the MA1000's socket, the\n"
        "master is loaded into the programmer's buffer (LB) and the programmer is set for\n"
        "copies (Y96,F5); from then on it works alone: insert a blank EPROM and press GO on\n"
        "the programmer for each copy. Each message the programmer sends (its text between\n"
        "apostrophes: a copy that failed) is printed on standard output after the date and\n"
        "time it came, until Ctrl+C or the line hangs up.\n"
        "  --type TYPE  the device type, set instead of reading the EPROM's signature (DS):\n"
        "               27512-QP, 27512-NS, MBM27C512, AM27C512, UPD27C512 (27C512), or\n"
        "               27256-QP, NMC27C256, HN27C256, UPD27C256 (27C256)\n") +
    kPortOptions +
    "Exit status: 0 no message came, 1 a message came, 2 bad usage or the link failed.\n";

// How long the copy monitor waits on a quiet line before it looks at Ctrl+C again.
constexpr int kCopyPollMs = 200;

// What to do when the port does not open, by the system's error number.
std::string OpenAdvice(int error) {
  // The cases are the errno numbers of Linux: 2 ENOENT, 13 EACCES, 16 EBUSY, 25 ENOTTY, 22 EINVAL,
  // 19 ENODEV. The default text points to an error number above it, so the caller has to print the
  // troubles of the attempt first, as OpenPort does.
  switch (error) {
    case 2:
      return "the device does not exist: check PROGRAMMER_COM1/PROGRAMMER_COM2 and that the "
             "adapter is plugged in";
    case 13:
      return "permission denied: join the dialout group and log in again";
    case 16:
      return "the port is in use by another program: close it (fuser -v DEVICE names it)";
    case 25:
      return "the device is not a serial port";
    case 22:
      return "the baud rate is not supported: use 2400, 4800, 9600 or 19200";
    case 19:
      return "no device for that COM port";
    default:
      return "see the port's error number above";
  }
}

// A kit that opens one device path for any COM number.
class DeviceKit : public SerialKit {
 public:
  // Keeps a reference to the context, so the kit must not outlive it; the path is its own copy.
  DeviceKit(ToolContext& context, std::string path) : context_(context), path_(std::move(path)) {}
  // The three numbers stay unnamed because the path alone picks the device. The COM number that
  // ParseLinkArgs leaves in link.comPort from the saved settings therefore has no effect here.
  std::unique_ptr<SerialPort> Open(int, int, int, int& error) override {
    if (!context_.openDevice) {
      // Without a function to open devices the attempt ends as error 2, the number for which
      // OpenAdvice says that the device does not exist.
      error = 2;
      return nullptr;
    }
    return context_.openDevice(path_, error);
  }

 private:
  ToolContext& context_;
  std::string path_;
};

// The choice of port made by ParseLinkArgs. kit is what gets used and owns nothing: it points to
// the context's own kit, to deviceKit or to traceKit. Both owned kits live on the heap, so moving
// a LinkArgs leaves kit valid. traceKit is built on the kit chosen before it and is declared after
// deviceKit, so it is destroyed first.
struct LinkArgs {
  SerialKit* kit = nullptr;
  std::unique_ptr<DeviceKit> deviceKit;
  std::unique_ptr<TracingSerialKit> traceKit;
  int comPort = 1;
  long baud = 9600;
  // Only the label for messages, the trace and the JSON object; the port itself is chosen by kit
  // and comPort.
  std::string portName = "COM1";
};

// The port and baud rate of serial.437 in the working directory, as programmer reads them.
SerialSettings WorkDirSettings(const ToolContext& context) {
  // With no working directory there is no file to look for, and the defaults of SerialSettings
  // apply.
  if (context.workDir.empty()) return SerialSettings{};
  // Of the ten roots only number 2 is filled, with the same directory that is passed as the second
  // argument. ToolReadHooks::Prepare sets up its drives in the same way.
  std::array<std::string, 10> roots;
  roots[2] = context.workDir;
  return ReadSerialSettings(Drives(roots, context.workDir));
}

// The trace of --trace: one for the whole command, however often it opens the port.
bool OpenTrace(ToolContext& context, const std::string& path, std::string& error) {
  // read and compare run ParseLinkArgs twice, once to check the options and once to open the port.
  // Opening the file again would truncate it, so a trace already running on the same path is kept.
  if (context.trace && context.tracePath == path) return true;
  // The trace goes before the file it writes into. If the new file then fails to open, trace stays
  // null, so the old tracePath cannot pass for an open trace in the test above.
  context.trace.reset();
  context.traceFile.reset();
  if (path != kStandardOutput) {
    // Cleared first because a failing stream need not set errno; a number left from an earlier
    // call would otherwise be reported as the reason.
    errno = 0;
    auto file = std::make_unique<std::ofstream>(path, std::ios::out | std::ios::trunc);
    if (!*file) {
      error = "--trace " + path + ": " + (errno != 0 ? std::strerror(errno) : "cannot be written");
      return false;
    }
    context.traceFile = std::move(file);
  }
  context.tracePath = path;
  // A null traceFile stands for standard output here: it was reset above and is set again only for
  // a real path.
  context.trace = std::make_unique<SerialTrace>(
      context.traceFile ? *context.traceFile : context.out, context.clock);
  return true;
}

// Fills link from the saved settings and lets the options override them; false with error set when
// an option is bad. It opens no port, but it does act on the context: it sets quiet and may open
// the trace file. link.kit may point into the context, which must therefore outlive link.
bool ParseLinkArgs(const Args& a, ToolContext& context, LinkArgs& link, std::string& error) {
  link.kit = &context.serial;
  const SerialSettings saved = WorkDirSettings(context);
  link.comPort = saved.comPort;
  link.baud = saved.baudRate;
  link.portName = "COM" + std::to_string(saved.comPort);
  if (const std::string* p = a.Value("--port")) {
    // Only COM1, com1, COM2 and com2 name a numbered port. Any other text is taken as a device
    // path and gets a kit of its own.
    link.portName = *p;
    if (*p == "COM1" || *p == "com1") {
      link.comPort = 1;
    } else if (*p == "COM2" || *p == "com2") {
      link.comPort = 2;
    } else {
      link.deviceKit = std::make_unique<DeviceKit>(context, *p);
      link.kit = link.deviceKit.get();
    }
  }
  if (const std::string* b = a.Value("--baud")) {
    // Comparing with the four texts first means std::stol below sees nothing but a plain number
    // and cannot throw.
    if (*b != "2400" && *b != "4800" && *b != "9600" && *b != "19200") {
      error = "baud rate " + *b + " is not 2400, 4800, 9600 or 19200";
      return false;
    }
    link.baud = std::stol(*b);
  }
  context.quiet = a.Has("-q") || a.Has("--quiet");
  // Last, because the tracing kit wraps whichever kit was chosen above; put earlier, a device path
  // would replace it and nothing would be traced.
  if (const std::string* t = a.Value("--trace")) {
    if (!OpenTrace(context, *t, error)) return false;
    link.traceKit = std::make_unique<TracingSerialKit>(*link.kit, *context.trace, link.portName);
    link.kit = link.traceKit.get();
  }
  return true;
}

std::string Seconds(uint32_t cs) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%u.%02u s", cs / 100, cs % 100);
  return buf;
}

// An open conversation, its troubles reported on err.
struct Conversation {
  // Owns the port. It is declared before device, which uses the port through a bare pointer, so
  // the device is destroyed while the port still exists.
  OpenedPort opened;
  // Null until MakeDevice runs, which needs a port that opened.
  std::unique_ptr<Ma1000> device;
};

// Opens the port only and sends no wake-up; false after saying why. With verbose the success line
// goes to standard output, so callers that write JSON or data there pass false.
bool OpenPort(LinkArgs& link, ToolContext& context, const std::string& command, Conversation& c,
              bool verbose) {
  const uint32_t t0 = context.clock.NowCs();
  c.opened = OpenProgrammerPort(*link.kit, link.comPort, link.baud);
  // Printed even if the port did open in the end, so a trouble met on the way is not lost. On
  // failure these lines also carry what OpenAdvice's default text refers to.
  for (const OpenTrouble& t : c.opened.troubles)
    context.err << "eprom-tool " << command << ": " << link.portName << ": " << t.text << "\n";
  if (!c.opened.port) {
    context.err << "eprom-tool " << command << ": " << link.portName << ": "
                << OpenAdvice(c.opened.openError) << "\n";
    return false;
  }
  if (verbose)
    context.out << "open " << link.portName << " at " << link.baud << " baud: ok ("
                << Seconds(context.clock.NowCs() - t0) << ")\n";
  return true;
}

// Shared by probe, read and copy, so a silent programmer is reported in the same words whichever
// command woke it; waited is in hundredths of a second.
void ReportNoWake(ToolContext& context, const std::string& command, const std::string& portName,
                  uint32_t waited) {
  context.err << "eprom-tool " << command << ": " << portName
              << ": the MA1000 does not answer the wake-up (no '+' to ESC in " << Seconds(waited)
              << "): Reset MA1000, check cables and try again (is it switched on, is the "
                 "baud rate the MA1000's?)\n";
}

// A command the programmer did not acknowledge, with its error text when it answered with
// one instead.
std::string NotAcknowledged(const Ma1000& device) {
  const std::string text = ProgrammerText(device.Reply());
  return "no echo or acknowledgement" +
         (text.empty() ? std::string() : ": the programmer answered \"" + text + "\"");
}

// A step that failed: the commands it sent and what became of them.
void ReportFailedStep(ToolContext& context, const std::string& command, const Ma1000& device,
                      uint32_t took) {
  // Three outcomes are told apart: the command was not acknowledged, it was acknowledged but no
  // prompt came within the step's time limit, or it was acknowledged and the programmer answered
  // with an error text. All of it comes from the device's last step and reply, so this must run
  // before another step is sent.
  const Ma1000::StepRecord& last = device.LastStep();
  const std::string text = ErrorTextOf(device.Reply());
  context.err << "eprom-tool " << command << ": " << last.commands << ": "
              << (!last.acknowledged ? NotAcknowledged(device)
                  : text.empty()     ? "no '+' prompt within " + Seconds(last.timeoutCs)
                                     : "the programmer answered \"" + text + "\"")
              << " (" << Seconds(took) << "): Reset MA1000, check cables and try again\n";
}

// Call only after OpenPort succeeded: the session takes the bare port pointer from c. The message
// function is kept by the device beyond this call, so it copies command; the context is captured
// by reference and must outlive the device.
void MakeDevice(ToolContext& context, const std::string& command, Conversation& c) {
  c.device = std::make_unique<Ma1000>(LineSession{c.opened.port.get(), context.clock,
                                                  [&context, command](const std::string& text) {
                                                    context.err << "eprom-tool " << command << ": "
                                                                << text << "\n";
                                                  },
                                                  nullptr});
}

// Wakes the MA1000 of an open conversation (its device made on the first wake-up).
bool WakeUp(LinkArgs& link, ToolContext& context, const std::string& command, Conversation& c,
            bool verbose) {
  // A device that already exists is kept, so a second wake-up goes on with the same session.
  if (!c.device) MakeDevice(context, command, c);
  const uint32_t t1 = context.clock.NowCs();
  const StepResult woke = c.device->Wake();
  const uint32_t waited = context.clock.NowCs() - t1;
  if (!woke) {
    ReportNoWake(context, command, link.portName, waited);
    return false;
  }
  if (verbose) context.out << "wake-up (ESC): '+' after " << Seconds(waited) << "\n";
  return true;
}

// The wake-up is tried only on a port that opened, and each half reports its own failure, so the
// caller has nothing to print.
bool OpenAndWake(LinkArgs& link, ToolContext& context, const std::string& command, Conversation& c,
                 bool verbose) {
  if (!OpenPort(link, context, command, c, verbose)) return false;
  return WakeUp(link, context, command, c, verbose);
}

// One step of the device and its reply; the programmer's text or the failure on err.
bool Step(Conversation& c, ToolContext& context, const std::string& command,
          const std::function<StepResult(Ma1000&)>& step, bool verbose) {
  // The device must exist already, so WakeUp or MakeDevice comes first.
  Ma1000& device = *c.device;
  const uint32_t t0 = context.clock.NowCs();
  const StepResult result = step(device);
  const uint32_t took = context.clock.NowCs() - t0;
  // Taken after the step has run, so that it describes this step and not the one before.
  const Ma1000::StepRecord& last = device.LastStep();
  if (!result) {
    ReportFailedStep(context, command, device, took);
    return false;
  }
  if (verbose) context.out << last.commands << ": '+' after " << Seconds(took) << "\n";
  return true;
}

// The read run as eprom-tool shows it: the progress bar, each transfer into a file of a
// fresh private directory of its own (removed with its files when the read ends or a signal
// ends the program), the note of a read that needed retries, and the time each step began,
// for the report of the one that fails.
class ToolReadHooks : public ReadRunHooks {
 public:
  // command is kept as a reference, so the string must live as long as the hooks; ReadOn's
  // parameter does.
  ToolReadHooks(ToolContext& context, const std::string& command, int totalBlocks)
      : context_(context), command_(command), totalBlocks_(totalBlocks) {}
  // The error code form of remove_all is used so that a failed removal does not throw out of a
  // destructor. dir_ is empty when Prepare did not run or found no directory, and then there is
  // nothing to remove.
  ~ToolReadHooks() override {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  // Not copyable: the destructor removes the directory, and a copy would remove it from under the
  // other.
  ToolReadHooks(const ToolReadHooks&) = delete;
  ToolReadHooks& operator=(const ToolReadHooks&) = delete;

  bool Prepare() override {
    // removal_ is handed over together with the request, so that the directory is known for
    // removal on a signal as soon as it is made.
    dir_ = MakePrivateTempDirectory("eprom-tool-", &removal_);
    if (dir_.empty()) {
      context_.err << "eprom-tool " << command_
                   << ": no temporary directory for the transfer: " << std::strerror(errno) << "\n";
      return false;
    }
    std::array<std::string, 10> roots{};
    roots[2] = dir_.string();
    // Drives rooted in the private directory make the plain name part.bin in Receive land there,
    // where TakeBytes looks for it. Receive dereferences drives_, so it must come after a
    // successful Prepare.
    drives_.emplace(roots, dir_.string());
    return true;
  }
  // Overwritten at each step, so after a failed run it holds the start of the step that failed,
  // and ReadOn gets that step's time alone, not the time of the whole run.
  void Starting(ReadStep, int) override { startCs = context_.clock.NowCs(); }
  StepResult Receive(Ma1000& device, int) override {
    // Each transfer gets a bar of its own, so a repeated read starts again from nothing. The watch
    // refers to the bar, which lives until Receive has returned.
    TransferBar bar(totalBlocks_, context_.clock, context_.out, context_.Bar());
    TransferWatch watch;
    watch.onBlock = [&bar](int block) { bar.Block(block); };
    const StepResult result = device.Receive(*drives_, "part.bin", watch);
    // The bar is finished only if the programmer acknowledged the command; otherwise no transfer
    // began and there is no bar to close.
    if (device.LastStep().acknowledged) bar.Finish(result.Done());
    return result;
  }
  // Reads back the file that Receive has just written; a failure is reported here, which is why
  // ReportFailedRead says nothing for ReadStep::Bytes.
  bool TakeBytes(std::vector<uint8_t>& bytes) override {
    std::string error;
    if (ReadFileBytes((dir_ / "part.bin").string(), bytes, error)) return true;
    context_.err << "eprom-tool " << command_ << ": " << error << "\n";
    return false;
  }
  void Received(int read, const TransferOutcome& outcome) override {
    // A note and not an error, so --quiet drops it. It goes to the error stream, which keeps it
    // out of a part written to standard output.
    if (outcome.retries != 0 && !context_.quiet)
      context_.err << "eprom-tool " << command_ << ": read " << read << " of the part needed "
                   << outcome.retries
                   << " retries: it is taken only when another read agrees with it\n";
  }

  // Public because ReadOn reads it after the run, while the hooks still exist.
  uint32_t startCs = 0;

 private:
  ToolContext& context_;
  const std::string& command_;
  int totalBlocks_;
  RemovalOnSignal removal_;
  std::filesystem::path dir_;
  // Optional because the directory it is built on is known only once Prepare has made it.
  std::optional<Drives> drives_;
};

// Why a read run failed, on err, as each step says it.
void ReportFailedRead(ToolContext& context, const std::string& command, const LinkArgs& link,
                      const Ma1000& device, const ReadRunResult& run, uint32_t took) {
  // Each failure is reported once: the steps that talk to the programmer here, the hooks' own
  // steps by the hooks. took is the time of the failed step and is used only for the wake-up and
  // the plain command steps.
  const std::string who = "eprom-tool " + command + ": ";
  switch (run.failedAt) {
    case ReadStep::WakeUp:
      ReportNoWake(context, command, link.portName, took);
      return;
    case ReadStep::DeviceType:
    case ReadStep::Window:
    case ReadStep::Load:
      ReportFailedStep(context, command, device, took);
      return;
    case ReadStep::Transfer: {
      // Without an acknowledgement no transfer started, so there is no transfer trouble to quote;
      // the commands and the reply tell what happened.
      if (!run.acknowledged) {
        context.err << who << run.failedCommands << ": " << NotAcknowledged(device)
                    << ": Reset MA1000, check cables and try again\n";
        return;
      }
      // The programmer's own text, never its control characters, for the user's terminal.
      const std::string text = ProgrammerText(device.Reply());
      // What went wrong on the line comes first; the programmer's words are added only when it
      // sent some.
      const std::string& trouble = device.LastTransfer().trouble;
      context.err << who
                  << (text.empty() ? trouble
                                   : trouble + ": the programmer answered \"" + text + "\"")
                  << ": the transfer broke off: Reset MA1000, check cables and try again\n";
      return;
    }
    case ReadStep::Disagreed:
      context.err << who << run.reads
                  << " reads of the part disagree, no two alike (the line is noisy): Reset "
                     "MA1000, check cables and try again\n";
      return;
    case ReadStep::Prepare:
    case ReadStep::Bytes:
    case ReadStep::None:
      return;  // said by the hooks
  }
}

// Reads the part on an open conversation (its device made on the first read): its bytes
// (32 or 64 KiB as the programmer sends them).
bool ReadOn(LinkArgs& link, Conversation& c, ToolContext& context, const std::string& command,
            std::vector<uint8_t>& part, const std::optional<RadioType>& model) {
  // The device is made but not woken here, because the wake-up is a step of RunRead. A later read
  // on the same conversation reuses the device.
  if (!c.device) MakeDevice(context, command, c);
  Ma1000& device = *c.device;
  ReadRunResult run;
  uint32_t took = 0;
  {
    // The inner block ends the hooks, and with them the temporary directory, before anything is
    // reported. startCs has to be read inside it.
    ToolReadHooks hooks(context, command, ReadTransferBlocks(model));
    // With a model, the run is given the image window of that model; without one it gets none.
    const ReadRunInput input{model ? ImageWindowOf(*model) : std::nullopt};
    run = RunRead(device, input, hooks);
    took = context.clock.NowCs() - hooks.startCs;
  }
  if (!run.ok) {
    ReportFailedRead(context, command, link, device, run, took);
    return false;
  }
  // The run can succeed and still leave no part, when the number of bytes received is not that of
  // a whole one. The caller's vector is left untouched then, as on the other failures.
  if (run.part.empty()) {
    context.err << "eprom-tool " << command << ": the programmer sent " << run.received
                << " bytes, not a whole part\n";
    return false;
  }
  part = std::move(run.part);
  return true;
}

// Reads the part on a port of its own, closed afterwards.
bool ReadPartOnItsOwnPort(const Args& a, ToolContext& context, const std::string& command,
                          std::vector<uint8_t>& part, std::optional<RadioType>& model) {
  // Both callers have run ParseLinkArgs already and printed its error as a usage message, so here
  // a failure is only passed on.
  LinkArgs link;
  std::string error;
  if (!ParseLinkArgs(a, context, link, error)) return false;
  // Declared after link, so the port is closed before the kit that opened it goes away.
  Conversation c;
  if (!OpenPort(link, context, command, c, false)) return false;
  return ReadOn(link, c, context, command, part, model);
}

// No --model gives an empty result with bad false; an unknown model gives an empty result with bad
// true. Callers must look at bad first, since an empty result alone means that no model was asked
// for.
std::optional<RadioType> ModelArg(const Args& a, bool& bad) {
  bad = false;
  const std::string* m = a.Value("--model");
  if (!m) return std::nullopt;
  const auto model = ParseModel(*m);
  bad = !model;
  return model;
}

// The name of a row of the SELECT EPROM TYPE menu as --type takes it: the device, and its
// algorithm after a dash ("27512-QP"); empty for the row that reads the signature.
std::string TypeName(const EpromTypeRow& row) {
  // Only a row whose first command is I1 with a value has a name, and the size is tested before
  // the elements are read.
  if (row.first.size() < 2 || row.first[0] != "I1") return {};
  std::string name = row.first[1];
  // With first holding I1 and 27512, and QP as the second element of second, the name becomes
  // "27512-QP"; a row with a shorter second keeps the device alone, such as "NMC27C256".
  if (row.second.size() >= 2) name += "-" + row.second[1];
  return name;
}

// Finds the row for --type without regard to case, 27C512 rows before 27C256 rows, the first match
// winning. Rows without a name are skipped; otherwise an empty --type would match the row that
// reads the signature. Null when nothing fits.
const EpromTypeRow* TypeRow(const std::string& text) {
  for (const EpromPart part : {EpromPart::Eprom27C512, EpromPart::Eprom27C256})
    for (const EpromTypeRow& row : EpromTypeRows(part))
      if (!TypeName(row).empty() && Upper(TypeName(row)) == Upper(text)) return &row;
  return nullptr;
}

// "2027-01-03 10:31:05".
std::string Stamp(const DateTime& d) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour,
                d.minute, d.second);
  return text;
}

// The copy steps as lines: the device type of --type or the signature, the time each step
// began, for the report of the one that fails.
class ToolCopyHooks : public CopyRunHooks {
 public:
  // A null row means that --type was not given, and SelectType then reads the signature from the
  // EPROM.
  ToolCopyHooks(ToolContext& context, const EpromTypeRow* row) : context_(context), row_(row) {}
  TypeChoice SelectType(Ma1000& device) override {
    return {row_ != nullptr ? device.SelectType(*row_) : device.DeviceSignature()};
  }
  void Starting(CopyStep step) override {
    startCs = context_.clock.NowCs();
    // Only the load is announced, and flushed at once, so the user sees why the command is waiting
    // even when the output is a pipe.
    if (step == CopyStep::Load)
      context_.Notes() << "loading the master EPROM (LB)...\n" << std::flush;
  }
  // The start of the latest step, read by CopyCommand after the run to time the one that failed.
  uint32_t startCs = 0;

 private:
  ToolContext& context_;
  const EpromTypeRow* row_;
};

}  // namespace

// The options that take a value, for ParseArgs: the command's own ones plus those ParseLinkArgs
// reads. An option added to ParseLinkArgs has to be added here, or to LinkFlagOptions if it takes
// none, before a command accepts it.
std::set<std::string> LinkValueOptions(std::set<std::string> own) {
  own.insert({"--port", "--baud", "--trace"});
  return own;
}

std::set<std::string> LinkFlagOptions(std::set<std::string> own) {
  own.insert({"-q", "--quiet"});
  return own;
}

// What PartLink keeps between reads. link comes before c so that the port is closed before its kit
// is destroyed.
struct PartLink::Held {
  LinkArgs link;
  Conversation c;
};

PartLink::PartLink(const Args& a, ToolContext& context, std::string command)
    : args_(a), context_(context), command_(std::move(command)) {}
// Defined here, below Held, because destroying what held_ owns needs the complete type.
PartLink::~PartLink() = default;

// The first call opens the port and later calls read on over the same conversation, unlike
// ReadPartOnItsOwnPort, which opens and closes it around one read.
bool PartLink::Read(std::vector<uint8_t>& part, std::optional<RadioType> model) {
  if (!held_) {
    auto held = std::make_unique<Held>();
    std::string error;
    if (!ParseLinkArgs(args_, context_, held->link, error) ||
        !OpenPort(held->link, context_, command_, held->c, false))
      return false;
    // Stored only once the options were good and the port opened, so after a failed opening the
    // next Read tries again from the start.
    held_ = std::move(held);
  }
  return ReadOn(held_->link, held_->c, context_, command_, part, model);
}

// Null before the first Read that opened the port, since ReadOn makes the device. After a read
// that failed on an open port the device is still returned.
Ma1000* PartLink::Device() {
  return held_ ? held_->c.device.get() : nullptr;
}

// Lets a command refuse bad link options before it starts its work. The parsed link is thrown
// away, but quiet and the trace stay set in the context, as ParseLinkArgs leaves them.
bool LinkArgsValid(const Args& a, ToolContext& context, std::string& error) {
  LinkArgs link;
  return ParseLinkArgs(a, context, link, error);
}

int ProbeCommand(const std::vector<std::string>& args, ToolContext& context) {
  Args a;
  std::string error;
  if (!ParseArgs(args, LinkValueOptions(), LinkFlagOptions({"--json"}), a, error))
    return Usage(context, "probe", error);
  // Help is answered before the other arguments are judged, so --help works beside a missing or
  // surplus one. The other commands keep the same order.
  if (a.help) {
    context.out << kProbeHelp;
    return kExitOk;
  }
  if (!a.positional.empty()) return Usage(context, "probe", "no arguments are taken");
  LinkArgs link;
  if (!ParseLinkArgs(a, context, link, error)) return Usage(context, "probe", error);
  Conversation c;
  const bool asJson = a.Has("--json");
  // Taken after the options are parsed, so the seconds in the JSON object cover opening the port,
  // the wake-up and the signature together.
  const uint32_t t0 = context.clock.NowCs();
  const bool verbose = !asJson && !context.quiet;
  // The chain stops at the first step that fails, and that step has already said why on the error
  // stream. verbose is off for --json, which keeps standard output to the one object.
  const bool answers =
      OpenAndWake(link, context, "probe", c, verbose) &&
      Step(
          c, context, "probe", [](Ma1000& d) { return d.DeviceSignature(); }, verbose);
  // Written for a failure too, with answers false, so a script gets its object either way; the
  // exit status still tells the two apart.
  if (asJson) ProbeJson(context.out, link.portName, link.baud, answers, context.clock.NowCs() - t0);
  if (!answers) return kExitTrouble;
  if (!asJson) context.out << "the MA1000 answers on " << link.portName << "\n";
  return kExitOk;
}

int ReadCommand(const std::vector<std::string>& args, ToolContext& context) {
  Args a;
  std::string error;
  if (!ParseArgs(args, LinkValueOptions({"--model", "-o"}), LinkFlagOptions(), a, error))
    return Usage(context, "read", error);
  if (a.help) {
    context.out << kReadHelp;
    return kExitOk;
  }
  bool bad = false;
  // Not const because ReadPartOnItsOwnPort takes the model by reference.
  auto model = ModelArg(a, bad);
  if (bad) return Usage(context, "read", "unknown model " + *a.Value("--model"));
  const std::string* file = a.Value("-o");
  if (!file) return Usage(context, "read", "-o FILE is needed");
  if (!a.positional.empty()) return Usage(context, "read", "unexpected " + a.positional[0]);
  // A trial run whose link is dropped at once: a bad option becomes a usage message before FILE is
  // touched or the port opened. It also sets tracePath, which the test for two users of standard
  // output below depends on.
  if (LinkArgs link; !ParseLinkArgs(a, context, link, error)) return Usage(context, "read", error);
  // The part on standard output: what read says of it goes to standard error, and no bar.
  const bool toOutput = *file == kStandardOutput;
  if (toOutput && context.tracePath == kStandardOutput)
    return Usage(context, "read", "-o - and --trace - cannot both have standard output");
  // Before the transfer, not after its half minute.
  if (!toOutput && !CheckWritable(*file, error)) {
    // Stopping here leaves the port unopened, so a mistyped path does not cost a transfer.
    context.err << "eprom-tool read: " << error << "\n";
    return kExitTrouble;
  }
  // Has to be set before the read, since the transfer bar would be drawn into the same stream as
  // the part's bytes.
  if (toOutput) context.outIsTerminal = false;
  std::vector<uint8_t> part;
  if (!ReadPartOnItsOwnPort(a, context, "read", part, model)) return kExitTrouble;
  // Written before the image is examined, so the user keeps the bytes even when the image does not
  // verify.
  if (!WriteOutputFile(*file, part, context.out, error)) {
    context.err << "eprom-tool read: " << error << "\n";
    return kExitTrouble;
  }
  // Once the part itself has gone to standard output, everything said about it must go elsewhere,
  // or it would end up behind the data.
  std::ostream& report = toOutput ? context.err : context.out;
  EpromImage image;
  ImageOfDataFile(part, image, error);
  ImageReport examined;
  Examine(image, model, examined);
  // Archiving is an extra: its failure is printed but does not change the exit status, because
  // FILE has been written by now.
  const std::string archived = ArchiveImage(context, image, examined.type, error);
  if (!error.empty()) context.err << "eprom-tool read: archive: " << error << "\n";
  // What was written, as the programmer sent it: a whole 27C512, or 32 KiB of a 27C256 or of
  // the image window of a 27C512 (an MA1000 may send only the window it was given).
  const char* what = part.size() == kWholePartBytes
                         ? "the whole 64 KiB part as the MA1000 sent it (the image in its upper "
                           "half)"
                     : PartBytes(examined.type) == kWholePartBytes
                         ? "the 32 KiB window 8000-FFFF of the 64 KiB part as the MA1000 sent it "
                           "(the image)"
                         : "the whole 32 KiB part as the MA1000 sent it";
  report << (toOutput ? "standard output" : *file) << ": " << part.size() << " bytes, " << what
         << (archived.empty() ? "" : ", archived as " + archived) << "\n";
  PrintInfo(report, examined, false);
  // The status follows the check of the image: a part that was read without trouble but does not
  // verify still gives kExitFailed.
  return ImageAccepted(examined) ? kExitOk : kExitFailed;
}

namespace {

// The file compare compares the part with: a data file of 32 or 64 KiB; an exit status when
// it cannot serve.
std::optional<int> ReadCompared(const Args& a, ToolContext& context, std::vector<uint8_t>& wanted) {
  // The result is the other way round from the bool helpers: an empty one means that wanted is
  // ready, a value is the exit status to return.
  std::string error;
  if (!ReadFileBytes(a.positional[0], wanted, error, kDataFileKind, context.in)) {
    context.err << "eprom-tool compare: " << error << "\n";
    return kExitTrouble;
  }
  // Only whole data files pass, which leaves Differences with two cases: equal sizes, or a 32 KiB
  // file against a 64 KiB part.
  if (!IsPartData(wanted.size())) {
    context.err << "eprom-tool compare: " << a.positional[0]
                << ": not an EPROM data file of 32 or 64 KiB (" << wanted.size() << " bytes)\n";
    return kExitTrouble;
  }
  return std::nullopt;
}

// Addresses in the part, as info and diff give them: a programmer that sent only the
// window of a 64 KiB model's part sent its upper half. The model is --model's, or the one
// the part's checksum names, or the file's.
size_t BaseOfPartSent(const std::vector<uint8_t>& part, const std::vector<uint8_t>& wanted,
                      std::optional<RadioType> partModel) {
  std::string error;
  // The part is asked before the file, and the first model found stands: once partModel is set, by
  // the caller or by a round of this loop, the rest is skipped. Bytes that are no usable image
  // name no model.
  for (const std::vector<uint8_t>* bytes : {&part, &wanted}) {
    EpromImage image;
    ImageReport examined;
    if (partModel || !ImageOfDataFile(*bytes, image, error)) continue;
    Examine(image, std::nullopt, examined);
    if (examined.modelFromImage) partModel = examined.type;
  }
  // Only a part of kImageSize bytes can need a base. In a 64 KiB part the offsets are addresses
  // already, and without a model there is nothing to derive a base from, so both give 0.
  return part.size() == static_cast<size_t>(kImageSize) && partModel ? PartBase(*partModel) : 0;
}

// The runs of bytes where the part differs from the file, as addresses in the part (a
// 32 KiB file stands for the image half of a 64 KiB part), and whether the file can be burnt
// over it; the number of bytes that differ.
size_t Differences(const std::vector<uint8_t>& part, const std::vector<uint8_t>& wanted,
                   size_t base, CompareReport& report) {
  // wanted must not be longer than part, which CompareCommand checks first; otherwise the loop
  // would read past the end of part. Example: 32768 file bytes against a 65536 byte part give
  // offset 32768, so file bytes 256 to 267 are reported as addresses 33024 to 33035, 12 bytes in
  // one range.
  const size_t offset = part.size() > wanted.size() ? part.size() - wanted.size() : 0;
  size_t differing = 0;
  for (size_t i = 0; i < wanted.size();) {
    if (part[offset + i] == wanted[i]) {
      ++i;
      continue;
    }
    const size_t start = i;
    while (i < wanted.size() && part[offset + i] != wanted[i]) {
      // Burning can only clear bits, so each 1 wanted must still be 1 in the part. Part F0 and
      // file 30 give F0 & 30 = 30, which can be burnt; file 31 also gives 30, which is not 31, so
      // that one bit rules out the whole file.
      if ((part[offset + i] & wanted[i]) != wanted[i]) report.burnable = false;
      ++differing;
      ++i;
    }
    // i stands one past the run, hence the minus one for an inclusive end; the run holds at least
    // the byte that started it. base and offset are not both nonzero: an offset means a 64 KiB
    // part, for which base is 0.
    report.ranges.push_back({base + offset + start, base + offset + i - 1});
  }
  return differing;
}

// compare's lines: identical, or how many bytes differ where, and whether it can be burnt.
int PrintComparison(ToolContext& context, const CompareReport& report, size_t differing,
                    const std::string& dateOnly) {
  // Prints the text form and returns the exit status with it, so that the words and the status
  // agree.
  const std::string& name = report.file;
  if (differing == 0) {
    context.out << name << ": identical to the part (" << report.fileBytes << " bytes)\n";
    return kExitOk;
  }
  context.out << name << ": " << differing << " bytes differ from the part, at\n";
  // At most 16 ranges are listed and the rest only counted, so a wholly different part does not
  // flood the terminal. Addresses are in hexadecimal with at least four digits: 33024 to 33035
  // prints as 8100-810B.
  for (size_t k = 0; k < report.ranges.size() && k < 16; ++k) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "  %04zX-%04zX\n", report.ranges[k].from, report.ranges[k].to);
    context.out << buf;
  }
  if (report.ranges.size() > 16)
    context.out << "  and " << report.ranges.size() - 16 << " more ranges\n";
  context.out << (report.burnable
                      ? "the file can still be burnt over the part (only 1 to 0 changes)\n"
                      : "the file cannot be burnt over the part (bits would go from 0 "
                        "to 1)\n");
  // Printed as it comes; when the date is not the only difference the text is empty and adds no
  // line.
  context.out << dateOnly;
  return kExitFailed;
}

}  // namespace

int CompareCommand(const std::vector<std::string>& args, ToolContext& context) {
  Args a;
  std::string error;
  if (!ParseArgs(args, LinkValueOptions({"--model"}), LinkFlagOptions({"--json"}), a, error))
    return Usage(context, "compare", error);
  if (a.help) {
    context.out << kCompareHelp;
    return kExitOk;
  }
  bool bad = false;
  auto model = ModelArg(a, bad);
  if (bad) return Usage(context, "compare", "unknown model " + *a.Value("--model"));
  if (a.positional.size() != 1) return Usage(context, "compare", "one FILE is needed");
  std::vector<uint8_t> wanted;
  // The file is read and checked before the port is opened, so an unusable one costs no transfer.
  if (const auto status = ReadCompared(a, context, wanted)) return *status;
  if (LinkArgs link; !ParseLinkArgs(a, context, link, error))
    return Usage(context, "compare", error);
  std::vector<uint8_t> part;
  // No progress bar in the way of the JSON object.
  const bool terminal = context.outIsTerminal;
  // Switched off for the read alone and put back afterwards on success and failure alike, because
  // the context belongs to the caller.
  if (a.Has("--json")) context.outIsTerminal = false;
  const bool read = ReadPartOnItsOwnPort(a, context, "compare", part, model);
  context.outIsTerminal = terminal;
  if (!read) return kExitTrouble;
  // Worked out from both sets of bytes before they are compared, since the ranges have to come out
  // as addresses in the part.
  const size_t base = BaseOfPartSent(part, wanted, model);
  // A 64 KiB file against a 32 KiB part counts as different, not as trouble. Returning here also
  // keeps the precondition of Differences.
  if (wanted.size() > part.size()) {
    context.err << "eprom-tool compare: " << a.positional[0] << " holds " << wanted.size()
                << " bytes, the part " << part.size() << "\n";
    return kExitFailed;
  }
  CompareReport report;
  report.file = a.positional[0];
  report.fileBytes = wanted.size();
  report.partBytes = part.size();
  const size_t differing = Differences(part, wanted, base, report);
  const std::string dateOnly = DateOnlyDifference(wanted, part);
  if (a.Has("--json")) {
    // The JSON object carries only whether the date is the sole difference; the wording of
    // dateOnly is for the text form.
    report.onlyProgrammingDate = !dateOnly.empty();
    CompareJson(context.out, report);
    return differing == 0 ? kExitOk : kExitFailed;
  }
  return PrintComparison(context, report, differing, dateOnly);
}

int CopyCommand(const std::vector<std::string>& args, ToolContext& context) {
  Args a;
  std::string error;
  if (!ParseArgs(args, LinkValueOptions({"--type"}), LinkFlagOptions(), a, error))
    return Usage(context, "copy", error);
  if (a.help) {
    context.out << kCopyHelp;
    return kExitOk;
  }
  if (!a.positional.empty()) return Usage(context, "copy", "no arguments are taken");
  // Stays null without --type, which makes ToolCopyHooks read the signature instead.
  const EpromTypeRow* row = nullptr;
  if (const std::string* t = a.Value("--type")) {
    row = TypeRow(*t);
    if (row == nullptr) return Usage(context, "copy", "unknown EPROM type " + *t);
  }
  LinkArgs link;
  // Kept for the whole command, unlike the trial parse in read and compare, because the port stays
  // open while the copies are made.
  if (!ParseLinkArgs(a, context, link, error)) return Usage(context, "copy", error);
  Conversation c;
  if (!OpenPort(link, context, "copy", c, !context.quiet)) return kExitTrouble;
  // Only the device is made here; waking it is the first thing that can fail in PrepareCopies,
  // reported below under CopyStep::WakeUp.
  MakeDevice(context, "copy", c);
  Ma1000& device = *c.device;
  ToolCopyHooks hooks(context, row);
  const CopyRunResult run = PrepareCopies(device, hooks);
  const uint32_t took = context.clock.NowCs() - hooks.startCs;
  if (!run.ok) {
    if (run.failedAt == CopyStep::WakeUp) {
      ReportNoWake(context, "copy", link.portName, took);
    } else {
      ReportFailedStep(context, "copy", device, took);
      // The advice is given only when the signature was used; with --type the user has already
      // named the type and the hint would lead nowhere.
      if (run.failedAt == CopyStep::DeviceType && row == nullptr)
        context.err << "eprom-tool copy: the EPROM's signature does not tell its type: give "
                       "--type TYPE (see --help)\n";
    }
    return kExitTrouble;
  }
  context.Notes() << "the MA1000 is set for copies (Y96,F5): insert a blank EPROM and press GO "
                     "for each copy; Ctrl+C ends\n"
                  << std::flush;
  // From here the programmer works alone; the line is watched for its messages.
  if (context.catchInterrupt) context.catchInterrupt();
  // Borrowed from the device, which c keeps alive until the command returns.
  SerialPort* port = device.port();
  int messages = 0;
  bool hungUp = false;
  // Both callbacks may be unset; without interrupted the loop ends only when the line hangs up.
  while (!(context.interrupted && context.interrupted())) {
    // Messages are taken before the line is tested, and continue comes back here, so what arrived
    // ahead of a hang-up is still printed. Each line is flushed at once because the next message
    // may be a long time off.
    if (std::string message; device.ReadMessage(message)) {
      ++messages;
      context.out << Stamp(context.clock.Now()) << "  " << message << "\n" << std::flush;
      continue;
    }
    if (port->HungUp()) {
      hungUp = true;
      break;
    }
    // The wait is limited so that the loop returns to the Ctrl+C test at least about five times a
    // second on a quiet line, without spinning.
    port->WaitReadable(kCopyPollMs);
  }
  if (hungUp)
    context.err << "eprom-tool copy: " << link.portName
                << ": the line hung up (the MA1000 unplugged or switched off?)\n";
  context.Notes() << (hungUp ? "" : "Ctrl+C: ") << "the copy monitor ended, " << messages
                  << " message" << (messages == 1 ? "" : "s") << " from the MA1000\n";
  // A message from the programmer stands for a copy that failed, so a single one is enough for
  // kExitFailed.
  return messages == 0 ? kExitOk : kExitFailed;
}

}  // namespace tavir::tool
