// The ma1000-sim program on its pseudo-terminal: the EPROM file follows programming, GO
// (SIGUSR1) writes the copies, and bad command lines are refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/pty_pair.h"
#include "platform/serial_posix.h"
#include "platform/xmodem.h"
#include "support/harness.h"

namespace tavir {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Runs the simulator as a child process and talks to it over the line it links into a work
// directory, checking both the device's answers and the files left on disk. Sim starts the child,
// waits for the link and opens the port; a test must see `port` non-null before it exchanges
// anything. Exchange and Collect stop at the expected text, which lets Write hand the line to an
// XMODEM sender straight after the acknowledgement. Within bounds the waits for files and answers,
// because the simulator runs alongside the test.
std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> v(size);
  // `i * 7` alone repeats every 256 bytes; `i >> 8` shifts each 256-byte page by one, so a swapped
  // or repeated page shows. At 0x100 the sum is 1792 + 1, which leaves 0x01 in the byte.
  for (size_t i = 0; i < size; ++i) v[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  return v;
}

// Waits, polling, at most `ms` for a condition.
template <typename F>
bool Within(int ms, F done) {
  SystemClock clock;
  // NowCs counts hundredths of a second: 5000 ms become 500 ticks. The condition is tested before
  // the clock, so one that already holds succeeds whatever the limit.
  const uint32_t end = clock.NowCs() + static_cast<uint32_t>(ms / 10);
  while (!done()) {
    if (clock.NowCs() > end) return false;
    clock.Pause(10);
  }
  return true;
}

// The simulator running on a work directory, and the host's end of its line.
class Sim {
 public:
  Sim(const TempDir& dir, std::vector<std::string> extra) : dir_(dir.path()) {
    std::vector<std::string> argv{
        MA1000_SIM_PROGRAM, "--eprom", Eprom(), "--link", Link(), "--log", Log()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    null_ = ::open("/dev/null", O_RDWR);
    child_ = std::make_unique<testing::Child>(argv, null_, (dir_ / "sim.err").string());
    if (!Within(5000, [&] { return fs::exists(Link()); })) return;
    int error = 0;
    port = PosixSerialPort::OpenDevice(Link(), error);
  }
  ~Sim() {
    port.reset();
    if (child_->pid() > 0) ::kill(child_->pid(), SIGTERM);
    child_->Wait(5000);
    if (null_ >= 0) ::close(null_);
  }
  std::string Eprom() const { return (dir_ / "eprom.bin").string(); }
  std::string Link() const { return (dir_ / "com1").string(); }
  std::string Log() const { return (dir_ / "ma1000.log").string(); }
  pid_t Pid() const { return child_->pid(); }
  // Sends the signal; the exit status within ms, -1 when the simulator is still running.
  int Signal(int sig, int ms) {
    ::kill(child_->pid(), sig);
    return child_->Wait(ms);
  }

  // Sends bytes; collects what comes back until `until` has arrived (at most 5 s).
  std::string Exchange(const std::string& bytes, const std::string& until) {
    port->Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return Collect(until);
  }
  std::string Collect(const std::string& until) {
    std::string got;
    Within(5000, [&] {
      // Byte by byte, so that what follows `until` (a transfer's first request) stays.
      uint8_t b = 0;
      while (got.find(until) == std::string::npos && port->ReadByte(b))
        got.push_back(static_cast<char>(b));
      return got.find(until) != std::string::npos;
    });
    // After a timeout the partial text is returned, so the caller's comparison fails and prints
    // what did arrive.
    return got;
  }
  // W with the data sent by XMODEM; the device's answer after the transfer.
  std::string Write(std::vector<uint8_t>& data) {
    // The failure texts here and below can never equal the "+" that the tests expect, so a broken
    // transfer fails the comparison and names its stage.
    if (Exchange("W\r\n", "W.").find("W.") == std::string::npos) return "no acknowledgement";
    SystemClock clock;
    auto t = MakeMemoryTransfer(*port, clock, XferDirection::Send, data);
    // Each step waits for the line itself, at most a short while; the whole run is bounded.
    const uint32_t end = clock.NowCs() + 2000;
    while (t->Step() == XferState::Running && clock.NowCs() < end) {
    }
    if (t->State() != XferState::Completed) return "transfer did not complete";
    // Whatever the device says before the prompt is returned with it, so a bare "+" means that no
    // message came.
    return Collect("+");
  }

  std::unique_ptr<PosixSerialPort> port;

 private:
  fs::path dir_;
  int null_ = -1;
  std::unique_ptr<testing::Child> child_;
};

std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Ma1000SimProgram, ANewPartIsBlankAndProgrammingReachesTheFileOnDisk) {
  TempDir dir;
  Sim sim(dir, {"--size", "32"});
  ASSERT_TRUE(sim.port) << "no link at " << sim.Link();
  // `--size 32` gives 32 KiB, 0x8000 bytes, with every bit set as in an erased part.
  EXPECT_EQ(ReadAll(sim.Eprom()), std::vector<uint8_t>(0x8000, 0xFF));

  EXPECT_EQ(sim.Exchange("\x1B", "+"), "+");
  // Answers begin with the command echoed without its CR LF, so the expected strings contain the
  // command itself.
  EXPECT_EQ(sim.Exchange("I1\r\n", "="), "I1=");
  EXPECT_EQ(sim.Exchange("NMC27C256\r\n", "+"), "NMC27C256.+");
  std::vector<uint8_t> data = Pattern(0x8000);
  EXPECT_EQ(sim.Write(data), "+");
  EXPECT_EQ(ReadAll(sim.Eprom()), std::vector<uint8_t>(0x8000, 0xFF)) << "W alone";
  EXPECT_EQ(sim.Exchange("PB\r\n", "+"), "PB.+");
  // The prompt alone does not tell that the file has been written, hence the polling.
  EXPECT_TRUE(Within(5000, [&] { return ReadAll(sim.Eprom()) == data; }));
  // Programming it again over itself with one byte that needs a bit set fails there, and
  // the file shows the part as it is.
  data[0x100] = 0xFF;
  EXPECT_EQ(sim.Write(data), "+");
  // The part holds 0x01 at this address, and programming 0xFF would need bits 1 to 7 set again.
  // The address in the message is hexadecimal.
  EXPECT_EQ(sim.Exchange("PB\r\n", "+"), "PB.'PROG FAIL AT 0100'+");
  data[0x100] = Pattern(0x8000)[0x100];
  EXPECT_EQ(ReadAll(sim.Eprom()), data);

  std::ifstream log(sim.Log());
  const std::string text{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
  for (const char* line : {"> I1\n", "> NMC27C256\n", "  received 32768 bytes, completed\n",
                           "> PB\n", "< 'PROG FAIL AT 0100'\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
}

// --dead-from: the part's cells from the address on take no programming; PB fails at the
// first of them and the file keeps them as they were.
TEST(Ma1000SimProgram, DeadFromLeavesThePartsCellsFromItsAddressOnAsTheyWere) {
  TempDir dir;
  Sim sim(dir, {"--size", "32", "--dead-from", "0100"});
  ASSERT_TRUE(sim.port) << "no link at " << sim.Link();
  EXPECT_EQ(sim.Exchange("\x1B", "+"), "+");
  std::vector<uint8_t> data(0x8000, 0x00);
  EXPECT_EQ(sim.Write(data), "+");
  EXPECT_EQ(sim.Exchange("PB\r\n", "+"), "PB.'PROG FAIL AT 0100'+");
  std::vector<uint8_t> expected(0x8000, 0xFF);
  std::fill_n(expected.begin(), 0x100, 0x00);
  EXPECT_TRUE(Within(5000, [&] { return ReadAll(sim.Eprom()) == expected; }));
}

TEST(Ma1000SimProgram, GoInCopyModeWritesEachGoodCopyBesideTheMaster) {
  TempDir dir;
  // 64 KiB, and the simulator is started without `--size`: the part comes from the file already
  // there.
  const std::vector<uint8_t> master = Pattern(0x10000);
  {
    std::ofstream out(dir.path() / "eprom.bin", std::ios::binary);
    out.write(reinterpret_cast<const char*>(master.data()),
              static_cast<std::streamsize>(master.size()));
  }
  Sim sim(dir, {"--fail-copy", "1"});
  ASSERT_TRUE(sim.port) << "no link at " << sim.Link();
  EXPECT_EQ(sim.Exchange("LB\r\n", "+"), "LB.+");
  EXPECT_EQ(sim.Exchange("Y96,F5\r\n", "+"), "Y96,F5.+");
  ::kill(sim.Pid(), SIGUSR1);
  // Waiting for the message keeps the two signals apart: a second SIGUSR1 sent while the first is
  // still pending would merge with it and count as one GO.
  EXPECT_EQ(sim.Collect("'COPY FAILED, EPROM NOT BLANK'"), "'COPY FAILED, EPROM NOT BLANK'");
  ::kill(sim.Pid(), SIGUSR1);
  // Only good copies are numbered. The first GO was made to fail and used up no number, so the
  // second one writes copy-1.
  const fs::path copy = dir.path() / "copy-1.bin";
  ASSERT_TRUE(Within(5000, [&] { return fs::exists(copy); }));
  EXPECT_EQ(ReadAll(copy), master);
  EXPECT_FALSE(fs::exists(dir.path() / "copy-2.bin"));
  EXPECT_EQ(ReadAll(dir.path() / "eprom.bin"), master) << "the master is only read";
}

// A signal ends the simulator at once, in the middle of a transfer too, and the link goes
// with it, unless another simulator has put its own link there since.
TEST(Ma1000SimProgram, ASignalEndsItInTheMiddleOfATransferAndItRemovesOnlyItsOwnLink) {
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    for (const bool transfer : {false, true})
      for (const bool replaced : {false, true}) {
        const std::string shown = std::string(strsignal(sig)) +
                                  (transfer ? ", in a transfer" : "") +
                                  (replaced ? ", link replaced" : "");
        TempDir dir;
        // Paced at 2400 baud, the part's 512 blocks take over four minutes.
        Sim sim(dir, {"--baud", "2400"});
        ASSERT_TRUE(sim.port) << "no link at " << sim.Link();
        EXPECT_EQ(sim.Exchange("LB\r\n", "+"), "LB.+") << shown;
        if (transfer) {
          EXPECT_EQ(sim.Exchange("R\r\n", "R."), "R.") << shown;
          // The receiver's first request; the first block begins to come.
          EXPECT_EQ(sim.Exchange("\x15", "\x01"), "\x01") << shown;
        }
        const std::string other = (dir.path() / "other-pty").string();
        if (replaced) {
          ASSERT_EQ(::unlink(sim.Link().c_str()), 0);
          ASSERT_EQ(::symlink(other.c_str(), sim.Link().c_str()), 0);
        }
        EXPECT_EQ(sim.Signal(sig, 2000), 0) << shown << ": still running";
        std::error_code ec;
        EXPECT_EQ(fs::is_symlink(sim.Link(), ec), replaced) << shown;
        if (replaced) {
          EXPECT_EQ(fs::read_symlink(sim.Link(), ec).string(), other) << shown;
        }
      }
  }
}

TEST(Ma1000SimProgram, BadCommandLinesAreRefused) {
  TempDir dir;
  const std::string eprom = (dir.path() / "e.bin").string();
  const std::string link = (dir.path() / "com1").string();
  { std::ofstream(dir.path() / "short.bin", std::ios::binary) << "not an EPROM"; }
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {
      {{"--help"}, 0},
      {{}, 2},
      {{"--eprom", eprom}, 2},
      {{"--eprom", eprom, "--link", link, "--size", "48"}, 2},
      {{"--eprom", eprom, "--link", link, "--frobnicate"}, 2},
      {{"--eprom", eprom, "--link", link, "--error", "PB"}, 2},
      {{"--eprom", eprom, "--link", link, "--fail-once", "PB"}, 2},
      {{"--eprom", eprom, "--link", link, "--mute-once"}, 2},
      {{"--eprom", eprom, "--link", link, "--dead-from"}, 2},
      {{"--eprom", eprom, "--link", link, "--dead-from", "8O00"}, 2},
      {{"--eprom", eprom, "--link", link, "--dead-from", "10000"}, 2},
      {{"--eprom", eprom, "--link", link, "--seed"}, 2},
      {{"--eprom", (dir.path() / "short.bin").string(), "--link", link}, 1},
  };
  const int null = ::open("/dev/null", O_RDWR);
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    std::vector<std::string> argv{MA1000_SIM_PROGRAM};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    testing::Child child(argv, null);
    EXPECT_EQ(child.Wait(5000), c.status) << shown;
    EXPECT_FALSE(fs::exists(link)) << shown;
  }
  ::close(null);
  EXPECT_FALSE(fs::exists(eprom)) << "no part is made for a refused command line";
}

}  // namespace
}  // namespace tavir
