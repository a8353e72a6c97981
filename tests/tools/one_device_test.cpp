// The simulator's device and the tests' in-process MA1000 stand on one device core: they
// answer every line alike, and the in-process one with a part in its socket keeps the
// device's buffer, window and part rules.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ma1000_core.h"
#include "ma1000_device.h"
#include "platform/clock.h"
#include "platform/memory_line.h"
#include "platform/xmodem.h"
#include "support/fake_serial.h"
#include "support/harness.h"

namespace tavir::sim {
namespace {

using tavir::testing::MemoryLine;

// What a device sent back, without line ends: the in-process MA1000 frames its error texts
// with CR LF, the simulator sends them bare.
std::string Bare(const std::string& bytes) {
  std::string out;
  for (char c : bytes)
    if (c != '\r' && c != '\n') out.push_back(c);
  return out;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& l : lines) bytes += l + "\r\n";
  return bytes;
}

// The simulator's answer to the lines, each sent and answered in turn.
std::string SimulatorAnswer(std::vector<uint8_t> part, const std::vector<std::string>& lines) {
  VirtualClock clock;
  MemoryLine line{clock};
  Ma1000Device device(part, Faults{}, clock);
  std::string out;
  for (const std::string& l : lines) {
    const std::string bytes = l + "\r\n";
    line.b.inbox.insert(line.b.inbox.end(), bytes.begin(), bytes.end());
    device.Serve(line.b);
  }
  for (const auto& sent : line.b.sent) out.push_back(static_cast<char>(sent.second));
  return out;
}

// The in-process MA1000 on a line of the kit, with the part in its socket.
struct Peer {
  // An empty part: none inserted, the socket holds the peer's own blank 27C512.
  explicit Peer(std::vector<uint8_t> part) {
    if (!part.empty()) fake.InsertPart(std::move(part));
    fake.Install(kit);
    int error = 0;
    port = kit.Open(1, 0, 0, error);
  }
  // Every byte that comes back until the line has been quiet for half a second.
  std::string Drain() {
    std::string out;
    uint8_t b = 0;
    while (port->WaitReadable(500))
      if (port->ReadByte(b)) out.push_back(static_cast<char>(b));
    return out;
  }
  std::string Say(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) {
      const std::string bytes = l + "\r\n";
      port->Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      out += Drain();
    }
    return out;
  }
  // One XMODEM transfer of the host after the command (R or W) was acknowledged; the host
  // cancels it once it has moved cancelAfter bytes (-1: never).
  XferState Transfer(const std::string& command, std::vector<uint8_t>& data,
                     long cancelAfter = -1) {
    const std::string bytes = command + "\r\n";
    port->Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    uint8_t b = 0;
    while (port->WaitReadable(100) && port->ReadByte(b) && b != '.') {
    }
    auto t = MakeMemoryTransfer(
        *port, clock, command == "R" ? XferDirection::Receive : XferDirection::Send, data);
    XferState state = XferState::Running;
    for (int i = 0; i < 200000 && (state = t->Step()) == XferState::Running; ++i)
      if (cancelAfter >= 0 && Moved(command, data) >= static_cast<size_t>(cancelAfter)) {
        t->Cancel();
        cancelAfter = -1;
      }
    return state;
  }

  size_t Moved(const std::string& command, const std::vector<uint8_t>& data) const {
    return command == "R" ? data.size() : fake.received.size();
  }

  VirtualClock clock;
  test::TestSerialKit kit;
  test::FakeMa1000 fake{clock};
  std::unique_ptr<SerialPort> port;
};

std::vector<uint8_t> Used(size_t size) {
  std::vector<uint8_t> part(size, 0xFF);
  part[size - 7] = 0x5A;
  return part;
}

