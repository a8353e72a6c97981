// The MA1000 simulator's device on an in-memory line and a virtual clock: the conversation,
// the EPROM rules, the device names, XMODEM both ways, copy mode and every fault.
#include "ma1000_device.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "channels/radio.h"
#include "link/eprom_types.h"
#include "link/error_text.h"
#include "platform/clock.h"
#include "platform/memory_line.h"
#include "platform/xmodem.h"

namespace tavir::sim {
namespace {

using tavir::testing::MemoryLine;

constexpr size_t k32 = 0x8000;
constexpr size_t k64 = 0x10000;
constexpr char kEsc = 0x1B;
constexpr char kAck = 0x06;
constexpr char kNak = 0x15;

// The device's end of the line. While the device waits for the line (in a transfer), the
// host's transfer takes a step, as the two would run side by side.
class DeviceEnd : public SerialPort {
 public:
  explicit DeviceEnd(MemoryLine::End& end) : end_(end) {}
  int GetOptions(LineOptions& o) override { return end_.GetOptions(o); }
  int SetOptions(const LineOptions& o) override { return end_.SetOptions(o); }
  int FlushInput() override { return end_.FlushInput(); }
  int FlushOutput() override { return end_.FlushOutput(); }
  int Write(const uint8_t* data, size_t length) override { return end_.Write(data, length); }
  bool ReadByte(uint8_t& byte) override { return end_.ReadByte(byte); }
  bool WaitReadable(int ms) override {
    if (end_.inbox.empty() && onWait) onWait();
    return end_.WaitReadable(ms);
  }
  std::function<void()> onWait;

 private:
  MemoryLine::End& end_;
};

std::vector<uint8_t> Pattern(size_t size, unsigned seed) {
  std::vector<uint8_t> v(size);
  uint32_t x = seed * 2654435761u + 1;
  for (auto& b : v) {
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 16);
  }
  return v;
}

// A device with a part in its socket; the test plays the host on line end a.
class Rig {
 public:
  explicit Rig(std::vector<uint8_t> part, Faults faults = {})
      : eprom(std::move(part)), device(eprom, std::move(faults), clock) {
    device.OnProgrammed([this] { ++programmed; });
    port.onWait = [this] {
      if (host && host->State() == XferState::Running) host->Step();
    };
  }
  explicit Rig(size_t size, Faults faults = {})
      : Rig(std::vector<uint8_t>(size, 0xFF), std::move(faults)) {}

  // Bytes from the host; what the device sent back while it handled them.
  std::string Send(const std::string& bytes) {
    const size_t before = line.b.sent.size();
    line.b.inbox.insert(line.b.inbox.end(), bytes.begin(), bytes.end());
    device.Serve(port);
    std::string out;
    for (size_t i = before; i < line.b.sent.size(); ++i)
      out.push_back(static_cast<char>(line.b.sent[i].second));
    return out;
  }
  // One command line as the host sends it, closed with CR LF.
  std::string Say(const std::string& text) { return Send(text + "\r\n"); }
  // A command with its parameter line; both answers.
  std::string Say(const std::string& command, const std::string& parameter) {
    const std::string first = Say(command);
    return first + Say(parameter);
  }
  // The host's side of R: a receive in the given mode, run while the device sends.
  std::string Read(XferCheck mode = XferCheck::Checksum) {
    received.clear();
    FlushHostInput();
    refusal = ErrorTextWatch{};
    host = MakeMemoryTransfer(line.a, clock, XferDirection::Receive, received,
                              XferOptions{128, &refusal});
    host->SetCheckMode(mode);
    const std::string out = Say("R");
    FinishHost();
    return out;
  }
  // The host's side of W: sends the data while the device receives.
  std::string Write(const std::vector<uint8_t>& data) {
    outgoing = data;
    FlushHostInput();
    refusal = ErrorTextWatch{};
    host = MakeMemoryTransfer(line.a, clock, XferDirection::Send, outgoing,
                              XferOptions{128, &refusal});
    const std::string out = Say("W");
    FinishHost();
    return out;
  }
  // GO on the front panel; what the device sent.
  std::string Go() {
    const size_t before = line.b.sent.size();
    device.PressGo(port);
    std::string out;
    for (size_t i = before; i < line.b.sent.size(); ++i)
      out.push_back(static_cast<char>(line.b.sent[i].second));
    return out;
  }
  // As the program does before every command line: what earlier answers left on the line
  // (an error text among them) is not taken for the device's answer to R or W.
  void FlushHostInput() { line.a.inbox.clear(); }
  XferState FinishHost() {
    for (int i = 0; i < 100000 && host->State() == XferState::Running; ++i) host->Step();
    return host->State();
  }

