// The read run against the in-process MA1000 on the virtual clock: the steps it sends for
// each model, where it stops, the agreed-read rule over the line, and the part out of what
// the programmer sent.
#include "link/read_run.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "support/fake_serial.h"
#include "support/harness.h"

namespace tavir {
namespace {

using test::FakeMa1000;

// The hooks of a plain front end: the transfer into a file on drive C:, the moments noted.
class Recorder : public ReadRunHooks {
 public:
  explicit Recorder(Drives& drives) : drives_(drives) {}
  TypeChoice SelectType(Ma1000& device) override {
    if (leaveType) return TypeChoice{StepResult{}, true};
    return ReadRunHooks::SelectType(device);
  }
  void TypeSettled(bool) override { moments += "settled "; }
  bool Prepare() override {
    moments += "prepare ";
    return prepares;
  }
  void Starting(ReadStep step, int read) override {
    if (step == ReadStep::Load) moments += "load" + std::to_string(read) + " ";
    if (step == ReadStep::Transfer) moments += "transfer" + std::to_string(read) + " ";
  }
  StepResult Receive(Ma1000& device, int) override {
    return device.Receive(drives_, "PART.BIN", {});
  }
  bool TakeBytes(std::vector<uint8_t>& bytes) override {
    bytes.clear();
    return drives_.ReadAll("PART.BIN", bytes) == 0;
  }
  void Received(int read, const TransferOutcome& outcome) override {
    moments += "got" + std::to_string(read) + (outcome.retries == 0 ? "clean " : "retried ");
  }

  bool leaveType = false;
  bool prepares = true;
  std::string moments;

 private:
  Drives& drives_;
};

std::vector<uint8_t> Part(size_t size) {
  std::vector<uint8_t> part(size);
  for (size_t i = 0; i < size; ++i) part[i] = static_cast<uint8_t>(i * 7 + i / 256);
  return part;
}

struct Rig {
  test::Harness h;
  FakeMa1000 peer{h.clock};
  OpenedPort opened;
  std::unique_ptr<Ma1000> device;
  Recorder hooks{*h.drives};

