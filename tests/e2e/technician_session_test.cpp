// A technician's working session through the real programs: the programmer in a terminal,
// the MA1000 simulator on its line with an EPROM made by mkimage, and update for a channel
// file of the older format. Every step waits for the screen it leads to.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "sim_rig.h"
#include "support/harness.h"
#include "tmux_session.h"

namespace tavir::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

::testing::AssertionResult Shows(TmuxSession& t, const std::string& text,
                                 std::chrono::milliseconds limit = 10s) {
  if (t.WaitFor(text, limit)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << text << "\" did not show; the screen:\n"
                                       << t.Screen();
}

// The screen once it has stopped changing: a capture can catch the terminal mid-update.
std::string Settled(TmuxSession& t) {
  std::string last = t.Screen();
  for (int i = 0; i < 100; ++i) {
    std::this_thread::sleep_for(20ms);
    std::string now = t.Screen();
    if (now == last) return now;
    last = std::move(now);
  }
  return last;
}

bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  size_t at = 0;
  for (size_t found; (found = text.find(separator, at)) != std::string::npos;) {
    parts.push_back(text.substr(at, found - at));
    at = found + separator.size();
  }
  parts.push_back(text.substr(at));
  return parts;
}

// The text of a row of the window inside the frame (row 1 is the title line).
std::string WindowRow(const std::string& screen, int row) {
  const std::vector<std::string> lines = Split(screen, "\n");
  if (row + 1 > static_cast<int>(lines.size())) return {};
  const std::string frame = "║";
  std::string line = lines[row];
  if (line.rfind(frame, 0) == 0) line.erase(0, frame.size());
  if (line.size() >= frame.size() &&
      line.compare(line.size() - frame.size(), frame.size(), frame) == 0)
    line.erase(line.size() - frame.size());
  return line;
}

// The four cells of the CHANNEL ENTRY row that shows channel number chan (right-aligned in
// four characters, as the Chan cell shows it); empty when no row shows it.
using Cells = std::array<std::string, 4>;
Cells ChannelRow(const std::string& screen, const std::string& chan) {
  for (int row = 4; row <= 23; ++row) {
    const std::string line = WindowRow(screen, row);
    if (line.size() < 41 || line.substr(1, 4) != chan) continue;
    return {line.substr(1, 4), line.substr(7, 8), line.substr(16, 8), line.substr(25, 16)};
  }
  return {};
}

// The programming dates listed on the EPROM Information screen, as "dd/mm/yyyy   hh:mm:ss".
std::vector<std::string> ListedDates(const std::string& screen) {
  const std::string shape = "99/99/9999   99:99:99";
  std::vector<std::string> out;
  for (size_t at = 0; at + shape.size() <= screen.size(); ++at) {
    bool fits = true;
    for (size_t i = 0; i < shape.size() && fits; ++i) {
      const char c = screen[at + i];
      fits = shape[i] == '9' ? c >= '0' && c <= '9' : c == shape[i];
    }
    if (!fits) continue;
    out.push_back(screen.substr(at, shape.size()));
    at += shape.size() - 1;
  }
  return out;
}

std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%d/%m/%Y", &local);
  return text;
}

// Whether now can come from before by programming: same size, bits only from 1 to 0.
bool OnlyOnesCleared(const std::vector<uint8_t>& before, const std::vector<uint8_t>& now) {
  if (before.size() != now.size()) return false;
  for (size_t i = 0; i < now.size(); ++i)
    if ((now[i] & before[i]) != now[i]) return false;
  return true;
}

int ZeroBits(const std::vector<uint8_t>& bytes) {
  int n = 0;
  for (uint8_t b : bytes) n += 8 - __builtin_popcount(b);
  return n;
}

int Word(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8;
}