  VirtualClock clock;
  MemoryLine line{clock};
  DeviceEnd port{line.b};
  std::vector<uint8_t> eprom;
  Ma1000Device device;
  int programmed = 0;
  ErrorTextWatch refusal;  // the host's watch on the device's refusals
  std::unique_ptr<FileTransfer> host;
  std::vector<uint8_t> received, outgoing;
};

// What a test shows of an answer: printable characters as they are, others in hex.
std::string Shown(const std::string& answer) {
  std::string out;
  for (char c : answer.substr(0, 200)) {
    if (c >= 0x20 && c < 0x7F) {
      out.push_back(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", static_cast<unsigned char>(c));
      out += hex;
    }
  }
  return answer.size() > 200 ? out + "... (" + std::to_string(answer.size()) + " bytes)" : out;
}

// The answer ends with the ready prompt and holds no error text.
::testing::AssertionResult Fine(const std::string& answer) {
  if (!answer.empty() && answer.back() == '+' && answer.find('\'') == std::string::npos)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "answer \"" << Shown(answer) << "\"";
}

// The answer to R: the acknowledgement, the transfer (any bytes) and the prompt with no
// error text before it.
::testing::AssertionResult Sent(const std::string& answer) {
  if (answer.size() > 4 && answer.substr(0, 2) == "R." && answer.back() == '+' &&
      answer[answer.size() - 2] != '\'')
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "answer \"" << Shown(answer) << "\"";
}

TEST(Ma1000Conversation, WakeEchoAcknowledgePromptAndErrorText) {
  Rig r(k64);
  EXPECT_EQ(r.Send(std::string(1, kEsc)), "+");
  EXPECT_EQ(r.Say("DS"), "DS.+");
  EXPECT_EQ(r.Say("I1"), "I1=");
  EXPECT_EQ(r.Say("27512"), "27512.+");
  EXPECT_EQ(r.Say("XY"), "XY.'UNKNOWN COMMAND'+");
  // An empty line and a lone LF are no commands.
  EXPECT_EQ(r.Send("\r\n\n"), "");
  // CR alone ends a line; the LF that usually follows is not needed.
  EXPECT_EQ(r.Send("DS\r"), "DS.+");
  // Commands are case-sensitive, as the programmer sends them.
  EXPECT_EQ(r.Say("ds"), "ds.'UNKNOWN COMMAND'+");
}

TEST(Ma1000Conversation, EscDropsAHalfTypedLineAndAPendingParameter) {
  Rig r(k64);
  // "D", then ESC: the line starts again, so only "S" is left as the command.
  EXPECT_EQ(r.Send("D"), "D");
  EXPECT_EQ(r.Send(std::string(1, kEsc)), "+");
  EXPECT_EQ(r.Say("S"), "S.'UNKNOWN COMMAND'+");
  // After ESC the device no longer waits for the I1 parameter: DS is a command again.
  EXPECT_EQ(r.Say("I1"), "I1=");
  EXPECT_EQ(r.Send(std::string(1, kEsc)), "+");
  EXPECT_EQ(r.Say("DS"), "DS.+");
}

TEST(Ma1000Conversation, ParameterLinesAreCheckedAndRefusedWithAnErrorText) {
  struct Case {
    size_t size;
    const char* command;
    const char* parameter;
    const char* error;  // empty: accepted
  };
  const Case cases[] = {
      {k64, "I2", "8000", ""},
      {k64, "I2", "0000", ""},
      {k64, "I2", "FFFF", ""},
      {k64, "I2", "10000", "BAD ADDRESS"},
      {k32, "I2", "8000", "BAD ADDRESS"},
      {k32, "I2", "7FFF", ""},
      {k64, "I2", "80X0", "BAD ADDRESS"},
      {k64, "I2", "", ""},  // empty: no line at all
      {k64, "I5", "7FFF", ""},
      {k64, "I5", "FFFF", ""},
      {k64, "I5", "10000", "BAD ADDRESS"},
      {k64, "IA", "QP", ""},
      {k64, "IA", "NS", ""},
      {k64, "IA", "XX", "BAD ALGORITHM"},
      {k64, "I9", "N", ""},
      {k64, "I9", "Q", "BAD SETTING"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.parameter + " on " + std::to_string(c.size));
    Rig r(c.size);
    ASSERT_EQ(r.Say(c.command), std::string(c.command) + "=");
    const std::string answer = r.Say(c.parameter);
    if (std::string(c.parameter).empty()) {
      EXPECT_EQ(answer, "");  // still waiting for the parameter
      EXPECT_EQ(r.Say("8000"), "8000.+");
    } else if (std::string(c.error).empty()) {
      EXPECT_EQ(answer, std::string(c.parameter) + ".+");
    } else {
      EXPECT_EQ(answer, std::string(c.parameter) + ".'" + c.error + "'+");
    }
  }
}

TEST(Ma1000DeviceNames, EveryRowOfTheTypeMenusFitsItsSocketAndNoOther) {
  for (RadioType type : {Radio7340, Radio7340S, Radio7340B, Radio7370, Radio7370S}) {
    const size_t size = PartBytes(type) == kWholePartBytes ? k64 : k32;
    const size_t other = size == k64 ? k32 : k64;
    for (const EpromTypeRow& row : EpromTypeRows(type)) {
      SCOPED_TRACE(std::string(ModelName(type)) + " " + row.first.back());
      Rig fits(size), wrong(other);
      std::string answer;
      if (row.first.size() == 1) {
        answer = fits.Say(row.first[0]);  // DS
        EXPECT_EQ(answer, row.first[0] + ".+");
        continue;
      }
      ASSERT_EQ(row.first.size(), 2u);
      EXPECT_TRUE(Fine(fits.Say(row.first[0], row.first[1])));
      if (!row.second.empty()) {
        EXPECT_TRUE(Fine(fits.Say(row.second[0], row.second[1])));
      }
      EXPECT_EQ(wrong.Say(row.first[0], row.first[1]),
                row.first[0] + "=" + row.first[1] + ".'WRONG DEVICE'+");
    }
  }
  // The names by socket size, as the programmer's manual lists them.
  for (const char* name : {"27256", "NMC27C256", "HN27C256", "UPD27C256"}) {
    EXPECT_TRUE(DeviceNameFits(name, k32)) << name;
    EXPECT_FALSE(DeviceNameFits(name, k64)) << name;
  }
  for (const char* name : {"27512", "MBM27C512", "AM27C512", "UPD27C512"}) {
    EXPECT_TRUE(DeviceNameFits(name, k64)) << name;
    EXPECT_FALSE(DeviceNameFits(name, k32)) << name;
  }
  for (const char* name : {"", "2764", "27C512", "mbm27c512", "27512 "})
    EXPECT_FALSE(DeviceNameFits(name, k64) || DeviceNameFits(name, k32)) << name;
}

TEST(Ma1000DeviceNames, SignatureReadFailsOnlyWhenThePartHasNone) {
  EXPECT_EQ(Rig(k64).Say("DS"), "DS.+");
  Faults none;
  none.noSignature = true;
  Rig r(k32, none);
  EXPECT_EQ(r.Say("DS"), "DS.'NO SIGNATURE'+");
  // The device names still work without a signature.
  EXPECT_TRUE(Fine(r.Say("I1", "HN27C256")));
}

TEST(Ma1000Eprom, WindowProgrammingChangesOnlyDfaToBla) {
  struct Case {
    size_t size;
    const char* dfa;  // null: the default window, the whole device
    const char* bla;
    size_t first, length;
    size_t dataSize;
  };
  const Case cases[] = {
      {k64, "8000", "7FFF", 0x8000, 0x8000, k32},  // the read/program window of 64 KiB models
      {k64, "0000", "FFFF", 0, k64, k64},          // whole device
      {k64, "0000", "FFFF", 0, k32, k32},          // whole device, a file of 32 KiB
      {k64, "1000", "00FF", 0x1000, 0x100, k32},   // a short window: BLA bounds the data
      {k64, "FF00", "7FFF", 0xFF00, 0x100, k32},   // a window cut off at the end of the part
      {k32, nullptr, nullptr, 0, k32, k32},        // the power-up window of a 27C256
      {k64, nullptr, nullptr, 0, k64, k64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dfa ? c.dfa : "-") + "/" + (c.bla ? c.bla : "-"));
    Rig r(c.size);
    if (c.dfa != nullptr) {
      ASSERT_TRUE(Fine(r.Say("I2", c.dfa)));
      ASSERT_TRUE(Fine(r.Say("I5", c.bla)));
    }
    const std::vector<uint8_t> data = Pattern(c.dataSize, 3);
    ASSERT_TRUE(Fine(r.Write(data)));
    EXPECT_EQ(r.host->State(), XferState::Completed);
    EXPECT_EQ(r.programmed, 0) << "W fills the buffer, not the part";
    ASSERT_EQ(r.Say("PB"), "PB.+");
    EXPECT_EQ(r.programmed, 1);
    for (size_t a = 0; a < c.size; ++a) {
      const bool inside = a >= c.first && a < c.first + c.length;
      const uint8_t want = inside ? data[a - c.first] : 0xFF;
      ASSERT_EQ(r.eprom[a], want) << "address " << std::hex << a;
    }
  }
}

TEST(Ma1000Eprom, WReceivesOnAQuietLineWithoutARetry) {
  // The LF after "W" must not be taken for a broken block: the device asks once with 'C',
  // acknowledges every block, refuses the first EOT once (as every EOT) and takes the second.
  Rig r(k64);
  ASSERT_TRUE(Fine(r.Say("I2", "8000")));
  ASSERT_TRUE(Fine(r.Say("I5", "7FFF")));
  const std::string answer = r.Write(Pattern(k32, 5));
  EXPECT_EQ(answer, "W.C" + std::string(256, kAck) + kNak + kAck + "+");
}

TEST(Ma1000Eprom, ProgrammingStopsAtTheFirstByteThatWouldNeedABitSet) {
  // The part holds a run programmed earlier; the new data keeps it and adds behind it,
  // except at 0x8010, where 0x0F cannot become 0x3C.
  std::vector<uint8_t> part(k64, 0xFF);
  for (size_t a = 0x8000; a < 0x8020; ++a) part[a] = static_cast<uint8_t>(a);
  part[0x8010] = 0x0F;
  std::vector<uint8_t> data(k32, 0xFF);
  for (size_t a = 0; a < 0x40; ++a) data[a] = static_cast<uint8_t>(a & 0xF0);
  data[0x10] = 0x3C;

  Rig r(part);
  ASSERT_TRUE(Fine(r.Say("I2", "8000")));
  ASSERT_TRUE(Fine(r.Say("I5", "7FFF")));
  ASSERT_TRUE(Fine(r.Write(data)));
  EXPECT_EQ(r.Say("PB"), "PB.'PROG FAIL AT 8010'+");
  // Bytes before the failing one took the new data; the failing one kept the bits it could
  // clear; the ones after it are as they were.
  for (size_t a = 0x8000; a < 0x8010; ++a) EXPECT_EQ(r.eprom[a], data[a - 0x8000]) << a;
  EXPECT_EQ(r.eprom[0x8010], 0x0F & 0x3C);
  for (size_t a = 0x8011; a < k64; ++a) ASSERT_EQ(r.eprom[a], part[a]) << a;
  for (size_t a = 0; a < 0x8000; ++a) ASSERT_EQ(r.eprom[a], 0xFF) << a;
  EXPECT_EQ(r.programmed, 1) << "the part changed";

  // Programming the same data over an equal part succeeds and changes nothing.
  Rig same(std::vector<uint8_t>(k32, 0x5A));
  ASSERT_TRUE(Fine(same.Write(std::vector<uint8_t>(k32, 0x5A))));
  EXPECT_EQ(same.Say("PB"), "PB.+");
  EXPECT_EQ(same.programmed, 0);
  // A failure on the very first byte leaves the part exactly as it was.
  Rig first(std::vector<uint8_t>(k32, 0x00));
  ASSERT_TRUE(Fine(first.Write(std::vector<uint8_t>(k32, 0x01))));
  EXPECT_EQ(first.Say("PB"), "PB.'PROG FAIL AT 0000'+");
  EXPECT_EQ(first.eprom, std::vector<uint8_t>(k32, 0x00));
  EXPECT_EQ(first.programmed, 0);
}

TEST(Ma1000Eprom, BlankTestCoversTheWholeDeviceWhateverTheWindow) {
  EXPECT_EQ(Rig(k64).Say("DB"), "DB.+");
  EXPECT_EQ(Rig(k32).Say("DB"), "DB.+");
  for (size_t at : {size_t{0}, size_t{0x7FFF}, size_t{0x8000}, size_t{0xFFFF}}) {
    std::vector<uint8_t> part(k64, 0xFF);
    part[at] = 0xFE;
    Rig r(part);
    ASSERT_TRUE(Fine(r.Say("I2", "8000")));
    ASSERT_TRUE(Fine(r.Say("I5", "7FFF")));
    EXPECT_EQ(r.Say("DB"), "DB.'NOT BLANK'+") << at;
  }
  // After programming, the part is no longer blank.
  Rig r(k32);
  ASSERT_TRUE(Fine(r.Write(std::vector<uint8_t>(k32, 0x7F))));
  EXPECT_EQ(r.Say("DB"), "DB.+") << "W alone does not touch the part";
  ASSERT_TRUE(Fine(r.Say("PB")));
  EXPECT_EQ(r.Say("DB"), "DB.'NOT BLANK'+");
}

TEST(Ma1000Xmodem, ReadSendsThePartLoadedByLbInEitherCheckMode) {
  for (size_t size : {k32, k64}) {
    for (XferCheck mode : {XferCheck::Checksum, XferCheck::Crc16}) {
      SCOPED_TRACE(std::to_string(size) + (mode == XferCheck::Crc16 ? " CRC" : " sum"));
      const std::vector<uint8_t> part = Pattern(size, static_cast<unsigned>(size));
      Rig r(part);
      // A download before LB must not be what R sends once the part is loaded.
      ASSERT_TRUE(Fine(r.Write(std::vector<uint8_t>(size, 0x11))));
      ASSERT_EQ(r.Say("LB"), "LB.+");
      const std::string answer = r.Read(mode);
      EXPECT_TRUE(Sent(answer));
      EXPECT_EQ(r.host->State(), XferState::Completed);
      EXPECT_EQ(r.received, part);
      EXPECT_EQ(r.host->BlockNumber(), static_cast<int>(size / 128));
    }
  }
}

TEST(Ma1000Xmodem, ASlowStartLetsTheFirstRequestGoBy) {
  // The host's receiver asks again after 3 s of silence; the device starts on that request,
  // and the host counts no retry for it. (Without echo and acknowledgement, which the
  // program takes before its receiver starts and this host's receiver would take for noise.)
  for (const bool slow : {false, true}) {
    SCOPED_TRACE(slow ? "slow start" : "prompt start");
    const std::vector<uint8_t> part = Pattern(k32, 5);
    Faults faults;
    faults.noEcho = true;
    faults.noAck = true;
    faults.slowStart = slow;
    Rig r(part, faults);
    ASSERT_EQ(r.Say("LB"), "+");
    EXPECT_EQ(r.Read().back(), '+');
    EXPECT_EQ(r.host->State(), XferState::Completed);
    EXPECT_EQ(r.received, part);
    EXPECT_EQ(r.host->Retries(), 0);
    const auto& asked = r.line.a.sent;
    ASSERT_GE(asked.size(), 2u);
    EXPECT_EQ(asked[0].second, kNak);
    EXPECT_EQ(asked[1].second, slow ? kNak : kAck);
    if (slow) {
      EXPECT_GE(asked[1].first - asked[0].first, 3000u);
    }
  }
}

TEST(Ma1000Xmodem, TransfersThatBreakOffEndWithAnErrorText) {
  // No host answers: the device gives up on its own time-outs (virtual time).
  Rig r(k32);
  const std::string read = r.Say("R");
  EXPECT_EQ(read.substr(0, 2), "R.");
  EXPECT_NE(read.find("'TRANSFER FAILED'+"), std::string::npos) << read;
  const std::string write = r.Say("W");
  EXPECT_NE(write.find("'TRANSFER FAILED'+"), std::string::npos) << write;
  // The failed W left the buffer alone: programming leaves the blank part blank.
  EXPECT_EQ(r.Say("PB"), "PB.+");
  EXPECT_EQ(r.eprom, std::vector<uint8_t>(k32, 0xFF));
}

TEST(Ma1000CopyMode, GoCopiesTheLoadedMasterUntilAnotherCommandOrEsc) {
  const std::vector<uint8_t> master = Pattern(k64, 9);
  Rig r(master);
  EXPECT_EQ(r.Go(), "");
  EXPECT_TRUE(r.device.Copies().empty()) << "GO does nothing outside copy mode";
  ASSERT_TRUE(Fine(r.Say("LB")));
  EXPECT_EQ(r.Say("Y96,F5"), "Y96,F5.+");
  EXPECT_TRUE(r.device.CopyMode());
  EXPECT_EQ(r.Go(), "");
  EXPECT_EQ(r.Go(), "");
  ASSERT_EQ(r.device.Copies().size(), 2u);
  EXPECT_EQ(r.device.Copies()[0], master);
  EXPECT_EQ(r.device.Copies()[1], master);
  EXPECT_EQ(r.eprom, master) << "the master is only read";

  ASSERT_TRUE(Fine(r.Say("DS")));
  EXPECT_FALSE(r.device.CopyMode());
  EXPECT_EQ(r.Go(), "");
  EXPECT_EQ(r.device.Copies().size(), 2u);
  ASSERT_TRUE(Fine(r.Say("Y96,F5")));
  EXPECT_EQ(r.Send(std::string(1, kEsc)), "+");
  EXPECT_FALSE(r.device.CopyMode());
}

TEST(Ma1000CopyMode, AFailingCopySendsItsErrorTextAndMakesNoCopy) {
  Faults f;
  f.failingCopies = {2, 3};
  const std::vector<uint8_t> master = Pattern(k32, 4);
  Rig r(master, f);
  ASSERT_TRUE(Fine(r.Say("LB")));
  ASSERT_TRUE(Fine(r.Say("Y96,F5")));
  std::vector<std::string> sent;
  for (int go = 1; go <= 4; ++go) sent.push_back(r.Go());
  EXPECT_EQ(sent, (std::vector<std::string>{"", "'COPY FAILED, EPROM NOT BLANK'",
                                            "'COPY FAILED, EPROM NOT BLANK'", ""}));
  ASSERT_EQ(r.device.Copies().size(), 2u);
  EXPECT_EQ(r.device.Copies()[1], master);
  EXPECT_TRUE(r.device.CopyMode()) << "a failed copy does not end copy mode";
}

TEST(Ma1000Faults, NoEchoNoAckNoPrompt) {
  Faults noEcho, noAck, noPrompt;
  noEcho.noEcho = true;
  noAck.noAck = true;
  noPrompt.noPrompt = true;
  Rig e(k64, noEcho), a(k64, noAck), p(k64, noPrompt);
  EXPECT_EQ(e.Say("DS"), ".+");
  EXPECT_EQ(e.Say("I1", "27512"), "=.+");
  EXPECT_EQ(a.Say("DS"), "DS+");
  EXPECT_EQ(a.Say("I1", "27512"), "I127512+");
  EXPECT_EQ(a.Say("XY"), "XY'UNKNOWN COMMAND'+");
  EXPECT_EQ(p.Say("DS"), "DS.");
  EXPECT_EQ(p.Say("XY"), "XY.'UNKNOWN COMMAND'");
  EXPECT_EQ(p.Say("I1", "27256"), "I1=27256.'WRONG DEVICE'");
  // The wake-up answer is not the prompt after a command.
  EXPECT_EQ(p.Send(std::string(1, kEsc)), "+");
}

TEST(Ma1000Faults, AnInjectedErrorFailsTheCommandWithoutItsWork) {
  auto errorFor = [](const std::string& command) {
    Faults f;
    f.errorFor[command] = "BOOM";
    return f;
  };
  const std::vector<uint8_t> part = Pattern(k32, 8);
  {
    Rig r(k32, errorFor("PB"));
    ASSERT_TRUE(Fine(r.Write(part)));
    EXPECT_EQ(r.Say("PB"), "PB.'BOOM'+");
    EXPECT_EQ(r.eprom, std::vector<uint8_t>(k32, 0xFF));
    EXPECT_EQ(r.programmed, 0);
  }
  {
    Rig r(part, errorFor("LB"));
    EXPECT_EQ(r.Say("LB"), "LB.'BOOM'+");
    ASSERT_TRUE(Sent(r.Read()));
    EXPECT_EQ(r.received, std::vector<uint8_t>(k32, 0xFF)) << "nothing was loaded";
  }
  {
    Rig r(k64, errorFor("I2"));
    EXPECT_EQ(r.Say("I2", "8000"), "I2=8000.'BOOM'+");
    ASSERT_TRUE(Fine(r.Say("I5", "00FF")));
    ASSERT_TRUE(Fine(r.Write(part)));
    ASSERT_TRUE(Fine(r.Say("PB")));
    EXPECT_EQ(r.eprom[0], part[0]) << "the first device address stayed 0000";
    EXPECT_EQ(r.eprom[0x8000], 0xFF);
  }
  {
    Rig r(part, errorFor("Y96,F5"));
    ASSERT_TRUE(Fine(r.Say("LB")));
    EXPECT_EQ(r.Say("Y96,F5"), "Y96,F5.'BOOM'+");
    EXPECT_FALSE(r.device.CopyMode());
    EXPECT_EQ(r.Go(), "");
    EXPECT_TRUE(r.device.Copies().empty());
  }
  {
    Rig r(k32, errorFor("DB"));
    EXPECT_EQ(r.Say("DB"), "DB.'BOOM'+");
    EXPECT_EQ(r.Say("DS"), "DS.+") << "other commands are untouched";
  }
  {
    Rig r(part, errorFor("R"));
    EXPECT_EQ(r.Say("R"), "R.'BOOM'+") << "no transfer starts";
  }
}

// A part whose cells from an address on take no programming: PB burns the window up to
// them, fails at the first dead cell it would change and leaves the dead cells as they were;
// data that leaves them blank goes in whole. The data: 00 up to its end, but FF at 10-13.
TEST(Ma1000Faults, DeadCellsTakeNoProgrammingAndPbFailsAtTheFirstItWouldChange) {
  struct Case {
    long deadFrom;
    size_t dataEnd;
    const char* answer;
  };
  const Case cases[] = {
      {-1, 0x20, "PB.+"},
      {0x8014, 0x14, "PB.+"},
      {0x8014, 0x20, "PB.'PROG FAIL AT 8014'+"},
      {0x8010, 0x20, "PB.'PROG FAIL AT 8014'+"},  // 8010-8013 stay blank: no failure there
      {0x0000, 0x20, "PB.'PROG FAIL AT 8000'+"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.deadFrom) + " " + std::to_string(c.dataEnd));
    Faults f;
    f.deadFrom = c.deadFrom;
    Rig r(k64, f);
    ASSERT_TRUE(Fine(r.Say("I2", "8000")));
    ASSERT_TRUE(Fine(r.Say("I5", "7FFF")));
    std::vector<uint8_t> data(k32, 0xFF);
    for (size_t i = 0; i < c.dataEnd; ++i) data[i] = i >= 0x10 && i < 0x14 ? 0xFF : 0x00;
    ASSERT_TRUE(Fine(r.Write(data)));
    EXPECT_EQ(r.Say("PB"), c.answer);
    const size_t live = c.deadFrom < 0 ? k64 : static_cast<size_t>(c.deadFrom);
    std::vector<uint8_t> expected(k64, 0xFF);
    for (size_t a = 0x8000; a < std::min(live, k64); ++a) expected[a] = data[a - 0x8000];
    EXPECT_EQ(r.eprom, expected);
    EXPECT_EQ(r.programmed, live > 0x8000 ? 1 : 0);
  }
}

