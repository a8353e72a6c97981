// The termios serial port, on a pseudo-terminal pair.
#include "platform/serial_posix.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/pty_pair.h"

namespace tavir {
namespace {

using testing::PtyPair;

// The kit lives only for this call, so the port it returns has to work without it. The second path
// names no device, so a mix-up of the two COM ports would make the open fail instead of passing
// unseen.
std::unique_ptr<SerialPort> OpenCom1(const std::string& path, int& error) {
  PosixSerialKit kit(path, "/nonexistent/com2");
  return kit.Open(1, 20000, 20000, error);
}

TEST(PosixSerial, OpensAPseudoTerminalRaw8N1WithoutFlowControl) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  // Start from a cooked line, as a fresh device would be.
  termios tio{};
  ASSERT_EQ(::tcgetattr(pty.slave(), &tio), 0);
  // PtyPair has already made the line raw, so these flags are set again by hand. Otherwise the
  // checks below would find them clear even if the open changed nothing.
  tio.c_lflag |= ICANON | ECHO;
  tio.c_iflag |= IXON | ICRNL;
  tio.c_cflag |= CRTSCTS | PARENB;
  ASSERT_EQ(::tcsetattr(pty.slave(), TCSANOW, &tio), 0);

  // Starting from -1 shows that a successful open writes 0 itself.
  int error = -1;
  auto port = OpenCom1(pty.slaveName(), error);
  ASSERT_NE(port, nullptr) << error;
  EXPECT_EQ(error, 0);
  // The settings belong to the terminal and not to one descriptor, so the test's own slave
  // descriptor shows what the port set through its own.
  ASSERT_EQ(::tcgetattr(pty.slave(), &tio), 0);
  EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL), 0u);
  EXPECT_EQ(tio.c_cflag & (CRTSCTS | PARENB | CSTOPB), 0u);
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_NE(tio.c_cflag & CLOCAL, 0u);
  EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B9600));
}

// One rate and the termios constant it should lead to. 0 is free to mark a refusal because it
// equals B0, which is no usable rate.
struct BaudCase {
  long baud;
  speed_t constant;  // 0: refused
};

class PosixSerialBaud : public ::testing::TestWithParam<BaudCase> {};

// The outcome is checked in three places: the result of SetOptions, the terminal itself and what
// GetOptions reports. For 19200 these are 0, B19200 and 19200; for 14400 they are EINVAL, B9600
// and 9600, because a refused change must leave both the device and the port's own record as they
// were.
TEST_P(PosixSerialBaud, SetsTheRateOrRefusesIt) {
  const auto c = GetParam();
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  int error = -1;
  auto port = OpenCom1(pty.slaveName(), error);
  ASSERT_NE(port, nullptr);
  LineOptions options;
  // The present options are read first so that the rate is the only thing that changes.
  ASSERT_EQ(port->GetOptions(options), 0);
  options.baudRate = c.baud;
  const int result = port->SetOptions(options);
  termios tio{};
  ASSERT_EQ(::tcgetattr(pty.slave(), &tio), 0);
  LineOptions now;
  port->GetOptions(now);
  if (c.constant == 0) {
    EXPECT_EQ(result, EINVAL);
    EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B9600));  // unchanged
    EXPECT_EQ(now.baudRate, 9600);
  } else {
    EXPECT_EQ(result, 0);
    EXPECT_EQ(::cfgetospeed(&tio), c.constant);
    EXPECT_EQ(::cfgetispeed(&tio), c.constant);
    EXPECT_EQ(now.baudRate, c.baud);
  }
}

// Termios does have a constant for 300, yet that rate is refused too, so having a constant is not
// enough for a rate to be accepted. Zero and a negative number must end in EINVAL as well.
INSTANTIATE_TEST_SUITE_P(Rates, PosixSerialBaud,
                         ::testing::Values(BaudCase{2400, B2400}, BaudCase{4800, B4800},
                                           BaudCase{9600, B9600}, BaudCase{19200, B19200},
                                           BaudCase{300, 0}, BaudCase{14400, 0}, BaudCase{0, 0},
                                           BaudCase{-9600, 0}));

TEST(PosixSerial, RefusesLineSettingsItCannotTake) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  int error = -1;
  auto port = OpenCom1(pty.slaveName(), error);
  ASSERT_NE(port, nullptr);
  // Each lambda has a type of its own. The unary plus turns them into plain function pointers of
  // one type, which the braced list needs for its element type to be deduced.
  for (auto change :
       {+[](LineOptions& o) { o.dataBits = 5; }, +[](LineOptions& o) { o.stopBits = 3; },
        +[](LineOptions& o) { o.parity = 7; }}) {
    // Fresh options on each pass keep an earlier bad field from causing the next refusal.
    LineOptions o;
    change(o);
    EXPECT_EQ(port->SetOptions(o), EINVAL);
  }
}