TEST(OneDevice, TheInProcessMa1000AndTheSimulatorAnswerEveryLineAlike) {
  struct Case {
    const char* what;
    size_t size;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"signature", 0x8000, {"DS"}},
      {"a command the device does not know", 0x8000, {"XYZ"}},
      {"a lower-case command", 0x8000, {"ds"}},
      {"an empty line", 0x8000, {""}},
      {"a device name of the part's size", 0x8000, {"I1", "27256"}},
      {"a device name of the other size", 0x8000, {"I1", "27512"}},
      {"a 64 KiB name in a 64 KiB socket", 0x10000, {"I1", "MBM27C512"}},
      {"a device name nobody makes", 0x10000, {"I1", "27C999"}},
      {"an algorithm", 0x10000, {"IA", "NS"}},
      {"a wrong algorithm", 0x10000, {"IA", "QQ"}},
      {"a setting", 0x10000, {"I9", "N"}},
      {"a wrong setting", 0x10000, {"I9", "X"}},
      {"the upper window", 0x10000, {"I2", "8000", "I5", "7FFF"}},
      {"an address past a 32 KiB part", 0x8000, {"I2", "8000"}},
      {"an address that is no number", 0x10000, {"I5", "7FFG"}},
      {"a blank part", 0x8000, {"DB"}},
      {"a used part", 0x10000, {"DB"}},
      {"load, program from the buffer", 0x10000, {"LB", "PB"}},
      {"copy mode", 0x8000, {"Y96,F5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> part =
        c.size == 0x8000 ? std::vector<uint8_t>(c.size, 0xFF) : Used(c.size);
    Peer peer(part);
    const std::string fake = peer.Say(c.lines);
    const std::string simulator = SimulatorAnswer(part, c.lines);
    EXPECT_EQ(Bare(fake), Bare(simulator)) << Lines(c.lines);
    EXPECT_EQ(peer.fake.Part(), part);
    // With no part inserted the peer is the simulator with its default part, a blank 27C512.
    EXPECT_EQ(Bare(Peer({}).Say(c.lines)),
              Bare(SimulatorAnswer(std::vector<uint8_t>(0x10000, 0xFF), c.lines)))
        << "no part inserted: " << Lines(c.lines);
  }
}

// W fills the buffer's window only; PB programs the window byte by byte, each byte taking
// only the bits it can clear, and stops at the first that does not verify; R after LB
// brings the part as the programming left it.
TEST(OneDevice, TheInProcessMa1000ProgramsItsPartAsTheDeviceDoes) {
  std::vector<uint8_t> part(0x10000, 0xFF);
  part[0x8080] = 0x0F;  // bits 7..4 already burnt
  Peer peer(part);
  ASSERT_EQ(Bare(peer.Say({"I2", "8000", "I5", "00FF"})), "I2=8000.+I5=00FF.+");
  std::vector<uint8_t> data(512, 0xF0);
  ASSERT_EQ(peer.Transfer("W", data), XferState::Completed);
  EXPECT_EQ(Bare(peer.Drain()), "+");
  std::vector<uint8_t> buffer(0x10000, 0xFF);
  for (size_t a = 0x8000; a < 0x8100; ++a) buffer[a] = 0xF0;
  std::vector<uint8_t> read;
  ASSERT_EQ(peer.Transfer("R", read), XferState::Completed);
  EXPECT_EQ(read, buffer) << "R sends the buffer, W filled its window only";
  EXPECT_EQ(Bare(peer.Drain()), "+");
  EXPECT_EQ(Bare(peer.Say({"PB"})), "PB.'PROG FAIL AT 8080'+");

  std::vector<uint8_t> expected(0x10000, 0xFF);
  for (size_t a = 0x8000; a < 0x8080; ++a) expected[a] = 0xF0;
  expected[0x8080] = 0x00;  // 0F & F0: what it could clear
  EXPECT_EQ(peer.fake.Part(), expected);

  ASSERT_EQ(Bare(peer.Say({"LB"})), "LB.+");
  read.clear();
  ASSERT_EQ(peer.Transfer("R", read), XferState::Completed);
  EXPECT_EQ(read, expected);
}

// A part whose cells from an address on take no programming, as the simulator's: PB burns
// the window up to them and fails, with the device's text, at the first it would change.
TEST(OneDevice, TheInProcessMa1000sDeadCellsTakeNoProgramming) {
  struct Case {
    long deadFrom;
    const char* answer;
  };
  const Case cases[] = {
      {-1, "PB.+"},
      {0x0014, "PB.'PROG FAIL AT 0014'+"},
      {0x0010, "PB.'PROG FAIL AT 0014'+"},  // 0010-0013 stay blank: no failure there
      {0x0000, "PB.'PROG FAIL AT 0000'+"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deadFrom);
    Peer peer(std::vector<uint8_t>(0x8000, 0xFF));
    peer.fake.deadFrom = c.deadFrom;
    std::vector<uint8_t> data(0x8000, 0xFF);
    for (size_t i = 0; i < 0x20; ++i) data[i] = i >= 0x10 && i < 0x14 ? 0xFF : 0x00;
    ASSERT_EQ(peer.Transfer("W", data), XferState::Completed);
    peer.Drain();
    EXPECT_EQ(Bare(peer.Say({"PB"})), c.answer);
    const size_t live = c.deadFrom < 0 ? 0x8000 : static_cast<size_t>(c.deadFrom);
    std::vector<uint8_t> expected(0x8000, 0xFF);
    std::copy_n(data.begin(), live, expected.begin());
    EXPECT_EQ(peer.fake.Part(), expected);
    EXPECT_EQ(peer.fake.programmed, live > 0 ? 1 : 0);
  }
}

// A command the script answers with an error text does none of its work; a lost reply
// does not undo it.
TEST(OneDevice, AScriptedErrorTextLeavesThePartAsItWas) {
  std::vector<uint8_t> part(0x8000, 0xFF);
  Peer peer(part);
  std::vector<uint8_t> data(0x8000, 0x00);
  ASSERT_EQ(peer.Transfer("W", data), XferState::Completed);
  peer.Drain();
  peer.fake.Once("PB", test::ErrorText("VPP FAIL"));
  peer.fake.Once("PB", test::NoPrompt());
  EXPECT_EQ(Bare(peer.Say({"PB"})), "PB.'VPP FAIL'+");
  EXPECT_EQ(peer.fake.Part(), part);
  EXPECT_EQ(Bare(peer.Say({"PB"})), "PB.");
  EXPECT_EQ(peer.fake.Part(), data);
}

// A transfer that breaks off, whichever side ends it, ends as the simulator ends it: with the
// device's error text and its prompt, and a W that broke off leaves the buffer alone.
TEST(OneDevice, ATransferThatBreaksOffEndsWithTheDevicesErrorText) {
  struct Case {
    const char* what;
    const char* command;
    std::function<void(test::FakeMa1000&)> plant;
    long hostCancelsAfter;  // bytes moved (-1: never)
  };
  const Case cases[] = {
      {"the host cancels W", "W", [](test::FakeMa1000&) {}, 3 * 128},
      {"the host cancels R", "R", [](test::FakeMa1000&) {}, 3 * 128},
      {"the device cancels W", "W", [](test::FakeMa1000& p) { p.cancelReceiveAfter = 3; }, -1},
      {"the device cancels R", "R", [](test::FakeMa1000& p) { p.cancelSendAfter = 3; }, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Peer peer(std::vector<uint8_t>(0x8000, 0xFF));
    c.plant(peer.fake);
    std::vector<uint8_t> data(c.command == std::string("W") ? 0x8000 : 0, 0x00);
    EXPECT_EQ(peer.Transfer(c.command, data, c.hostCancelsAfter), XferState::Aborted);
    const std::string after = Bare(peer.Drain());
    EXPECT_NE(after.find("'TRANSFER FAILED'+"), std::string::npos) << after;
    // Woken as the program wakes it (what the cancel left on the line goes), the device
    // programs from a buffer the broken W left alone.
    EXPECT_EQ(Bare(peer.Say({"\x1B"
                             "PB"})),
              "+PB.+");
    EXPECT_EQ(peer.fake.Part(), std::vector<uint8_t>(0x8000, 0xFF));
  }
}

}  // namespace
}  // namespace tavir::sim
