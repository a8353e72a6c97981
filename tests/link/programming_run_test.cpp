// One programming run against the in-process MA1000 with a part in its socket: the command
// lines in their order, the hooks at their moments, the bytes the part takes, and what each
// failure leaves of the part and of the run's result.
#include "link/programming_run.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/eprom_types.h"
#include "link/peer_line.h"
#include "support/fake_serial.h"
#include "support/harness.h"

namespace tavir {
namespace {

using test::ErrorText;
using test::FakeMa1000;
using test::NoAcknowledge;
using test::NoPrompt;

constexpr size_t k32 = 32768, k64 = 65536;

// A used part of size bytes: its first 4 KiB programmed, the rest blank.
std::vector<uint8_t> UsedPart(size_t size) {
  std::vector<uint8_t> part(size, 0xFF);
  for (size_t i = 0; i < 4096; ++i) part[i] = static_cast<uint8_t>(0x5A ^ (i * 7));
  return part;
}

// What the part holds after a run of image over it: more bits cleared, none set.
std::vector<uint8_t> Burnt(std::vector<uint8_t> bytes, size_t from) {
  for (size_t i = from; i < from + 2048; ++i) bytes[i] &= static_cast<uint8_t>(i * 13);
  return bytes;
}

// The hooks, each noting the command lines sent before it was called.
struct Recorder : ProgrammingRunHooks {
  explicit Recorder(FakeMa1000& p) : peer(p) {}
  void Note(const std::string& what) { calls.push_back(what + " [" + peer.CommandTrail() + "]"); }
  TypeChoice SelectType(Ma1000& device) override {
    Note("SelectType");
    return choose ? choose(device) : ProgrammingRunHooks::SelectType(device);
  }
  void TypeSettled() override { Note("TypeSettled"); }
  void WholeDeviceNeeded() override { Note("WholeDeviceNeeded"); }
  bool BeforeWrite(bool whole) override {
    Note(whole ? "BeforeWrite whole" : "BeforeWrite");
    return fileMade;
  }
  void Sending(bool whole) override { Note(whole ? "Sending whole" : "Sending"); }
  void AfterSend() override { Note("AfterSend"); }
  void BeforeProgram() override { Note("BeforeProgram"); }

  FakeMa1000& peer;
  std::vector<std::string> calls;
  bool fileMade = true;
  std::function<TypeChoice(Ma1000&)> choose;  // the operator's type choice; unset: none to offer
};

// A harness of its own and an MA1000 with part in its socket, for one case of a table.
struct Rig {
  Rig(RadioType type, const std::vector<uint8_t>& part) {
    hh.PrepareState(type);
    p.Install(hh.serial);
    p.InsertPart(part);
  }
  test::Harness hh;
  FakeMa1000 p{hh.clock};
};

class ProgrammingRun : public ::testing::Test {
 protected:
  ProgrammingRun() {
    h.PrepareState(Radio7370);
    peer.Install(h.serial);
  }
  void File(const std::string& name, const std::vector<uint8_t>& bytes) {
    test::WriteFile(h.DriveRoot('C') / name, bytes);
  }
  ProgrammingRunResult Run(const ProgrammingRunInput& input) {
    link_test::PeerDevice link(h);
    return RunProgramming(link.device, *h.drives, input, hooks);
  }