TEST(Ma1000Faults, OnceFaultsTouchOnlyTheFirstTimeACommandIsGiven) {
  const std::vector<uint8_t> part = Pattern(k32, 9);
  {
    Faults f;
    f.failOnce["PB"] = "PROG FAIL AT 0000";
    Rig r(k32, f);
    ASSERT_TRUE(Fine(r.Write(part)));
    EXPECT_EQ(r.Say("PB"), "PB.'PROG FAIL AT 0000'+");
    EXPECT_EQ(r.eprom, std::vector<uint8_t>(k32, 0xFF)) << "nothing was programmed";
    EXPECT_EQ(r.Say("PB"), "PB.+");
    EXPECT_EQ(r.eprom, part);
    EXPECT_EQ(r.programmed, 1);
  }
  {
    Faults f;
    f.muteOnce.insert("PB");
    Rig r(k32, f);
    ASSERT_TRUE(Fine(r.Write(part)));
    EXPECT_EQ(r.Say("PB"), "PB.") << "the work is done, the reply lost";
    EXPECT_EQ(r.eprom, part);
    EXPECT_EQ(r.programmed, 1);
    EXPECT_EQ(r.Say("DB"), "DB.'NOT BLANK'+") << "later replies come";
    EXPECT_EQ(r.Say("PB"), "PB.+");
  }
}

