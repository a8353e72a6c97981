// The in-process MA1000 and the screens READ EPROM, PROGRAM EPROM and COPY EPROM show,
// for the tests of each operation.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>

#include "link/eprom_types.h"
#include "operations/data_file.h"
#include "operations/eprom_operations.h"
#include "operations/verified_image.h"
#include "screens/link/link_screens.h"
#include "support/fake_serial.h"
#include "support/harness.h"
#include "tools/mkimage/mkimage.h"

namespace tavir::ops_test {

namespace fs = std::filesystem;
using test::ErrorText;
using test::FakeMa1000;
using test::NoAcknowledge;
using test::NoPrompt;
using test::PeerReply;
using test::Prompt;

inline std::vector<uint8_t> Head(const std::vector<uint8_t>& v, size_t n = 32768) {
  return {v.begin(), v.begin() + static_cast<long>(std::min(n, v.size()))};
}

inline std::vector<uint8_t> Image(RadioType type, uint32_t seed) {
  mkimage::FactoryPlan plan;
  plan.type = type;
  plan.seed = seed;
  return Head(mkimage::BuildFactoryImage(plan));
}

// A part of the model holding the image of Image(type, seed) where the model's part holds it.
inline std::vector<uint8_t> PartOf(RadioType type, uint32_t seed) {
  return test::PartHolding(Image(type, seed), PartBytes(type));
}

// A used part of the model that can still take the image: a 64 KiB part with the radio's
// program in its lower half and its image half blank, a 32 KiB part with one byte of the
// image burnt already.
inline std::vector<uint8_t> UsedPartFor(RadioType type, const std::vector<uint8_t>& image) {
  if (PartBytes(type) == kWholePartBytes)
    return test::PartHolding(std::vector<uint8_t>(kImageSize, 0xFF), kWholePartBytes, 0x00);
  std::vector<uint8_t> part(kImageSize, 0xFF);
  const auto burnt = std::find(image.begin(), image.end(), 0x00);
  if (burnt == image.end()) throw std::invalid_argument("an image without a byte 00");
  part[static_cast<size_t>(burnt - image.begin())] = 0x00;
  return part;
}

// The data file of a whole 64 KiB device read blank but for its upper half: what a blank
// 64 KiB part is programmed from.
inline std::vector<uint8_t> WholeDevice(const std::vector<uint8_t>& image) {
  std::vector<uint8_t> data(32768, 0xFF);
  data.insert(data.end(), image.begin(), image.end());
  return data;
}

// One text a screen shows: column, row, the text (as written in the source, box
// characters included) and its video.
struct Placed {
  int col, row;
  std::string text;
  bool reverse;
};

// The console's own code of each character of a UTF-8 text.
inline std::string Cp437Of(const std::string& utf8) {
  std::string out;
  size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<uint8_t>(utf8[i]);
    const size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::string ch = utf8.substr(i, len);
    int code = len == 1 ? lead : -1;
    for (int c = 128; c < 256 && code < 0; ++c)
      if (ch == Cp437ToUtf8(static_cast<uint8_t>(c))) code = c;
    EXPECT_GE(code, 0) << "no console code for " << ch;
    out.push_back(static_cast<char>(code));
    i += len;
  }
  return out;
}

// The whole window holds exactly the placed texts in their video, blanks everywhere else.
inline void ExpectWindow(const Console& screen, const std::vector<Placed>& placed,
                         const char* what) {
  const int width = screen.WindowWidth(), height = screen.WindowHeight();
  std::vector<std::string> text(static_cast<size_t>(height), std::string(width, ' '));
  std::vector<std::string> video(static_cast<size_t>(height), std::string(width, '.'));
  for (const Placed& p : placed) {
    const std::string bytes = Cp437Of(p.text);
    for (size_t i = 0; i < bytes.size(); ++i) {
      const int col = p.col + static_cast<int>(i);
      ASSERT_LE(col, width) << what;
      text[static_cast<size_t>(p.row - 1)][static_cast<size_t>(col - 1)] = bytes[i];
      video[static_cast<size_t>(p.row - 1)][static_cast<size_t>(col - 1)] = p.reverse ? 'R' : '.';
    }
  }
  for (int row = 1; row <= height; ++row) {
    std::string shownVideo;
    for (int col = 1; col <= width; ++col)
      shownVideo.push_back(screen.WindowAttr(col, row) == 0x70 ? 'R' : '.');
    EXPECT_EQ(Cp437String(screen.WindowText(1, row, width)),
              Cp437String(text[static_cast<size_t>(row - 1)]))
        << what << ", row " << row;
    EXPECT_EQ(shownVideo, video[static_cast<size_t>(row - 1)]) << what << ", video of row " << row;
  }
}

// What the operator saw whenever a key was asked for.
struct Sightings {
  bool linkError = false;
  std::string errorRow;  // row 20 under "MA1000 Error message :-"
  bool errorRowReverse = false;
  std::string openRow;  // row 13: what the kit reported when the port would not open
  std::vector<std::string> screens;
};

// Records every screen, and what the link error screen showed, each time a key is read.
inline void Watch(test::Harness& h, Sightings& seen) {
  h.keys.OnRead([&h, &seen](int) {
    seen.screens.push_back(h.Dump());
    if (h.Text(12, 10, 45) == " Reset MA1000, check cables and try again.   " &&
        h.IsReverse(12, 10) &&
        h.Text(12, 11, 45) == "           Hit a key to continue...          ") {
      seen.linkError = true;
      seen.openRow = h.Text(12, 13, 20);
      if (h.Text(2, 19, 23) == "MA1000 Error message :-") {
        seen.errorRow = h.Text(2, 20, 76);
        seen.errorRowReverse = h.IsReverse(2, 20);
      }
    }
  });
}

class Operations : public ::testing::Test {
 protected:
  Operations() { Use(Radio7370); }
  void Use(RadioType type) {
    h.PrepareState(type);
    peer.Install(h.serial);
    peer.InsertPart(PartOf(type, 7));
    Watch(h, seen);
  }
  bool Saw(const std::string& text) const {
    for (const auto& s : seen.screens)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
  fs::path C(const std::string& name) const { return h.DriveRoot('C') / name; }
  void SetImage(const std::vector<uint8_t>& bytes) {
    std::copy(bytes.begin(), bytes.end(), h.state.eprom.image.begin());
  }

  test::Harness h;
  FakeMa1000 peer{h.clock};
  Sightings seen;
};

// What the MA1000 may send instead of starting the transfer of a W or an R: its error text,
// read every way the line can bring it.
struct Refusal {
  const char* what;
  std::string sent;
  std::string shown;  // the start of row 20 under "MA1000 Error message :-"
};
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
  RefusedTransfer(const Refusal& refusal, const std::string& command) : refusal_(refusal) {
    peer.Install(hh.serial);
    hh.PrepareState(Radio7370);
    peer.On(command, PeerReply{true, '.', refusal.sent, 20});
    peer.onCommand = [this, command](const std::string& line) {
      if (line == command) atCommandMs = hh.clock.NowMs();
    };
    Watch(hh, seen);
    hh.keys.Enter();
    hh.keys.Key(' ');
  }
  // The text under "MA1000 Error message :-" at once, not after the minute of a silent
  // receiver, and no key left over.
  void ExpectTheTextShownAtOnce() {
    EXPECT_TRUE(seen.linkError);
    EXPECT_EQ(seen.errorRow.substr(0, refusal_.shown.size()), refusal_.shown);
    EXPECT_TRUE(seen.errorRowReverse);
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

}  // namespace tavir::ops_test
