// probe, read and compare: against the scripted MA1000 on the virtual clock (a part, a
// silent line, a port that does not open) and against the ma1000-sim program on its
// pseudo-terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "eprom_tool/progress.h"
#include "link/line_conversation.h"
#include "platform/pty_pair.h"
#include "platform/serial_posix.h"
#include "support/agreed_read_cases.h"
#include "tool_fixture.h"

namespace tavir::tool::testing {
namespace {

namespace fs = std::filesystem;

TEST_F(ToolTest, ProbeReportsEachAnswerOrWhyTheProgrammerDidNotAnswer) {
  const ToolRun ok = Run({"probe"});
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_NE(ok.out.find("open COM1 at 9600 baud: ok"), std::string::npos) << ok.out;
  EXPECT_NE(ok.out.find("wake-up (ESC): '+' after 0.0"), std::string::npos) << ok.out;
  EXPECT_NE(ok.out.find("DS: '+' after "), std::string::npos);
  EXPECT_EQ(peer.commands, std::vector<std::string>{"DS"});
  EXPECT_EQ(peer.options.baudRate, 9600);

  peer.silent = true;
  const ToolRun silent = Run({"probe", "--port", "COM2", "--baud", "19200"});
  EXPECT_EQ(silent.status, 2);
  EXPECT_NE(
      silent.err.find("COM2: the MA1000 does not answer the wake-up (no '+' to ESC in 1.00 s)"),
      std::string::npos)
      << silent.err;
  EXPECT_EQ(peer.options.baudRate, 19200);

  peer.silent = false;
  peer.On("DS", test::ErrorText("NO SIGNATURE"));
  const ToolRun refused = Run({"probe"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("DS: the programmer answered \"NO SIGNATURE\""), std::string::npos)
      << refused.err;

  peer.openError = 2;
  const ToolRun missing = Run({"probe"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("COM1: Error in OpenA2 = 2"), std::string::npos) << missing.err;
  EXPECT_NE(missing.err.find("the device does not exist"), std::string::npos);
}

// A command that was never acknowledged, echoed or not, is told apart from a missing prompt
// and from the programmer's text.
TEST_F(ToolTest, ProbeTellsAnUnacknowledgedCommandFromAMissingPrompt) {
  struct Case {
    const char* what;
    std::function<void(test::FakeMa1000&)> setup;
    const char* said;
  };
  const Case cases[] = {
      {"no prompt", [](test::FakeMa1000& p) { p.On("DS", test::NoPrompt()); },
       "DS: no '+' prompt within 5.00 s ("},
      {"no acknowledgement", [](test::FakeMa1000& p) { p.On("DS", test::NoAcknowledge()); },
       "DS: no echo or acknowledgement ("},
      {"no echo, no acknowledgement",
       [](test::FakeMa1000& p) {
         p.echo = false;
         p.reply = test::NoAcknowledge();
       },
       "DS: no echo or acknowledgement ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VirtualClock clock;
    test::FakeMa1000 p{clock};
    p.Install(kit);
    c.setup(p);
    const ToolRun r = Run({"probe"}, &clock);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
  }
}

// The programmer's text reaches the user's terminal without its control characters: an ESC
// sequence would act on the terminal, a BEL ring it.
TEST_F(ToolTest, TheProgrammersTextIsPrintedWithoutItsControlCharacters) {
  const std::string image = Image(Radio7370, "factory.bin", 5, 1);
  peer.InsertPart(ReadBytes(image));
  const std::string text = "\r\n'\x1B[2JNO\x07 EPROM\x1B]0;x\x07'\r\n+";
  for (const char* command : {"DS", "LB", "R"}) {
    SCOPED_TRACE(command);
    VirtualClock clock;
    test::FakeMa1000 p{clock};
    p.Install(kit);
    p.InsertPart(peer.Part());
    p.On(command, test::PeerReply{true, '.', text, 20});
    const ToolRun r = Run({"read", "--model", "7370", "-o", Path("part.bin")}, &clock);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("the programmer answered \"[2JNO EPROM]0;x\""), std::string::npos)
        << r.err;
    for (const char ch : r.err)
      EXPECT_TRUE(ch == '\n' || (ch >= 32 && ch < 127)) << static_cast<int>(ch) << " in " << r.err;
  }
}

TEST_F(ToolTest, ReadWritesThePartArchivesItOnceAndCompareTellsWhatCouldStillBeBurnt) {
  const std::string image = Image(Radio7370, "factory.bin", 5, 1);
  peer.InsertPart(ReadBytes(image));
  archiveDir = Path("archive");
  vclock.SetDate(DateTime{2026, 12, 24, 19, 30, 5});

  const ToolRun r = Run({"read", "--model", "7370", "-o", Path("part.bin")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(Path("part.bin")), peer.Part());
  EXPECT_EQ(peer.CommandTrail(), "DS I2 8000 I5 7FFF LB R");
  EXPECT_NE(r.out.find("archived as 20261224-193005-7370-read.bin"), std::string::npos) << r.out;
  // The archive keeps the image, as the programmer does: the upper half of a 64 KiB part.
  ASSERT_EQ(peer.Part().size(), 65536u);
  EXPECT_EQ(ReadBytes(Path("archive/20261224-193005-7370-read.bin")),
            std::vector<uint8_t>(peer.Part().begin() + 32768, peer.Part().end()));
  EXPECT_NE(r.out.find("No. of Channels  : 5"), std::string::npos);
  EXPECT_EQ(r.out.find("\r["), std::string::npos);  // no progress bar off a terminal

  // The same part again is not archived twice.
  vclock.SetDate(DateTime{2026, 12, 24, 19, 40, 0});
  EXPECT_EQ(Run({"read", "-o", Path("again.bin")}).status, 0);
  EXPECT_EQ(std::distance(fs::directory_iterator(archiveDir), fs::directory_iterator()), 1);

  // On a terminal the bar fills as the blocks arrive, the last of 512 blocks filling it.
  terminal = true;
  const ToolRun bar = Run({"read", "--model", "7370", "-o", Path("again.bin")});
  EXPECT_EQ(bar.status, 0);
  EXPECT_NE(bar.out.find("\r[" + std::string(kBarCells, ' ') + "] 1/512 blocks 128/65536 bytes"),
            std::string::npos);
  EXPECT_NE(
      bar.out.find("\r[" + std::string(kBarCells, '#') + "] 512/512 blocks 65536/65536 bytes"),
      std::string::npos);
  terminal = false;

  EXPECT_EQ(Run({"compare", Path("part.bin")}).status, 0);
  std::vector<uint8_t> burnable = peer.Part();
  ASSERT_EQ(peer.Part()[0xF000], 0xFF);  // beyond the chain
  burnable[0xF000] = 0x7F;               // a 1 that becomes 0
  WriteBytes(Path("burnable.bin"), burnable);
  const ToolRun b = Run({"compare", Path("burnable.bin")});
  EXPECT_EQ(b.status, 1);
  EXPECT_NE(b.out.find("1 bytes differ from the part, at\n  F000-F000\n"), std::string::npos)
      << b.out;
  EXPECT_NE(b.out.find("can still be burnt over the part"), std::string::npos);

  std::vector<uint8_t> needsErase = peer.Part();
  const size_t at = 0x8000 + 10;
  needsErase[at] = static_cast<uint8_t>(~peer.Part()[at]);
  WriteBytes(Path("erase.bin"), std::vector<uint8_t>(needsErase.end() - 0x8000, needsErase.end()));
  const ToolRun e = Run({"compare", Path("erase.bin")});
  EXPECT_EQ(e.status, 1);
  EXPECT_NE(e.out.find("  800A-800A\n"), std::string::npos) << e.out;
  EXPECT_NE(e.out.find("cannot be burnt over the part"), std::string::npos);
}

// A transfer that ends early but cleanly (EOT after the last block sent) is no part: read
// writes no file and archives nothing, compare compares nothing, program sends nothing.
TEST_F(ToolTest, AShortTransferIsNoPartForReadCompareOrProgram) {
  archiveDir = Path("archive");
  struct Case {
    RadioType type;
    int blocks;
  };
  for (const Case& c : {Case{Radio7340, 255}, Case{Radio7370, 511}, Case{Radio7370, 300}}) {
    SCOPED_TRACE(std::string(ModelName(c.type)) + ", " + std::to_string(c.blocks) + " blocks");
    const std::string image = Image(c.type, "part.bin", 5, 1);
    peer.InsertPart(ReadBytes(image));
    peer.sendBlocks = c.blocks;
    const std::string says =
        "the programmer sent " + std::to_string(c.blocks * 128) + " bytes, not a whole part";
    const std::vector<std::vector<std::string>> commands = {
        {"read", "-o", Path("read.bin")},
        {"compare", image},
        {"program", image, "--yes"},
    };
    for (const auto& args : commands) {
      SCOPED_TRACE(args[0]);
      peer.commands.clear();
      const ToolRun r = Run(args);
      EXPECT_EQ(r.status, 2) << r.out << r.err;
      EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
      EXPECT_EQ(r.out.find("identical"), std::string::npos) << r.out;
      EXPECT_EQ(std::count(peer.commands.begin(), peer.commands.end(), "W"), 0);
    }
    EXPECT_FALSE(fs::exists(Path("read.bin")));
    EXPECT_FALSE(fs::exists(archiveDir));
    EXPECT_EQ(peer.Part(), ReadBytes(image));
  }
}

// Without --port and --baud the link commands take the port and baud rate that serial.437 in
// the working directory names, as programmer does; each option given wins over the file.
TEST_F(ToolTest, LinkCommandsTakeThePortAndBaudOfSerial437UnlessGiven) {
  std::vector<int> opened;
  // A copy of the installed factory, taken before the replacement. Calling kit.factory from inside
  // the new lambda would call the lambda itself without end.
  const auto toPeer = kit.factory;
  kit.factory = [&](int comPort, int& error) {
    opened.push_back(comPort);
    return toPeer(comPort, error);
  };
  // Two little-endian words, the baud rate and then the port: 00 4B is 0x4B00 = 19200, and 02 00
  // is 2.
  const std::vector<uint8_t> com2At19200 = {0x00, 0x4B, 0x02, 0x00};
  struct Case {
    const char* what;
    const char* name;  // of the settings file; nullptr: none, "fifo": a FIFO without a writer
    std::vector<uint8_t> bytes;
    std::vector<std::string> options;
    int port;
    int baud;
  };
  // The file with one word holds a valid 19200, but the expected result is COM1 at 9600: an
  // incomplete file counts for nothing, not even for its baud rate.
  const Case cases[] = {
      {"COM2 at 19200", "serial.437", com2At19200, {}, 2, 19200},
      {"found in any case", "SERIAL.437", com2At19200, {}, 2, 19200},
      {"--port wins", "serial.437", com2At19200, {"--port", "COM1"}, 1, 19200},
      {"--baud wins", "serial.437", com2At19200, {"--baud", "4800"}, 2, 4800},
      {"one word only", "serial.437", {0x00, 0x4B}, {}, 1, 9600},
      {"no file", nullptr, {}, {}, 1, 9600},
      {"a FIFO", "fifo", {}, {}, 1, 9600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one directory, so a file left by the case before would be found in the "no
    // file" case and would make mkfifo fail.
    for (const char* name : {"serial.437", "SERIAL.437"}) fs::remove(Path(name));
    // A plain blocking open of a FIFO for reading waits until a writer comes. The probe must get
    // past it and fall back to the defaults.
    if (c.name != nullptr && std::string(c.name) == "fifo")
      ASSERT_EQ(::mkfifo(Path("serial.437").c_str(), 0600), 0);
    else if (c.name != nullptr)
      WriteBytes(Path(c.name), c.bytes);
    std::vector<std::string> args = {"probe"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    opened.clear();
    const ToolRun r = Run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    // The braces make a list with one element, so this also checks that the port was opened
    // exactly once.
    EXPECT_EQ(opened, std::vector<int>{c.port});
    EXPECT_EQ(peer.options.baudRate, c.baud);
    EXPECT_NE(r.out.find("open COM" + std::to_string(c.port) + " at " + std::to_string(c.baud) +
                         " baud: ok"),
              std::string::npos)
        << r.out;
  }
}

// read says what it wrote as the programmer sent it: a whole 64 KiB part, its 32 KiB image
// window, or a whole 32 KiB part.
TEST_F(ToolTest, ReadSaysWhatTheProgrammerSent) {
  const std::vector<uint8_t> whole = ReadBytes(Image(Radio7370, "7370.bin", 5, 1));
  const std::vector<uint8_t> window(whole.begin() + 32768, whole.end());
  const struct {
    std::vector<uint8_t> sent;
    std::vector<std::string> model;
    std::string line;
  } cases[] = {
      {whole,
       {"--model", "7370"},
       "65536 bytes, the whole 64 KiB part as the MA1000 sent it (the image in its upper half)"},
      {whole, {}, "65536 bytes, the whole 64 KiB part as the MA1000 sent it"},
      {window,
       {"--model", "7370"},
       "32768 bytes, the 32 KiB window 8000-FFFF of the 64 KiB part as the MA1000 sent it (the "
       "image)"},
      {window, {}, "32768 bytes, the 32 KiB window 8000-FFFF of the 64 KiB part"},
      {ReadBytes(Image(Radio7340, "7340.bin", 5, 1)),
       {},
       "32768 bytes, the whole 32 KiB part as the MA1000 sent it"},
  };
  for (const auto& c : cases) {
    // Only the window sent: the 64 KiB part in the socket, its upper half sent.
    const bool windowOnly = c.sent == window;
    peer.InsertPart(windowOnly ? whole : c.sent);
    peer.sendBlocks = -1;
    peer.alterBlock = nullptr;
    if (windowOnly) test::SendOnlyTheUpperHalf(peer);
    std::vector<std::string> args{"read", "-o", Path("part.bin")};
    args.insert(args.end(), c.model.begin(), c.model.end());
    const ToolRun r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind(Path("part.bin") + ": " + c.line, 0), 0u) << r.out;
    EXPECT_EQ(ReadBytes(Path("part.bin")), c.sent);
  }
}

// The programmer's error text or its '+' prompt where the acknowledgement should be: read
// ends at once with the text, as READ EPROM does; a silent line waits the whole time.
TEST_F(ToolTest, AnAnswerInPlaceOfTheAcknowledgementEndsTheReadAtOnce) {
  const std::string image = Image(Radio7370, "factory.bin", 5, 1);
  struct Case {
    const char* what;
    const char* command;
    test::PeerReply answer;
    std::string said;
    bool atOnce;
  };
  const Case cases[] = {
      {"error text for LB", "LB", test::LostAcknowledge("\r\n'NO EPROM'\r\n+"),
       "LB: no echo or acknowledgement: the programmer answered \"NO EPROM\"", true},
      {"error text for R", "R", test::LostAcknowledge("'BUFFER ERROR'+"),
       "R: no echo or acknowledgement: the programmer answered \"BUFFER ERROR\"", true},
      {"the prompt alone for DS", "DS", test::LostAcknowledge("+"),
       "DS: no echo or acknowledgement (", true},
      {"nothing for LB", "LB", test::NoAcknowledge(), "LB: no echo or acknowledgement (", false},
  };
  for (const Case& c : cases) {
    for (const char* command : {"read", "compare"}) {
      SCOPED_TRACE(std::string(c.what) + ", " + command);
      VirtualClock clock;
      test::FakeMa1000 p{clock};
      p.Install(kit);
      p.InsertPart(ReadBytes(image));
      p.On(c.command, c.answer);
      uint64_t atCommandMs = 0;
      p.onCommand = [&](const std::string& line) {
        if (line == c.command) atCommandMs = clock.NowMs();
      };
      fs::remove(Path("part.bin"));
      const ToolRun r = std::string(command) == "read"
                            ? Run({"read", "--model", "7370", "-o", Path("part.bin")}, &clock)
                            : Run({"compare", image, "--model", "7370"}, &clock);
      EXPECT_EQ(r.status, 2);
      EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
      if (c.atOnce) {
        EXPECT_LT(clock.NowMs() - atCommandMs, 3000u);
      } else {
        EXPECT_GE(clock.NowMs() - atCommandMs, 1000000u);
      }
      EXPECT_EQ(p.reads, 0);
      EXPECT_FALSE(fs::exists(Path("part.bin")));
    }
  }
}

TEST_F(ToolTest, ReadFromASilentOrMissingProgrammerFailsAndWritesNothing) {
  peer.silent = true;
  const ToolRun silent = Run({"read", "-o", Path("part.bin")});
  EXPECT_EQ(silent.status, 2);
  EXPECT_NE(silent.err.find("does not answer the wake-up"), std::string::npos);
  peer.silent = false;
  peer.On("LB", test::NoPrompt());
  const ToolRun stuck = Run({"compare", Path("part.bin")});
  EXPECT_EQ(stuck.status, 2);
  EXPECT_NE(stuck.err.find("part.bin: No such file"), std::string::npos) << stuck.err;
  const ToolRun noPrompt = Run({"read", "-o", Path("part.bin")});
  EXPECT_EQ(noPrompt.status, 2);
  EXPECT_NE(noPrompt.err.find("LB: no '+' prompt within 10.00 s"), std::string::npos)
      << noPrompt.err;
  EXPECT_FALSE(fs::exists(Path("part.bin")));

  // A device path that does not exist, through the real serial port.
  openDevice = [](const std::string& path, int& error) -> std::unique_ptr<SerialPort> {
    return PosixSerialPort::OpenDevice(path, error);
  };
  const ToolRun missing = Run({"read", "--port", Path("ttyNONE"), "-o", Path("part.bin")});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("ttyNONE: Error in OpenA2 = 2"), std::string::npos) << missing.err;
  EXPECT_FALSE(fs::exists(Path("part.bin")));
}

// As the programmer's READ: a transfer that had to try again is taken only when another
// read of the part agrees with it byte for byte; read and compare alike.
TEST_F(ToolTest, AReadThatNeededARetryIsTakenOnlyWhenAnotherReadAgrees) {
  const std::string image = Image(Radio7370, "factory.bin", 5, 1);
  peer.InsertPart(ReadBytes(image));
  for (const test::AgreedReadCase& c : test::AgreedReadCases()) {
    for (const char* command : {"read", "compare"}) {
      SCOPED_TRACE(std::string(c.what) + ", " + command);
      fs::remove(Path("part.bin"));
      test::ScriptReads(peer, c.reads);
      const int readsBefore = peer.reads;
      const ToolRun r = std::string(command) == "read"
                            ? Run({"read", "--model", "7370", "-o", Path("part.bin")})
                            : Run({"compare", image, "--model", "7370"});
      EXPECT_EQ(peer.reads - readsBefore, c.readsMade);
      EXPECT_EQ(r.status, c.taken ? 0 : 2) << r.err;
      if (std::string(command) == "read") {
        if (c.taken)
          EXPECT_EQ(ReadBytes(Path("part.bin")), peer.Part());
        else
          EXPECT_FALSE(fs::exists(Path("part.bin")));
      } else if (c.taken) {
        EXPECT_NE(r.out.find("identical to the part"), std::string::npos) << r.out;
      }
      EXPECT_EQ(r.err.find("3 reads of the part disagree") != std::string::npos, !c.taken) << r.err;
      EXPECT_EQ(r.err.find("read 1 of the part needed " + std::to_string(c.firstReadRetries) +
                           " retries") != std::string::npos,
                c.readsMade > 1)
          << r.err;
      EXPECT_EQ(r.err.find("needed") != std::string::npos, c.readsMade > 1) << r.err;
    }
  }
}

// The simulator program with a part in its socket, on a pseudo-terminal.
TEST_F(ToolTest, ProbeReadAndCompareAgainstTheSimulatorProgram) {
  const std::string image = Image(Radio7340, "factory.bin", 4, 1);
  // The simulator gets a copy, which leaves the original image as an independent reference for the
  // comparisons below.
  fs::copy_file(image, Path("socket.bin"));
  const int null = ::open("/dev/null", O_RDWR);
  tavir::testing::Child sim(
      {MA1000_SIM_PROGRAM, "--eprom", Path("socket.bin"), "--link", Path("com1")}, null,
      Path("sim.err"));
  SystemClock clock;
  // The link shows that the simulator is up. The loop gives it at most 500 pauses, so a simulator
  // that never starts fails the test instead of hanging it.
  for (int i = 0; i < 500 && !fs::exists(Path("com1")); ++i) clock.Pause(10);
  ASSERT_TRUE(fs::exists(Path("com1")));
  openDevice = [](const std::string& path, int& error) -> std::unique_ptr<SerialPort> {
    return PosixSerialPort::OpenDevice(path, error);
  };
  const ToolRun probe = Run({"probe", "--port", Path("com1")}, &clock);
  EXPECT_EQ(probe.status, 0) << probe.err;
  const ToolRun read = Run({"read", "--port", Path("com1"), "-o", Path("part.bin")}, &clock);
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(ReadBytes(Path("part.bin")), ReadBytes(image));
  EXPECT_NE(read.out.find("Model            : 7340 (from the image)"), std::string::npos);
  // Compares with the original image instead of the file just read, so an error in read cannot
  // hide here.
  const ToolRun compare = Run({"compare", image, "--port", Path("com1")}, &clock);
  EXPECT_EQ(compare.status, 0) << compare.err;
  ::kill(sim.pid(), SIGTERM);
  sim.Wait(5000);
  ::close(null);
}

// A port whose waits for the line last at most a millisecond: the transfer counts each
// fruitless wait as a whole poll interval, so a drain of a noisy line passes quickly while
// the simulator, on the other end of the pseudo-terminal, answers at once.
class HurriedPort : public SerialPort {
 public:
  HurriedPort(std::unique_ptr<SerialPort> inner, int& readCommands)
      : inner_(std::move(inner)), readCommands_(readCommands) {}
  int GetOptions(LineOptions& o) override { return inner_->GetOptions(o); }
  int SetOptions(const LineOptions& o) override { return inner_->SetOptions(o); }
  int FlushInput() override { return inner_->FlushInput(); }
  int FlushOutput() override { return inner_->FlushOutput(); }
  int Write(const uint8_t* data, size_t length) override {
    for (size_t i = 0; i < length; ++i) {
      if (data[i] == '\r' && line_ == "R") ++readCommands_;
      if (data[i] == '\r' || data[i] == '\n')
        line_.clear();
      else
        line_.push_back(static_cast<char>(data[i]));
    }
    return inner_->Write(data, length);
  }
  bool ReadByte(uint8_t& byte) override { return inner_->ReadByte(byte); }
  bool WaitReadable(int ms) override { return inner_->WaitReadable(std::min(ms, 1)); }

 private:
  std::unique_ptr<SerialPort> inner_;
  int& readCommands_;
  std::string line_;
};

// A clock whose pauses last at most a millisecond, for the same reason: a lost
// acknowledgement is waited for poll by poll, and the simulator answers at once.
class HurriedClock : public Clock {
 public:
  uint32_t NowCs() override { return inner_.NowCs(); }
  void Pause(int milliseconds) override { inner_.Pause(std::min(milliseconds, 1)); }
  DateTime Now() override { return inner_.Now(); }

 private:
  SystemClock inner_;
};

// A measurement, not part of the suite (it takes minutes): NOISY_READS=N reads of a 7340
// part through the simulator program with 0.5 % of its bytes corrupted (NOISY_RATE to
// change it), each with a simulator of its own seed. No read may give a wrong image.
TEST_F(ToolTest, NoisyLineMeasurement) {
  const char* count = std::getenv("NOISY_READS");
  if (count == nullptr) GTEST_SKIP() << "set NOISY_READS to run it";
  const char* rate = std::getenv("NOISY_RATE");
  const std::string image = Image(Radio7340, "factory.bin", 40, 3);
  const auto part = ReadBytes(image);
  int reads = 0;  // R commands sent
  openDevice = [&reads](const std::string& path, int& error) -> std::unique_ptr<SerialPort> {
    auto port = PosixSerialPort::OpenDevice(path, error);
    if (!port) return port;
    return std::make_unique<HurriedPort>(std::move(port), reads);
  };
  HurriedClock clock;
  int taken = 0, refused = 0, broken = 0, wrong = 0;
  const int n = std::atoi(count);
  const char* first = std::getenv("NOISY_FIRST_SEED");
  const int firstSeed = first ? std::atoi(first) : 1;
  for (int i = firstSeed; i < firstSeed + n; ++i) {
    fs::remove(Path("com1"));
    fs::copy_file(image, Path("socket.bin"), fs::copy_options::overwrite_existing);
    const int null = ::open("/dev/null", O_RDWR);
    tavir::testing::Child sim(
        {MA1000_SIM_PROGRAM, "--eprom", Path("socket.bin"), "--link", Path("com1"), "--corrupt",
         rate ? rate : "0.005", "--seed", std::to_string(i)},
        null, Path("sim.err"));
    for (int w = 0; w < 500 && !fs::exists(Path("com1")); ++w) clock.Pause(1);
    ASSERT_TRUE(fs::exists(Path("com1")));
    fs::remove(Path("part.bin"));
    const int readsBefore = reads;
    const ToolRun r = Run({"read", "--port", Path("com1"), "-o", Path("part.bin")}, &clock);
    size_t at = 0;
    int made = 0;
    while ((at = r.err.find(" of the part needed ", at)) != std::string::npos) {
      ++made;
      ++at;
    }
    const bool disagreed = r.err.find("reads of the part disagree") != std::string::npos;
    if (fs::exists(Path("part.bin"))) {
      ++taken;
      if (ReadBytes(Path("part.bin")) != part) ++wrong;
    } else if (disagreed) {
      ++refused;
    } else {
      ++broken;
    }
    std::printf("read %2d: %s, %d transfers, %d of them needed retries\n", i,
                fs::exists(Path("part.bin")) ? "taken"
                : disagreed                  ? "refused (reads disagree)"
                                             : "failed (the link)",
                reads - readsBefore, made);
    if (!fs::exists(Path("part.bin")) && !disagreed) std::printf("  %s", r.err.c_str());
    std::fflush(stdout);
    ::kill(sim.pid(), SIGTERM);
    sim.Wait(5000);
    ::close(null);
  }
  std::printf(
      "%d reads at %s corruption: %d taken (%d wrong), %d refused as disagreeing, %d "
      "failed on the link; %d transfers\n",
      n, rate ? rate : "0.005", taken, wrong, refused, broken, reads);
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace tavir::tool::testing