  explicit Rig(size_t partBytes) {
    peer.Install(h.serial);
    peer.InsertPart(Part(partBytes));
    opened = OpenProgrammerPort(h.serial, 1, 9600);
    device = std::make_unique<Ma1000>(LineSession{opened.port.get(), h.clock, nullptr, nullptr});
  }
  ReadRunResult Run(RadioType model) {
    return RunRead(*device, ReadRunInput{ImageWindowOf(model)}, hooks);
  }
};

// Each model's read: the window of a 64 KiB part only, and the part as it came.
TEST(RunRead, EachModelSendsItsStepsAndBringsThePartAsTheProgrammerSentIt) {
  struct Case {
    RadioType model;
    size_t sent;  // what the programmer sends for R
    const char* trail;
  };
  const Case cases[] = {
      {Radio7340, 0x8000, "DS LB R"},
      {Radio7340S, 0x8000, "DS LB R"},
      {Radio7340B, 0x10000, "DS I2 8000 I5 7FFF LB R"},
      {Radio7370, 0x10000, "DS I2 8000 I5 7FFF LB R"},
      {Radio7370S, 0x10000, "DS I2 8000 I5 7FFF LB R"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ModelName(c.model));
    Rig rig(c.sent);
    const ReadRunResult run = rig.Run(c.model);
    EXPECT_TRUE(run.ok);
    EXPECT_EQ(run.failedAt, ReadStep::None);
    EXPECT_EQ(rig.peer.CommandTrail(), c.trail);
    EXPECT_EQ(run.reads, 1);
    EXPECT_EQ(run.received, c.sent);
    EXPECT_EQ(run.part, rig.peer.Part());
    EXPECT_EQ(rig.hooks.moments, "settled prepare load1 transfer1 got1clean ");
  }
}

// A sequence stops at its first failure: nothing after the failed step goes on the line.
TEST(RunRead, AFailedStepEndsTheRunAndSaysWhere) {
  struct Case {
    const char* what;
    std::function<void(Rig&)> fault;
    const char* trail;
    ReadStep at;
    const char* commands;
    bool acknowledged;
    const char* moments;
  };
  const Case cases[] = {
      {"no wake-up", [](Rig& r) { r.peer.answerWake = false; }, "", ReadStep::WakeUp, "", true,
       "settled load1 transfer1 "},
      {"the signature refused", [](Rig& r) { r.peer.On("DS", test::ErrorText("NO DEVICE")); }, "DS",
       ReadStep::DeviceType, "DS", true, "settled load1 transfer1 "},
      {"the first address lost", [](Rig& r) { r.peer.On("8000", test::NoPrompt()); }, "DS I2 8000",
       ReadStep::Window, "I2 8000", true, "settled load1 transfer1 "},
      {"the last address not acknowledged",
       [](Rig& r) { r.peer.On("7FFF", test::NoAcknowledge()); }, "DS I2 8000 I5 7FFF",
       ReadStep::Window, "I5 7FFF", false, "settled load1 transfer1 "},
      {"no place for the transfer", [](Rig& r) { r.hooks.prepares = false; }, "DS I2 8000 I5 7FFF",
       ReadStep::Prepare, "I5 7FFF", true, "settled prepare "},
      {"the load refused", [](Rig& r) { r.peer.On("LB", test::ErrorText("NO DEVICE")); },
       "DS I2 8000 I5 7FFF LB", ReadStep::Load, "LB", true, "settled prepare load1 transfer1 "},
      {"the read refused", [](Rig& r) { r.peer.On("R", test::ErrorText("BUFFER EMPTY")); },
       "DS I2 8000 I5 7FFF LB R", ReadStep::Transfer, "R", true,
       "settled prepare load1 transfer1 "},
      {"the transfer cancelled", [](Rig& r) { r.peer.cancelSendAfter = 3; },
       "DS I2 8000 I5 7FFF LB R", ReadStep::Transfer, "R", true,
       "settled prepare load1 transfer1 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(0x10000);
    c.fault(rig);
    const ReadRunResult run = rig.Run(Radio7370);
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.failedAt, c.at);
    EXPECT_EQ(run.failedCommands, c.commands);
    EXPECT_EQ(run.acknowledged, c.acknowledged);
    EXPECT_EQ(rig.peer.CommandTrail(), c.trail);
    EXPECT_EQ(rig.hooks.moments, c.moments);
    EXPECT_TRUE(run.part.empty());
  }
}

// The operator who leaves the type choice ends the run on the device: no window, no load.
TEST(RunRead, ALeftTypeChoiceSendsNothingMore) {
  Rig rig(0x10000);
  rig.hooks.leaveType = true;
  const ReadRunResult run = rig.Run(Radio7370);
  EXPECT_FALSE(run.ok);
  EXPECT_TRUE(run.typeLeft);
  EXPECT_EQ(run.failedAt, ReadStep::DeviceType);
  EXPECT_EQ(rig.peer.CommandTrail(), "");
  EXPECT_EQ(run.reads, 1);
}

// The agreed-read rule over the line: a slow start is no retry, a retried read needs a
// second that agrees, and three reads with no two alike fail.
TEST(RunRead, ARetriedReadIsTakenOnlyWhenAnotherAgrees) {
  using test::ReadFault;
  struct Case {
    const char* what;
    std::vector<ReadFault> faults;
    bool ok;
    int reads;
    const char* trail;
  };
  const Case cases[] = {
      {"a slow start", {{false, 0, true, false}}, true, 1, "DS LB R"},
      {"retried, then clean", {{true, 0, false, false}}, true, 2, "DS LB R LB R"},
      {"retried with flips, then two clean",
       {{true, 1, false, false}},
       true,
       3,
       "DS LB R LB R LB R"},
      {"three reads, no two alike",
       {{true, 1, false, false}, {true, 2, false, false}, {true, 3, false, false}},
       false,
       3,
       "DS LB R LB R LB R"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(0x8000);
    test::ScriptReads(rig.peer, c.faults);
    const ReadRunResult run = rig.Run(Radio7340);
    EXPECT_EQ(run.ok, c.ok);
    EXPECT_EQ(run.reads, c.reads);
    EXPECT_EQ(rig.peer.CommandTrail(), c.trail);
    EXPECT_EQ(run.failedAt, c.ok ? ReadStep::None : ReadStep::Disagreed);
    // What is taken is the part itself, never a copy with its flips.
    if (c.ok) {
      EXPECT_EQ(run.part, rig.peer.Part());
    }
  }
}

// A transfer that ends early but cleanly went through, and brought no whole part: the
// caller says so; the bytes it brought are counted.
TEST(RunRead, ATransferThatEndsEarlyBringsNoPart) {
  struct Case {
    size_t sent;
    int blocks;
    size_t part;
  };
  const Case cases[] = {
      {0x8000, 255, 0},  {0x8000, 256, 0x8000},   {0x10000, 257, 0},
      {0x10000, 511, 0}, {0x10000, 512, 0x10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.blocks) + " blocks");
    Rig rig(c.sent);
    rig.peer.sendBlocks = c.blocks;
    // A model whose part is of that size: a 32 KiB part takes no image window.
    const ReadRunResult run = rig.Run(c.sent == 0x8000 ? Radio7340 : Radio7370S);
    EXPECT_TRUE(run.ok);
    EXPECT_EQ(run.received, static_cast<size_t>(c.blocks) * 128);
    EXPECT_EQ(run.part.size(), c.part);
    if (c.part != 0) {
      EXPECT_TRUE(std::equal(run.part.begin(), run.part.end(), rig.peer.Part().begin()));
    }
  }
}

// Where the image sits, answered once for every model and every size the programmer sends.
TEST(ImagePlace, EveryModelsPartHoldsTheImageInItsLastHalfOrWhole) {
  for (const RadioModel& m : AllModels()) {
    SCOPED_TRACE(m.name);
    const bool whole64 = m.epromKiB == 64;
    EXPECT_EQ(PartBytes(m.type), whole64 ? 0x10000u : 0x8000u);
    EXPECT_EQ(ImageAddressInPart(m.type), whole64 ? 0x8000u : 0u);
    EXPECT_EQ(ImageWindowOf(m.type).has_value(), whole64);
    EXPECT_EQ(TransferBlocks(m.epromKiB), whole64 ? 512 : 256);
  }
  EXPECT_EQ(ImageWindowOf(Radio7370)->firstAddress, 0x8000);
  EXPECT_EQ(ImageWindowOf(Radio7370)->lastBlockAddress, 0x7FFF);
  EXPECT_EQ(ImageOffsetInData(0x8000), 0u);
  EXPECT_EQ(ImageOffsetInData(0x10000), 0x8000u);
  EXPECT_TRUE(IsPartData(0x8000));
  EXPECT_TRUE(IsPartData(0x10000));
  EXPECT_FALSE(IsPartData(0x8080));
  EXPECT_FALSE(IsPartData(0x7F80));
}

}  // namespace
}  // namespace tavir
