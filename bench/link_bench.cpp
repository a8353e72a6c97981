// Benchmarks of the programmer link on real pseudo-terminals and the real clock:
//
// BM_XmodemPty/<block size>: one 64 KiB file, CRC-16, from our sender to our receiver over
// an unpaced pseudo-terminal pair, and from lrzsz's sx to rx over a pair of the same kind
// in the same iteration. Reports the bytes per second of each and the ratio ours/lrzsz.
//
// BM_ReadEprom9600/<latency>: READ EPROM of a 7340 (a 32 KiB part, a 32 KiB transfer)
// through the real link code against the MA1000 simulator pacing its line at 9600 baud, its
// answers held <latency> ms as a USB serial adapter holds them. Reports the wall time, the
// floor (see ReadFloor) and their ratio.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "operations/eprom_operations.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/drives.h"
#include "platform/serial_posix.h"
#include "platform/xmodem.h"
#include "screen/ui.h"
#include "screens/channels/channel_validation.h"
#include "tests/platform/pty_pair.h"
#include "tools/mkimage/mkimage.h"

namespace tavir {
namespace {

namespace fs = std::filesystem;
using Seconds = std::chrono::duration<double>;
using Steady = std::chrono::steady_clock;

// A fresh directory, removed at the end.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& tag) {
    std::string name = (fs::temp_directory_path() / ("tavir-bench-" + tag + "-XXXXXX")).string();
    if (::mkdtemp(name.data()) != nullptr) path_ = name;
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed) {
  std::vector<uint8_t> v(size);
  std::mt19937 rng(seed);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The received file holds the data, then at most one block of 1Ah padding.
bool ReceivedWhole(const std::vector<uint8_t>& got, const std::vector<uint8_t>& sent) {
  return got.size() >= sent.size() && std::equal(sent.begin(), sent.end(), got.begin()) &&
         std::all_of(got.begin() + static_cast<ptrdiff_t>(sent.size()), got.end(),
                     [](uint8_t b) { return b == 0x1A; });
}

Drives DrivesOn(const fs::path& dir) {
  std::array<std::string, 10> roots{};
  roots[2] = dir.string();
  return Drives(roots, dir.string());
}

bool HaveLrzsz() {
  return ::access("/usr/bin/sx", X_OK) == 0 && ::access("/usr/bin/rx", X_OK) == 0;
}

// ---------------------------------------------------------------------------------------
// XMODEM throughput.

constexpr size_t kXmodemFileSize = 64 * 1024;

// Times of one transfer: from the receiver's first request to the file whole, and to the
// first 60 KiB written to the file, which leaves the end of the transfer (EOT and the last
// ACK) out.
struct XferTimes {
  double whole = -1;
  double first60KiB = -1;
};

constexpr size_t kSteadyMark = 60 * 1024;

// Our sender on the pty master (as the simulator holds its line), our receiver on the slave
// opened as the program opens its port, writing the file as the program does. The sender is
// waiting before the clock starts; the time runs from the receiver's first request to its
// last ACK. The times are negative when the transfer failed.
XferTimes OursTimes(int blockSize, const std::vector<uint8_t>& data) {
  ScratchDir dir("ours");
  testing::PtyPair pty;
  if (!pty.ok()) return {};
  int error = 0;
  auto rxPort = PosixSerialPort::OpenDevice(pty.slaveName(), error);
  if (!rxPort) return {};
  auto txPort = PosixSerialPort::Adopt(pty.ReleaseMaster());
  SystemClock clock;
  std::vector<uint8_t> toSend = data;
  XferOptions options;
  options.sendBlockSize = blockSize;
  auto sender = MakeMemoryTransfer(*txPort, clock, XferDirection::Send, toSend, options);
  std::thread sending([&sender] {
    while (sender->Step() == XferState::Running) {
    }
  });
  Drives drives = DrivesOn(dir.path());
  auto receiver =
      OpenFileTransfer(*rxPort, clock, drives, {XferDirection::Receive, "IN.BIN"}, error);
  if (!receiver) {
    sending.join();  // the sender gives up on its own start time-out
    return {};
  }
  receiver->SetCheckMode(XferCheck::Crc16);
  XferTimes t;
  const auto start = Steady::now();
  while (receiver->Step() == XferState::Running) {
    if (t.first60KiB < 0 && static_cast<size_t>(receiver->BlockNumber() * blockSize) >= kSteadyMark)
      t.first60KiB = Seconds(Steady::now() - start).count();
  }
  const auto end = Steady::now();
  const bool completed = receiver->State() == XferState::Completed;
  receiver.reset();  // closes the file
  sending.join();
  if (!completed || sender->State() != XferState::Completed) return {};
  if (!ReceivedWhole(ReadBytes(dir.path() / "IN.BIN"), data)) return {};
  t.whole = Seconds(end - start).count();
  return t;
}

// Follows the inotify events of the file `name` in the watched directory: waits for its
// creation, then notes when it first holds kSteadyMark bytes and when it is closed. Every
// wait is bounded.
XferTimes FollowFile(int fd, const fs::path& path, int limitMs) {
  XferTimes t;
  const std::string name = path.filename().string();
  const auto deadline = Steady::now() + std::chrono::milliseconds(limitMs);
  std::optional<Steady::time_point> start;
  alignas(inotify_event) char buf[4096];
  while (t.whole < 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now()).count();
    if (left <= 0) break;
    pollfd pfd{fd, POLLIN, 0};
    if (::poll(&pfd, 1, static_cast<int>(left)) <= 0) continue;
    const ssize_t n = ::read(fd, buf, sizeof buf);
    const auto now = Steady::now();
    for (ssize_t at = 0; at < n;) {
      const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
      if (ev->len == 0 || name != ev->name) continue;
      if (ev->mask & IN_CREATE) start = now;
      if (!start) continue;
      struct stat st {};
      if ((ev->mask & IN_MODIFY) && t.first60KiB < 0 && ::stat(path.c_str(), &st) == 0 &&
          static_cast<size_t>(st.st_size) >= kSteadyMark)
        t.first60KiB = Seconds(now - *start).count();
      if (ev->mask & IN_CLOSE_WRITE) t.whole = Seconds(now - *start).count();
    }
  }
  return t;
}

// Waits until a file holds the text at least `count` times; false when it did not within
// the limit.
bool AwaitCount(const fs::path& path, const std::string& text, size_t count, int limitMs) {
  const auto deadline = Steady::now() + std::chrono::milliseconds(limitMs);
  while (Steady::now() < deadline) {
    std::ifstream in(path);
    const std::string content{std::istreambuf_iterator<char>(in), {}};
    size_t found = 0;
    for (size_t at = content.find(text); at != std::string::npos; at = content.find(text, at + 1))
      ++found;
    if (found >= count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

bool AwaitText(const fs::path& path, const std::string& text, int limitMs) {
  return AwaitCount(path, text, 1, limitMs);
}

// sx on the pty master, rx on the slave. rx creates its file at start, before its first
// request, and closes it at the end of the transfer; the time is taken between the two
// (inotify), the same stretch as ours, leaving both programs' start-up and exit out. On a
// pty, rx stalls about a second at the end before it closes the file (it clears its input
// right after each answer, which can throw away what sx has already sent), so the first
// 60 KiB are timed as well. sx is started first and has announced itself before rx starts,
// as our sender waits before our receiver starts; it is killed at the end, since it often
// misses rx's last ACK and would wait for it.
XferTimes LrzszTimes(int blockSize, const std::vector<uint8_t>& data) {
  ScratchDir dir("lrzsz");
  const fs::path sendDir = dir.path() / "send", recvDir = dir.path() / "recv";
  fs::create_directories(sendDir);
  fs::create_directories(recvDir);
  WriteBytes(sendDir / "out.bin", data);
  testing::PtyPair pty;
  if (!pty.ok()) return {};
  const std::vector<std::string> inDir = {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\""};
  std::vector<std::string> sx = inDir;
  sx.push_back(sendDir.string());
  sx.push_back("sx");
  if (blockSize == 1024) sx.push_back("-k");
  sx.push_back("out.bin");
  testing::Child sender(sx, pty.master(), (dir.path() / "sx.log").string());
  if (!AwaitText(dir.path() / "sx.log", "receive command now", 5000)) return {};
  // sx clears its input once it is ready; give it a moment so that rx's first request is
  // not thrown away (which would only cost rx a retry time-out).
  std::this_thread::sleep_for(std::chrono::milliseconds(50));

  const int watch = ::inotify_init1(IN_CLOEXEC);
  if (watch < 0) return {};
  ::inotify_add_watch(watch, recvDir.c_str(), IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE);
  std::vector<std::string> rx = inDir;
  rx.push_back(recvDir.string());
  rx.insert(rx.end(), {"rx", "-q", "-c", "in.bin"});
  testing::Child receiver(rx, pty.slave(), (dir.path() / "rx.log").string());
  const XferTimes t = FollowFile(watch, recvDir / "in.bin", 90000);
  ::close(watch);
  const int status = receiver.Wait(5000);
  sender.Kill();
  if (status != 0 || !ReceivedWhole(ReadBytes(recvDir / "in.bin"), data)) return {};
  return t;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Each iteration makes one transfer of each. The counters are median rates over the
// iterations, so that a retry time-out of one run does not stand for the usual speed (rx
// flushes its input right after each ACK and NAK, and on a line as fast as a pty that can
// throw away the block or the EOT that follows, which costs it a time-out of 1 to 5 s):
// - ours_Bps, lrzsz_Bps, ratio: the file size over the whole transfer;
// - ours_60KiB_Bps, lrzsz_60KiB_Bps, ratio_60KiB: the first 60 KiB, without the end;
// - lrzsz_worst_s: the slowest lrzsz transfer.
// The time of the iteration is ours.
void BM_XmodemPty(benchmark::State& state) {
  if (!HaveLrzsz()) {
    state.SkipWithError("lrzsz (sx, rx) is not installed");
    return;
  }
  const int blockSize = static_cast<int>(state.range(0));
  const std::vector<uint8_t> data = RandomBytes(kXmodemFileSize, 437);
  std::vector<double> ours, theirs, ours60, theirs60;
  for (auto _ : state) {
    const XferTimes o = OursTimes(blockSize, data);
    const XferTimes t = LrzszTimes(blockSize, data);
    if (o.whole <= 0 || t.whole <= 0 || o.first60KiB <= 0 || t.first60KiB <= 0) {
      state.SkipWithError(o.whole <= 0 ? "our transfer failed" : "the lrzsz transfer failed");
      return;
    }
    ours.push_back(o.whole);
    theirs.push_back(t.whole);
    ours60.push_back(o.first60KiB);
    theirs60.push_back(t.first60KiB);
    state.SetIterationTime(o.whole);
  }
  const double oursBps = kXmodemFileSize / Median(ours);
  const double theirsBps = kXmodemFileSize / Median(theirs);
  const double ours60Bps = kSteadyMark / Median(ours60);
  const double theirs60Bps = kSteadyMark / Median(theirs60);
  state.counters["ours_Bps"] = oursBps;
  state.counters["lrzsz_Bps"] = theirsBps;
  state.counters["ratio"] = oursBps / theirsBps;
  state.counters["ours_60KiB_Bps"] = ours60Bps;
  state.counters["lrzsz_60KiB_Bps"] = theirs60Bps;
  state.counters["ratio_60KiB"] = ours60Bps / theirs60Bps;
  state.counters["lrzsz_worst_s"] = *std::max_element(theirs.begin(), theirs.end());
  state.SetLabel(std::to_string(kXmodemFileSize / 1024) + " KiB, CRC-16, " +
                 std::to_string(blockSize) + "-byte blocks");
}
BENCHMARK(BM_XmodemPty)
    ->Arg(128)
    ->Arg(1024)
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------
// READ EPROM at 9600 baud.

constexpr long kBaud = 9600;
constexpr int kBitsPerByte = 10;  // start bit, 8 data bits, stop bit

// The serial port as the program opens it, counting every byte the program sends and takes
// in.
struct LineCount {
  uint64_t out = 0, in = 0, writes = 0;
};

class CountingPort : public SerialPort {
 public:
  CountingPort(std::unique_ptr<SerialPort> inner, LineCount& count)
      : inner_(std::move(inner)), count_(count) {}
  int GetOptions(LineOptions& o) override { return inner_->GetOptions(o); }
  int SetOptions(const LineOptions& o) override { return inner_->SetOptions(o); }
  int FlushInput() override { return inner_->FlushInput(); }
  int FlushOutput() override { return inner_->FlushOutput(); }
  int Write(const uint8_t* data, size_t length) override {
    count_.out += length;
    ++count_.writes;
    return inner_->Write(data, length);
  }
  bool ReadByte(uint8_t& byte) override {
    if (!inner_->ReadByte(byte)) return false;
    ++count_.in;
    return true;
  }
  bool WaitReadable(int ms) override { return inner_->WaitReadable(ms); }

 private:
  std::unique_ptr<SerialPort> inner_;
  LineCount& count_;
};

class CountingKit : public SerialKit {
 public:
  CountingKit(std::string device, LineCount& count) : device_(std::move(device)), count_(count) {}
  std::unique_ptr<SerialPort> Open(int, int, int, int& error) override {
    auto port = PosixSerialPort::OpenDevice(device_, error);
    if (!port) return nullptr;
    return std::make_unique<CountingPort>(std::move(port), count_);
  }

 private:
  std::string device_;
  LineCount& count_;
};

// The real clock, adding up the pauses the program makes.
class CountingClock : public SystemClock {
 public:
  void Pause(int milliseconds) override {
    pausedMs += milliseconds > 0 ? milliseconds : 0;
    SystemClock::Pause(milliseconds);
  }
  uint64_t pausedMs = 0;
};

// An operator who presses RETURN whenever asked.
class ReturnKeys : public Keyboard {
 public:
  int ReadCode() override { return 13; }
  bool KeyPressed() override { return false; }
  void Flush() override {}
  bool EscapeTyped() override { return false; }
};

class Silence : public Sound {
 public:
  void Tone(int, int) override {}
};

class NoPrinter : public Printer {
 public:
  int Status() override { return kPrinterReadyStatus; }
  bool Write(std::string_view) override { return true; }
};

// The floor of a READ EPROM of a 7340, in seconds: the pauses the conversation has to make
// plus the time on the line of every byte the program sends or takes in.
//
// Pauses, with the MA1000 answering each byte as soon as it has it:
// - wake-up: one attempt, ESC and 10 ms for the '+' (it is back after 2 ms of line time);
// - each command line: the 10 ms after the input flush, 10 ms per character for its echo
//   (back after 2 ms), the 100 ms before CR LF, and one 100 ms acknowledgement poll (the
//   '.' is back 1 ms after CR LF);
// - the reply waits and the transfer wait for the line without a fixed pause.
// A 7340 read sends DS (the signature read, which the simulator answers, so no type menu
// and no window commands for the 32 KiB part), LB and R; the transfer is then
// 256 blocks of 132 bytes (the receiver asks for the checksum) with their ACKs, NAK at the
// start and EOT NAK EOT ACK at the end.
//
// Line time: 10 bits a byte at 9600 baud, in both directions, added one after the other;
// the counts come from the port. The floor is a little generous where the line and a pause
// overlap (an echo arrives inside its 10 ms) and where the simulator does not pace what it
// receives (only what it sends), about 0.3 s in all, well inside the 5 % allowed.
constexpr int kWakePauseMs = 10;
constexpr int kFlushPauseMs = 10;
constexpr int kEchoPauseMs = 10;
constexpr int kCrLfPauseMs = 100;
constexpr int kAckPollMs = 100;

int CommandPauseMs(const std::string& text) {
  return kFlushPauseMs + kEchoPauseMs * static_cast<int>(text.size()) + kCrLfPauseMs + kAckPollMs;
}

double ReadFloorPausesSeconds() {
  int ms = kWakePauseMs;
  for (const char* command : {"DS", "LB", "R"}) ms += CommandPauseMs(command);
  return ms / 1000.0;
}

double LineSeconds(uint64_t bytes) {
  return static_cast<double>(bytes) * kBitsPerByte / kBaud;
}

// The simulator on a pseudo-terminal linked at <dir>/com1, its EPROM a 7340 image, holding
// what it sends latencyMs before the program sees it (a USB serial adapter's latency timer).
class Simulator {
 public:
  Simulator(const fs::path& dir, int latencyMs) : link_(dir / "com1") {
    mkimage::FactoryPlan plan;
    plan.type = Radio7340;
    plan.channels = mkimage::SampleChannels(Radio7340, 120, 7);
    EpromImage image = mkimage::BuildFactoryImage(plan);
    image.resize(kImageSize);
    eprom_ = image;
    WriteBytes(dir / "eprom.bin", image);
    pid_ = ::fork();
    if (pid_ == 0) {
      const int out = ::open((dir / "sim.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out >= 0) {
        ::dup2(out, 1);
        ::dup2(out, 2);
      }
      const std::string eprom = (dir / "eprom.bin").string(), link = link_.string(),
                        log = (dir / "ma1000.log").string(), latency = std::to_string(latencyMs);
      ::execl(MA1000_SIM, MA1000_SIM, "--eprom", eprom.c_str(), "--link", link.c_str(), "--size",
              "32", "--baud", "9600", "--latency", latency.c_str(), "--log", log.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    for (int i = 0; i < 1000 && !fs::exists(link_); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~Simulator() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool ok() const { return pid_ > 0 && fs::exists(link_); }
  const fs::path& link() const { return link_; }
  const std::vector<uint8_t>& eprom() const { return eprom_; }

 private:
  fs::path link_;
  std::vector<uint8_t> eprom_;
  pid_t pid_ = -1;
};

void BM_ReadEprom9600(benchmark::State& state) {
  ScratchDir dir("read");
  const int latencyMs = static_cast<int>(state.range(0));
  Simulator sim(dir.path(), latencyMs);
  if (!sim.ok()) {
    state.SkipWithError("the simulator did not start");
    return;
  }
  Console console;
  ReturnKeys keys;
  Silence sound;
  Ui ui(console, keys, sound);
  ui.DrawFrame();
  CountingClock clock;
  Drives drives = DrivesOn(dir.path());
  LineCount count;
  CountingKit kit(sim.link().string(), count);
  NoPrinter printer;
  Services services{ui, clock, drives, kit, printer};
  ProgramState s;
  s.work.radioType = Radio7340;
  ApplyLimits(s.work);
  s.work.workingList.NewList();
  s.eprom.epromList.NewList();
  s.eprom.image.assign(kImageBufferSize, 0xFF);

  double wall = 0, floor = 0, pausesMade = 0;
  uint64_t bytes = 0, writes = 0;
  size_t transfers = 0;
  for (auto _ : state) {
    count = LineCount{};
    clock.pausedMs = 0;
    const auto start = Steady::now();
    ReadEprom(s, services, true);
    const double seconds = Seconds(Steady::now() - start).count();
    if (!s.link.linkOk) {
      const auto log = ReadBytes(dir.path() / "ma1000.log");
      const std::string tail(log.end() - std::min<ptrdiff_t>(400, std::ssize(log)), log.end());
      state.SkipWithError(("the read failed after " + std::to_string(seconds) +
                           " s; the simulator's log ends: " + tail)
                              .c_str());
      return;
    }
    if (!std::equal(sim.eprom().begin(), sim.eprom().end(), s.eprom.image.begin())) {
      state.SkipWithError("the read did not bring the EPROM's contents");
      return;
    }
    state.SetIterationTime(seconds);
    wall += seconds;
    bytes += count.in + count.out;
    writes += count.writes;
    floor += ReadFloorPausesSeconds() + LineSeconds(count.in + count.out);
    pausesMade += clock.pausedMs / 1000.0;
    // The read is over for the program once it has sent its last ACK; the simulator ends
    // its side when that ACK has come through the pty. A conversation opened before then
    // would flush the ACK out of the line as it opens the port, and the simulator would sit
    // in its transfer waiting for it. An operator's key always comes in between; here the
    // next read waits for the simulator's log to report the transfer (outside the time).
    ++transfers;
    if (!AwaitCount(dir.path() / "ma1000.log", "completed", transfers, 5000)) {
      state.SkipWithError("the simulator did not see the end of the transfer");
      return;
    }
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["wall_s"] = wall / n;
  state.counters["floor_s"] = floor / n;
  state.counters["ratio"] = wall / floor;
  state.counters["line_bytes"] = static_cast<double>(bytes) / n;
  state.counters["line_s"] = LineSeconds(bytes) / n;
  state.counters["floor_pauses_s"] = ReadFloorPausesSeconds();
  state.counters["pauses_made_s"] = pausesMade / n;
  state.counters["writes"] = static_cast<double>(writes) / n;
  state.SetLabel("adapter latency " + std::to_string(latencyMs) + " ms");
}
// The simulator's line as a pseudo-terminal gives it (0), and behind a USB serial adapter's
// latency timer at its default (16 ms) and at low latency (1 ms).
BENCHMARK(BM_ReadEprom9600)
    ->Arg(0)
    ->Arg(16)
    ->Arg(1)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace tavir
