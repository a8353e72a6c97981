// The XMODEM engine against lrzsz's sx and rx over a pseudo-terminal pair, on the real
// clock. Skipped when lrzsz is not installed.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <thread>

#include "platform/clock.h"
#include "platform/pty_pair.h"
#include "platform/serial_posix.h"
#include "platform/xmodem.h"

namespace tavir {
namespace {

using testing::Child;
using testing::PtyPair;

// Only these three directories are searched, not PATH, although the shell that later starts the
// program does use PATH. A copy installed elsewhere leads to a skipped test.
bool HaveProgram(const char* name) {
  for (const char* dir : {"/usr/bin/", "/bin/", "/usr/local/bin/"}) {
    if (::access((std::string(dir) + name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// A port between the engine and the line that can lose or alter one byte each way and
// remembers the first byte it read.
class FaultyPort : public SerialPort {
 public:
  // The inner port is only referred to, so it has to outlive this one.
  explicit FaultyPort(SerialPort& inner) : inner_(inner) {}
  int GetOptions(LineOptions& o) override { return inner_.GetOptions(o); }
  int SetOptions(const LineOptions& o) override { return inner_.SetOptions(o); }
  int FlushInput() override { return inner_.FlushInput(); }
  int FlushOutput() override { return inner_.FlushOutput(); }
  int Write(const uint8_t* data, size_t length) override {
    std::vector<uint8_t> out;
    // The count runs on across calls, and a dropped byte is counted too, so the index is a
    // position in the whole stream and not in one block.
    for (size_t i = 0; i < length; ++i, ++written_) {
      if (dropWrite && *dropWrite == written_) continue;
      out.push_back(data[i]);
    }
    // When the lost byte was the only one, success is still reported, as a sender cannot notice a
    // loss on the line.
    return out.empty() ? 0 : inner_.Write(out.data(), out.size());
  }
  bool ReadByte(uint8_t& byte) override {
    // A dropped byte does not end the call: the next waiting byte is returned in its place, and
    // false comes back only when the inner port has no more.
    for (;;) {
      if (!inner_.ReadByte(byte)) return false;
      const size_t index = read_++;
      // Taken before any fault is applied, so this is the byte the other side sent even if it is
      // then lost or altered.
      if (!firstRead) firstRead = byte;
      if (dropRead && *dropRead == index) continue;
      // Flipping one bit always changes the value: 0x01 becomes 0x41.
      if (corruptRead && *corruptRead == index) byte ^= 0x40;
      return true;
    }
  }
  // This can answer true for a byte that ReadByte then drops, so a read right after it may still
  // return false.
  bool WaitReadable(int ms) override { return inner_.WaitReadable(ms); }

  // Positions count from 0, and an empty one means no fault. As the counters only grow, each fault
  // strikes once, and a repeated block gets through unharmed.
  std::optional<size_t> dropRead, corruptRead, dropWrite;
  std::optional<uint8_t> firstRead;

 private:
  SerialPort& inner_;
  size_t read_ = 0, written_ = 0;
};

class LrzszTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("xmodem_lrzsz_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    for (char& ch : name_ = dir_.filename().string()) {
      if (ch == '/') ch = '_';
    }
    // A directory left by an earlier process with the same id would otherwise offer stale files to
    // ReadFile.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The seed is the size, and the standard fixes what mt19937 produces, so a given size yields the
  // same bytes in every run and a failure can be repeated.
  std::vector<uint8_t> Data(size_t size) const {
    std::vector<uint8_t> v(size);
    std::mt19937 rng(static_cast<uint32_t>(size));
    for (auto& b : v) b = static_cast<uint8_t>(rng());
    return v;
  }
  void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream out(dir_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  // A file that was never written reads as empty, which the callers' size checks then report.
  std::vector<uint8_t> ReadFile(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // Runs the engine on the slave of a pseudo-terminal, opened as the program opens its
  // port, against an lrzsz program started in the test's directory; returns the program's
  // exit status. lrzsz talks through a socket that a relay joins to the pty's master: on a
  // pty of its own, lrzsz resets the line as it exits and so throws away its final ACK
  // whenever the reader has not taken it yet.
  int Run(std::vector<std::string> argv, XferDirection direction, std::vector<uint8_t>& data,
          XferCheck mode, XferState& state, int& error,
          std::function<void(FaultyPort&)> setup = {}) {
    PtyPair pty;
    EXPECT_TRUE(pty.ok());
    int sv[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    // The shell takes the first argument after the script as $0 and the rest as "$@", so the
    // directory and the command need no quoting inside the script. The exec keeps the process id,
    // so Child waits for and kills the program itself, not a shell around it.
    std::vector<std::string> shell = {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", dir_.string()};
    shell.insert(shell.end(), argv.begin(), argv.end());
    // The fork comes before the relay thread is started. Once this process closes its own sv[1],
    // the program holds the last copy, and its exit reads as end of file on sv[0].
    Child child(shell, sv[1], (dir_ / "lrzsz.log").string());
    ::close(sv[1]);
    std::atomic<bool> stop{false};
    std::thread relay([&] { Relay(pty.master(), sv[0], stop); });

    int openError = 0;
    auto line = PosixSerialPort::OpenDevice(pty.slaveName(), openError);
    EXPECT_NE(line, nullptr) << openError;
    if (line == nullptr) {
      // The relay has to be stopped and joined on this path too, because destroying a thread that
      // is still joinable ends the whole process.
      stop = true;
      relay.join();
      ::close(sv[0]);
      return -1;
    }
    FaultyPort port(*line);
    // Faults are set before the engine reads or writes its first byte. An empty function is
    // skipped, as calling it would throw.
    if (setup) setup(port);
    SystemClock clock;
    auto transfer = MakeMemoryTransfer(port, clock, direction, data);
    transfer->SetCheckMode(mode);
    // The engine's own time-outs end every transfer; this only guards the test run.
    const uint32_t start = clock.NowCs();
    // Step does the work, so the body is empty. If the limit is reached, the state handed back is
    // still Running, which the tests count as a failure.
    while (transfer->Step() == XferState::Running && clock.NowCs() - start < 12000) {
    }
    state = transfer->State();
    error = transfer->ErrorNumber();
    firstRead_ = port.firstRead;
    // The relay must keep running while the program finishes, since the last acknowledgement may
    // still be on its way; only then is it told to stop.
    const int status = child.Wait(15000);
    stop = true;
    relay.join();
    ::close(sv[0]);
    // The log holds the program's standard error. It is read here because TearDown deletes the
    // directory.
    if (status != 0) {
      std::ifstream log(dir_ / "lrzsz.log");
      ADD_FAILURE() << argv[0] << " said: " << std::string(std::istreambuf_iterator<char>(log), {});
    }
    return status;
  }

  // One thread copies both ways. The short poll time-out lets it notice stop on a silent line.
  static void Relay(int master, int socket, std::atomic<bool>& stop) {
    bool socketOpen = true;
    uint8_t buf[4096];
    while (!stop) {
      pollfd fds[2] = {{master, POLLIN, 0},
                       {socket, static_cast<short>(socketOpen ? POLLIN : 0), 0}};
      if (::poll(fds, 2, 20) <= 0) continue;
      if (fds[0].revents & POLLIN) {
        ssize_t n = ::read(master, buf, sizeof buf);
        // After the program has gone, the master is still read and the bytes thrown away, so the
        // engine's writes do not stall on a full line.
        if (n > 0 && socketOpen) WriteAll(socket, buf, static_cast<size_t>(n));
      }
      // A hang-up can be reported while bytes are still queued, so it is the read returning
      // nothing, and not POLLHUP, that marks the end.
      if (fds[1].revents & (POLLIN | POLLHUP)) {
        ssize_t n = ::read(socket, buf, sizeof buf);
        if (n > 0) {
          WriteAll(master, buf, static_cast<size_t>(n));
        } else {
          socketOpen = false;
        }
      }
    }
  }
  static void WriteAll(int fd, const uint8_t* data, size_t length) {
    while (length > 0) {
      // A write may take only part of the data: if 1000 of 4096 bytes go, the loop carries on with
      // the other 3096.
      ssize_t n = ::write(fd, data, length);
      if (n <= 0) return;
      data += n;
      length -= static_cast<size_t>(n);
    }
  }

  std::filesystem::path dir_;
  std::string name_;
  std::optional<uint8_t> firstRead_;
};

// This is a macro because GTEST_SKIP returns from the function it stands in, which has to be the
// test body itself.
#define REQUIRE_LRZSZ() \
  if (!HaveProgram("sx") || !HaveProgram("rx")) GTEST_SKIP() << "lrzsz missing"

struct FromSxCase {
  // It becomes part of the test's name, where gtest accepts only letters, digits and underscores.
  const char* name;
  XferCheck mode;
  bool oneK;
  size_t size;
};

class FromSx : public LrzszTest, public ::testing::WithParamInterface<FromSxCase> {};

TEST_P(FromSx, ReceivesTheFile) {
  REQUIRE_LRZSZ();
  const auto c = GetParam();
  const auto data = Data(c.size);
  WriteFile("out.bin", data);
  std::vector<std::string> argv = {"sx", "-q"};
  if (c.oneK) argv.push_back("-k");
  argv.push_back("out.bin");
  std::vector<uint8_t> got;
  XferState state;
  int error = 0;
  const int status = Run(argv, XferDirection::Receive, got, c.mode, state, error);
  ASSERT_EQ(state, XferState::Completed) << "error " << error;
  EXPECT_EQ(status, 0);
  const size_t block = c.oneK ? 1024 : 128;
  // XMODEM carries no file length, so the filler of the last block stays in the result: 32845
  // bytes arrive as 257 blocks of 128, or 32896 bytes, 51 of them filler. This one is an ASSERT
  // because std::equal below reads data.size() bytes of got.
  ASSERT_GE(got.size(), data.size());
  EXPECT_LT(got.size() - data.size(), block);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin()));
  for (size_t i = data.size(); i < got.size(); ++i) EXPECT_EQ(got[i], 0x1A) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FromSx,
    ::testing::Values(FromSxCase{"checksum", XferCheck::Checksum, false, 32768},
                      FromSxCase{"crc", XferCheck::Crc16, false, 32768 + 77},
                      FromSxCase{"crc_1k", XferCheck::Crc16, true, 65536},
                      FromSxCase{"crc_1k_short_end", XferCheck::Crc16, true, 3 * 1024 + 300}),
    [](const auto& info) { return std::string(info.param.name); });

struct ToRxCase {
  const char* name;
  bool crc;
  size_t size;
};

class ToRx : public LrzszTest, public ::testing::WithParamInterface<ToRxCase> {};

TEST_P(ToRx, SendsTheFileInTheModeAsked) {
  REQUIRE_LRZSZ();
  const auto c = GetParam();
  auto data = Data(c.size);
  std::vector<std::string> argv = {"rx", "-q"};
  if (c.crc) argv.push_back("-c");
  argv.push_back("in.bin");
  XferState state;
  int error = 0;
  // Checksum is passed in both cases on purpose: the receiver's opening byte decides, 'C' for CRC
  // or NAK (0x15) for checksum, and the sender has to follow it.
  const int status = Run(argv, XferDirection::Send, data, XferCheck::Checksum, state, error);
  EXPECT_EQ(state, XferState::Completed) << "error " << error;
  EXPECT_EQ(status, 0);
  ASSERT_TRUE(firstRead_.has_value());
  EXPECT_EQ(*firstRead_, c.crc ? 'C' : 0x15);
  auto got = ReadFile("in.bin");
  ASSERT_GE(got.size(), data.size());
  EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin()));
  EXPECT_LT(got.size() - data.size(), 128u);
}

INSTANTIATE_TEST_SUITE_P(Cases, ToRx,
                         ::testing::Values(ToRxCase{"checksum", false, 32768},
                                           ToRxCase{"crc", true, 65536},
                                           ToRxCase{"crc_short_end", true, 1000}),
                         [](const auto& info) { return std::string(info.param.name); });

// A line that loses or corrupts a byte: the right file or an abort, never a wrong file.
struct FaultCase {
  const char* name;
  bool receive;  // our receiver against sx, else our sender against rx
  enum { Drop, Corrupt } kind;
  size_t index;
};

class LineFaultWithLrzsz : public LrzszTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(LineFaultWithLrzsz, EndsWithTheRightFileOrAnAbort) {
  REQUIRE_LRZSZ();
  const auto c = GetParam();
  // 8 KiB is exactly 64 blocks of 128, so no filler is added and the files can be compared for
  // equality, length included.
  auto data = Data(8 * 1024);
  XferState state;
  int error = 0;
  auto setup = [&c](FaultyPort& p) {
    if (c.receive && c.kind == FaultCase::Drop) p.dropRead = c.index;
    if (c.receive && c.kind == FaultCase::Corrupt) p.corruptRead = c.index;
    // The kind is not looked at when sending; the byte is simply lost.
    if (!c.receive) p.dropWrite = c.index;
  };
  std::vector<uint8_t> got;
  if (c.receive) {
    WriteFile("out.bin", data);
    Run({"sx", "-q", "out.bin"}, XferDirection::Receive, got, XferCheck::Crc16, state, error,
        setup);
  } else {
    Run({"rx", "-q", "-c", "in.bin"}, XferDirection::Send, data, XferCheck::Checksum, state, error,
        setup);
    got = ReadFile("in.bin");
  }
  ASSERT_NE(state, XferState::Running);
  // A completed transfer with wrong contents and an abort without an error number are reported
  // separately, before the stricter check that the fault was mended.
  if (state == XferState::Completed) {
    EXPECT_EQ(got.size(), data.size());
    EXPECT_EQ(got, data);
  } else {
    EXPECT_NE(error, 0);
  }
  // A single fault is one the protocol mends.
  EXPECT_EQ(state, XferState::Completed) << "error " << error;
}

// The positions fall inside blocks, past the opening exchange. A 128-byte block with CRC takes 133
// bytes on the line, so in an unbroken run of them position 700 is 35 bytes into the sixth block,
// 1000 is 69 into the eighth and 2000 is 5 into the sixteenth, all within the data.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineFaultWithLrzsz,
    ::testing::Values(FaultCase{"receive_lost_byte", true, FaultCase::Drop, 1000},
                      FaultCase{"receive_corrupt_byte", true, FaultCase::Corrupt, 2000},
                      FaultCase{"send_lost_byte", false, FaultCase::Drop, 700}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavir
