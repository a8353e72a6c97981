// READ EPROM, programming and COPY EPROM against the in-process MA1000.
#include "operations/eprom_operations.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>

#include "operations/data_file.h"
#include "screens/link/link_screens.h"
#include "shell/shell.h"
#include "support/fake_serial.h"
#include "support/harness.h"
#include "tools/mkimage/mkimage.h"

namespace tavir {
namespace {

namespace fs = std::filesystem;
using test::ErrorText;
using test::FakeMa1000;
using test::NoAcknowledge;
using test::NoPrompt;
using test::PeerReply;
using test::Prompt;

// Clamps to the vector's own size, so a source shorter than n comes back whole instead of being
// read past its end. The default is the 32768 bytes of one image, which lets a longer buffer such
// as the state's image be compared with what the programmer sent.
std::vector<uint8_t> Head(const std::vector<uint8_t>& v, size_t n = 32768) {
  return {v.begin(), v.begin() + static_cast<long>(std::min(n, v.size()))};
}

// The tests give different seeds to the images that must be told apart, such as the part in the
// socket, an earlier read and the state's image, so a comparison shows which of them ended up in a
// file or on the line.
std::vector<uint8_t> Image(RadioType type, uint32_t seed) {
  mkimage::FactoryPlan plan;
  plan.type = type;
  plan.seed = seed;
  return Head(mkimage::BuildFactoryImage(plan));
}

// The data file of a whole 64 KiB device read blank but for its upper half: what a blank
// 64 KiB part is programmed from.
std::vector<uint8_t> WholeDevice(const std::vector<uint8_t>& image) {
  // The lower 32768 bytes are 0xFF, the value of an erased EPROM cell, so the image starts at
  // offset 32768 and a 32768-byte image gives a file of 65536 bytes.
  std::vector<uint8_t> data(32768, 0xFF);
  data.insert(data.end(), image.begin(), image.end());
  return data;
}

// One text a screen shows: column, row, the text (as written in the source, box
// characters included) and its video.
struct Placed {
  // Both count from 1, as the console's own coordinates do; ExpectWindow subtracts 1 to index its
  // rows and cells.
  int col, row;
  std::string text;
  bool reverse;
};

// The console's own code of each character of a UTF-8 text.
std::string Cp437Of(const std::string& utf8) {
  // Works through the text one UTF-8 character at a time and appends one byte for each, so the
  // result has as many bytes as the text fills screen cells. ExpectWindow depends on that to turn
  // a byte index into a column.
  std::string out;
  size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<uint8_t>(utf8[i]);
    // The lead byte gives the length of the sequence. The box character ║ is E2 95 91: 0xE2 is not
    // below 0xE0 but is below 0xF0, so three bytes are taken together and become one console code.
    const size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::string ch = utf8.substr(i, len);
    int code = len == 1 ? lead : -1;
    // The table is searched backwards: each code from 128 up is converted to UTF-8 until one
    // equals the character. ASCII already has its code and skips the loop. A character without a
    // match leaves -1, which fails the expectation below, yet still adds one byte so that the
    // following columns do not shift.
    for (int c = 128; c < 256 && code < 0; ++c)
      if (ch == Cp437ToUtf8(static_cast<uint8_t>(c))) code = c;
    EXPECT_GE(code, 0) << "no console code for " << ch;
    out.push_back(static_cast<char>(code));
    i += len;
  }
  return out;
}

// The whole window holds exactly the placed texts in their video, blanks everywhere else.
void ExpectWindow(const Console& screen, const std::vector<Placed>& placed, const char* what) {
  // Builds the expected window as two grids, one of characters and one of video marks, then
  // compares both row by row. Cells that no placed text covers stay blank and unmarked, so stray
  // text or leftover reverse video fails as well as a missing text. Where two placed texts
  // overlap, the later one wins.
  const int width = screen.WindowWidth(), height = screen.WindowHeight();
  std::vector<std::string> text(static_cast<size_t>(height), std::string(width, ' '));
  std::vector<std::string> video(static_cast<size_t>(height), std::string(width, '.'));
  for (const Placed& p : placed) {
    const std::string bytes = Cp437Of(p.text);
    for (size_t i = 0; i < bytes.size(); ++i) {
      const int col = p.col + static_cast<int>(i);
      // This has to be an assertion and not an expectation, because the two writes below would
      // index outside the row. It returns from this helper only; the calling test carries on.
      ASSERT_LE(col, width) << what;
      text[static_cast<size_t>(p.row - 1)][static_cast<size_t>(col - 1)] = bytes[i];
      video[static_cast<size_t>(p.row - 1)][static_cast<size_t>(col - 1)] = p.reverse ? 'R' : '.';
    }
  }
  for (int row = 1; row <= height; ++row) {
    // The video is reduced to two states: attribute 0x70 is marked R and any other attribute is a
    // dot. Two non-reverse attributes that differ from each other therefore compare as equal.
    std::string shownVideo;
    for (int col = 1; col <= width; ++col)
      shownVideo.push_back(screen.WindowAttr(col, row) == 0x70 ? 'R' : '.');
    // Both sides go through Cp437String so that a mismatch prints as readable text with its box
    // characters instead of raw console codes.
    EXPECT_EQ(Cp437String(screen.WindowText(1, row, width)),
              Cp437String(text[static_cast<size_t>(row - 1)]))
        << what << ", row " << row;
    EXPECT_EQ(shownVideo, video[static_cast<size_t>(row - 1)]) << what << ", video of row " << row;
  }
}

// A line to the programmer that tells the test each command line as it is sent.
class WatchedPort : public SerialPort {
 public:
  // Takes ownership of the real port and passes the calls on to it. Apart from the callback made
  // in Write, the program sees the same results and errors as without the wrapper.
  WatchedPort(std::unique_ptr<SerialPort> inner, std::function<void(const std::string&)> onLine)
      : inner_(std::move(inner)), onLine_(std::move(onLine)) {}
  int GetOptions(LineOptions& o) override { return inner_->GetOptions(o); }
  int SetOptions(const LineOptions& o) override { return inner_->SetOptions(o); }
  int FlushInput() override { return inner_->FlushInput(); }
  int FlushOutput() override { return inner_->FlushOutput(); }
  // Collects printable bytes until a carriage return ends the line. The callback runs before the
  // bytes are handed to the inner port, so it sees the screen as it stands when the command
  // leaves, before the programmer can answer.
  int Write(const uint8_t* data, size_t length) override {
    for (size_t i = 0; i < length; ++i) {
      if (data[i] == '\r') {
        onLine_(line_);
        // Text is kept across calls, since a command may arrive in several writes. Printable bytes
        // sent without a carriage return stay at the front of the next line, which is why a
        // callback does better to test the end of a line than the whole of it.
        line_.clear();
      } else if (data[i] >= ' ' && data[i] < 127) {
        line_.push_back(static_cast<char>(data[i]));
      }
    }
    return inner_->Write(data, length);
  }
  bool ReadByte(uint8_t& byte) override { return inner_->ReadByte(byte); }
  bool WaitReadable(int ms) override { return inner_->WaitReadable(ms); }

