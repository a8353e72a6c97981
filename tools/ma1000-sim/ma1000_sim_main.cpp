// ma1000-sim: an MA1000 EPROM programmer on a pseudo-terminal, for the programmer's tests,
// benchmarks and demo. See ma1000_device.h for what the device does.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "latency_port.h"
#include "ma1000_device.h"
#include "platform/clock.h"
#include "platform/removal_on_signal.h"
#include "platform/serial_posix.h"
#include "platform/text.h"

namespace {

// What the signal handlers need, and nothing else: GO's count, and the link with the slave
// it must still point at for the simulator to remove it (SIGTERM may come in the middle of a
// transfer, which does not look at a flag: the handler ends the simulator there and then).
volatile sig_atomic_t gGo = 0;
char gLinkPath[PATH_MAX] = "";
char gLinkTarget[PATH_MAX] = "";

// Removes the link when it still points at this simulator's slave; one that another
// simulator made since stays. Only async-signal-safe calls.
void RemoveOwnLink() {
  if (gLinkPath[0] == '\0') return;
  char now[PATH_MAX];
  const ssize_t n = readlink(gLinkPath, now, sizeof now);
  const size_t length = std::strlen(gLinkTarget);
  if (n >= 0 && static_cast<size_t>(n) == length && std::memcmp(now, gLinkTarget, length) == 0)
    unlink(gLinkPath);
}

void OnStop(int) {
  RemoveOwnLink();
  _exit(0);
}
void OnGo(int) {
  gGo = gGo + 1;
}

// NAME stands for the name the program was started by.
const char kUsage[] =
    "usage: NAME --eprom FILE --link PATH [options]\n"
    "       NAME --help | --version\n"
    "\n"
    "Plays an MA1000 EPROM programmer on a pseudo-terminal whose slave is linked at PATH\n"
    "(point PROGRAMMER_COM1 at it). The socket holds the EPROM in FILE (created blank when\n"
    "missing); programming changes FILE with EPROM rules (bits only go from 1 to 0).\n"
    "\n"
    "  --eprom FILE        the EPROM in the socket (32768 or 65536 bytes)\n"
    "  --link PATH         where to make the symbolic link to the pseudo-terminal\n"
    "  --size 32|64        size of a new EPROM file in KiB (default 64)\n"
    "  --baud N            pace the bytes sent at N baud (10 bits a byte); default unpaced\n"
    "  --latency MS        hold every byte sent MS ms before the host sees it, as a USB\n"
    "                      serial adapter's latency timer does (16 by default, 1 when low)\n"
    "  --log FILE          write the conversation to FILE\n"
    "  --copies DIR        where copy mode writes copy-1.bin, copy-2.bin, ... (default: beside\n"
    "                      the EPROM file)\n"
    "  --no-echo           echo no command characters\n"
    "  --no-ack            acknowledge no command\n"
    "  --no-prompt         send no ready prompt after a command\n"
    "  --no-signature      DS cannot read the device signature\n"
    "  --slow-start        R lets the host's first request go by (starts on the second)\n"
    "  --error CMD=TEXT    command CMD fails with the error text TEXT and does nothing else\n"
    "                      (may be repeated)\n"
    "  --fail-once CMD=TEXT  the first CMD fails with TEXT and does nothing; later ones work\n"
    "  --mute-once CMD     the first CMD does its work but its reply is lost\n"
    "  --drop P            lose a share P (0..1) of the bytes sent, transfers included\n"
    "  --corrupt P         flip a bit in a share P (0..1) of the bytes sent, transfers included\n"
    "  --stall-after N     fall silent after sending N bytes, transfers included\n"
    "  --dead-from ADDR    the part's cells from ADDR (hex) on take no programming: PB fails\n"
    "                      at the first of them it would change\n"
    "  --fail-copy N       the N-th press of GO fails (may be repeated)\n"
    "  --seed N            seed of the fault injection\n"
    "\n"
    "Signals: SIGUSR1 presses GO (copy mode, after Y96,F5); SIGTERM, SIGINT or SIGHUP end\n"
    "the simulator at once, in the middle of a transfer too; it removes the link when the\n"
    "link still points at its own pseudo-terminal.\n";

// The text with NAME replaced by the program's name.
std::string Named(std::string text, const std::string& name) {
  for (size_t at = text.find("NAME"); at != std::string::npos;
       at = text.find("NAME", at + name.size()))
    text.replace(at, 4, name);
  return text;
}

// False means that the file could not be opened. An empty file still gives true with no bytes, and
// the size check in main then refuses it.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  // A signal that ends the simulator waits until the file is in place (no .tmp is left).
  const tavir::SignalsHeld held;
  const std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) return false;
  }
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