TEST(PosixSerial, ReadsWithoutWaitingAndWrites) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  int error = -1;
  auto port = OpenCom1(pty.slaveName(), error);
  ASSERT_NE(port, nullptr);
  uint8_t byte = 0;
  // Nothing has been written yet, so the read must return false at once; a port that blocked here
  // would hang the test.
  EXPECT_FALSE(port->ReadByte(byte));
  EXPECT_FALSE(port->WaitReadable(0));
  ASSERT_EQ(::write(pty.master(), "+.", 2), 2);
  EXPECT_TRUE(port->WaitReadable(5000));  // already there: returns at once
  ASSERT_TRUE(port->ReadByte(byte));
  EXPECT_EQ(byte, '+');
  ASSERT_TRUE(port->ReadByte(byte));
  EXPECT_EQ(byte, '.');
  EXPECT_FALSE(port->ReadByte(byte));

  const uint8_t command[] = {'D', 'S', '\r', '\n'};
  ASSERT_EQ(port->Write(command, sizeof command), 0);
  char got[8] = {};
  pollfd pfd{pty.master(), POLLIN, 0};
  // The wait is bounded, so a write that never arrives fails the test instead of blocking in the
  // read below. If output processing still turned LF into CR LF, five bytes would come back
  // instead of four.
  ASSERT_EQ(::poll(&pfd, 1, 5000), 1);
  ASSERT_EQ(::read(pty.master(), got, sizeof got), 4);
  EXPECT_EQ(std::string(got, 4), "DS\r\n");  // raw: no CR/LF translation
}

TEST(PosixSerial, WriteLargerThanTheLineBufferCompletes) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  int error = -1;
  auto port = OpenCom1(pty.slaveName(), error);
  ASSERT_NE(port, nullptr);
  std::vector<uint8_t> data(256 * 1024);
  // i * 7 alone repeats every 256 bytes, so i / 256 shifts each block by one: byte 0 is 0 and byte
  // 256 is 1792 + 1, which is 1 modulo 256. A lost or doubled block therefore shows up in the
  // comparison.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 256);
  std::vector<uint8_t> got;
  // The master has to be drained while Write runs, because 256 KiB does not fit in the terminal's
  // buffer and a single thread would wait on itself. The reader gives up after five seconds
  // without data, so the join cannot wait for ever on a stalled line.
  std::thread reader([&] {
    uint8_t buf[1000];
    while (got.size() < data.size()) {
      pollfd pfd{pty.master(), POLLIN, 0};
      if (::poll(&pfd, 1, 5000) <= 0) break;
      ssize_t n = ::read(pty.master(), buf, sizeof buf);  // small reads: the writer must wait
      if (n <= 0) break;
      got.insert(got.end(), buf, buf + n);
    }
  });
  EXPECT_EQ(port->Write(data.data(), data.size()), 0);
  // Only the reader thread touches got until this join; comparing it earlier would be a data race.
  reader.join();
  EXPECT_EQ(got, data);
}

TEST(PosixSerial, FlushInputDropsWhatIsWaiting) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  int error = -1;
  auto port = OpenCom1(pty.slaveName(), error);
  ASSERT_NE(port, nullptr);
  ASSERT_EQ(::write(pty.master(), "junk", 4), 4);
  ASSERT_TRUE(port->WaitReadable(5000));
  uint8_t byte = 0;
  ASSERT_TRUE(port->ReadByte(byte));  // the rest is now in the port's own buffer
  // Dropping only the kernel's queue would leave "unk" in the port's buffer, and the next read
  // would return 'u'.
  EXPECT_EQ(port->FlushInput(), 0);
  EXPECT_FALSE(port->ReadByte(byte));
  ASSERT_EQ(::write(pty.master(), "+", 1), 1);
  ASSERT_TRUE(port->WaitReadable(5000));
  ASSERT_TRUE(port->ReadByte(byte));
  EXPECT_EQ(byte, '+');
  EXPECT_EQ(port->FlushOutput(), 0);
}

