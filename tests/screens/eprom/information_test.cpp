/*
 * Checks what ShowEpromInformation draws for a prepared state and EpromInfo, reading text and
 * video back from the harness screen. Keys are queued before the call, and an OnRead hook looks at
 * the screen each time the program asks for one, which is how the separate pages are seen. The
 * screen keeps its last picture after the return, so many checks are made then. Tests that loop
 * over cases build a new Harness for each, so that no channels, keys or text carry over.
 */
#include "screens/eprom/information.h"

#include <gtest/gtest.h>

#include "support/eprom_fixtures.h"
#include "support/harness.h"

namespace tavir {
namespace {

class InformationScreen : public ::testing::Test {
 protected:
  test::Harness h;
  EpromInfo info;

  // Values for a plain EPROM, which a test changes before the screen is shown. The order text is
  // padded to 20 characters and the serial fills 10, the widths the placeholder test compares.
  void SetUp() override {
    info.headingText = "TAVIR HF SSB TRANSCEIVER";
    info.titleText = "CHANNEL EPROM";
    info.versionText = "V3.22";
    info.versionNote = "Issue 3";
    info.radioTypeText = "Land Mobile";
    info.orderText = "ORDER-0001          ";
    info.serialText = "SN12345678";
    h.state.eprom.epromId = "52-83417";
  }
  // Call this once in a test, since the dates are appended to those already in info. InsertAfter
  // moves n on to the node it adds, so the numbers 1, 2, 3 go to the new nodes and not to the
  // head.
  void Prepare(RadioType type, int channels, int dates) {
    h.PrepareState(type);
    ChannelNode* n = h.state.work.workingList.head();
    for (int i = 0; i < channels; ++i) {
      InsertAfter(n, type);
      n->record.channelNumber = static_cast<uint16_t>(i + 1);
    }
    // Each date differs in year, month, day and minute, so a wrong entry is noticed: i = 1 gives
    // 02/02/1993 10:01:00.
    for (int i = 0; i < dates; ++i)
      info.dates.push_back(DateText(DateTime{1992 + i, 1 + i % 12, 1 + i, 10, i, 0}));
    // The count is a field of its own and has to agree with the vector.
    info.dateCount = dates;
  }
  // Runs the screen; each key press is preceded by a look at the screen.
  std::vector<std::string> Run(int keys) {
    // One dump is kept for each key read, so the size of the result tells how often the screen
    // waited. A key left in the queue would mean that it returned too early.
    std::vector<std::string> pages;
    for (int i = 0; i < keys; ++i) h.keys.Key(' ');
    h.keys.OnRead([&](int) { pages.push_back(h.Dump()); });
    ShowEpromInformation(h.state, h.sv(), info);
    EXPECT_EQ(h.keys.Remaining(), 0u);
    return pages;
  }
};

TEST_F(InformationScreen, ShowsEveryLineInItsPlace) {
  Prepare(Radio7370, 3, 3);
  // With option H this 7370 shows the suffix 4XX; the suffix test leaves the option alone and
  // expects 1XX for the same model.
  h.state.work.configuration.optionH = true;
  h.keys.Key(' ');
  h.keys.OnRead([&](int) {
    EXPECT_EQ(h.Text(30, 4, 20), " EPROM Information. ");
    EXPECT_TRUE(h.IsReverse(30, 4));
    EXPECT_EQ(h.Text(10, 6, 24), "TAVIR HF SSB TRANSCEIVER");
    EXPECT_EQ(h.Text(10, 7, 32), "EPROM ID         : 52-83417-4XX ");
    // The value starts in column 29 and the id has eight characters, so column 37 holds the dash
    // of the suffix, which is in normal video.
    EXPECT_FALSE(h.IsReverse(37, 7));
    EXPECT_EQ(h.Text(10, 8, 32), "Title            : CHANNEL EPROM");
    EXPECT_EQ(h.Text(10, 9, 37), "Version          : V3.22      Issue 3");
    EXPECT_EQ(h.Text(10, 10, 30), "Radio Type       : Land Mobile");
    EXPECT_EQ(h.Text(10, 11, 39), "Order Number     : ORDER-0001          ");
    EXPECT_EQ(h.Text(10, 12, 29), "Serial Number    : SN12345678");
    EXPECT_EQ(h.Text(10, 13, 22), "No. of Channels  :   3");
    // The count is right-aligned in columns 29 to 31. Column 29 is a leading blank here, so the
    // reverse video covers the padding too.
    EXPECT_TRUE(h.IsReverse(29, 13));
    EXPECT_EQ(h.Text(10, 14, 66),
              "Channels were programmed into the EPROM on the following dates :  ");
    EXPECT_EQ(h.Text(25, 15, 25), " 1  02/02/1993   10:01:00");
    EXPECT_EQ(h.Text(25, 16, 25), " 2  03/03/1994   10:02:00");
    EXPECT_EQ(h.Text(25, 17, 25), std::string(25, ' '));
    EXPECT_EQ(h.Text(20, 22, 37), " Hit any key to return to main menu. ");
    EXPECT_TRUE(h.IsReverse(20, 22));
  });
  ShowEpromInformation(h.state, h.sv(), info);
  // The checks above run inside the hook; without a key read they would be skipped unnoticed.
  EXPECT_EQ(h.keys.ReadCount(), 1);
}

TEST_F(InformationScreen, PlaceholdersHideBothNumbers) {
  struct Case {
    const char* order;
    const char* serial;
    bool shown;
  };
  // One placeholder is enough to blank both numbers. The match is on the whole padded text: in the
  // last case both are shifted one column to the left and are shown as they stand.
  const Case cases[] = {
      {"           K.64318.B", "SN12345678", false},
      {"ORDER-0001          ", "     R4512", false},
      {"           K.64318.B", "     R4512", false},
      {"          K.64318.B ", "    R4512 ", true},
  };
  for (const Case& c : cases) {
    test::Harness hh;
    hh.PrepareState(Radio7370);
    EpromInfo i = info;
    i.orderText = c.order;
    i.serialText = c.serial;
    hh.keys.Key(' ');
    hh.keys.OnRead([&](int) {
      EXPECT_EQ(hh.Text(29, 11, 20), c.shown ? std::string(c.order) : std::string(20, ' '));
      EXPECT_EQ(hh.Text(29, 12, 10), c.shown ? std::string(c.serial) : std::string(10, ' '));
      // The label stays when the value is blanked.
      EXPECT_EQ(hh.Text(10, 11, 19), "Order Number     : ");
    });
    ShowEpromInformation(hh.state, hh.sv(), i);
  }
}

TEST_F(InformationScreen, NoChannelsStillListsLaterDates) {
  Prepare(Radio7340, 0, 3);
  const auto pages = Run(1);
  ASSERT_EQ(pages.size(), 1u);
  // The message takes the row of the heading above the dates, but the dates keep their rows: entry
  // 2 is still on row 16.
  EXPECT_EQ(h.Text(10, 14, 38), "No channels are in use in this EPROM !");
  EXPECT_EQ(h.Text(10, 13, 22), "No. of Channels  :   0");
  EXPECT_EQ(h.Text(25, 16, 25), " 2  03/03/1994   10:02:00");
  EXPECT_FALSE(h.ScreenHas("Pre-Issue"));
}

TEST_F(InformationScreen, PreIssueNoteOnlyFor7340ModelsWithoutHistory) {
  struct Case {
    RadioType type;
    int dates;
    bool note;
  };
  // As the first date is not listed, a history of one date has as little to show as an empty one,
  // and both bring the note. With two dates there is a line to list and the note is gone.
  const Case cases[] = {{Radio7340, 0, true},
                        {Radio7340S, 1, true},
                        {Radio7340, 2, false},
                        {Radio7370, 0, false},
                        {Radio7340B, 0, false}};
  for (const Case& c : cases) {
    test::Harness hh;
    hh.PrepareState(c.type);
    ChannelNode* n = hh.state.work.workingList.head();
    InsertAfter(n, c.type);
    n->record.channelNumber = 1;
    EpromInfo i = info;
    for (int d = 0; d < c.dates; ++d) i.dates.push_back("01/01/1990   00:00:00");
    i.dateCount = c.dates;
    hh.keys.Key(' ');
    ShowEpromInformation(hh.state, hh.sv(), i);
    EXPECT_EQ(
        hh.Text(12, 17, 67) == "The programming history is not available for Pre-Issue 3.0 EPROMs.",
        c.note)
        << ModelName(c.type) << " " << c.dates;
  }
}

TEST_F(InformationScreen, DatesPageAfterEverySixthWhenThereAreMore) {
  struct Case {
    int dates;  // in the history; the first is not listed
    int keys;
  };
  // A page has six entries, on rows 15 to 20. Eight dates make seven entries: six, a pause, then
  // entry 7 on row 15 and the closing key, which is two keys.
  for (const Case c : {Case{7, 1}, Case{8, 2}, Case{13, 3}, Case{1, 1}, Case{0, 1}}) {
    test::Harness hh;
    hh.PrepareState(Radio7370);
    ChannelNode* n = hh.state.work.workingList.head();
    InsertAfter(n, Radio7370);
    n->record.channelNumber = 1;
    EpromInfo i = info;
    for (int d = 0; d < c.dates; ++d)
      i.dates.push_back(DateText(DateTime{1990 + d, 1, 1, 0, 0, 0}));
    i.dateCount = c.dates;
    std::vector<std::string> firsts;
    std::vector<bool> paging;
    for (int k = 0; k < c.keys; ++k) hh.keys.Key(' ');
    hh.keys.OnRead([&](int) {
      firsts.push_back(hh.Text(25, 15, 25));
      paging.push_back(hh.Text(24, 22, 24) == "Hit a key to continue...");
    });
    ShowEpromInformation(hh.state, hh.sv(), i);
    ASSERT_EQ(static_cast<int>(firsts.size()), c.keys) << c.dates;
    for (int k = 0; k + 1 < c.keys; ++k) {
      EXPECT_TRUE(paging[k]) << c.dates;
      // Pages that end in a pause start with entry 1 or entry 7; the cases have at most two such
      // pages.
      EXPECT_EQ(firsts[k],
                (k == 0 ? " 1  01/01/1991" : " 7  01/01/1997") + std::string("   00:00:00"));
    }
    EXPECT_FALSE(paging.back());
    if (c.dates == 8) {
      EXPECT_EQ(firsts.back(), " 7  01/01/1997   00:00:00");  // the second page: entry 7 alone
      // Entry 2 stood on this row on the first page, so blanks show that the old rows are cleared.
      EXPECT_EQ(hh.Text(25, 16, 4), "    ");
    }
    if (c.dates == 13) {
      EXPECT_EQ(firsts.back(), std::string(25, ' '));  // twelve entries: an empty last page
    }
    if (c.dates == 7) {
      EXPECT_EQ(hh.Text(25, 20, 25), " 6  01/01/1996   00:00:00");
    }
  }
}

TEST_F(InformationScreen, SuffixFollowsTheIdWhateverItsLength) {
  struct Case {
    RadioType type;
    const char* id;
    const char* shown;
  };
  // At most eight characters of the id are used: 52-83417-EXTRA is cut to 52-83417 before the
  // suffix is added. A shorter id is followed by the suffix at once, and blanks fill the rest of
  // the 12 columns.
  const Case cases[] = {{Radio7370, "5283", "5283-1XX    "},
                        {Radio7370S, "52-83417-EXTRA", "52-83417-1XX"},
                        {Radio7340, "52-83001", "52-83001-XXX"},
                        {Radio7340S, "", "-XXX        "}};
  for (const Case& c : cases) {
    test::Harness hh;
    hh.PrepareState(c.type);
    hh.state.eprom.epromId = c.id;
    hh.keys.Key(' ');
    ShowEpromInformation(hh.state, hh.sv(), info);
    EXPECT_EQ(hh.Text(29, 7, 12), c.shown);
  }
}

TEST_F(InformationScreen, TextsFromTheEpromAreDrawnNeverObeyed) {
  Prepare(Radio7370, 1, 0);
  // The heading has an escape sequence that clears a terminal and the title a bell. The cells must
  // hold these bytes as characters, and the bell must not reach the sound.
  info.headingText = "A\x1b[2J\r\nB";
  info.titleText = "\a\b\x0C";
  Run(1);
  EXPECT_EQ(h.Text(10, 6, 8), "A\x1b[2J\r\nB");
  EXPECT_EQ(h.Text(29, 8, 3), "\a\b\x0C");
  EXPECT_TRUE(h.sound.tones.empty());
}

}  // namespace
}  // namespace tavir