class TechnicianSession : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    WriteSerialSettings(Dir());
  }
  std::string Dir() const { return work_.str(); }
  std::string Program() const { return BuildDir() + "/programmer"; }

  // Banner, then the model by its place on SELECT TCVR TYPE, up to the main menu.
  void Start(TmuxSession& t, const std::string& modelKeys, const std::string& label) {
    ASSERT_TRUE(t.ToMainMenu(modelKeys)) << t.Screen();
    ASSERT_TRUE(Shows(t, label));
  }
  // A main-menu item by its key letter and arrow keys from there, then RETURN.
  static void Choose(TmuxSession& t, const std::string& letter, const std::string& arrows = "") {
    t.Literal(letter);
    if (!arrows.empty()) t.Keys(arrows);
    t.Keys("Enter");
  }
  // READ EPROM up to the information screen, which stays up.
  static void ReadToInformation(TmuxSession& t) {
    Choose(t, "r");
    ASSERT_TRUE(Shows(t, "Hit Return when ready.."));
    t.Keys("Enter");
    ASSERT_TRUE(Shows(t, "Hit any key to return to main menu."));
    ASSERT_TRUE(Shows(t, "EPROM Information."));
  }
  // PROGRAM EPROM with no global configuration file on the disk, up to the main menu.
  static void ProgramThroughTheSimulator(TmuxSession& t) {
    Choose(t, "r", "Right");
    ASSERT_TRUE(Shows(t, "Hit Return when ready..", 20s));
    t.Keys("Enter");
    ASSERT_TRUE(Shows(t, "Programming Completed Successfully !", 60s));
    t.Keys("Enter");
    // The state starts afresh for the next EPROM, the model stays, and the highlight is
    // still on PROGRAM EPROM (its caption heads the help area).
    ASSERT_TRUE(Shows(t, "Channels:0"));
    EXPECT_EQ(WindowRow(Settled(t), 14).substr(0, 16), " PROGRAM EPROM  ") << t.Screen();
  }
  TempDir work_;
};

TEST_F(TechnicianSession, LandMobile7370FromReadToCopies) {
  SimRig sim(Dir(), "7370", {"--channels", "5", "--runs", "2"});
  ASSERT_TRUE(sim.Started()) << ReadText(Dir() + "/ma1000-sim.out");
  TmuxSession t(Program(), Dir(), sim.ProgrammerEnv());
  ASSERT_NO_FATAL_FAILURE(Start(t, "Right Right Enter", " RADIO 7370 "));

  // READ EPROM: what mkimage put in the socket.
  ASSERT_NO_FATAL_FAILURE(ReadToInformation(t));
  std::string screen = Settled(t);
  EXPECT_NE(screen.find("Radio Type       : Land Mobile"), std::string::npos) << screen;
  EXPECT_NE(screen.find("No. of Channels  :   5"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Channels were programmed into the EPROM on the following dates :"),
            std::string::npos)
      << screen;
  EXPECT_EQ(ListedDates(screen),
            (std::vector<std::string>{"01/01/1993   09:00:00", "02/02/1994   09:01:00"}));
  t.Keys("Enter");
  ASSERT_TRUE(Shows(t, "Channels:5"));

  // VERIFY EPROM.
  Choose(t, "v");
  ASSERT_TRUE(Shows(t, "Hit Return when ready.."));
  t.Keys("Enter");
  ASSERT_TRUE(Shows(t, "EPROM Verified Correctly !"));
  t.Keys("Enter");
  ASSERT_TRUE(Shows(t, "SELECT FUNCTION"));

  // CHANNEL ENTRY: channel 1 goes, channel 2 is edited, channel 12 is added behind it.
  Choose(t, "c");
  ASSERT_TRUE(Shows(t, "Filename : PROMFILE"));
  ASSERT_TRUE(Shows(t, "Channels:5"));
  t.Keys("DC");
  ASSERT_TRUE(Shows(t, "Channels:4"));
  // Channel 2 transmits on 2182.50 kHz and keeps its receive frequency. Its Options field is
  // typed whole: a factory channel may carry option A, which the editor does not take.
  t.Keys("Right");
  t.Literal(" 2182.50");
  t.Keys("Right Right");
  t.Literal("W               ");
  t.Keys("Enter");
  ASSERT_TRUE(Shows(t, "Channels:5"));
  screen = Settled(t);
  const Cells two = ChannelRow(screen, "   2");
  EXPECT_EQ(two[1], " 2182.5 ") << screen;
  EXPECT_EQ(two[3], "          W     ") << screen;
  // Channel 12: simplex on 4125 kHz with the two-tone pair T1.
  t.Literal("12");
  t.Keys("Right");
  t.Literal("4125");
  t.Keys("Right Right");
  t.Literal("T1");
  t.Keys("Escape");
  ASSERT_TRUE(Shows(t, "SAVE FILE TO"));
  ASSERT_TRUE(Shows(t, "Current filename : PROMFILE"));

  // SAVE FILE TO a new file.
  t.Keys("Enter");
  ASSERT_TRUE(Shows(t, "ENTER FILE NAME"));
  t.Literal("tech1");
  t.Keys("Enter");
  ASSERT_TRUE(Shows(t, "SELECT FUNCTION"));
  const std::vector<uint8_t> saved = ReadBytes(Dir() + "/tech1.70");
  ASSERT_EQ(saved.size(), 5u * 27) << "the channel file of the pair";
  EXPECT_EQ(ReadBytes(Dir() + "/tech1.GL3").size(), 22u) << "the companion file of the pair";
  std::vector<int> numbers;
  for (size_t r = 0; r < 5; ++r) numbers.push_back(Word(saved, r * 27 + 3));
  EXPECT_EQ(numbers, (std::vector<int>{2, 3, 4, 5, 12}));
  EXPECT_EQ(Word(saved, 8), 2182);  // channel 2: the transmit frequency typed
  EXPECT_EQ(saved[10], 50);
  EXPECT_EQ(saved[13], 0) << "option W on";
  EXPECT_EQ(saved[24], 1) << "option A off";
  const size_t twelve = 4 * 27;
  EXPECT_EQ(Word(saved, twelve + 5), 4125);
  EXPECT_EQ(saved[twelve + 7], 0);
  EXPECT_EQ(Word(saved, twelve + 8), 0xFFFF) << "simplex";
  EXPECT_EQ(saved[twelve + 17], 0) << "a two-tone pair is used";
  EXPECT_EQ(saved[twelve + 19], 3) << "pair T1";

  // NEW FILE/RADIO forgets everything and asks for the model again.
  Choose(t, "n");
  ASSERT_TRUE(Shows(t, "SELECT TCVR TYPE"));
  t.Keys("Right Right Enter");
  ASSERT_TRUE(Shows(t, "SELECT FUNCTION"));
  EXPECT_NE(Settled(t).find("Channels:0"), std::string::npos) << t.Screen();

  // SELECT FILE reads the EPROM again, then adds the file's channels to the EPROM's: the
  // file's 2, 3, 4, 5 replace the EPROM's, 12 is new, 1 comes back from the EPROM.
  Choose(t, "s");
  ASSERT_TRUE(Shows(t, "Hit Return when ready.."));
  t.Keys("Enter");
  ASSERT_TRUE(Shows(t, "Display 7370 files only (Y/N) ? (Y)"));
  t.Keys("Enter");
  ASSERT_TRUE(Shows(t, "WARNING !!"));
  t.Keys("Enter");
  ASSERT_TRUE(Shows(t, "[ TECH1    ]"));
  EXPECT_NE(Settled(t).find("Page 1 Of 1 Page  1 Files"), std::string::npos) << t.Screen();
  t.Keys("Enter");
  ASSERT_TRUE(Shows(t, "Channels:6"));
  // Back in the menu the highlight has moved on to READ EPROM.
  EXPECT_EQ(WindowRow(Settled(t), 14).substr(0, 16), " READ EPROM     ") << t.Screen();

  // CONFIGURATION: T1's lower tone becomes 700 Hz, option SN is enabled.
  Choose(t, "c", "Up");
  ASSERT_TRUE(Shows(t, "SELECT CONFIGURATION SETTING TO EDIT"));
  t.Literal("t");
  t.Keys("Enter");
  ASSERT_TRUE(Shows(t, "TWO TONE EDIT"));
  ASSERT_TRUE(Shows(t, "T1 = 880   1240"));
  t.Keys("BSpace BSpace BSpace");
  t.Literal("700");
  ASSERT_TRUE(Shows(t, "T1 = 700   1240"));
  t.Keys("Escape");
  ASSERT_TRUE(Shows(t, "SELECT CONFIGURATION SETTING TO EDIT"));
  t.Literal("o");
  t.Keys("Enter");
  ASSERT_TRUE(Shows(t, "OPTION SN IS CURRENTLY DISABLED"));
  t.Keys("Right Enter");
  ASSERT_TRUE(Shows(t, "OPTION SN IS CURRENTLY ENABLED "));
  t.Keys("Escape");
  ASSERT_TRUE(Shows(t, "SELECT CONFIGURATION SETTING TO EDIT"));
  t.Keys("Escape");
  ASSERT_TRUE(Shows(t, "SELECT FUNCTION"));

  // PRINT CHANNELS onto the file printer.
  Choose(t, "p");
  ASSERT_TRUE(Shows(t, "Enter Order No.:"));
  t.Literal("ord42");
  t.Keys("Enter");
  ASSERT_TRUE(Shows(t, "Enter Serial No.:"));
  t.Literal("sn7");
  t.Keys("Enter");
  ASSERT_TRUE(Shows(t, "SELECT FUNCTION"));
  ASSERT_TRUE(
      Eventually([&] { return ReadText(sim.PrinterPath()).find('\f') != std::string::npos; }));
  EXPECT_FALSE(fs::exists(Dir() + "/isoprint.prn")) << "the report file is erased after printing";
  const std::vector<std::string> sheet = Split(ReadText(sim.PrinterPath()), "\r\n");
  ASSERT_GE(sheet.size(), 15u) << ReadText(sim.PrinterPath());
  EXPECT_EQ(sheet[1], "TAVIR 7370 - OPTION 437HX EPROM PROGRAMMER     Selective call option");
  EXPECT_EQ(sheet[2].rfind("             52-83417-1XX Iss 3.22 ", 0), 0u) << sheet[2];
  EXPECT_EQ(sheet[3], "Tcvr Serial No : SN7       " + std::string(20, ' ') + "Called Address:");
  EXPECT_EQ(sheet[4], "Order Number   : ORD42" + std::string(15 + 10, ' ') + "SN: Enabled");
  EXPECT_EQ(sheet[5], std::string(47, ' ') + "T1: 700/1240 Hz");
  const std::string heading = "Chan TxRxFreq  RxFreq  Options Enabled  ";
  EXPECT_EQ(sheet[7], heading + heading);
  // Six channels in one column, in channel order.
  for (size_t i = 0; i < 6; ++i)
    EXPECT_EQ(sheet[8 + i].substr(0, 4),
              std::vector<std::string>({"   1", "   2", "   3", "   4", "   5", "  12"})[i]);
  EXPECT_EQ(sheet[9].substr(0, 13), "   2  2182.5 ") << sheet[9];
  EXPECT_EQ(sheet[9].substr(23), "          W      ") << sheet[9];
  EXPECT_EQ(sheet[13], "  12  4125.0 " + std::string(9 + 1, ' ') + "            T1   ");
  EXPECT_EQ(sheet[14], "\f");

  // PROGRAM EPROM through the simulator: only the upper half of the 64 KiB part, and only
  // bits that go from 1 to 0.
  const std::vector<uint8_t> before = sim.Eprom();
  ASSERT_NO_FATAL_FAILURE(ProgramThroughTheSimulator(t));
  const std::vector<uint8_t> after = sim.Eprom();
  ASSERT_EQ(after.size(), 65536u);
  EXPECT_TRUE(OnlyOnesCleared(before, after));
  EXPECT_GT(ZeroBits(after), ZeroBits(before)) << sim.Log();
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + 32768, after.begin()));
  const std::string day = Today();

  // READ EPROM again: six channels, the typed numbers and one more programming date.
  ASSERT_NO_FATAL_FAILURE(ReadToInformation(t));
  screen = Settled(t);
  EXPECT_NE(screen.find("No. of Channels  :   6"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Order Number     : ORD42"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Serial Number    : SN7"), std::string::npos) << screen;
  const std::vector<std::string> dates = ListedDates(screen);
  ASSERT_EQ(dates.size(), 3u) << screen;
  EXPECT_EQ(dates[1], "02/02/1994   09:01:00");
  EXPECT_TRUE(dates[2].rfind(day, 0) == 0 || dates[2].rfind(Today(), 0) == 0) << dates[2];
  EXPECT_NE(screen.find(" 3  " + dates[2]), std::string::npos) << screen;
  t.Keys("Enter");
  ASSERT_TRUE(Shows(t, "Channels:6"));
  Choose(t, "v");
  ASSERT_TRUE(Shows(t, "Hit Return when ready.."));
  t.Keys("Enter");
  ASSERT_TRUE(Shows(t, "EPROM Verified Correctly !"));
  t.Keys("Enter");
  ASSERT_TRUE(Shows(t, "SELECT FUNCTION"));

  // A second sheet printed from what the EPROM now holds has the edited channels.
  Choose(t, "p");
  ASSERT_TRUE(Shows(t, "Enter Order No.:"));
  t.Keys("Enter");
  ASSERT_TRUE(Shows(t, "Enter Serial No.:"));
  t.Keys("Enter");
  ASSERT_TRUE(Shows(t, "SELECT FUNCTION"));
  ASSERT_TRUE(Eventually([&] { return Split(ReadText(sim.PrinterPath()), "\f").size() == 3; }));
  const std::vector<std::string> reread =
      Split(Split(ReadText(sim.PrinterPath()), "\f")[1], "\r\n");
  ASSERT_GE(reread.size(), 15u);
  // Option SN went into the EPROM; the order number was left empty this time.
  EXPECT_EQ(reread[5], "Order Number   : " + std::string(20 + 10, ' ') + "SN: Enabled");
  EXPECT_EQ(reread[6], std::string(47, ' ') + "T1: 700/1240 Hz");
  EXPECT_EQ(reread[10].substr(0, 13), "   2  2182.5 ") << reread[10];
  EXPECT_EQ(reread[10].substr(23), "          W      ") << reread[10];
  EXPECT_EQ(reread[14], "  12  4125.0 " + std::string(9 + 1, ' ') + "            T1   ");

  // COPY EPROM: two presses of GO, two copies of the part.
  Choose(t, "c", "Left");
  ASSERT_TRUE(Shows(t, "Insert the master EPROM to COPY"));
  t.Keys("Enter");
  ASSERT_TRUE(Shows(t, "To EXIT hit ESCape..."));
  const std::vector<uint8_t> master = sim.Eprom();
  for (int copy = 1; copy <= 2; ++copy) {
    const std::string path = Dir() + "/copy-" + std::to_string(copy) + ".bin";
    sim.Go();
    ASSERT_TRUE(Eventually([&] { return ReadBytes(path).size() == master.size(); })) << sim.Log();
    EXPECT_EQ(ReadBytes(path), master) << path;
  }
  EXPECT_NE(sim.Log().find("GO 2: copy made"), std::string::npos) << sim.Log();
  t.Keys("Escape");
  ASSERT_TRUE(Shows(t, "SELECT FUNCTION"));

  Choose(t, "e");
  EXPECT_EQ(t.WaitExit(), 0) << t.Screen();
}

TEST_F(TechnicianSession, Marine7340SAddsAChannelTheMarineRulesAccept) {
  SimRig sim(Dir(), "7340S", {"--channels", "4", "--runs", "1"});
  ASSERT_TRUE(sim.Started()) << ReadText(Dir() + "/ma1000-sim.out");
  TmuxSession t(Program(), Dir(), sim.ProgrammerEnv());
  ASSERT_NO_FATAL_FAILURE(Start(t, "Right Right Right Enter", " RADIO 7340S "));

  ASSERT_NO_FATAL_FAILURE(ReadToInformation(t));
  std::string screen = Settled(t);
  EXPECT_NE(screen.find("Radio Type       : Marine Mobile"), std::string::npos) << screen;
  EXPECT_NE(screen.find("EPROM ID         : 52-83417-XXX"), std::string::npos) << screen;
  EXPECT_NE(screen.find("No. of Channels  :   4"), std::string::npos) << screen;
  EXPECT_EQ(ListedDates(screen).size(), 1u) << screen;
  t.Keys("Enter");
  ASSERT_TRUE(Shows(t, "Channels:4"));

  // CHANNEL ENTRY: a new channel 9 behind channel 1 (mkimage's channels are all ones the
  // editor lets go of, so it is left as it is). LU is not for a marine set: L is taken,
  // the U is refused.
  Choose(t, "c");
  ASSERT_TRUE(Shows(t, "Filename : PROMFILE"));
  ASSERT_TRUE(Shows(t, "Channels:4"));
  ASSERT_EQ(ChannelRow(Settled(t), "   1").size(), 4u) << t.Screen();
  t.Keys("Enter");
  ASSERT_TRUE(Shows(t, "Channels:5"));
  t.Literal("9");
  t.Keys("Right");
  t.Literal("2182");
  t.Keys("Right Right");
  t.Literal("LU");
  t.Keys("Escape");
  ASSERT_TRUE(Shows(t, "Assistance may be gained by the HELP (F1 key)"));
  EXPECT_NE(t.Screen().find("Filename : PROMFILE"), std::string::npos) << "still in the editor";
  // The cursor stands on the refused U: a blank over it and option S behind.
  t.Literal(" S");
  t.Keys("Escape");
  ASSERT_TRUE(Shows(t, "SAVE FILE TO"));
  t.Keys("Escape");  // not saved
  ASSERT_TRUE(Shows(t, "SELECT FUNCTION"));
  for (const auto& entry : fs::directory_iterator(Dir()))
    EXPECT_NE(entry.path().extension(), ".40S") << entry.path() << " was not to be saved";

  // PROGRAM EPROM: the whole 32 KiB part under the window, bits only from 1 to 0.
  const std::vector<uint8_t> before = sim.Eprom();
  ASSERT_NO_FATAL_FAILURE(ProgramThroughTheSimulator(t));
  const std::vector<uint8_t> after = sim.Eprom();
  ASSERT_EQ(after.size(), 32768u);
  EXPECT_TRUE(OnlyOnesCleared(before, after));
  EXPECT_GT(ZeroBits(after), ZeroBits(before));
  EXPECT_NE(sim.Log().find("> W\n  received 32768 bytes, completed"), std::string::npos)
      << sim.Log();
  const std::string day = Today();

  // READ EPROM again: five channels, a second date, and channel 9 decodes as typed.
  ASSERT_NO_FATAL_FAILURE(ReadToInformation(t));
  screen = Settled(t);
  EXPECT_NE(screen.find("No. of Channels  :   5"), std::string::npos) << screen;
  const std::vector<std::string> dates = ListedDates(screen);
  ASSERT_EQ(dates.size(), 2u) << screen;
  EXPECT_TRUE(dates[1].rfind(day, 0) == 0 || dates[1].rfind(Today(), 0) == 0) << dates[1];
  t.Keys("Enter");
  ASSERT_TRUE(Shows(t, "Channels:5"));
  Choose(t, "c");
  ASSERT_TRUE(Shows(t, "Filename : PROMFILE"));
  ASSERT_TRUE(Shows(t, "Channels:5"));
  screen = Settled(t);
  EXPECT_EQ(ChannelRow(screen, "   9"), (Cells{"   9", " 2182.0 ", "        ", "   L  S         "}))
      << screen;
  t.Keys("Escape");
  ASSERT_TRUE(Shows(t, "SAVE FILE TO"));
  t.Keys("Escape");
  ASSERT_TRUE(Shows(t, "SELECT FUNCTION"));
  Choose(t, "e");
  EXPECT_EQ(t.WaitExit(), 0) << t.Screen();
}

// One record of the older channel file: channel number, receive and transmit frequency,
// then the sixteen option bytes of the current record.
std::vector<uint8_t> OldRecord(uint8_t chan, uint16_t rxKHz, uint8_t rxTenHz, uint16_t txKHz,
                               uint8_t txTenHz, uint8_t optE, uint8_t txEnabled, uint8_t sideband) {
  return {chan, static_cast<uint8_t>(rxKHz & 0xFF), static_cast<uint8_t>(rxKHz >> 8), rxTenHz,
          static_cast<uint8_t>(txKHz & 0xFF), static_cast<uint8_t>(txKHz >> 8), txTenHz,
          // optBit11, E, W, modelBits, txEnabled, O, twoToneOff, optBit18, pair, sideband,
          // optBit21, optBit22, S, A, spare25, spare26
          0, optE, 1, 0, txEnabled, 1, 1, 0, 3, sideband, 1, 1, 1, 1, 23, 1};
}

TEST_F(TechnicianSession, AnOldChannelFileUpdatedLoadsIntoTheProgrammer) {
  // An old file pair from a DOS disk: channel 7 simplex on 2182.00, channel 12 duplex 4417.00
  // over 4125.50 with options E and L, channel 3 receive-only on 1650.00; the configuration
  // has T1 = 880/1500 Hz (divisors 1894 and 1111) and option SN on.
  std::vector<uint8_t> old;
  for (const auto& r :
       {OldRecord(7, 2182, 0, 0xFFFF, 0xFF, 1, 1, 2), OldRecord(12, 4125, 50, 4417, 0, 0, 1, 1),
        OldRecord(3, 1650, 0, 0xFFFF, 0xFF, 1, 0, 2)})
    old.insert(old.end(), r.begin(), r.end());
  WriteFile(Dir() + "/CHANS.ISO", old);
  const std::vector<uint8_t> config = {0x04, 0x57, 0x07, 0x66, 0x04, 0xEE, 0x07, 0x66,
                                       0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                       1,    0,    0,    0,    0,    0};
  WriteFile(Dir() + "/CHANS.GLO", config);

  ASSERT_EQ(RunToolIn(Dir(), "update", {"CHANS"}), 0) << ReadText(Dir() + "/update.out");
  const std::string said = ReadText(Dir() + "/update.out");
  EXPECT_NE(said.find("TAVIR 437HX Channel File Updater from V2.0"), std::string::npos) << said;
  EXPECT_NE(said.find("Finished Conversion."), std::string::npos) << said;
  const std::vector<uint8_t> converted = ReadBytes(Dir() + "/CHANS.40");
  ASSERT_EQ(converted.size(), 3u * 27);
  const std::vector<uint8_t> seven(converted.begin(), converted.begin() + 11);
  EXPECT_EQ(seven, (std::vector<uint8_t>{0x00, 0x07, 0x00, 0x07, 0x00, 0x86, 0x08, 0x00, 0xFF, 0xFF,
                                         0xFF}));
  EXPECT_TRUE(std::equal(old.begin() + 7, old.begin() + 23, converted.begin() + 11));
  EXPECT_FALSE(fs::exists(Dir() + "/CHANS.GLO"));
  EXPECT_EQ(ReadBytes(Dir() + "/CHANS.GL0"), config);

  // The programmer, on a 7340 whose EPROM holds no channels yet, loads the new file.
  SimRig sim(Dir(), "7340", {"--channels", "0"});
  ASSERT_TRUE(sim.Started()) << ReadText(Dir() + "/ma1000-sim.out");
  TmuxSession t(Program(), Dir(), sim.ProgrammerEnv());
  ASSERT_NO_FATAL_FAILURE(Start(t, "Right Enter", " RADIO 7340 "));
  Choose(t, "s");
  ASSERT_TRUE(Shows(t, "Hit Return when ready.."));
  t.Keys("Enter");
  ASSERT_TRUE(Shows(t, "Display 7340 files only (Y/N) ? (Y)"));
  t.Keys("Enter");
  ASSERT_TRUE(Shows(t, "WARNING !!"));
  t.Keys("Enter");
  ASSERT_TRUE(Shows(t, "[ CHANS    ]"));
  t.Keys("Enter");
  ASSERT_TRUE(Shows(t, "Channels:3"));

  Choose(t, "c");
  ASSERT_TRUE(Shows(t, "Filename : CHANS"));
  const std::string screen = Settled(t);
  EXPECT_EQ(ChannelRow(screen, "   3"),
            (Cells{"   3", " INHIBIT", " 1650.0 ", std::string(16, ' ')}))
      << screen;
  EXPECT_EQ(ChannelRow(screen, "   7"),
            (Cells{"   7", " 2182.0 ", "        ", std::string(16, ' ')}))
      << screen;
  EXPECT_EQ(ChannelRow(screen, "  12"), (Cells{"  12", " 4417.0 ", " 4125.5 ", " E L            "}))
      << screen;
  // In channel order.
  EXPECT_EQ(WindowRow(screen, 4).substr(1, 4), "   3") << screen;
  EXPECT_EQ(WindowRow(screen, 6).substr(1, 4), "  12") << screen;
  t.Keys("Escape");
  ASSERT_TRUE(Shows(t, "SAVE FILE TO"));
  t.Keys("Escape");
  ASSERT_TRUE(Shows(t, "SELECT FUNCTION"));

  // The renamed configuration file came with it: the tones and option SN.
  Choose(t, "c", "Up");
  ASSERT_TRUE(Shows(t, "SELECT CONFIGURATION SETTING TO EDIT"));
  t.Literal("t");
  t.Keys("Enter");
  ASSERT_TRUE(Shows(t, "TWO TONE EDIT"));
  ASSERT_TRUE(Shows(t, "T1 = 880   1500"));
  t.Keys("Escape");
  ASSERT_TRUE(Shows(t, "SELECT CONFIGURATION SETTING TO EDIT"));
  t.Literal("o");
  t.Keys("Enter");
  ASSERT_TRUE(Shows(t, "OPTION SN IS CURRENTLY ENABLED "));
  t.Keys("Escape");
  ASSERT_TRUE(Shows(t, "SELECT CONFIGURATION SETTING TO EDIT"));
  t.Keys("Escape");
  ASSERT_TRUE(Shows(t, "SELECT FUNCTION"));
  Choose(t, "e");
  EXPECT_EQ(t.WaitExit(), 0) << t.Screen();
}

}  // namespace
}  // namespace tavir::test