TEST(PosixSerial, SecondOpenIsBusyUntilTheFirstCloses) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  int error = -1;
  auto first = OpenCom1(pty.slaveName(), error);
  ASSERT_NE(first, nullptr);
  // The pair's own slave descriptor is open the whole time, yet the first open succeeded. It is
  // the other port that makes the device busy, and destroying that port frees it again.
  auto second = OpenCom1(pty.slaveName(), error);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(error, EBUSY);
  first.reset();
  auto third = OpenCom1(pty.slaveName(), error);
  EXPECT_NE(third, nullptr) << error;
}

TEST(PosixSerial, OpenFailuresHaveTheirOwnNumbers) {
  // The process id in the name keeps test programs running at the same time out of each other's
  // files.
  const auto dir =
      std::filesystem::temp_directory_path() / ("serial_open_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto plain = (dir / "plain").string();
  std::ofstream(plain) << "not a terminal";
  struct Case {
    std::string path;
    int error;
  } cases[] = {
      {(dir / "missing").string(), ENOENT},
      {plain, ENOTTY},
      {"/dev/null", ENOTTY},
  };
  // /dev/null is a character device but no terminal, so it must give ENOTTY just as the plain file
  // does. The checks in this loop do not end the test when they fail, so the directory is still
  // removed afterwards.
  for (const auto& c : cases) {
    int error = 0;
    EXPECT_EQ(OpenCom1(c.path, error), nullptr) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
  }
  std::filesystem::remove_all(dir);
}

TEST(PosixSerial, DeviceWithoutPermissionIsEacces) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may open any device";
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  // Mode 0 shuts out even the owner, but only for new opens; the pair's descriptors keep working.
  ASSERT_EQ(::chmod(pty.slaveName().c_str(), 0), 0);
  int error = 0;
  EXPECT_EQ(OpenCom1(pty.slaveName(), error), nullptr);
  EXPECT_EQ(error, EACCES);
}

TEST(PosixSerial, KitChoosesTheDeviceOfEachComPort) {
  PtyPair one, two;
  ASSERT_TRUE(one.ok() && two.ok());
  PosixSerialKit kit(one.slaveName(), two.slaveName());
  int error = -1;
  auto port = kit.Open(2, 20000, 20000, error);
  ASSERT_NE(port, nullptr);
  // The byte goes to the second pair only, so reading it back proves that COM2 led to the second
  // path.
  ASSERT_EQ(::write(two.master(), "2", 1), 1);
  uint8_t byte = 0;
  ASSERT_TRUE(port->WaitReadable(5000));
  ASSERT_TRUE(port->ReadByte(byte));
  EXPECT_EQ(byte, '2');
  // The numbers just below and just above the two valid ports.
  for (int com : {0, 3}) {
    EXPECT_EQ(kit.Open(com, 20000, 20000, error), nullptr);
    EXPECT_EQ(error, ENODEV);
  }
}

TEST(PosixSerial, KitTakesTheDevicesFromTheEnvironment) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  ::setenv("PROGRAMMER_COM1", pty.slaveName().c_str(), 1);
  ::setenv("PROGRAMMER_COM2", "/nonexistent/ttyX", 1);
  // The variables are unset before any port is opened, so the kit must have taken the paths by
  // now. Unsetting them also keeps them from later tests in the same process.
  PosixSerialKit kit = PosixSerialKit::FromEnvironment();
  ::unsetenv("PROGRAMMER_COM1");
  ::unsetenv("PROGRAMMER_COM2");
  int error = -1;
  EXPECT_NE(kit.Open(1, 0, 0, error), nullptr) << error;
  EXPECT_EQ(kit.Open(2, 0, 0, error), nullptr);
  EXPECT_EQ(error, ENOENT);
}

TEST(PosixSerial, HangUpOfTheOtherEndIsSeen) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  // The port owns the master from here on. The pair has forgotten it and will not close the same
  // descriptor a second time.
  auto port = PosixSerialPort::Adopt(pty.ReleaseMaster());
  ASSERT_EQ(::write(pty.slave(), "x", 1), 1);
  ASSERT_TRUE(port->WaitReadable(5000));
  uint8_t byte = 0;
  ASSERT_TRUE(port->ReadByte(byte));
  EXPECT_FALSE(port->HungUp());
  pty.CloseSlave();
  EXPECT_FALSE(port->ReadByte(byte));
  EXPECT_TRUE(port->HungUp());
}

