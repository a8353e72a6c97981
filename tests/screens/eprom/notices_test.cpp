/*
 * Draws each notice on a new harness and reads its lines back with their video, then checks the
 * number of tones and that no key was read. The cases hold their drawing call as a function, so
 * that one of them can place the cursor first.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "screens/eprom/decoding.h"
#include "screens/eprom/programming.h"
#include "support/harness.h"

namespace tavir {
namespace {

// The notices that stand while the program works and wait for no key: where each stands and
// in which video.
TEST(EpromNotices, TheWorkingNoticesStandInTheirPlaces) {
  // The length of the text, blanks included, sets how many columns are compared; the video is
  // checked in the first column only.
  struct Line {
    int col, row;
    std::string text;
    bool reverse;
  };
  struct Case {
    const char* name;
    std::function<void(Ui&)> show;
    std::vector<Line> lines;
    int bells;
  };
  const Case cases[] = {
      {"decoding",
       ShowDecodingPleaseWait,
       {{19, 11, " Reading and Decoding EPROM data. ", true},
        {19, 12, "         Please Wait....          ", true}},
       0},
      {"processing",
       ShowProcessingPleaseWait,
       {{10, 12, "  Reading and Processing EPROM data, Please Wait...", true}},
       0},
      {"chain",
       [](Ui& ui) {
         // This notice is drawn where the cursor stands, so the test chooses the place.
         ui.GotoXY(1, 5);
         ShowDecodeNotice(ui, DecodeNotice{DecodeNoticeKind::ChainBroken, {}});
       },
       {{1, 5, "  ERROR in block chain.. rest of EPROM not decoded ", false}},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Harness h;
    c.show(*h.ui);
    for (const Line& l : c.lines) {
      EXPECT_EQ(h.Text(l.col, l.row, static_cast<int>(l.text.size())), l.text);
      EXPECT_EQ(h.IsReverse(l.col, l.row), l.reverse);
    }
    EXPECT_EQ(h.sound.tones.size(), static_cast<size_t>(c.bells));
    EXPECT_EQ(h.keys.ReadCount(), 0);
  }
}

}  // namespace
}  // namespace tavir