 private:
  std::unique_ptr<SerialPort> inner_;
  std::function<void(const std::string&)> onLine_;
  // Printable bytes written since the last carriage return.
  std::string line_;
};

// Every port the kit opens from now on tells onLine its command lines.
void WatchCommands(test::TestSerialKit& kit, std::function<void(const std::string&)> onLine) {
  // The old factory is copied before the new one is stored. A lambda that called kit.factory
  // instead would call itself without end. Ports that are already open are not affected, so this
  // has to run before the operation under test opens its port.
  auto inner = kit.factory;
  kit.factory = [inner, onLine](int com, int& error) -> std::unique_ptr<SerialPort> {
    auto port = inner(com, error);
    // A failed open is passed on as a null pointer with the error already set by the inner
    // factory; wrapping it would make the failure look like an open port.
    if (!port) return port;
    return std::make_unique<WatchedPort>(std::move(port), onLine);
  };
}

// What the operator saw whenever a key was asked for.
struct Sightings {
  // Once set it stays set, so a test can ask after the operation has ended whether the link error
  // screen was ever waiting for a key.
  bool linkError = false;
  // Stays an empty string when the screen had no message header, and holds 76 characters, blanks
  // included, when it had one. The tests use this to tell "no message" from a message that is
  // short.
  std::string errorRow;  // row 20 under "MA1000 Error message :-"
  bool errorRowReverse = false;
  std::string openRow;  // row 13: what the kit reported when the port would not open
  std::vector<std::string> screens;
};

// Records every screen, and what the link error screen showed, each time a key is read.
void Watch(test::Harness& h, Sightings& seen) {
  // The callback keeps references to the harness and to seen, so both must outlive the operation.
  // Screens are recorded only when a key is read; text drawn and replaced between two reads is not
  // found in them.
  h.keys.OnRead([&h, &seen](int) {
    seen.screens.push_back(h.Dump());
    // Both lines must match to their full 45 columns and the first must be in reverse video before
    // the screen counts as the link error screen. A partly drawn or differently worded screen is
    // therefore not taken for it.
    if (h.Text(12, 10, 45) == " Reset MA1000, check cables and try again.   " &&
        h.IsReverse(12, 10) &&
        h.Text(12, 11, 45) == "           Hit a key to continue...          ") {
      seen.linkError = true;
      // Twenty columns hold exactly "Error in OpenA2 = 16". When the port did open, this row is
      // expected to be 20 blanks and not an empty string.
      seen.openRow = h.Text(12, 13, 20);
      if (h.Text(2, 19, 23) == "MA1000 Error message :-") {
        seen.errorRow = h.Text(2, 20, 76);
        seen.errorRowReverse = h.IsReverse(2, 20);
      }
    }
  });
}

// Common ground for the operation tests: a prepared state for one radio type, a fake programmer
// holding a matching part, and a record of the screens. Tests that loop over cases build their own
// harness and peer for each one, so that queued keys, files and command trails do not carry over.
class Operations : public ::testing::Test {
 protected:
  // The default type is one whose part is read through an address window. Tests that need another
  // type call Use again or set up their own harness.
  Operations() { Use(Radio7370); }
  void Use(RadioType type) {
    h.PrepareState(type);
    peer.Install(h.serial);
    peer.eprom = Image(type, 7);
    Watch(h, seen);
  }
  // Looks only at the fixture's own seen. A test with a local harness has to search its local
  // Sightings instead.
  bool Saw(const std::string& text) const {
    for (const auto& s : seen.screens)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
  fs::path C(const std::string& name) const { return h.DriveRoot('C') / name; }
  // Copies over the start of the existing image without resizing it, so the state must already
  // hold room for the bytes given.
  void SetImage(const std::vector<uint8_t>& bytes) {
    std::copy(bytes.begin(), bytes.end(), h.state.image.begin());
  }

  // The order of these members matters: the peer is built on the harness's clock, so the harness
  // has to be constructed first and destroyed after it.
  test::Harness h;
  FakeMa1000 peer{h.clock};
  Sightings seen;
};

// READ EPROM

TEST_F(Operations, ReadingTheEpromFillsTheImage) {
  // Reads one part of each kind. The 7370 needs the window commands I2 8000 and I5 7FFF between
  // the signature and the load, while the 7340 goes straight from DS to LB. Both must end with the
  // same bytes in the part, the state's image and the data file.
  struct Case {
    RadioType type;
    const char* trail;
  };
  for (const Case c : {Case{Radio7370, "DS I2 8000 I5 7FFF LB R"}, Case{Radio7340, "DS LB R"}}) {
    test::Harness hh;
    FakeMa1000 p{hh.clock};
    p.Install(hh.serial);
    hh.PrepareState(c.type);
    p.eprom = Image(c.type, 3);
    hh.state.epromVerified = true;
    hh.keys.Enter();
    // The last argument asks for a read even when an image is already loaded; with false, a loaded
    // image is kept and the port is left alone.
    ReadEprom(hh.state, hh.sv(), true);
    EXPECT_TRUE(hh.state.linkOk) << ModelName(c.type);
    EXPECT_TRUE(hh.state.imageLoaded);
    EXPECT_EQ(Head(hh.state.image), p.eprom);
    EXPECT_EQ(test::ReadFile(hh.DriveRoot('C') / "eprom.dat"), p.eprom);
    EXPECT_EQ(p.CommandTrail(), c.trail);
    // The receive asks for the 8-bit checksum: its first request is NAK, never 'C'.
    EXPECT_EQ(p.readRequests.substr(0, 1), "\x15");
    EXPECT_EQ(p.readRequests.find('C'), std::string::npos);
    // One open and one close: the whole conversation uses a single port session and leaves it
    // closed.
    EXPECT_EQ(p.opens, 1);
    EXPECT_EQ(p.closes, 1);
    // The screen the read ends on: its texts and a full progress bar.
    EXPECT_EQ(hh.Text(30, 12, 17), " Reading EPROM ! ");
    EXPECT_TRUE(hh.IsReverse(30, 12));
    EXPECT_EQ(hh.Text(30, 20, 19), "   Downloading  !  ");
    EXPECT_EQ(hh.Text(10, 15, 2), "0%");
    EXPECT_EQ(hh.Text(68, 15, 4), "100%");
    // The bar has 60 cells. Reading 61 and expecting a blank at the end shows that it is full and
    // also that it did not run one cell too far.
    EXPECT_EQ(hh.Text(10, 16, 61), std::string(60, '\xDB') + " ");
  }
}

// Two keys that are not Return are queued ahead of it. The read must still go through with a
// single opening of the port, and the first recorded screen must be the picture itself.
TEST_F(Operations, TheInsertionPictureWaitsForReturn) {
  h.keys.Type("x ");
  h.keys.Enter();
  ReadEprom(h.state, h.sv(), true);
  ASSERT_FALSE(seen.screens.empty());
  const std::string& first = seen.screens.front();
  EXPECT_NE(first.find("Make sure EPROM is correctly inserted into the Microcontrol MA1000"),
            std::string::npos);
  EXPECT_NE(first.find("║ NB: The top two pin positions▌├───────────────┤  ║"), std::string::npos)
      << first;
  EXPECT_NE(first.find("║       microcontrol            └───────────────┘  ║"), std::string::npos);
  EXPECT_NE(first.find(" Hit Return when ready.. "), std::string::npos);
  EXPECT_EQ(peer.opens, 1);
  EXPECT_TRUE(h.state.linkOk);
}

TEST_F(Operations, TheInsertionPictureFillsTheWindowInItsVideo) {
  std::vector<Console> shown;
  // The console is copied at each key read because the later steps draw over the same window; the
  // picture could not be checked after ReadEprom has returned.
  h.keys.OnRead([&](int) { shown.push_back(h.console); });
  h.keys.Enter();
  ReadEprom(h.state, h.sv(), true);
  ASSERT_FALSE(shown.empty());
  const std::string inner(50, ' ');
  const std::string socket = "║                               ┤               ├  ║";
  std::vector<Placed> picture = {
      {4, 2, "Make sure EPROM is correctly inserted into the Microcontrol MA1000", false},
      {4, 3, "as shown below.", false},
      {14, 4, "╔══════════════════════════════════════════════════╗", true},
      {14, 5, "║                              MA1000 PROGRAMMER   ║", true},
      {14, 6, "║          █                                       ║", true},
      {14, 7, "║          GO                  █        █          ║", true},
      {14, 8, "║                              ▌┌───────────────┐  ║", true},
      {14, 9, "║ NB: The top two pin positions▌├───────────────┤  ║", true},
      {14, 10, "║     are not used.            ▀┼─────┬───┬─────┼  ║", true},
      {14, 11, "║                               ┤     └───┘     ├  ║", true},
      {14, 12, "║                               ┤   52-83XXX    ├  ║", true},
      {14, 20, "║       microcontrol            └───────────────┘  ║", true},
      {14, 21, "║" + inner + "║", true},
      {14, 22, "╚══════════════════════════════════════════════════╝", true},
      {26, 23, " Hit Return when ready.. ", true},
  };
  // Rows 13 to 19 are seven identical rows of the socket's body, placed between the part's label
  // in row 12 and its lower edge in row 20.
  for (int row = 13; row <= 19; ++row) picture.push_back({14, row, socket, true});
  ExpectWindow(shown.front(), picture, "insertion picture");
}

// With an image in memory and no forced read, the call only reports the link as good. linkOk
// starts false so that the change is visible; the untouched screen, the unopened port and the 0x5A
// bytes show that nothing else happened.
TEST_F(Operations, AReadOfAKnownImageIsFree) {
  h.state.imageLoaded = true;
  h.state.linkOk = false;
  SetImage(std::vector<uint8_t>(32768, 0x5A));
  const std::string before = h.Dump();
  ReadEprom(h.state, h.sv(), false);
  EXPECT_TRUE(h.state.linkOk);
  EXPECT_EQ(h.serial.opens, 0);
  EXPECT_EQ(h.Dump(), before);
  EXPECT_EQ(h.state.image[100], 0x5A);
}

// Each case breaks the conversation at a different point, and all must end alike: flags cleared,
// link error screen shown, the earlier image and data file intact. The cases differ only in what
// row 20 shows and in the keys needed to get out.
TEST_F(Operations, AFailedReadEndsOnTheLinkErrorScreen) {
  struct Case {
    const char* what;
    std::function<void(FakeMa1000&)> setup;
    // Usually one space, which dismisses the link error screen. The type menu case needs an ESC
    // first to leave the menu. The later check that no key remains proves that neither more nor
    // fewer prompts appeared than expected.
    std::string keys;  // after RETURN at the insertion picture
    std::string errorText;
  };
  const Case cases[] = {
      {"silent line", [](FakeMa1000& p) { p.silent = true; }, " ", ""},
      {"garbage",
       [](FakeMa1000& p) {
         // The alphabet is made of bytes that mean something to the link, such as SOH, NAK, the
         // acknowledging dot and the apostrophe, so the noise can imitate pieces of a valid
         // conversation.
         p.noiseEveryMs = 1;
         p.noiseAlphabet = "\x01\x15.=~'Z\x7F\r\n";
       },
       " ", ""},
      {"error text for LB", [](FakeMa1000& p) { p.On("LB", ErrorText("NO EPROM")); }, " ",
       "\r\n'NO EPROM'\r\n+"},
      {"no acknowledgement of R", [](FakeMa1000& p) { p.On("R", NoAcknowledge()); }, " ", ""},
      {"no prompt after LB", [](FakeMa1000& p) { p.On("LB", NoPrompt()); }, " ", ""},
      {"garbage instead of the data",
       [](FakeMa1000& p) {
         // The commands up to R go through undisturbed and only then does the noise begin, so this
         // case tests the receive and not the command exchange.
         p.noiseEveryMs = 2;
         p.noiseAfter = "R";
       },
       " ", ""},
      {"transfer cancelled", [](FakeMa1000& p) { p.cancelSendAfter = 40; }, " ", ""},
      {"ESC in the type menu", [](FakeMa1000& p) { p.On("DS", ErrorText("NO SIGNATURE")); },
       "\x1B ", ""},
      {"port cannot open", [](FakeMa1000& p) { p.openError = 16; }, " ", ""},
      // A reply of one character is no message: the screen shows no header for it.
      {"one byte after LB",
       [](FakeMa1000& p) {
         p.On("LB", PeerReply{true, '.', "'", 20});
       },
       " ", ""},
      {"two bytes after LB",
       [](FakeMa1000& p) {
         // With two characters the header does appear, and the row read back is 76 wide: the two
         // characters and 74 blanks. The case above, with one character, expects an empty string
         // because no header was drawn.
         p.On("LB", PeerReply{true, '.', "'E", 20});
       },
       " ", "'E" + std::string(74, ' ')},
  };
  for (const auto& c : cases) {
    test::Harness hh;
    FakeMa1000 p{hh.clock};
    p.Install(hh.serial);
    hh.PrepareState(Radio7370);
    p.eprom = Image(Radio7370, 5);
    c.setup(p);
    // An earlier EPROM: its image and its data file.
    const auto earlier = Image(Radio7370, 99);
    // The flags and contents are set as if an earlier read had succeeded. Otherwise a failing read
    // that left them alone could not be told from one that cleared or overwrote them.
    std::copy(earlier.begin(), earlier.end(), hh.state.image.begin());
    test::WriteFile(hh.DriveRoot('C') / "eprom.dat", earlier);
    hh.state.imageLoaded = true;
    hh.state.epromVerified = true;
    Sightings seen;
    Watch(hh, seen);
    hh.keys.Enter();
    hh.keys.Type(c.keys);
    ReadEprom(hh.state, hh.sv(), true);
    EXPECT_FALSE(hh.state.linkOk) << c.what;
    EXPECT_FALSE(hh.state.imageLoaded) << c.what;
    EXPECT_FALSE(hh.state.epromVerified) << c.what;
    EXPECT_TRUE(seen.linkError) << c.what;
    EXPECT_EQ(hh.keys.Remaining(), 0u) << c.what;
    EXPECT_EQ(Head(hh.state.image), earlier) << c.what << ": the image is left as it was";
    EXPECT_EQ(test::ReadFile(hh.DriveRoot('C') / "eprom.dat"), earlier)
        << c.what << ": the data file is left as it was";
    EXPECT_FALSE(fs::exists(hh.DriveRoot('C') / kReceivedFile)) << c.what;
    // The two counts are compared with each other rather than with 1, so that the check also fits
    // the case in which the port does not open.
    EXPECT_EQ(p.opens, p.closes) << c.what;
    EXPECT_EQ(seen.errorRow.substr(0, c.errorText.size()), c.errorText) << c.what;
    // An expected text of length zero makes the prefix comparison above true for any row, so the
    // absence of a message needs its own check.
    if (c.errorText.empty()) {
      EXPECT_EQ(seen.errorRow, "") << c.what;
    }
    // The kit's own report of a port that did not open stays readable on the error screen.
    EXPECT_EQ(seen.openRow, std::string(c.what) == "port cannot open" ? "Error in OpenA2 = 16"
                                                                      : std::string(20, ' '))
        << c.what;
  }
}

TEST_F(Operations, ANoisyLineNeverEndsInAnImage) {
  // Random bytes on the line: whatever the wake-up, the replies and the transfer make of
  // them, the read ends failed, in bounded virtual time.
  for (uint32_t seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE(seed);
    test::Harness hh;
    FakeMa1000 p{hh.clock};
    p.Install(hh.serial);
    p.noiseEveryMs = 5;
    p.Seed(seed);
    hh.PrepareState(seed % 2 ? Radio7370 : Radio7340);
    hh.keys.Enter();
    // How many prompts appear depends on what the noise is taken for, so enough ESC codes are
    // queued for the longest path and the number left over is not checked.
    hh.keys.Codes({27, 27, 27, 27});  // the type menu, the link error screen, a file notice
    ReadEprom(hh.state, hh.sv(), true);
    EXPECT_FALSE(hh.state.linkOk);
    EXPECT_FALSE(hh.state.imageLoaded);
    EXPECT_EQ(p.opens, p.closes);
  }
}

TEST_F(Operations, ADataFileThatCannotBeCreatedFailsTheRead) {
  // The receive cannot make its file; an older data file elsewhere is not taken instead.
  const auto earlier = Image(Radio7370, 99);
  SetImage(earlier);
  test::WriteFile(C("eprom.dat"), earlier);
  // The directory does not exist, so the file cannot be created under this name even though C:
  // itself is usable. The existing eprom.dat must be neither loaded nor altered in its place.
  h.state.epromDataFileName = "\\NODIR\\EPROM.DAT";
  h.keys.Enter();
  h.keys.Key(' ');
  ReadEprom(h.state, h.sv(), true);
  EXPECT_FALSE(h.state.linkOk);
  // The disk is at fault, not the cable: its notice, not the link error screen.
  EXPECT_TRUE(Saw(" Path not found, hit a key to continue.. \\NODIR\\EPROM.DAT"));
  EXPECT_FALSE(seen.linkError);
  EXPECT_EQ(h.keys.Remaining(), 0u);
  // The trail reaches R, which shows that the missing directory is noticed only when the transfer
  // starts and not before the conversation with the programmer.
  EXPECT_EQ(peer.CommandTrail(), "DS I2 8000 I5 7FFF LB R");
  EXPECT_EQ(Head(h.state.image), earlier);
}

TEST_F(Operations, AShortTransferIsNoImage) {
  // Far short of an image, and one block short of it.
  for (const int blocks : {100, 255}) {
    SCOPED_TRACE(blocks);
    test::Harness hh;
    FakeMa1000 p{hh.clock};
    p.Install(hh.serial);
    hh.PrepareState(Radio7370);
    p.eprom = Image(Radio7370, 7);
    p.sendBlocks = blocks;
    Sightings seen2;
    Watch(hh, seen2);
    const auto earlier = Image(Radio7370, 99);
    std::copy(earlier.begin(), earlier.end(), hh.state.image.begin());
    test::WriteFile(hh.DriveRoot('C') / "eprom.dat", earlier);
    hh.keys.Enter();
    hh.keys.Key(' ');
    ReadEprom(hh.state, hh.sv(), true);
    EXPECT_FALSE(hh.state.linkOk);
    EXPECT_FALSE(hh.state.imageLoaded);
    bool pastEnd = false;
    for (const auto& screen : seen2.screens)
      pastEnd = pastEnd || screen.find(" Read past end of file - possible incompatible file") !=
                               std::string::npos;
    EXPECT_TRUE(pastEnd);
    // The link worked, so the operator must get the file notice and not the advice to check the
    // cables.
    EXPECT_FALSE(seen2.linkError);
    EXPECT_EQ(Head(hh.state.image), earlier);
    EXPECT_EQ(test::ReadFile(hh.DriveRoot('C') / "eprom.dat"), earlier);
    EXPECT_FALSE(fs::exists(hh.DriveRoot('C') / kReceivedFile));
  }
}

TEST_F(Operations, MoreThanAnImageButLessThanTheWholeDeviceIsNoImage) {
  // The image of a whole device is its upper half: 300 records hold only part of it.
  peer.eprom = WholeDevice(Image(Radio7370, 5));
  // 300 blocks of 128 bytes are 38400 bytes. That is more than one image, but the upper half
  // starts at 32768, so only 5632 of its 32768 bytes arrived. A test for "at least 32768 bytes"
  // alone would accept this file.
  peer.sendBlocks = 300;
  const auto earlier = Image(Radio7370, 99);
  SetImage(earlier);
  test::WriteFile(C("eprom.dat"), earlier);
  h.keys.Enter();
  h.keys.Key(' ');
  ReadEprom(h.state, h.sv(), true);
  EXPECT_FALSE(h.state.linkOk);
  EXPECT_FALSE(h.state.imageLoaded);
  EXPECT_TRUE(Saw(" Read past end of file - possible incompatible file"));
  EXPECT_EQ(Head(h.state.image), earlier);
  EXPECT_EQ(test::ReadFile(C("eprom.dat")), earlier) << "the data file stays as it was";
  EXPECT_FALSE(fs::exists(C(kReceivedFile)));
}

TEST_F(Operations, AReadOnlyDataFileIsNotReplacedByARead) {
  const auto earlier = Image(Radio7370, 99);
  test::WriteFile(C("eprom.dat"), earlier);
  // On POSIX systems, replacing a file by renaming another over it depends on the directory's
  // permissions and not on the file's. The refusal must therefore be deliberate, or a protected
  // data file could be replaced without any error.
  fs::permissions(C("eprom.dat"), fs::perms::owner_read | fs::perms::group_read);
  h.keys.Enter();
  h.keys.Key(' ');
  ReadEprom(h.state, h.sv(), true);
  EXPECT_FALSE(h.state.linkOk);
  EXPECT_FALSE(h.state.imageLoaded);
  EXPECT_TRUE(Saw(" File access denied, hit a key to continue.. "));
  EXPECT_EQ(h.keys.Remaining(), 0u);
  EXPECT_EQ(test::ReadFile(C("eprom.dat")), earlier);
  EXPECT_FALSE(fs::exists(C(kReceivedFile)));
}

TEST_F(Operations, ADiskThatFillsDuringTheReadIsReportedAndKeepsTheDataFile) {
  const auto earlier = Image(Radio7370, 99);
  SetImage(earlier);
  test::WriteFile(C("eprom.dat"), earlier);
  // A file size limit stands for a disk that fills up part way through the transfer.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Exceeding the limit raises SIGXFSZ, whose default action ends the process. With the signal
  // ignored, the write fails with an error instead, as it would on a full disk.
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered. The hard limit stays where it was, so the process may raise
  // the soft one again afterwards. 10000 bytes is less than a third of an image, so the transfer
  // cannot finish.
  small.rlim_cur = 10000;
  h.keys.Enter();
  h.keys.Key(' ');
  // The limit applies to the whole process, so it is set only after the test's own files are
  // written and lifted straight after the call, before any expectation reports or reads files.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  ReadEprom(h.state, h.sv(), true);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(h.state.linkOk);
  EXPECT_FALSE(h.state.imageLoaded);
  EXPECT_TRUE(Saw(" Write error - disk maybe full, hit a key to continue.. eprom.dat"));
  EXPECT_FALSE(seen.linkError);
  EXPECT_EQ(h.keys.Remaining(), 0u);
  EXPECT_EQ(Head(h.state.image), earlier);
  EXPECT_EQ(test::ReadFile(C("eprom.dat")), earlier);
  EXPECT_FALSE(fs::exists(C(kReceivedFile)));
  // The programmer was told to stop; the next read with room on the disk works.
  h.keys.Enter();
  // A second read on the same harness shows that the failure left neither the port nor the
  // programmer in the middle of a transfer, and that the data file can now be replaced.
  ReadEprom(h.state, h.sv(), true);
  EXPECT_TRUE(h.state.linkOk);
  EXPECT_EQ(test::ReadFile(C("eprom.dat")), peer.eprom);
}

TEST_F(Operations, ACorruptedBlockIsSentAgain) {
  // The line damages one block and the transfer has to recover from it. No key beyond Return is
  // queued, so the recovery must need nothing from the operator.
  peer.corruptBlock = 7;
  h.keys.Enter();
  ReadEprom(h.state, h.sv(), true);
  EXPECT_TRUE(h.state.linkOk);
  EXPECT_EQ(Head(h.state.image), peer.eprom);
}

// Block checks can pass a wrong block: a transfer that had to try again is believed only
// when another read of the part agrees with it byte for byte.
TEST_F(Operations, AReadThatNeededARetryIsTakenOnlyWhenAnotherReadAgrees) {
  using test::ReadFault;
  struct Case {
    const char* what;
    // The faults of successive reads; reads beyond the list are clean. The first value makes the
    // read go through a retry. A non-zero second value makes its data wrong, and different values
    // give different wrong data, so that two wrong reads cannot agree by chance.
    std::vector<ReadFault> reads;
    int readsMade;
    bool taken;
  };
  // Take the third case: read 1 had a retry and is wrong, so read 2 is made; it differs, so read 3
  // is made; 2 and 3 agree and are taken. In the last case the three reads all differ, and the
  // operation gives up instead of making a fourth.
  const Case cases[] = {
      {"a clean line: one read", {}, 1, true},
      {"a retry, the second read agrees", {{true, 0}}, 2, true},
      {"a retry and a wrong block, two good reads", {{true, 1}}, 3, true},
      {"a retry, a wrong second read, the third agrees with the first",
       {{true, 0}, {false, 2}},
       3,
       true},
      {"both retries agree", {{true, 0}, {true, 0}}, 2, true},
      {"three reads, no two alike", {{true, 1}, {false, 2}, {true, 3}}, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::Harness hh;
    FakeMa1000 p{hh.clock};
    p.Install(hh.serial);
    hh.PrepareState(Radio7370);
    p.eprom = Image(Radio7370, 3);
    test::ScriptReads(p, c.reads);
    Sightings seen2;
    Watch(hh, seen2);
    // The operator's work and the last read, which a failed read leaves as they were.
    const auto earlier = Image(Radio7370, 99);
    std::copy(earlier.begin(), earlier.end(), hh.state.image.begin());
    test::WriteFile(hh.DriveRoot('C') / "eprom.dat", WholeDevice(earlier));
    ChannelNode* at = hh.state.workingList.head();
    // InsertAfter moves at on to the node it creates, so the next line numbers the new channel and
    // not the list's head. The failing case later expects first() to be this channel and the only
    // one.
    InsertAfter(at, Radio7370);
    at->record.channelNumber = 42;
    hh.state.currentFileName = "WORK.737";
    // The whole image buffer is kept, not just its first 32768 bytes, so that the failing case can
    // show that not one byte of it changed.
    const auto imageBefore = hh.state.image;
    hh.keys.Enter();
    // Only a rejected read ends on the link error screen, which needs a key. Queuing it for the
    // other cases would leave a key over and fail the check below.
    if (!c.taken) hh.keys.Key(' ');
    ReadEprom(hh.state, hh.sv(), true);
    EXPECT_EQ(p.reads, c.readsMade);
    EXPECT_EQ(
        p.CommandTrail(), std::string("DS I2 8000 I5 7FFF") + [&] {
          std::string trail;
          for (int i = 0; i < c.readsMade; ++i) trail += " LB R";
          return trail;
        }());
    EXPECT_EQ(hh.keys.Remaining(), 0u);
    ASSERT_EQ(hh.state.linkOk, c.taken);
    EXPECT_EQ(hh.state.imageLoaded, c.taken);
    EXPECT_EQ(seen2.linkError, !c.taken);
    // Never the image with the flipped bits.
    if (c.taken) {
      EXPECT_EQ(Head(hh.state.image), p.eprom);
      EXPECT_EQ(test::ReadFile(hh.DriveRoot('C') / "eprom.dat"), p.eprom);
    } else {
      EXPECT_EQ(seen2.errorRow, "") << "no text of the programmer's to show";
      EXPECT_EQ(hh.state.image, imageBefore);
      EXPECT_EQ(test::ReadFile(hh.DriveRoot('C') / "eprom.dat"), WholeDevice(earlier));
      EXPECT_FALSE(fs::exists(hh.DriveRoot('C') / kReceivedFile));
      ASSERT_NE(hh.state.workingList.first(), nullptr);
      EXPECT_EQ(hh.state.workingList.first()->record.channelNumber, 42);
      EXPECT_EQ(hh.state.workingList.first()->next, nullptr);
      EXPECT_EQ(hh.state.currentFileName, "WORK.737");
    }
  }
}

TEST_F(Operations, AWholeDeviceFromTheProgrammerIsLoadedFromItsUpperHalf) {
  // The two halves come from different seeds, so loading the lower one by mistake would be
  // noticed. The image takes the upper half, while the data file keeps all 65536 bytes for later
  // programming.
  auto device = Image(Radio7370, 1);
  const auto upper = Image(Radio7370, 2);
  device.insert(device.end(), upper.begin(), upper.end());
  peer.eprom = device;
  h.keys.Enter();
  ReadEprom(h.state, h.sv(), true);
  ASSERT_TRUE(h.state.linkOk);
  EXPECT_EQ(Head(h.state.image), upper);
  EXPECT_EQ(test::ReadFile(C("eprom.dat")).size(), 65536u);
  // Scaled for 32 KiB, the bar stops at its sixty cells.
  EXPECT_EQ(h.Text(10, 16, 61), std::string(60, '\xDB') + " ");
}

// Programming

class Programming : public Operations {
 protected:
  // Uses a different seed for each part: 44 for the image in memory, 45 for the lower half of the
  // data file and 46 for its upper half. dataFileSize works only as a switch: anything above 32768
  // gives a file of 65536 bytes, otherwise the file is 32768 bytes long.
  void Prepare(RadioType type, size_t dataFileSize) {
    Use(type);
    image = Image(type, 44);
    SetImage(image);
    dataFile = Image(type, 45);
    if (dataFileSize > 32768) {
      auto upper = Image(type, 46);
      dataFile.insert(dataFile.end(), upper.begin(), upper.end());
    }
    test::WriteFile(C("eprom.dat"), dataFile);
  }
  // Copies of what Prepare put in the state and on the disk, for checking afterwards that a failed
  // operation changed neither.
  std::vector<uint8_t> image, dataFile;
};

// The blank test decides how much is sent. A blank 64 KiB part gets a new window from 0000 to FFFF
// and all 65536 bytes; a used one keeps the upper window and gets 32768. The 7340 types have no
// window, and blank or used makes no difference to their trail.
TEST_F(Programming, BlankAndUsedEpromsGetTheirWindows) {
  struct Case {
    const char* what;
    RadioType type;
    bool blank;
    size_t dataFileSize;
    const char* trail;
    size_t sent;  // bytes the programmer received
    bool lowerHalfOfDataFile;
  };
  const Case cases[] = {
      {"64k blank, whole device", Radio7340B, true, 65536,
       "DS I2 8000 I5 7FFF DB I2 0000 I5 FFFF W I9 N PB", 65536, true},
      {"64k used", Radio7370S, false, 65536, "DS I2 8000 I5 7FFF DB W I9 N PB", 32768, false},
      {"32k blank", Radio7340, true, 32768, "DS DB W I9 N PB", 32768, false},
      {"32k used", Radio7340S, false, 32768, "DS DB W I9 N PB", 32768, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::Harness hh;
    FakeMa1000 p{hh.clock};
    p.Install(hh.serial);
    hh.PrepareState(c.type);
    const auto img = Image(c.type, 44);
    std::copy(img.begin(), img.end(), hh.state.image.begin());
    auto data = Image(c.type, 45);
    if (c.dataFileSize > 32768) data.insert(data.end(), img.begin(), img.end());
    test::WriteFile(hh.DriveRoot('C') / "eprom.dat", data);
    // A part that is not blank is played by an error text in reply to DB. The default reply lets
    // the blank test pass.
    if (!c.blank) p.On("DB", ErrorText("NOT BLANK"));
    // One case has the fake programmer ask for CRC blocks and the others for the 8-bit checksum,
    // so the sender is shown to follow the receiver's choice in both directions.
    p.requestCrc = c.type == Radio7340B;
    hh.keys.Enter();
    ProgramDevice(hh.state, hh.sv());
    EXPECT_FALSE(hh.state.operationFailed);
    EXPECT_TRUE(hh.state.epromTypeSet);
    EXPECT_EQ(p.CommandTrail(), c.trail);
    ASSERT_TRUE(p.receiveCompleted);
    EXPECT_EQ(p.receivedWithCrc, p.requestCrc) << "the programmer chose the mode";
    ASSERT_EQ(p.received.size(), c.sent);
    if (c.lowerHalfOfDataFile) {
      // A whole-device transfer joins two sources: the lower half comes from the data file
      // unchanged, and the upper half must be the image in memory.
      EXPECT_EQ(Head(p.received), Head(data));
      EXPECT_EQ(std::vector<uint8_t>(p.received.begin() + 32768, p.received.end()), img);
    } else {
      EXPECT_EQ(p.received, img);
    }
    // tempy is written when only an image is sent. The blank 7340B gives !(true && true), so no
    // file is expected. The blank 7340 gives !(true && false), so one is, because its part is only
    // 32 KiB. For a used part the first term is already false, so the file is expected.
    EXPECT_EQ(fs::exists(hh.DriveRoot('C') / "tempy"), !(c.blank && c.type != Radio7340))
        << "tempy is what a window programming sends";
    EXPECT_EQ(hh.Text(12, 10, 32), "       Programming EPROM...     ");
  }
}

TEST_F(Programming, TheSendingScreenShowsTheSizeAndItsBar) {
  struct Case {
    bool blank;
    const char* text;
    int minCells, maxCells;  // when the last of the 256 blocks arrives
  };
  // The whole device's first 32 KiB fill half of the 64 KiB bar; "tempy" under its own bar
  // all of it.
  const Case cases[] = {{true, "  Sending 64k data to MA1000...   ", 29, 30},
                        {false, "  Sending 32k data to MA1000...   ", 59, 60}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    test::Harness hh;
    FakeMa1000 p{hh.clock};
    p.Install(hh.serial);
    hh.PrepareState(Radio7370);
    auto device = Image(Radio7370, 45);
    const auto upper = Image(Radio7370, 46);
    device.insert(device.end(), upper.begin(), upper.end());
    test::WriteFile(hh.DriveRoot('C') / "eprom.dat", device);
    if (!c.blank) p.On("DB", ErrorText("NOT BLANK"));
    std::string text;
    // Starts at -1 so that a transfer which never reaches block 256 fails the lower bound instead
    // of passing as an empty bar.
    int cells = -1;
    p.onBlockReceived = [&](int block) {
      if (block != 256) return;
      text = hh.Text(12, 10, 34);
      const std::string bar = hh.Text(10, 16, 60);
      cells = static_cast<int>(std::count(bar.begin(), bar.end(), '\xDB'));
    };
    hh.keys.Enter();
    ProgramDevice(hh.state, hh.sv());
    EXPECT_FALSE(hh.state.operationFailed);
    EXPECT_EQ(text, c.text);
    EXPECT_GE(cells, c.minCells);
    EXPECT_LE(cells, c.maxCells);
  }
}

TEST_F(Programming, AKnownTypeIsNotAskedAgain) {
  Prepare(Radio7370, 65536);
  // With the type already set, the conversation starts at the blank test: DS and the type's window
  // I2 8000 I5 7FFF are missing from the trail.
  h.state.epromTypeSet = true;
  h.keys.Enter();
  ProgramDevice(h.state, h.sv());
  EXPECT_FALSE(h.state.operationFailed);
  EXPECT_EQ(peer.CommandTrail(), "DB I2 0000 I5 FFFF W I9 N PB");
}

// In each case the trail must stop at the step that failed. Above all, PB must not follow a
// refused window, an interrupted W or a refused setting, since the programmer would then burn
// whatever its buffer happens to hold.
TEST_F(Programming, FailuresEndBeforeAnythingIsProgrammedFromAnIncompleteBuffer) {
  struct Case {
    const char* what;
    std::function<void(FakeMa1000&)> setup;
    const char* trail;
    bool errorScreen;
    std::string errorText;
  };
  const Case cases[] = {
      {"send aborted", [](FakeMa1000& p) { p.cancelReceiveAfter = 10; },
       "DS I2 8000 I5 7FFF DB I2 0000 I5 FFFF W", true, ""},
      {"window refused", [](FakeMa1000& p) { p.On("FFFF", ErrorText("RANGE")); },
       "DS I2 8000 I5 7FFF DB I2 0000 I5 FFFF", true, "\r\n'RANGE'"},
      {"W not acknowledged", [](FakeMa1000& p) { p.On("W", NoAcknowledge()); },
       "DS I2 8000 I5 7FFF DB I2 0000 I5 FFFF W", true, ""},
      {"I9 refused", [](FakeMa1000& p) { p.On("N", ErrorText("BAD SETTING")); },
       "DS I2 8000 I5 7FFF DB I2 0000 I5 FFFF W I9 N", true, "\r\n'BAD SETTING'"},
      {"programming error", [](FakeMa1000& p) { p.On("PB", ErrorText("PROG FAIL 8012")); },
       "DS I2 8000 I5 7FFF DB I2 0000 I5 FFFF W I9 N PB", true, "\r\n'PROG FAIL 8012'"},
      {"silent line", [](FakeMa1000& p) { p.silent = true; }, "", true, ""},
      {"window of the type refused", [](FakeMa1000& p) { p.On("7FFF", ErrorText("ADDRESS")); },
       "DS I2 8000 I5 7FFF", true, ""},
      {"ESC in the type menu", [](FakeMa1000& p) { p.On("DS", ErrorText("NO SIGNATURE")); }, "DS",
       false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::Harness hh;
    FakeMa1000 p{hh.clock};
    p.Install(hh.serial);
    hh.PrepareState(Radio7370);
    auto device = Image(Radio7370, 45);
    const auto upper = Image(Radio7370, 46);
    device.insert(device.end(), upper.begin(), upper.end());
    test::WriteFile(hh.DriveRoot('C') / "eprom.dat",
                    device);  // a whole device: blank parts take it
    c.setup(p);
    Sightings seen;
    Watch(hh, seen);
    hh.keys.Enter();
    // Leaving the type menu is the operator's own choice and shows no error screen, so that case
    // needs only the ESC. The others need one key for the link error screen.
    if (!c.errorScreen) hh.keys.Esc();
    if (c.errorScreen) hh.keys.Key(' ');
    hh.state.epromTypeSet = false;
    ProgramDevice(hh.state, hh.sv());
    EXPECT_TRUE(hh.state.operationFailed);
    EXPECT_EQ(p.CommandTrail(), c.trail);
    EXPECT_EQ(seen.linkError, c.errorScreen);
    // Even where DS had succeeded, a failure must leave the type unset, so that the next attempt
    // sets up the programmer from the beginning instead of relying on a window it may have lost.
    EXPECT_FALSE(hh.state.epromTypeSet);
    EXPECT_EQ(hh.keys.Remaining(), 0u);
    EXPECT_EQ(seen.errorRow.substr(0, c.errorText.size()), c.errorText);
    if (c.errorText.empty()) {
      EXPECT_EQ(seen.errorRow, "");
    }
  }
}

TEST_F(Programming, ABlankWholePartIsNotProgrammedFromOnlyItsWindow) {
  // A data file of one image knows only the upper window: sent to a blank 64 KiB part under
  // the whole-device window it would land in the lower half. A whole device is sent.
  struct Case {
    RadioType type;
    size_t dataFileSize;
    const char* trail;
  };
  // The limit is one whole 128-byte record beyond the image. 32768 + 127 bytes still hold only 256
  // full records and are refused; 32768 + 128 make 257, count as a read of a whole device and are
  // sent as 65536 bytes.
  const Case cases[] = {
      {Radio7340B, 32768, "DS I2 8000 I5 7FFF DB"},
      {Radio7370, 32768, "DS I2 8000 I5 7FFF DB"},
      {Radio7370S, 32768 + 127, "DS I2 8000 I5 7FFF DB"},
      {Radio7370, 32768 + 128, "DS I2 8000 I5 7FFF DB I2 0000 I5 FFFF W I9 N PB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(ModelName(c.type)) + " " + std::to_string(c.dataFileSize));
    test::Harness hh;
    FakeMa1000 p{hh.clock};
    p.Install(hh.serial);
    hh.PrepareState(c.type);
    auto data = Image(c.type, 45);
    // Cuts or extends the image to the exact length under test; bytes beyond the 32768 are 0x5A.
    data.resize(c.dataFileSize, 0x5A);
    test::WriteFile(hh.DriveRoot('C') / "eprom.dat", data);
    Sightings seen;
    Watch(hh, seen);
    std::string notice;
    // The argument numbers the key reads, and the two rows are kept at number 1, where a refusal
    // is on the screen waiting for its key. They are joined with a bar so that one comparison
    // covers both.
    hh.keys.OnRead([&](int reads) {
      if (reads == 1) notice = hh.Text(12, 10, 55) + "|" + hh.Text(12, 11, 55);
      seen.linkError = seen.linkError || hh.ScreenHas("Reset MA1000, check cables");
    });
    hh.keys.Enter();
    // Derived from the trail: without a PB in it the case is a refusal, and one more key is needed
    // for its notice.
    const bool refused = std::string(c.trail).find("PB") == std::string::npos;
    if (refused) hh.keys.Key(' ');
    ProgramDevice(hh.state, hh.sv());
    EXPECT_EQ(p.CommandTrail(), c.trail);
    EXPECT_EQ(hh.state.operationFailed, refused);
    EXPECT_EQ(hh.keys.Remaining(), 0u);
    EXPECT_FALSE(seen.linkError);
    // Tells the caller whether the part may have been changed. A refusal comes after the blank
    // test but before any data is sent, so the part still counts as untouched.
    EXPECT_EQ(hh.state.partReached, !refused);
    if (refused) {
      EXPECT_TRUE(p.received.empty());
      EXPECT_EQ(notice,
                " A blank 64k EPROM needs the whole device read first ! | Nothing was "
                "programmed. Hit a key to continue...      ");
      EXPECT_TRUE(hh.IsReverse(12, 10));
      EXPECT_EQ(hh.state.epromTypeSet, true) << "the link itself did not fail";
    } else {
      EXPECT_EQ(p.received.size(), 65536u);  // the data file as rewritten: the whole device
    }
  }
}

TEST_F(Programming, ABlankTestThatFailsStillProgramsItsWindow) {
  // Whatever the blank test and its command did, the conversation goes on from it.
  const std::pair<const char*, PeerReply> cases[] = {
      {"error text", ErrorText("EPROM NOT BLANK AT 8000")},
      {"no acknowledgement", NoAcknowledge()},
      {"no prompt", NoPrompt()},
  };
  for (const auto& [what, answer] : cases) {
    SCOPED_TRACE(what);
    test::Harness hh;
    FakeMa1000 p{hh.clock};
    p.Install(hh.serial);
    hh.PrepareState(Radio7370);
    const auto img = Image(Radio7370, 44);
    std::copy(img.begin(), img.end(), hh.state.image.begin());
    // This data file holds one image only, which would be refused for a blank 64 KiB part. It is
    // enough here because a failed blank test leads to programming just the window, and that is
    // sent from the image in memory: seed 44, not 45.
    test::WriteFile(hh.DriveRoot('C') / "eprom.dat", Image(Radio7370, 45));
    p.On("DB", answer);
    Sightings seen;
    Watch(hh, seen);
    hh.keys.Enter();
    ProgramDevice(hh.state, hh.sv());
    EXPECT_FALSE(hh.state.operationFailed);
    EXPECT_EQ(p.CommandTrail(), "DS I2 8000 I5 7FFF DB W I9 N PB");
    EXPECT_EQ(p.received, img);
    EXPECT_FALSE(seen.linkError);
  }
}

// What the MA1000 may send instead of starting the transfer of a W or an R: its error text,
// read every way the line can bring it.
struct Refusal {
  const char* what;
  std::string sent;
  std::string shown;  // the start of row 20 under "MA1000 Error message :-"
};
// The text reaches row 20 byte for byte, line ends and noise included, so sent and shown are
// alike. The third entry contains the letter C, which on its own is a receiver's request for CRC
// blocks; inside a message it must not start the transfer.
const Refusal kRefusals[] = {
    {"text and prompt", "'BUFFER ERROR'+", "'BUFFER ERROR'+"},
    {"between line ends", "\r\n'BUFFER ERROR'\r\n+", "\r\n'BUFFER ERROR'\r\n+"},
    {"letters that are requests", "'CHECK CABLE, C OR NAK'+", "'CHECK CABLE, C OR NAK'+"},
    {"line noise around and inside", "\x97\x8E'NO\x81 BUFFER'\xF3\r\n+",
     "\x97\x8E'NO\x81 BUFFER'\xF3\r\n+"},
    {"closing apostrophe lost", "'BUFFER ERROR\r\n+", "'BUFFER ERROR\r\n+"},
};

// A transfer the programmer refuses: the programmer answering the command with the
// refusal's text, and what the operator then sees.
struct RefusedTransfer {
  // The refusal is kept by reference, so it must outlive this object, as the entries of kRefusals
  // do. The callbacks also hold this object's address, so it must stay where it was constructed.
  RefusedTransfer(const Refusal& refusal, const std::string& command) : refusal_(refusal) {
    peer.Install(hh.serial);
    hh.PrepareState(Radio7370);
    // The command itself is acknowledged with a dot like any other and the text follows where the
    // transfer should begin. This differs from a command that is not acknowledged at all.
    peer.On(command, PeerReply{true, '.', refusal.sent, 20});
    peer.onCommand = [this, command](const std::string& line) {
      if (line == command) atCommandMs = hh.clock.NowMs();
    };
    Watch(hh, seen);
    hh.keys.Enter();
    // One key for the link error screen. ExpectTheTextShownAtOnce checks that it was used up.
    hh.keys.Key(' ');
  }
  // The text under "MA1000 Error message :-" at once, not after the minute of a silent
  // receiver, and no key left over.
  void ExpectTheTextShownAtOnce() {
    EXPECT_TRUE(seen.linkError);
    EXPECT_EQ(seen.errorRow.substr(0, refusal_.shown.size()), refusal_.shown);
    EXPECT_TRUE(seen.errorRowReverse);
    // The time is virtual and runs from the moment the command arrived. If the command is never
    // seen, atCommandMs stays 0 and the span covers the whole run.
    EXPECT_LT(hh.clock.NowMs() - atCommandMs, 2000u) << "not the minute of a silent receiver";
    EXPECT_EQ(hh.keys.Remaining(), 0u);
  }
  test::Harness hh;
  FakeMa1000 peer{hh.clock};
  Sightings seen;
  uint64_t atCommandMs = 0;

 private:
  const Refusal& refusal_;
};

TEST_F(Programming, AnErrorTextInsteadOfTheTransferEndsItAtOnce) {
  for (const auto& c : kRefusals) {
    SCOPED_TRACE(c.what);
    RefusedTransfer t(c, "W");
    // A whole device is needed on the disk, because a blank part would otherwise be refused before
    // W is reached.
    test::WriteFile(t.hh.DriveRoot('C') / "eprom.dat", WholeDevice(Image(Radio7370, 45)));
    ProgramDevice(t.hh.state, t.hh.sv());
    EXPECT_TRUE(t.hh.state.operationFailed);
    EXPECT_EQ(t.peer.CommandTrail(), "DS I2 8000 I5 7FFF DB I2 0000 I5 FFFF W");
    t.ExpectTheTextShownAtOnce();
  }
}

// The same refusals in the other direction, where the program is the receiver. It must recognise
// the text while it waits for the first block instead of repeating its request until it gives up.
TEST_F(Operations, AnErrorTextInsteadOfTheReadEndsItAtOnce) {
  for (const auto& c : kRefusals) {
    SCOPED_TRACE(c.what);
    RefusedTransfer t(c, "R");
    t.peer.eprom = Image(Radio7370, 5);
    ReadEprom(t.hh.state, t.hh.sv(), true);
    EXPECT_FALSE(t.hh.state.linkOk);
    EXPECT_FALSE(t.hh.state.imageLoaded);
    t.ExpectTheTextShownAtOnce();
  }
}

// ESC while the program waits on the line

TEST_F(Programming, EscDuringAWaitBeforeTheBurnAbandonsIt) {
  struct Case {
    const char* what;
    std::function<void(FakeMa1000&)> setup;
    const char* pressAfter;  // ESC this long after this command line ("": at 500 ms,
    int afterMs;             // "W": as the programmer takes block 100)
    const char* trail;
    bool received;  // the data went over before the ESC
  };
  const Case cases[] = {
      {"echo", [](FakeMa1000& p) { p.echo = false; }, "", 0, "", false},
      {"acknowledgement", [](FakeMa1000& p) { p.On("DB", NoAcknowledge()); }, "DB", 2000, "DB",
       false},
      {"reply of the blank test", [](FakeMa1000& p) { p.On("DB", NoPrompt()); }, "DB", 2000, "DB",
       false},
      {"reply of the window", [](FakeMa1000& p) { p.On("FFFF", NoPrompt()); }, "FFFF", 2000,
       "DB I2 0000 I5 FFFF", false},
      {"reply before programming", [](FakeMa1000& p) { p.On("N", NoPrompt()); }, "N", 2000,
       "DB I2 0000 I5 FFFF W I9 N", true},
      {"transfer", [](FakeMa1000&) {}, "W", 0, "DB I2 0000 I5 FFFF W", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::Harness hh;
    FakeMa1000 p{hh.clock};
    p.Install(hh.serial);
    hh.PrepareState(Radio7370);
    // Skips the type selection, so the trails begin at DB and the waits under test are those of
    // programming itself.
    hh.state.epromTypeSet = true;
    test::WriteFile(hh.DriveRoot('C') / "eprom.dat", WholeDevice(Image(Radio7370, 45)));
    c.setup(p);
    uint64_t escAt = 500;
    if (std::string(c.pressAfter) == "W") {
      // UINT64_MAX means that the key has not been pressed yet. The assertion at the end catches a
      // case whose trigger never came, which would otherwise prove nothing about ESC.
      escAt = UINT64_MAX;
      p.onBlockReceived = [&](int block) {
        if (block != 100) return;
        // The key falls due at the very moment block 100 is taken. Exactly 100 blocks of 128
        // bytes, 12800 in all, may then have arrived; one more would mean that the sender looks at
        // the keyboard too late.
        escAt = hh.clock.NowMs();
        hh.keys.PressWhileWaiting(27, escAt);
      };
    } else if (*c.pressAfter != 0) {
      escAt = UINT64_MAX;
      p.onCommand = [&](const std::string& line) {
        if (line != c.pressAfter) return;
        escAt = hh.clock.NowMs() + static_cast<uint64_t>(c.afterMs);
        hh.keys.PressWhileWaiting(27, escAt);
      };
    } else {
      hh.keys.PressWhileWaiting(27, escAt);
    }
    Sightings seen;
    Watch(hh, seen);
    hh.keys.Enter();
    hh.keys.Key(' ');
    ProgramDevice(hh.state, hh.sv());
    EXPECT_TRUE(hh.state.operationFailed);
    EXPECT_EQ(p.CommandTrail(), c.trail) << "nothing after the ESC, no PB";
    EXPECT_EQ(p.receiveCompleted, c.received);
    if (std::string(c.pressAfter) == "W") {
      EXPECT_EQ(p.received.size(), 100u * 128) << "the transfer ended at the ESC";
    }
    EXPECT_TRUE(seen.linkError);
    EXPECT_FALSE(hh.state.epromTypeSet);
    // The ESC must be removed once it has ended the wait. Left in the queue, it would also answer
    // the link error screen that follows.
    EXPECT_EQ(hh.keys.PressedRemaining(), 0u);
    EXPECT_EQ(hh.keys.Remaining(), 0u);
    ASSERT_NE(escAt, UINT64_MAX);
    EXPECT_LT(hh.clock.NowMs() - escAt, 300u) << "left at once";
  }
}

// Once PB is sent the part is being changed, so stopping half way is not offered. The reply takes
// 60000 ms and ESC comes 1000 ms into it; the burn must finish normally and the key must still be
// in the queue for the next screen.
TEST_F(Programming, EscDuringTheBurnIsNotTaken) {
  Prepare(Radio7370, 65536);
  h.state.epromTypeSet = true;
  peer.On("PB", Prompt(60000));
  peer.onCommand = [&](const std::string& line) {
    if (line == "PB") h.keys.PressWhileWaiting(27, h.clock.NowMs() + 1000);
  };
  h.keys.Enter();
  ProgramDevice(h.state, h.sv());
  EXPECT_FALSE(h.state.operationFailed);
  EXPECT_EQ(peer.CommandTrail(), "DB I2 0000 I5 FFFF W I9 N PB");
  EXPECT_FALSE(seen.linkError);
  EXPECT_EQ(h.keys.PressedRemaining(), 1u);
}

TEST_F(Operations, EscDuringTheReadsWaitsAbandonsIt) {
  struct Case {
    const char* what;
    std::function<void(FakeMa1000&)> setup;
    const char* pressAfter;
    const char* trail;
  };
  const Case cases[] = {
      {"signature reply", [](FakeMa1000& p) { p.On("DS", NoPrompt()); }, "DS", "DS"},
      {"load reply", [](FakeMa1000& p) { p.On("LB", NoPrompt()); }, "LB", "DS I2 8000 I5 7FFF LB"},
      {"transfer that gets nowhere",
       [](FakeMa1000& p) {
         // A stray Z every 50 ms keeps the line from ever being silent without forming a block.
         // ESC must be noticed here too, so the keyboard cannot be looked at only after a wait
         // without bytes.
         p.noiseAfter = "R";
         p.noiseEveryMs = 50;
         p.noiseAlphabet = "Z";
       },
       "R", "DS I2 8000 I5 7FFF LB R"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::Harness hh;
    FakeMa1000 p{hh.clock};
    p.Install(hh.serial);
    hh.PrepareState(Radio7370);
    p.eprom = Image(Radio7370, 5);
    c.setup(p);
    uint64_t escAt = UINT64_MAX;
    p.onCommand = [&](const std::string& line) {
      if (line != c.pressAfter) return;
      // Two seconds after the command, well inside the wait, so that leaving quickly can be put
      // down to the key and not to a time-out that was about to end anyway.
      escAt = hh.clock.NowMs() + 2000;
      hh.keys.PressWhileWaiting(27, escAt);
    };
    Sightings seen;
    Watch(hh, seen);
    hh.keys.Enter();
    hh.keys.Key(' ');
    ReadEprom(hh.state, hh.sv(), true);
    EXPECT_FALSE(hh.state.linkOk);
    EXPECT_FALSE(hh.state.imageLoaded);
    EXPECT_TRUE(seen.linkError);
    EXPECT_FALSE(Saw("SELECT EPROM TYPE")) << "no menu after an abandoned signature wait";
    EXPECT_EQ(p.CommandTrail(), c.trail);
    EXPECT_EQ(hh.keys.Remaining(), 0u);
    ASSERT_NE(escAt, UINT64_MAX);
    EXPECT_LT(hh.clock.NowMs() - escAt, 300u);
  }
}

TEST(KeysDuringAWait, OnlyAPlainEscIsTakenEveryOtherKeyStaysQueued) {
  // The keyboard's own rule, on the codes a terminal delivers: a plain ESC asks to leave and
  // is taken; every other key stays for the screen that follows, in its order, an extended
  // key whole.
  struct Case {
    std::deque<int> codes;
    bool escape;
    std::deque<int> kept;
  };
  // A 0 marks an extended key, and the code after it belongs to it. In 27, 0, 27, 27 the first and
  // the last are plain ESC and are taken, while the pair 0, 27 in the middle stays whole.
  const Case cases[] = {
      {{}, false, {}},
      {{27}, true, {}},
      {{'x', 27, 'y'}, true, {'x', 'y'}},
      {{13}, false, {13}},
      {{0, 27}, false, {0, 27}},
      {{0, 72, 'q'}, false, {0, 72, 'q'}},
      {{27, 0, 27, 27}, true, {0, 27}},
  };
  for (const auto& c : cases) {
    // TakePlainEscapes edits the queue it is given, so it works on a copy and the table stays
    // constant.
    std::deque<int> codes = c.codes;
    EXPECT_EQ(TakePlainEscapes(codes), c.escape);
    EXPECT_EQ(codes, c.kept);
  }
}

TEST_F(Programming, ADataFileThatCannotBeWrittenIsNeverSent) {
  Prepare(Radio7370, 65536);
  // A directory with this name stands where the new data file is to be written, so creating the
  // file fails. The port must not have been opened by then, which shows that the data file is
  // prepared before the programmer is contacted.
  fs::create_directory(C("final.$$$"));
  h.keys.Key(' ');
  ProgramDevice(h.state, h.sv());
  EXPECT_TRUE(h.state.operationFailed);
  EXPECT_EQ(h.serial.opens, 0);
  EXPECT_EQ(test::ReadFile(C("eprom.dat")), dataFile);
}

TEST_F(Programming, AFullDiskLeavesTheDataFileAsItWasAndSendsNothing) {
  for (const size_t size : {size_t{32768}, size_t{65536}}) {
    SCOPED_TRACE(size);
    Prepare(Radio7370, size);
    // The fixture serves both sizes, so the screens of the first round are dropped; otherwise the
    // notice recorded then would satisfy the check in the second.
    seen = Sightings{};
    // A file size limit stands for a disk that fills up while the data file is written.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Below both sizes, so the new data file cannot be completed in either round. The old one must
    // survive in full, which rules out writing over it in place.
    small.rlim_cur = 10000;
    h.keys.Key(' ');
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    ProgramDevice(h.state, h.sv());
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(h.state.operationFailed);
    EXPECT_EQ(h.keys.Remaining(), 0u);
    EXPECT_TRUE(Saw(" Write error - disk maybe full, hit a key to continue.. "));
    EXPECT_EQ(test::ReadFile(C("eprom.dat")), dataFile);
    EXPECT_EQ(h.serial.opens, 0);
    EXPECT_EQ(Head(h.state.image), image);
  }
}

TEST_F(Programming, AWindowImageThatCannotBeWrittenIsNeverSent) {
  Prepare(Radio7370, 32768);
  peer.On("DB", ErrorText("NOT BLANK"));
  // A directory blocks the name of the window image. That file is needed only after the blank test
  // has failed, so the trail reaches DB, but no W may follow with a missing or stale file.
  fs::create_directory(C("tempy"));
  h.keys.Enter();
  h.keys.Key(' ');  // the file notice
  ProgramDevice(h.state, h.sv());
  EXPECT_TRUE(h.state.operationFailed);
  EXPECT_EQ(peer.CommandTrail(), "DS I2 8000 I5 7FFF DB");
  EXPECT_FALSE(seen.linkError);
  EXPECT_TRUE(Saw("tempy"));
}

// COPY EPROM

class Copying : public Operations {
 protected:
  // The base constructor has already installed the peer, so this only adds a reply to the copy
  // setting: an acknowledgement followed by the prompt. Tests with a harness of their own have to
  // add it again.
  Copying() { peer.On("Y96,F5", PeerReply{true, '.', "+", 20}); }
};

// Nothing may be sent before the operator confirms the first prompt, so leaving there opens no
// port and the prompt is still on the screen afterwards.
TEST_F(Copying, EscAtTheFirstPromptLeavesThePortAlone) {
  h.keys.Esc();
  CopyEprom(h.state, h.sv());
  EXPECT_EQ(h.serial.opens, 0);
  EXPECT_EQ(h.Text(12, 11, 45), "    Hit a key to continue ESCape to exit...  ");
  EXPECT_TRUE(Saw("       Insert the master EPROM to COPY       "));
}

TEST_F(Copying, TheProgrammerIsSetForCopiesWithoutAWindow) {
  h.keys.Type("x");
  h.keys.Esc();
  CopyEprom(h.state, h.sv());
  // The part is the same type for which ReadEprom sends I2 8000 I5 7FFF, yet no window appears
  // here: a copy takes the device as a whole.
  EXPECT_EQ(peer.CommandTrail(), "DS LB Y96,F5");
  EXPECT_FALSE(seen.linkError);
  EXPECT_EQ(h.Text(3, 18, 55), "                 To EXIT hit ESCape...                 ");
  EXPECT_TRUE(h.IsReverse(3, 18));
  EXPECT_EQ(h.Text(3, 16, 39), "  NOTE: To change EPROM type hit \"C\" ! ");
  EXPECT_EQ(h.Text(3, 9, 52), "  will emit a short \"peep\". If a long \"chirp\" sound ");
  EXPECT_EQ(peer.opens, 1);
  EXPECT_EQ(peer.closes, 1);
}

TEST_F(Copying, OnlyProgrammingReadsThePartAgainAfterACopy) {
  // An EPROM read before the copy: after it a copy (or another part) sits in the socket
  // and the programmer has no window, so PROGRAM EPROM reads the part again, window first.
  // The functions that work on what is in memory (SELECT FILE, CONFIGURATION, CHANNEL
  // ENTRY, PRINT CHANNELS) go on with it, touching no port; the operator's channels stay.
  peer.eprom = Image(Radio7370, 5);
  h.keys.Enter();
  ReadEprom(h.state, h.sv(), true);
  ASSERT_TRUE(h.state.imageLoaded);
  VerifyAndDecode(h.state, h.sv(), false, false);
  ASSERT_TRUE(h.state.epromVerified);
  ChannelNode* at = h.state.workingList.head();
  bool found = false;
  // FindChannel positions at for the insertion, and InsertAfter then moves it to the new node, so
  // the number set afterwards belongs to the added channel.
  FindChannel(12, at, found);
  InsertAfter(at, Radio7370);
  at->record.channelNumber = 12;
  // Set by hand so that the check after the copy can show CopyEprom clearing it. Otherwise a later
  // programming run would trust a window that the programmer no longer has.
  h.state.epromTypeSet = true;
  h.keys.Type("x");
  h.keys.Esc();
  CopyEprom(h.state, h.sv());
  EXPECT_FALSE(h.state.epromTypeSet) << "the programmer was set for copies";
  EXPECT_TRUE(h.state.imageLoaded);
  EXPECT_TRUE(h.state.epromVerified);
  // The opens so far are counted first because the read and the copy have used the port already;
  // only a further open would mean that EnsureEpromKnown touched it.
  const int opens = h.serial.opens;
  EnsureEpromKnown(h.state, h.sv());
  EXPECT_EQ(h.serial.opens, opens) << "what is in memory serves";
  EXPECT_TRUE(h.state.linkOk && h.state.epromVerified);
  peer.commands.clear();
  h.keys.Enter();
  EnsurePartForProgramming(h.state, h.sv());
  EXPECT_EQ(peer.CommandTrail(), "DS I2 8000 I5 7FFF LB R");
  EXPECT_TRUE(h.state.imageLoaded);
  EXPECT_TRUE(h.state.epromVerified);
  ChannelNode* n = h.state.workingList.head();
  found = false;
  FindChannel(12, n, found);
  EXPECT_TRUE(found) << "the operator's channel stays";
  // Read once, the part serves the next run as any other.
  peer.commands.clear();
  // No key is queued and no command may be sent: the read just made is enough until another copy
  // changes what is in the socket.
  EnsurePartForProgramming(h.state, h.sv());
  EXPECT_EQ(peer.CommandTrail(), "");
  EXPECT_EQ(h.keys.Remaining(), 0u);
}

TEST_F(Copying, EachScreenOfTheCopyHoldsItsTextsInTheirVideo) {
  std::vector<Console> atKeys;
  std::vector<Console> atLoad;
  h.keys.OnRead([&](int) { atKeys.push_back(h.console); });
  // The loading screen waits for no key, so a key callback cannot capture it. It is taken as the
  // LB command goes out instead. The line is tested by its end because bytes sent earlier without
  // a carriage return may stand before the command.
  WatchCommands(h.serial, [&](const std::string& line) {
    if (line.ends_with("LB")) atLoad.push_back(h.console);
  });
  h.keys.Type("xz");
  h.keys.Esc();
  CopyEprom(h.state, h.sv());
  // Three keys, three screens: x at the first prompt, z and ESC at the instructions. These are
  // assertions because the elements are indexed below.
  ASSERT_EQ(atKeys.size(), 3u);
  ASSERT_EQ(atLoad.size(), 1u);
  ExpectWindow(atKeys[0],
               {{12, 10, "       Insert the master EPROM to COPY       ", true},
                {12, 11, "    Hit a key to continue ESCape to exit...  ", true}},
               "first prompt");
  ExpectWindow(atLoad[0], {{12, 10, "       Loading EPROM to copy...   ", true}}, "loading");
  const std::vector<Placed> instructions = {
      {3, 4, "  You may now insert the copy EPROM to program. ", false},
      {3, 5, "  When the EPROM is in place, press the GO button ", false},
      {3, 6, "  The red LED should flash quickly for 5-10 seconds ", false},
      {3, 7, "  then remain on for 20-180 seconds (depending on ", false},
      {3, 8, "  EPROM size) on successful completion the MA1000 ", false},
      {3, 9, "  will emit a short \"peep\". If a long \"chirp\" sound ", false},
      {3, 10, "  is heard an error has ocurred - details of the error ", false},
      {3, 11, "  will be shown below. ", false},
      {3, 13, "  Repeat the process of replacing the EPROMs with another", false},
      {3, 14, "  blank EPROM and push the GO button when ready to make another", false},
      {3, 15, "  copy.", false},
      {3, 16, "  NOTE: To change EPROM type hit \"C\" ! ", false},
      {3, 18, "                 To EXIT hit ESCape...                 ", true},
  };
  ExpectWindow(atKeys[1], instructions, "copy instructions");
  ExpectWindow(atKeys[2], instructions, "copy instructions, at the ESC");
}

TEST_F(Copying, AShorterMessageReplacesTheWholeOfTheLongerOne) {
  // Two messages arrive back to back, the longer first. If the shorter one were simply drawn over
  // it, the row would read SHORT followed by the tail of the first message.
  peer.On("Y96,F5", PeerReply{true, '.', "+'A MUCH LONGER FIRST MESSAGE''SHORT'", 20});
  std::vector<std::string> rows;
  h.keys.OnRead([&](int n) {
    if (n >= 2) rows.push_back(h.Text(1, 20, 75));
  });
  h.keys.Type("xzzzzz");
  h.keys.Esc();
  CopyEprom(h.state, h.sv());
  ASSERT_FALSE(rows.empty());
  // The message starts in column 2. One blank, 27 characters and 47 blanks make the 75 columns
  // read; the short one needs 69 blanks after its 6 columns.
  const std::string longer = " A MUCH LONGER FIRST MESSAGE" + std::string(47, ' ');
  const std::string shorter = " SHORT" + std::string(69, ' ');
  EXPECT_EQ(rows.front(), longer);
  EXPECT_EQ(h.Text(1, 20, 75), shorter);
  EXPECT_TRUE(h.IsReverse(2, 20));
  EXPECT_TRUE(h.IsReverse(6, 20));
  // SHORT covers columns 2 to 6, so column 7 must be back in normal video: the reverse video of
  // the longer message has to be cleared along with its text.
  EXPECT_FALSE(h.IsReverse(7, 20));
}

TEST_F(Copying, TheTypeChangesOnEitherCase) {
  h.keys.Type("C");  // the key that starts the copy is no request for a type change
  h.keys.Type("cx");
  // An extended key comes as two codes, and a monitor that looked only at the second would take
  // this one for a C. The trail therefore has just two further DS, one for c and one for the later
  // C.
  h.keys.Extended(67);  // F9, whose scan code is the code of 'C'
  h.keys.Type("C");
  h.keys.Esc();
  CopyEprom(h.state, h.sv());
  EXPECT_EQ(peer.CommandTrail(), "DS LB Y96,F5 DS DS");
  EXPECT_FALSE(seen.linkError);
}

TEST_F(Copying, AProgrammerMessageIsShownWithoutItsApostrophes) {
  struct Case {
    const char* what;
    std::string sent;
    std::string shown;
    // Without the closing apostrophe, the monitor shows what it has after 5000 ms instead of
    // waiting for ever. The checks at the end allow 1000 ms beyond this minimum.
    uint64_t minimumMs;  // the monitor waited this long for the closing apostrophe
  };
  const Case cases[] = {
      {"whole message", "'VERIFY ERROR 0012'", "VERIFY ERROR 0012", 0},
      {"no closing apostrophe", "'HALF A MESS", "HALF A MESS", 5000},
      {"control bytes", "'A\x1B[2J\x07Z'", "A\x1B[2J\x07Z", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::Harness hh;
    FakeMa1000 p{hh.clock};
    p.Install(hh.serial);
    hh.PrepareState(Radio7370);
    // The message follows the prompt of the copy setting.
    p.On("Y96,F5", PeerReply{true, '.', "+" + c.sent, 20});
    uint64_t startMs = 0;
    std::string row20;
    bool reverse = false;
    hh.keys.OnRead([&](int n) {
      if (n == 1) startMs = hh.clock.NowMs();
      if (n == 2) {
        // One column more than the text is read, so a closing apostrophe left on the screen would
        // be noticed.
        row20 = hh.Text(2, 20, static_cast<int>(c.shown.size()) + 1);
        reverse = hh.IsReverse(2, 20);
      }
    });
    hh.keys.Type("xz");
    hh.keys.Esc();
    CopyEprom(hh.state, hh.sv());
    EXPECT_EQ(row20, c.shown + " ");
    EXPECT_TRUE(reverse);
    EXPECT_TRUE(hh.sound.tones.empty()) << "a BEL from the line is drawn, not sounded";
    EXPECT_GE(hh.clock.NowMs() - startMs, c.minimumMs);
    EXPECT_LE(hh.clock.NowMs() - startMs, c.minimumMs + 1000);
  }
}

TEST_F(Copying, ATypeChangeLeftWithEscEndsOnTheLinkErrorScreen) {
  // The first DS gets a normal reply and only the later ones the error text, so the copy is set up
  // properly and it is the type change that fails.
  peer.Once("DS", PeerReply{});
  peer.On("DS", ErrorText("NO SIGNATURE"));
  h.keys.Type("x");
  h.keys.Type("c");
  h.keys.Esc();      // leaves the type menu
  h.keys.Type("c");  // the link is down: nothing is sent, no menu
  h.keys.Esc();      // leaves the copy loop
  h.keys.Key(' ');   // the link error screen
  CopyEprom(h.state, h.sv());
  // Two changes were asked for, but only one further DS was sent: after the first had failed, the
  // second request must not talk to the programmer.
  EXPECT_EQ(peer.CommandTrail(), "DS LB Y96,F5 DS");
  EXPECT_TRUE(seen.linkError);
  EXPECT_EQ(h.keys.Remaining(), 0u);
}

// Leaving the first type menu is not a link failure, so no error screen may appear. The port was
// opened for DS, however, and still has to be closed.
TEST_F(Copying, EscInTheFirstTypeMenuShowsNoErrorScreen) {
  peer.On("DS", ErrorText("NO SIGNATURE"));
  h.keys.Type("x");
  h.keys.Esc();
  CopyEprom(h.state, h.sv());
  EXPECT_EQ(peer.CommandTrail(), "DS");
  EXPECT_FALSE(seen.linkError);
  EXPECT_EQ(peer.closes, 1);
}

TEST_F(Copying, AFailedLoadShowsTheProgrammersText) {
  peer.On("LB", ErrorText("NO MASTER"));
  h.keys.Type("x ");
  CopyEprom(h.state, h.sv());
  EXPECT_TRUE(seen.linkError);
  // Thirteen characters are the carriage return, the line feed and the eleven of the quoted text.
  // The row shows them as they came, unlike the copy monitor, which strips the apostrophes.
  EXPECT_EQ(seen.errorRow.substr(0, 13), std::string("\r\n'NO MASTER'"));
  EXPECT_TRUE(seen.errorRowReverse);
  EXPECT_EQ(peer.CommandTrail(), "DS LB");
}

// The operator at the copy monitor: a key to begin, then nothing for a minute, then ESC.
// Counts every look the program takes at the keyboard, so that a monitor that polls shows.
class IdleOperator : public Keyboard {
 public:
  explicit IdleOperator(VirtualClock& clock) : clock_(clock) {}
  std::function<void()> onFirstLook;  // the monitor has begun
  std::function<void()> onLook;
  int looks = 0;
  uint64_t begunMs = 0;

  // The first call gives the key that begins the copy. The second gives ESC and must not come
  // before the idle minute is over: a monitor that read a key without checking for one first would
  // fail here.
  int ReadCode() override {
    if (!begun_) {
      begun_ = true;
      return 'x';
    }
    EXPECT_TRUE(Due()) << "a key was read before any was typed";
    done_ = true;
    return 27;
  }
  bool KeyPressed() override {
    Look();
    return Due();
  }
  void Flush() override {}
  // The operator types nothing while the programmer is being set up for copies.
  bool EscapeTyped() override { return false; }
  // Waits on the line for the shorter of the caller's time-out and the time left until ESC; a
  // negative time-out means no limit. An unlimited wait therefore still ends when the key falls
  // due, just as a real one would be woken by the keyboard.
  Woken WaitKeyOrLine(SerialPort& line, int milliseconds) override {
    Look();
    // A key that is already due is reported before the line is looked at, so steady traffic cannot
    // keep ESC from being noticed.
    if (Due()) return Woken::Key;
    const int untilKey = static_cast<int>(begunMs + kIdleMs - clock_.NowMs());
    if (line.WaitReadable(milliseconds < 0 ? untilKey : std::min(milliseconds, untilKey)))
      return Woken::Line;
    return Due() ? Woken::Key : Woken::Time;
  }
  static constexpr uint64_t kIdleMs = 60000;

 private:
  void Look() {
    ++looks;
    // The idle minute starts at the first look and not at construction, because setting up the
    // programmer takes virtual time of its own. begunMs must be set before the callback runs and
    // before Due uses it.
    if (looks == 1) {
      begunMs = clock_.NowMs();
      if (onFirstLook) onFirstLook();
    }
    if (onLook) onLook();
  }
  // True only between the end of the idle minute and the reading of the ESC. done_ ends it, so the
  // key is delivered once.
  bool Due() const { return looks > 0 && !done_ && clock_.NowMs() >= begunMs + kIdleMs; }
  VirtualClock& clock_;
  bool begun_ = false;
  bool done_ = false;
};

TEST_F(Copying, AnIdleMonitorSleepsUntilAKeyOrTheLineAndShowsAMessageAsItArrives) {
  IdleOperator op(h.clock);
  Ui ui(h.console, op, h.sound);
  // The services are put together by hand so that the idle operator replaces the harness's
  // scripted keyboard, while console, clock, drives and port stay those of the harness.
  Services sv{ui, h.clock, *h.drives, h.serial, h.printer};
  uint64_t shownMs = 0;
  // Scheduled from the first look, so the message arrives in the middle of the idle minute, when
  // nothing but the line can wake the monitor.
  op.onFirstLook = [&] { peer.Emit("'BLANK CHECK FAIL'", 30000); };
  op.onLook = [&] {
    // Keeps the time of the first look that finds the message on the screen. The monitor has to
    // draw it before it looks at the keyboard again, or the time would slip to the arrival of the
    // key.
    if (shownMs == 0 && h.Text(2, 20, 16) == "BLANK CHECK FAIL") shownMs = h.clock.NowMs();
  };
  CopyEprom(h.state, sv);
  EXPECT_EQ(peer.CommandTrail(), "DS LB Y96,F5");
  const uint64_t idleMs = h.clock.NowMs() - op.begunMs;
  EXPECT_GE(idleMs, IdleOperator::kIdleMs);
  EXPECT_LE(idleMs, IdleOperator::kIdleMs + 100) << "ESC is taken as soon as it is typed";
  // A look when the monitor begins, when the message comes and when the key comes; none
  // while nothing happens (a wait with a time-out of a second would be 60 more).
  EXPECT_LE(op.looks, 6) << op.looks;
  ASSERT_NE(shownMs, 0u) << h.Dump();
  EXPECT_LE(shownMs - op.begunMs, 30000u + 100u) << "the message waited for a time-out";
}

TEST(CopyMessage, MarksAndApostrophesAreRemoved) {
  struct Case {
    const char* collected;
    const char* text;
  };
  // The collected text begins with a mark and may lack the closing apostrophe if that never
  // arrived; "~ERR'" and "~ERR" give the same ERR. A mark with nothing after it gives an empty
  // text and not an error.
  const Case cases[] = {{"~ERR'", "ERR"}, {"~ERR", "ERR"}, {"~'", ""}, {"~", ""}};
  for (const auto& c : cases) EXPECT_EQ(CopyMessageText(c.collected), c.text) << c.collected;
}

}  // namespace
}  // namespace tavir