TEST(Ma1000Faults, TheHostsTransferEndsAtTheRefusalOfWOrR) {
  // The device answers W or R with its error text instead of the transfer; the host's
  // XMODEM takes it for what it is at once, not after its minute of waiting for a start.
  for (const char* command : {"W", "R"}) {
    SCOPED_TRACE(command);
    Faults f;
    f.errorFor[command] = "CHECK VPP";
    Rig r(k32, f);
    const uint64_t start = r.clock.NowMs();
    if (std::string(command) == "W") {
      r.Write(Pattern(k32, 3));
    } else {
      r.Read();
    }
    EXPECT_EQ(r.host->State(), XferState::Aborted);
    EXPECT_EQ(r.host->ErrorNumber(), kXferPeerMessage);
    const std::string text = r.refusal.Text();
    EXPECT_EQ(text.substr(text.find('\'')), "'CHECK VPP'");
    EXPECT_LT(r.clock.NowMs() - start, 2000u);
  }
}

TEST(Ma1000Faults, DropAndCorruptFollowTheSeed) {
  const std::string line(80, 'A');
  auto echo = [&](double drop, double corrupt, unsigned seed) {
    Faults f;
    f.dropRate = drop;
    f.corruptRate = corrupt;
    f.seed = seed;
    Rig r(k64, f);
    return r.Send(line);  // no CR: only the echo comes back
  };
  const std::string dropped = echo(0.3, 0, 7);
  EXPECT_EQ(dropped, echo(0.3, 0, 7));
  EXPECT_NE(dropped, echo(0.3, 0, 8));
  EXPECT_GT(dropped.size(), 30u);
  EXPECT_LT(dropped.size(), 75u);
  EXPECT_EQ(dropped, std::string(dropped.size(), 'A')) << "lost, not altered";

  const std::string corrupted = echo(0, 0.3, 7);
  EXPECT_EQ(corrupted, echo(0, 0.3, 7));
  EXPECT_NE(corrupted, echo(0, 0.3, 8));
  ASSERT_EQ(corrupted.size(), line.size()) << "altered, not lost";
  int altered = 0;
  for (char c : corrupted) {
    const unsigned diff = static_cast<unsigned char>(c ^ 'A');
    if (diff == 0) continue;
    ++altered;
    EXPECT_EQ(diff & (diff - 1), 0u) << "one bit flipped";
  }
  EXPECT_GT(altered, 10);
  EXPECT_LT(altered, 45);
}