  test::Harness h;
  FakeMa1000 peer{h.clock};
  Recorder hooks{peer};
};

TEST_F(ProgrammingRun, AUsedPartTakesTheImageUnderTheWindowItHas) {
  const std::vector<uint8_t> part = UsedPart(k32);
  const std::vector<uint8_t> image = Burnt(part, 0x1000);
  peer.InsertPart(part);
  File("tempy", image);
  const ProgrammingRunResult run = Run({32, "tempy", "", true});
  EXPECT_TRUE(run.ok);
  EXPECT_EQ(run.failedAt, RunStep::None);
  EXPECT_FALSE(run.blank);
  EXPECT_FALSE(run.wholeDevice);
  EXPECT_TRUE(run.partReached);
  EXPECT_EQ(peer.CommandTrail(), "DB W I9 N PB");
  EXPECT_EQ(hooks.calls,
            (std::vector<std::string>{"TypeSettled []", "Sending [DB]", "BeforeWrite [DB]",
                                      "AfterSend [DB W]", "BeforeProgram [DB W I9 N]"}));
  EXPECT_TRUE(peer.receiveCompleted);
  EXPECT_EQ(peer.Part(), image);
}

// A blank test that fails (no acknowledgement, no answer) only takes the part for used: the
// run goes on under the window the part has.
TEST_F(ProgrammingRun, AFailedBlankTestTakesThePartForUsed) {
  const std::vector<uint8_t> part = UsedPart(k32);
  const std::vector<uint8_t> image = Burnt(part, 0x1000);
  peer.InsertPart(part);
  peer.On("DB", NoAcknowledge());
  File("tempy", image);
  const ProgrammingRunResult run = Run({32, "tempy", "", true});
  EXPECT_TRUE(run.ok);
  EXPECT_FALSE(run.blank);
  EXPECT_EQ(peer.CommandTrail(), "DB W I9 N PB");
  EXPECT_EQ(peer.Part(), image);
}

TEST_F(ProgrammingRun, ABlankWholePartTakesTheWholeDeviceUnderItsWholeWindow) {
  h.PrepareState(Radio7370S);
  std::vector<uint8_t> whole(k64, 0xFF);
  const std::vector<uint8_t> image = Burnt(UsedPart(k32), 0x1000);
  std::copy(image.begin(), image.end(), whole.begin() + k32);
  peer.InsertPart(std::vector<uint8_t>(k64, 0xFF));
  File("tempy", image);
  File("eprom.dat", whole);
  const ProgrammingRunResult run = Run({64, "tempy", "eprom.dat", true});
  EXPECT_TRUE(run.ok);
  EXPECT_TRUE(run.blank);
  EXPECT_TRUE(run.wholeDevice);
  EXPECT_EQ(peer.CommandTrail(), "DB I2 0000 I5 FFFF W I9 N PB");
  EXPECT_EQ(hooks.calls,
            (std::vector<std::string>{"TypeSettled []", "BeforeWrite whole [DB I2 0000 I5 FFFF]",
                                      "Sending whole [DB I2 0000 I5 FFFF W]",
                                      "AfterSend [DB I2 0000 I5 FFFF W]",
                                      "BeforeProgram [DB I2 0000 I5 FFFF W I9 N]"}));
  EXPECT_EQ(peer.Part(), whole);
}

// The whole device's window refused, or its files not made: nothing is written, and the
// screens that follow the write command still come in their order.
TEST_F(ProgrammingRun, ABlankWholePartWhoseRunFailsBeforeTheWriteStillEndsItsScreens) {
  struct Case {
    const char* what;
    bool refuseWindow;
    RunStep failedAt;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"the window refused",
       true,
       RunStep::Window,
       {"TypeSettled []", "Sending whole [DB I2 0000]", "AfterSend [DB I2 0000]"}},
      {"the files not made",
       false,
       RunStep::Prepare,
       {"TypeSettled []", "BeforeWrite whole [DB I2 0000 I5 FFFF]",
        "Sending whole [DB I2 0000 I5 FFFF]", "AfterSend [DB I2 0000 I5 FFFF]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(Radio7370S, std::vector<uint8_t>(k64, 0xFF));
    test::Harness& hh = rig.hh;
    FakeMa1000& p = rig.p;
    if (c.refuseWindow) p.On("0000", ErrorText("BAD ADDRESS"));
    test::WriteFile(hh.DriveRoot('C') / "tempy", Burnt(UsedPart(k32), 0x1000));
    test::WriteFile(hh.DriveRoot('C') / "eprom.dat", std::vector<uint8_t>(k64, 0x55));
    Recorder r{p};
    r.fileMade = c.refuseWindow;
    link_test::PeerDevice link(hh);
    const ProgrammingRunResult run =
        RunProgramming(link.device, *hh.drives, {64, "tempy", "eprom.dat", true}, r);
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.failedAt, c.failedAt);
    EXPECT_EQ(r.calls, c.calls);
    EXPECT_EQ(p.Part(), std::vector<uint8_t>(k64, 0xFF));
  }
}

TEST_F(ProgrammingRun, ATypeNotKnownIsChosenFirstAndItsWindowServesTheImage) {
  h.PrepareState(Radio7370S);
  const std::vector<uint8_t> part = UsedPart(k64);
  std::vector<uint8_t> upper(part.begin() + k32, part.end());
  upper = Burnt(upper, 0x0800);
  peer.InsertPart(part);
  File("tempy", upper);
  hooks.choose = [](Ma1000& device) {
    const StepResult type = device.SelectType(EpromTypeRows(EpromPart::Eprom27C512)[1]);
    return TypeChoice{type ? device.SetWindow(kImageWindow) : type};
  };
  const ProgrammingRunResult run = Run({64, "tempy", "", false});
  EXPECT_TRUE(run.ok);
  EXPECT_EQ(peer.CommandTrail(), "I1 27512 IA QP I2 8000 I5 7FFF DB W I9 N PB");
  EXPECT_EQ(hooks.calls.front(), "SelectType []");
  std::vector<uint8_t> expected(part.begin(), part.begin() + k32);
  expected.insert(expected.end(), upper.begin(), upper.end());
  EXPECT_EQ(peer.Part(), expected) << "the lower half as it was, the image in the upper";
}

// Each failure ends the run at its step: nothing after it is sent, the part is as it was
// unless the program command went out, and the result says where and why.
TEST_F(ProgrammingRun, EachFailureStopsTheRunAtItsStep) {
  struct Case {
    const char* what;
    std::function<void(FakeMa1000&, Recorder&)> fault;
    bool typeSet;
    RunStep failedAt;
    const char* trail;
    const char* failedCommands;
    bool partReached;
    std::string text;  // the programmer's text of the result's reply
  };
  const Case cases[] = {
      {"no wake-up", [](FakeMa1000& p, Recorder&) { p.answerWake = false; }, true, RunStep::WakeUp,
       "", "", false, ""},
      {"no type to choose", [](FakeMa1000&, Recorder&) {}, false, RunStep::DeviceType, "", "",
       false, ""},
      {"the file could not be made", [](FakeMa1000&, Recorder& r) { r.fileMade = false; }, true,
       RunStep::Prepare, "DB", "DB", false, ""},
      {"W without its acknowledgement",
       [](FakeMa1000& p, Recorder&) { p.On("W", NoAcknowledge()); }, true, RunStep::Write, "DB W",
       "W", false, ""},
      {"W answered with the programmer's text",
       [](FakeMa1000& p, Recorder&) { p.On("W", ErrorText("BUFFER ERROR")); }, true,
       RunStep::Transfer, "DB W", "W", false, "BUFFER ERROR"},
      {"the transfer broken off", [](FakeMa1000& p, Recorder&) { p.cancelReceiveAfter = 3; }, true,
       RunStep::Transfer, "DB W", "W", false, ""},
      {"I9 N without its prompt", [](FakeMa1000& p, Recorder&) { p.On("N", NoPrompt()); }, true,
       RunStep::Setting, "DB W I9 N", "I9 N", false, ""},
      {"PB answered with the programmer's text",
       [](FakeMa1000& p, Recorder&) { p.On("PB", ErrorText("PROG FAIL AT 8123")); }, true,
       RunStep::Program, "DB W I9 N PB", "PB", true, "PROG FAIL AT 8123"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> part = UsedPart(k32);
    Rig rig(Radio7370, part);
    test::Harness& hh = rig.hh;
    FakeMa1000& p = rig.p;
    test::WriteFile(hh.DriveRoot('C') / "tempy", Burnt(part, 0x1000));
    Recorder r{p};
    c.fault(p, r);
    link_test::PeerDevice link(hh);
    const ProgrammingRunResult run =
        RunProgramming(link.device, *hh.drives, {32, "tempy", "", c.typeSet}, r);
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.failedAt, c.failedAt);
    EXPECT_EQ(p.CommandTrail(), c.trail);
    EXPECT_EQ(run.failedCommands, c.failedCommands);
    EXPECT_EQ(run.partReached, c.partReached);
    EXPECT_EQ(ProgrammerText(run.reply), c.text);
    EXPECT_EQ(p.Part(), part) << "the part as it was";
  }
}

// The program command waits 270 s for its prompt, and no longer.
TEST_F(ProgrammingRun, TheProgramCommandWaitsItsOwnTimeOut) {
  for (const bool inTime : {true, false}) {
    SCOPED_TRACE(inTime ? "in time" : "too late");
    test::Harness hh;
    hh.PrepareState(Radio7370);
    FakeMa1000 p{hh.clock};
    p.Install(hh.serial);
    p.InsertPart(UsedPart(k32));
    test::WriteFile(hh.DriveRoot('C') / "tempy", Burnt(UsedPart(k32), 0x1000));
    p.On("PB", test::Prompt(inTime ? 269500 : 270500));
    uint64_t atProgramMs = 0;
    p.onCommand = [&](const std::string& line) {
      if (line == "PB") atProgramMs = hh.clock.NowMs();
    };
    Recorder r{p};
    link_test::PeerDevice link(hh);
    const ProgrammingRunResult run =
        RunProgramming(link.device, *hh.drives, {32, "tempy", "", true}, r);
    EXPECT_EQ(run.ok, inTime);
    EXPECT_TRUE(run.partReached);
    EXPECT_EQ(run.failedAt, inTime ? RunStep::None : RunStep::Program);
    EXPECT_LE(hh.clock.NowMs() - atProgramMs, 271000u);
  }
}

// A blank 64 KiB part when only the image is known: the run stops after the blank test,
// nothing is written and the part stays blank.
TEST_F(ProgrammingRun, ABlankWholePartWithOnlyTheImageKnownIsNotWritten) {
  h.PrepareState(Radio7370S);
  peer.InsertPart(std::vector<uint8_t>(k64, 0xFF));
  File("tempy", Burnt(UsedPart(k32), 0x1000));
  const ProgrammingRunResult run = Run({64, "tempy", "", true});
  EXPECT_FALSE(run.ok);
  EXPECT_TRUE(run.blank);
  EXPECT_TRUE(run.wholeDeviceNeeded);
  EXPECT_FALSE(run.partReached);
  EXPECT_EQ(peer.CommandTrail(), "DB");
  EXPECT_EQ(hooks.calls, (std::vector<std::string>{"TypeSettled []", "WholeDeviceNeeded [DB]",
                                                   "AfterSend [DB]"}));
  EXPECT_EQ(peer.Part(), std::vector<uint8_t>(k64, 0xFF));
}

}  // namespace
}  // namespace tavir