// The pseudo-terminal master, pacing what it sends at the line's rate when asked to.
class PacedPort : public tavir::SerialPort {
 public:
  // Takes over the inner port. A baud of 0 or less means no pacing.
  PacedPort(std::unique_ptr<tavir::SerialPort> inner, long baud)
      : inner_(std::move(inner)), baud_(baud) {}
  int GetOptions(tavir::LineOptions& o) override { return inner_->GetOptions(o); }
  int SetOptions(const tavir::LineOptions& o) override { return inner_->SetOptions(o); }
  int FlushInput() override { return inner_->FlushInput(); }
  int FlushOutput() override { return inner_->FlushOutput(); }
  int Write(const uint8_t* data, size_t length) override {
    // Ten bits a byte, in microseconds: a block of 132 bytes at 9600 baud waits 132 * 10,000,000 /
    // 9600 = 137,500. The wait comes before the write, so the bytes appear when the last of them
    // would have arrived. Reads are not paced.
    if (baud_ > 0) usleep(static_cast<useconds_t>(length * 10'000'000L / baud_));
    return inner_->Write(data, length);
  }
  bool ReadByte(uint8_t& byte) override { return inner_->ReadByte(byte); }
  bool WaitReadable(int ms) override { return inner_->WaitReadable(ms); }

 private:
  std::unique_ptr<tavir::SerialPort> inner_;
  long baud_;
};

// What the command line asks for.
struct Options {
  std::string epromPath, linkPath, logPath, copiesDir;
  int sizeKiB = 64;
  long baud = 0;
  int latencyMs = 0;
  tavir::sim::Faults faults;
};

// The command line's words, one option at a time; an option without its value ends the
// simulator with status 2.
class Arguments {
 public:
  Arguments(int argc, char** argv, const char* me) : argc_(argc), argv_(argv), me_(me) {}
  bool Next() { return ++i_ < argc_ && (word_ = argv_[i_], true); }
  const std::string& Word() const { return word_; }
  std::string Value() {
    if (i_ + 1 >= argc_) {
      std::fprintf(stderr, "%s: %s needs a value\n", me_, word_.c_str());
      std::exit(2);
    }
    return argv_[++i_];
  }

 private:
  int argc_;
  char** argv_;
  const char* me_;
  int i_ = 0;
  std::string word_;
};

// Takes CMD=TEXT of --error or --fail-once into `into`; false when there is no '='.
bool TakeCommandText(const std::string& v, std::map<std::string, std::string>& into) {
  const auto eq = v.find('=');
  if (eq == std::string::npos) return false;
  into[v.substr(0, eq)] = v.substr(eq + 1);
  return true;
}

enum class Taken { kTaken, kNotMine, kBad };