TEST(Ma1000Faults, LostAndCorruptedBytesReachTransfersAndXmodemRecovers) {
  const std::vector<uint8_t> part = Pattern(k32, 6);
  Rig clean(part);
  ASSERT_TRUE(Fine(clean.Say("LB")));
  const std::string cleanAnswer = clean.Read(XferCheck::Crc16);
  ASSERT_TRUE(Sent(cleanAnswer));
  const size_t cleanBytes = cleanAnswer.size();
  for (bool drop : {true, false}) {
    SCOPED_TRACE(drop ? "drop" : "corrupt");
    Faults f;
    (drop ? f.dropRate : f.corruptRate) = 0.0005;
    f.seed = 3;
    Rig r(part, f);
    ASSERT_TRUE(Fine(r.Say("LB")));
    const std::string answer = r.Read(XferCheck::Crc16);
    EXPECT_TRUE(Sent(answer));
    EXPECT_EQ(r.host->State(), XferState::Completed);
    EXPECT_EQ(r.received, part);
    // Repeated blocks show that the faults hit the transfer.
    EXPECT_GT(answer.size(), cleanBytes + 100);
  }
}

TEST(Ma1000Faults, StallSilencesTheDeviceForGoodAfterNBytes) {
  Faults f;
  f.stallAfter = 3;
  Rig r(k64, f);
  EXPECT_EQ(r.Say("DS"), "DS.");
  EXPECT_EQ(r.Send(std::string(1, kEsc)), "");
  EXPECT_EQ(r.Say("DS"), "");
  // Silent means dead, not mute: a command still sent does nothing.
  EXPECT_EQ(r.Say("Y96,F5"), "");
  EXPECT_FALSE(r.device.CopyMode());

  // In the middle of a transfer: the device sends exactly N bytes, the host gives up.
  Faults mid;
  mid.stallAfter = 1000;
  Rig t(Pattern(k32, 2), mid);
  const std::string lb = t.Say("LB");
  ASSERT_TRUE(Fine(lb));
  const std::string answer = t.Read();
  EXPECT_EQ(lb.size() + answer.size(), 1000u);
  EXPECT_EQ(t.host->State(), XferState::Aborted);
  EXPECT_LT(t.received.size(), 1000u);
  EXPECT_EQ(t.Send(std::string(1, kEsc)), "");
}

}  // namespace
}  // namespace tavir::sim
