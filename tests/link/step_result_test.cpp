// Each step of the MA1000's vocabulary answers for itself: done, or how it failed, against the
// in-process MA1000 on the virtual clock; one reading of the programmer's error text; the
// port that does not open, told by its number.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "link/error_text.h"
#include "link/ma1000.h"
#include "support/fake_serial.h"
#include "support/harness.h"

namespace tavir {
namespace {

using test::FakeMa1000;

struct Line {
  test::Harness h;
  FakeMa1000 peer{h.clock};
  OpenedPort opened;
  std::unique_ptr<Ma1000> device;

  Line() { peer.Install(h.serial); }
  Ma1000& Open() {
    opened = OpenProgrammerPort(h.serial, 1, 9600);
    device = std::make_unique<Ma1000>(LineSession{opened.port.get(), h.clock, nullptr, nullptr});
    return *device;
  }
};

TEST(StepResult, EachStepSaysHowItEnded) {
  struct Case {
    const char* what;
    std::function<void(FakeMa1000&)> script;
    LineResult how;
    const char* text;
  };
  const Case cases[] = {
      {"the prompt", [](FakeMa1000&) {}, LineResult::Done, ""},
      {"the error text", [](FakeMa1000& p) { p.On("LB", test::ErrorText("NO DEVICE")); },
       LineResult::DeviceError, "NO DEVICE"},
      {"the error text in place of the acknowledgement",
       [](FakeMa1000& p) { p.On("LB", test::LostAcknowledge("'NOT BLANK'+")); },
       LineResult::DeviceError, "NOT BLANK"},
      {"the prompt in place of the acknowledgement",
       [](FakeMa1000& p) { p.On("LB", test::LostAcknowledge("+")); }, LineResult::NoAcknowledgement,
       ""},
      {"no acknowledgement", [](FakeMa1000& p) { p.On("LB", test::NoAcknowledge()); },
       LineResult::NoAcknowledgement, ""},
      {"no prompt", [](FakeMa1000& p) { p.On("LB", test::NoPrompt()); }, LineResult::NoPrompt, ""},
      {"the prompt too late", [](FakeMa1000& p) { p.On("LB", test::Prompt(10500)); },
       LineResult::NoPrompt, ""},
      {"the port refuses to send", [](FakeMa1000& p) { p.writeError = 5; }, LineResult::Port, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Line line;
    c.script(line.peer);
    Ma1000& device = line.Open();
    const StepResult r = device.LoadBuffer(Ma1000::LoadFor::Read);
    EXPECT_EQ(r.how, c.how);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(static_cast<bool>(r), c.how == LineResult::Done);
  }
}

// A step of two command groups stops at the first that fails: the window's last address
// is not sent after its first was refused, and the lines of a group after one that was not
// acknowledged are not sent either. A later step answers for itself.
TEST(StepResult, AStepStopsAtItsFirstFailureAndTheNextAnswersForItself) {
  Line line;
  line.peer.On("8000", test::ErrorText("BAD ADDRESS"));
  Ma1000& device = line.Open();
  const StepResult window = device.SetWindow(kImageWindow);
  EXPECT_EQ(window.how, LineResult::DeviceError);
  EXPECT_EQ(window.text, "BAD ADDRESS");
  EXPECT_EQ(line.peer.CommandTrail(), "I2 8000");
  EXPECT_TRUE(device.LoadBuffer(Ma1000::LoadFor::Read).Done());
  EXPECT_EQ(line.peer.CommandTrail(), "I2 8000 LB");

  Line unacknowledged;
  unacknowledged.peer.On("I2", test::NoAcknowledge());
  Ma1000& other = unacknowledged.Open();
  EXPECT_EQ(other.SetWindow(kImageWindow).how, LineResult::NoAcknowledgement);
  EXPECT_EQ(unacknowledged.peer.CommandTrail(), "I2");
  EXPECT_EQ(other.LastStep().commands, "I2 8000") << "the group is named whole";
  EXPECT_FALSE(other.LastStep().acknowledged);
}

TEST(StepResult, TheWakeUpAndTheTransfersSayHowTheyEnded) {
  struct Case {
    const char* what;
    std::function<void(FakeMa1000&)> script;
    std::function<StepResult(Ma1000&, Drives&)> step;
    LineResult how;
    const char* text;
  };
  auto wake = [](Ma1000& d, Drives&) { return d.Wake(); };
  auto receive = [](Ma1000& d, Drives& drives) { return d.Receive(drives, "PART.BIN", {}); };
  const Case cases[] = {
      {"the wake-up answered", [](FakeMa1000&) {}, wake, LineResult::Done, ""},
      {"the wake-up unanswered", [](FakeMa1000& p) { p.answerWake = false; }, wake,
       LineResult::NoPrompt, ""},
      {"the wake-up on a port that refuses", [](FakeMa1000& p) { p.writeError = 5; }, wake,
       LineResult::Port, ""},
      {"a read", [](FakeMa1000& p) { p.InsertPart(std::vector<uint8_t>(0x8000, 0x5A)); }, receive,
       LineResult::Done, ""},
      {"a read refused", [](FakeMa1000& p) { p.On("R", test::ErrorText("BUFFER EMPTY")); }, receive,
       LineResult::DeviceError, "BUFFER EMPTY"},
      {"a read broken off",
       [](FakeMa1000& p) {
         p.InsertPart(std::vector<uint8_t>(0x8000, 0x5A));
         p.cancelSendAfter = 3;
       },
       receive, LineResult::Transfer, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Line line;
    c.script(line.peer);
    Ma1000& device = line.Open();
    const StepResult r = c.step(device, *line.h.drives);
    EXPECT_EQ(r.how, c.how);
    EXPECT_EQ(r.text, c.text);
  }
}

// A link that never opened: every step says the port, the number the kit gave travels as a
// number (the text beside it is the one the screens show).
TEST(StepResult, APortThatDoesNotOpenIsToldByItsNumber) {
  for (const int error : {2, 13, 16}) {
    SCOPED_TRACE(error);
    Line line;
    line.peer.openError = error;
    Ma1000& device = line.Open();
    EXPECT_EQ(line.opened.port, nullptr);
    EXPECT_EQ(line.opened.openError, error);
    ASSERT_EQ(line.opened.troubles.size(), 1u);
    EXPECT_EQ(line.opened.troubles[0].text, "Error in OpenA2 = " + std::to_string(error));
    EXPECT_EQ(device.Wake().how, LineResult::Port);
    EXPECT_EQ(device.DeviceSignature().how, LineResult::Port);
  }
  Line opens;
  opens.Open();
  EXPECT_NE(opens.opened.port, nullptr);
  EXPECT_EQ(opens.opened.openError, 0);
}

// One reading of the programmer's text for every front end: between the apostrophes,
// printable only, nothing when the reply holds no apostrophe.
TEST(ErrorTextOf, ReadsOnlyThePrintableTextBetweenTheApostrophes) {
  struct Case {
    std::string reply;
    std::string text;
  };
  const Case cases[] = {
      {"\r\n'PROG FAIL AT 8123'\r\n+", "PROG FAIL AT 8123"},
      {"'\x1B[2J\x07NOT BLANK'+", "[2JNOT BLANK"},
      {"'OPEN TEXT\r\n+", "OPEN TEXT+"},
      {"NO APOSTROPHE+", ""},
      {"\r\n+", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorTextOf(c.reply), c.text) << c.reply;
}

}  // namespace
}  // namespace tavir