// A fault option into `faults`.
Taken TakeFault(Arguments& args, tavir::sim::Faults& faults, const char* me) {
  const std::string& a = args.Word();
  if (a == "--no-echo") {
    faults.noEcho = true;
  } else if (a == "--no-ack") {
    faults.noAck = true;
  } else if (a == "--no-prompt") {
    faults.noPrompt = true;
  } else if (a == "--no-signature") {
    faults.noSignature = true;
  } else if (a == "--slow-start") {
    faults.slowStart = true;
  } else if (a == "--error" || a == "--fail-once") {
    if (!TakeCommandText(args.Value(), a == "--error" ? faults.errorFor : faults.failOnce)) {
      std::fprintf(stderr, "%s: %s takes CMD=TEXT\n", me, a.c_str());
      return Taken::kBad;
    }
  } else if (a == "--mute-once") {
    faults.muteOnce.insert(args.Value());
  } else if (a == "--drop") {
    faults.dropRate = std::atof(args.Value().c_str());
  } else if (a == "--corrupt") {
    faults.corruptRate = std::atof(args.Value().c_str());
  } else if (a == "--stall-after") {
    faults.stallAfter = std::atol(args.Value().c_str());
  } else if (a == "--dead-from") {
    const std::string v = args.Value();
    char* end = nullptr;
    const long address = std::strtol(v.c_str(), &end, 16);
    if (v.empty() || *end != '\0' || address < 0 || address > 0xFFFF) {
      std::fprintf(stderr, "%s: --dead-from takes an address from 0000 to FFFF\n", me);
      return Taken::kBad;
    }
    faults.deadFrom = address;
  } else if (a == "--fail-copy") {
    faults.failingCopies.push_back(std::atoi(args.Value().c_str()));
  } else if (a == "--seed") {
    faults.seed = static_cast<unsigned>(std::atol(args.Value().c_str()));
  } else {
    return Taken::kNotMine;
  }
  return Taken::kTaken;
}

// Reads the command line into `o`; the exit status when the simulator ends here (help,
// version, a bad option), -1 when it goes on.
int TakeOptions(int argc, char** argv, const char* me, const std::string& usage, Options& o) {
  Arguments args(argc, argv, me);
  while (args.Next()) {
    const std::string a = args.Word();
    if (a == "--help" || a == "-h") {
      std::fputs(usage.c_str(), stdout);
      return 0;
    } else if (a == "--version") {
      std::printf("%s %s\n", me, tavir::VersionText().substr(0, 4).c_str());
      return 0;
    } else if (a == "--eprom") {
      o.epromPath = args.Value();
    } else if (a == "--link") {
      o.linkPath = args.Value();
    } else if (a == "--size") {
      o.sizeKiB = std::atoi(args.Value().c_str());
    } else if (a == "--baud") {
      o.baud = std::atol(args.Value().c_str());
    } else if (a == "--latency") {
      o.latencyMs = std::atoi(args.Value().c_str());
    } else if (a == "--log") {
      o.logPath = args.Value();
    } else if (a == "--copies") {
      o.copiesDir = args.Value();
    } else if (const Taken t = TakeFault(args, o.faults, me); t != Taken::kTaken) {
      if (t == Taken::kBad) return 2;
      std::fprintf(stderr, "%s: unknown option %s\n%s", me, a.c_str(), usage.c_str());
      return 2;
    }
  }
  if (o.epromPath.empty() || o.linkPath.empty() || (o.sizeKiB != 32 && o.sizeKiB != 64)) {
    std::fputs(usage.c_str(), stderr);
    return 2;
  }
  if (o.copiesDir.empty()) {
    const auto slash = o.epromPath.rfind('/');
    o.copiesDir = slash == std::string::npos ? "." : o.epromPath.substr(0, slash);
  }
  return -1;
}

// The EPROM in the socket, created blank when its file is missing; false (said on standard
// error) when it cannot be created or does not hold 32 or 64 KiB.
bool LoadEprom(const Options& o, const char* me, std::vector<uint8_t>& eprom) {
  if (!ReadFileBytes(o.epromPath, eprom)) {
    eprom.assign(static_cast<size_t>(o.sizeKiB) * 1024, 0xFF);
    if (!WriteFileBytes(o.epromPath, eprom)) {
      std::fprintf(stderr, "%s: cannot create %s: %s\n", me, o.epromPath.c_str(),
                   std::strerror(errno));
      return false;
    }
  }
  if (eprom.size() != 0x8000 && eprom.size() != 0x10000) {
    std::fprintf(stderr, "%s: %s holds %zu bytes; an EPROM holds 32768 or 65536\n", me,
                 o.epromPath.c_str(), eprom.size());
    return false;
  }
  return true;
}

// Opens the pseudo-terminal, links its slave at `linkPath` and sets the signal handlers;
// the master, or -1 (said on standard error).
int OpenLink(const std::string& linkPath, const char* me, std::string& slave) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    std::fprintf(stderr, "%s: no pseudo-terminal: %s\n", me, std::strerror(errno));
    return -1;
  }
  slave = ptsname(master);
  // Keep the slave open (raw) so the master never sees a hang-up between conversations.
  const int keep = open(slave.c_str(), O_RDWR | O_NOCTTY);
  if (keep >= 0) {
    termios t{};
    tcgetattr(keep, &t);
    cfmakeraw(&t);
    tcsetattr(keep, TCSANOW, &t);
  }
  if (linkPath.size() >= sizeof gLinkPath || slave.size() >= sizeof gLinkTarget) {
    std::fprintf(stderr, "%s: the link's name is too long: %s\n", me, linkPath.c_str());
    return -1;
  }
  // Taken before the link is made: a signal from here on removes it.
  std::memcpy(gLinkTarget, slave.c_str(), slave.size() + 1);
  std::memcpy(gLinkPath, linkPath.c_str(), linkPath.size() + 1);
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = OnStop;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  sa.sa_handler = OnGo;
  sigaction(SIGUSR1, &sa, nullptr);
  unlink(linkPath.c_str());
  if (symlink(slave.c_str(), linkPath.c_str()) != 0) {
    std::fprintf(stderr, "%s: cannot link %s: %s\n", me, linkPath.c_str(), std::strerror(errno));
    return -1;
  }
  return master;
}

// Serves the host for good; each press of GO (SIGUSR1) writes the copy it made.
[[noreturn]] void Serve(tavir::sim::Ma1000Device& device, tavir::SerialPort& port,
                        const std::string& copiesDir) {
  int goneDone = 0;
  for (;;) {
    device.Serve(port);
    while (goneDone < gGo) {
      ++goneDone;
      const size_t before = device.Copies().size();
      device.PressGo(port);
      if (device.Copies().size() > before) {
        const std::string path =
            copiesDir + "/copy-" + std::to_string(device.Copies().size()) + ".bin";
        WriteFileBytes(path, device.Copies().back());
      }
    }
    port.WaitReadable(50);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string name = tavir::ProgramName(argc > 0 ? argv[0] : nullptr, "ma1000-sim");
  const char* const me = name.c_str();
  const std::string usage = Named(kUsage, name);
  Options o;
  if (const int status = TakeOptions(argc, argv, me, usage, o); status >= 0) return status;
  std::vector<uint8_t> eprom;
  if (!LoadEprom(o, me, eprom)) return 1;
  std::string slave;
  const int master = OpenLink(o.linkPath, me, slave);
  if (master < 0) return 1;

  std::FILE* log = o.logPath.empty() ? nullptr : std::fopen(o.logPath.c_str(), "a");
  tavir::SystemClock clock;
  PacedPort paced(tavir::PosixSerialPort::Adopt(master), o.baud);
  tavir::sim::LatencyPort port(paced, tavir::sim::SteadyClockMs, o.latencyMs);
  tavir::sim::Ma1000Device device(eprom, o.faults, clock);
  if (log != nullptr)
    device.SetLog([log](const std::string& line) {
      std::fprintf(log, "%s\n", line.c_str());
      std::fflush(log);
    });
  const std::string& epromPath = o.epromPath;
  device.OnProgrammed([&] {
    if (!WriteFileBytes(epromPath, eprom))
      std::fprintf(stderr, "%s: cannot write %s\n", me, epromPath.c_str());
  });
  std::printf("%s: %s -> %s, %zu KiB EPROM %s\n", me, o.linkPath.c_str(), slave.c_str(),
              eprom.size() / 1024, o.epromPath.c_str());
  std::fflush(stdout);
  Serve(device, port, o.copiesDir);
}