// A serial device read raw (no minimum, no time) reads nothing at all on a quiet line, as it
// does once the line is gone: only the line's own hang-up tells them apart, on the device
// opened as on the pseudo-terminal's master.
TEST(PosixSerial, AQuietLineIsNotTakenForOneThatHungUp) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  int error = -1;
  auto port = OpenCom1(pty.slaveName(), error);
  ASSERT_NE(port, nullptr);
  uint8_t byte = 0;
  // Several empty reads in a row must not add up to a hang-up.
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(port->ReadByte(byte));
    EXPECT_FALSE(port->WaitReadable(0));
  }
  EXPECT_FALSE(port->HungUp());
  EXPECT_GE(port->Descriptor(), 0);
  ASSERT_EQ(::write(pty.master(), "+", 1), 1);
  ASSERT_TRUE(port->WaitReadable(5000));
  ASSERT_TRUE(port->ReadByte(byte));
  EXPECT_FALSE(port->ReadByte(byte));
  EXPECT_FALSE(port->HungUp());
  // Closing the master hangs up the slave side, even though the pair still holds its own slave
  // descriptor.
  pty.CloseMaster();
  EXPECT_FALSE(port->ReadByte(byte));
  EXPECT_TRUE(port->HungUp());
}

// A programmer unplugged (the other end of the line gone) while the program waits on the keys
// and the line together, as the copy monitor does: the line is not readable and offers no
// descriptor, so the wait sleeps until a key instead of waking at once for ever.
TEST(PosixSerial, AHungUpLineIsNotReadableAndLeavesTheWaitsAlone) {
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  int error = -1;
  auto port = OpenCom1(pty.slaveName(), error);
  ASSERT_NE(port, nullptr);
  ASSERT_GE(port->Descriptor(), 0);
  ASSERT_EQ(::write(pty.master(), "+", 1), 1);
  ASSERT_TRUE(port->WaitReadable(5000));
  uint8_t byte = 0;
  ASSERT_TRUE(port->ReadByte(byte));
  EXPECT_EQ(byte, '+');
  pty.CloseMaster();
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(port->WaitReadable(0)) << i;
  EXPECT_FALSE(port->ReadByte(byte));
  // poll skips negative descriptors, so a caller can put this value straight into its wait. The
  // real descriptor would report the hang-up at once on every call.
  EXPECT_EQ(port->Descriptor(), -1);
}

// The driver of a USB serial adapter is asked for low latency, every other flag kept; a
// device that has no such setting, or refuses it, is left as it is.
TEST(PosixSerial, LowLatencyIsAskedForAndARefusalLeavesTheDeviceAsItIs) {
  // getResult and setResult are what the two callbacks return, 0 for success and -1 for failure;
  // flags is what the driver reports at first.
  struct Case {
    const char* what;
    int getResult, setResult;
    int flags;
    LowLatency outcome;
    bool setCalled;
  };
  const Case cases[] = {
      {"taken", 0, 0, ASYNC_SPD_HI, LowLatency::Set, true},
      {"there already", 0, 0, ASYNC_LOW_LATENCY | ASYNC_SPD_HI, LowLatency::Already, false},
      {"no such setting", -1, 0, 0, LowLatency::Refused, false},
      {"refused", 0, -1, 0, LowLatency::Refused, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool setCalled = false;
    int written = -1;
    // Reading and writing the settings are passed in as callbacks, so each outcome can be produced
    // without a serial adapter. In the first case ASYNC_SPD_HI is read, and it must be written
    // back together with ASYNC_LOW_LATENCY.
    const LowLatency outcome = AskLowLatency({[&c](serial_struct& settings) {
                                                settings.flags = c.flags;
                                                return c.getResult;
                                              },
                                              [&](const serial_struct& settings) {
                                                setCalled = true;
                                                written = settings.flags;
                                                return c.setResult;
                                              }});
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(setCalled, c.setCalled);
    if (c.setCalled) {
      EXPECT_EQ(written, c.flags | ASYNC_LOW_LATENCY);
    }
  }
  // A pseudo-terminal has no such setting: it opens and works as before.
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  int error = -1;
  auto port = PosixSerialPort::OpenDevice(pty.slaveName(), error);
  ASSERT_NE(port, nullptr) << error;
  EXPECT_EQ(port->LatencyAsked(), LowLatency::Refused);
  const uint8_t byte = 'x';
  EXPECT_EQ(port->Write(&byte, 1), 0);
  uint8_t got = 0;
  ASSERT_EQ(::read(pty.master(), &got, 1), 1);
  EXPECT_EQ(got, 'x');
  // The port closes the descriptor it adopts, so it gets a duplicate and the pair keeps its
  // master. Adopting a descriptor does not ask for low latency, unlike opening a device by path.
  EXPECT_EQ(PosixSerialPort::Adopt(::dup(pty.master()))->LatencyAsked(), LowLatency::NotAsked);
}

}  // namespace
}  // namespace tavir
