/*
 * Checks the printed channel sheet from its smallest texts up to whole reports. The first tests
 * fix the width and content of single fields, and ChannelCell joins such fields into one cell of
 * 39 characters. ReportTest then fills a list, a configuration and the EPROM texts, has
 * WriteReport produce the sheet, and compares it line by line with rows built from the same cells.
 * Below 100 channels the sheet has two blocks; from 100 on it runs in pages of up to 80, which end
 * differently.
 */
#include "channels/record_sheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "channels/channel_list.h"
#include "channels/radio.h"

namespace tavir {
namespace {

// The report split at its CR LF line ends.
std::vector<std::string> Lines(const std::string& report) {
  // Only CR LF ends a line here, so a lone LF, a form feed or CR FF stays in the text. A report
  // that ends with CR LF gives an empty string as its last element.
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = report.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(report.substr(start));
      return lines;
    }
    lines.push_back(report.substr(start, end - start));
    start = end + 2;
  }
}

// The text is eight characters wide: kHz right-aligned in five, the point, and two digits for the
// tens of hertz. The first digit is printed even when it is 0, but a 0 in the second becomes a
// blank: 0 gives ".0 ", 60 gives ".6 " and 5 gives ".05". 0xFF does not fit two digits and prints
// as ##.
TEST(ReportTexts, FrequencyText) {
  struct Case {
    uint16_t kHz;
    uint8_t h;
    const char* text;
  };
  const Case cases[] = {
      {2000, 0, " 2000.0 "}, {2182, 50, " 2182.5 "},  {12345, 67, "12345.67"},
      {250, 5, "  250.05"},  {12345, 60, "12345.6 "}, {4125, 10, " 4125.1 "},
      {100, 99, "  100.99"}, {100, 0xFF, "  100.##"}, {0, 1, "    0.01"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReportFrequencyText(c.kHz, c.h), c.text) << c.kHz << " " << int(c.h);
}

TEST(ReportTexts, OptionsText) {
  ChannelRecord r = ChannelRecord::Default(Radio7370);
  EXPECT_EQ(OptionsText(r), std::string(16, ' '));  // upper sideband, no options
  // The option fields are inverted, so 0 switches them on. Each letter has a fixed place in the 16
  // characters, and an option that is off leaves blanks there.
  r.optA = r.optE = r.optS = r.optO = r.optW = 0;
  r.sideband = 0;
  r.twoToneOff = 0;
  r.twoTonePair = 2;
  EXPECT_EQ(OptionsText(r), "AE LU S O W T2  ");
  r.sideband = 1;
  // The pair number printed is 4 minus the code in the record, so code 2 gives T2 and code 0 gives
  // T4.
  r.twoTonePair = 0;
  EXPECT_EQ(OptionsText(r), "AE L  S O W T4  ");
  r.twoToneOff = 1;  // a pair is shown only when two-tone is on
  EXPECT_EQ(OptionsText(r), "AE L  S O W     ");
}

// A cell is the number in four columns, transmit and receive frequency in eight each and the
// options in 16, with one blank between the fields: 4 + 8 + 8 + 16 + 3 = 39.
TEST(ReportTexts, ChannelCells) {
  ChannelRecord r = ChannelRecord::Default(Radio7370);
  r.channelNumber = 7;
  r.rxKHz = 2182;
  r.rxTenHz = 50;
  r.txKHz = 4125;
  r.txTenHz = 0;
  EXPECT_EQ(ChannelCell(r), "   7  4125.0   2182.5                  ");
  // The transmit frequency is still in the record; the flag alone puts INHIBIT in its place.
  r.txEnabled = 0;  // receive only
  EXPECT_EQ(ChannelCell(r), "   7  INHIBIT  2182.5                  ");
  r.txEnabled = 1;
  r.txKHz = 0xFFFF;  // no separate transmit frequency: the receive one under TxRx
  r.channelNumber = 501;
  r.optE = 0;
  // The receive frequency moves to the first frequency column and leaves the second blank, which
  // keeps the E of the options in its column.
  EXPECT_EQ(ChannelCell(r), " 501  2182.5            E              ");
  EXPECT_EQ(ChannelCell(r).size(), 39u);
}

TEST(ReportTexts, IssueText) {
  // The issue is what follows the first V, or the whole text if there is none, with blanks taken
  // out and the end padded to six characters. "V1V2" keeps its second V, and "3.2 1" closes up to
  // "3.21".
  const std::pair<const char*, const char*> cases[] = {
      {"V3.22 ", "3.22  "}, {"3.2 1", "3.21  "},  {"      ", "      "},
      {"AV1.0", "1.0   "},  {"ISS V2", "2     "}, {"V1V2", "1V2   "},
  };
  for (const auto& [version, issue] : cases) EXPECT_EQ(IssueText(version), issue) << version;
}

TEST(ReportTexts, PrintableTextBlanksEveryControlByte) {
  // The length is given because the text contains a zero byte, which would otherwise end it. The
  // literal is split before B, since B is a hexadecimal digit and would be read as part of the
  // escape.
  EXPECT_EQ(PrintableText(std::string("A\x0c"
                                      "B\x1b[2J\x7f\r\n\x00Z",
                                      12)),
            "A B [2J    Z");
  EXPECT_EQ(PrintableText("K.64318.B"), "K.64318.B");
  EXPECT_EQ(PrintableText("\xb0\xdb"), "\xb0\xdb");  // CP437 glyphs stay
}

TEST(ReportTexts, LinesGoToThePrinterCutTo80) {
  const std::string longLine(85, 'x');
  const std::vector<std::string> lines =
      ReportLines("a\r\n\r\f" + longLine + "\r\nrow\r\n\n\r\n\f\r\n");
  // CR and FF count towards the 80 characters, which leaves room for 78 of the 85 letters. A lone
  // LF or FF remains a line of its own, and nothing is added after the last CR LF.
  const std::vector<std::string> expected = {"a", "\r\f" + std::string(78, 'x'), "row", "\n", "\f"};
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(ReportLines("no end"), std::vector<std::string>{"no end"});
  EXPECT_TRUE(ReportLines("").empty());
}

// Holds what a sheet is made from. Prepare has to come first in a test because it empties the list
// and resets the configuration; later changes to either show in the next call of Sheet.
class ReportTest : public ::testing::Test {
 protected:
  ChannelNode* Add(uint16_t number) {
    ChannelNode* ref = list.head();
    while (ref->next != nullptr) ref = ref->next;
    InsertAfter(ref, type);
    ref->record.channelNumber = number;
    // The frequencies are derived from the number so that the cells differ: channel 45 receives on
    // 2045.45 and transmits on 4045.0. The remainder keeps the last two digits between 0 and 99.
    ref->record.rxKHz = static_cast<uint16_t>(2000 + number);
    ref->record.rxTenHz = static_cast<uint8_t>(number % 100);
    ref->record.txKHz = static_cast<uint16_t>(4000 + number);
    ref->record.txTenHz = 0;
    return ref;
  }
  void Prepare(RadioType t, int channels) {
    // The type must be set before the channels are added, since Add passes it on to InsertAfter.
    type = t;
    list.NewList();
    configuration = ConfigurationRecords{};
    for (int i = 1; i <= channels; ++i) Add(static_cast<uint16_t>(i));
    // Longer than the eight characters the sheet prints, so " extra" must not appear.
    epromId = "43700123 extra";
    epromVersion = "V3.22 ";
  }
  std::string Sheet() const {
    return WriteReport(SheetSource{type, list, configuration, epromId, epromVersion});
  }
  // Counts positions from 1, which matches the channel numbers as long as Prepare alone filled the
  // list. The position must exist, as the walk does not check for the end.
  std::string Cell(int channel) const {
    const ChannelNode* n = list.first();
    for (int i = 1; i < channel; ++i) n = n->next;
    return ChannelCell(n->record);
  }

  // The channel rows of a sheet of fewer than 100 channels: block one holds 1-20 beside
  // 21-40, block two 41-70 beside 71-99; a line of one blank follows every tenth row, and
  // an LF on a line of its own marks the change of block.
  std::vector<std::string> SmallSheetRows(int n) const {
    std::vector<std::string> rows;
    const int firstBlockRows = std::min(n, 20);
    for (int r = 1; r <= firstBlockRows; ++r) {
      const int right = 20 + r;
      rows.push_back(Cell(r) + " " + (right <= std::min(n, 40) ? Cell(right) : ""));
      // At row 20 this LF must come before the blank line pushed below it, which is the order in
      // which the sheet changes blocks.
      if (r == 20 && n > 40) rows.push_back("\n");
      if (r % 10 == 0) rows.push_back(" ");
    }
    // The row count runs on from the first block, so row 21 holds channel 41 and, if there are
    // more than 70, channel 71. With 45 channels the bound is 45 - 20 = 25, which gives the five
    // rows 41 to 45.
    for (int r = 21; r <= std::min(n, 70) - 20; ++r) {
      const int left = 20 + r, right = 50 + r;
      rows.push_back(Cell(left) + " " + (n > 70 && right <= n ? Cell(right) : ""));
      if (r % 10 == 0) rows.push_back(" ");
    }
    return rows;
  }

  RadioType type = Radio7340;
  ChannelList list;
  ConfigurationRecords configuration;
  std::string epromId;
  std::string epromVersion;
};

TEST_F(ReportTest, HeaderLinesKeepTheirLabelsInColumn48) {
  Prepare(Radio7370, 3);
  configuration.serialNumber = "SN42      ";
  configuration.orderNumber = "ORDER 1             ";
  configuration.optionSN = true;
  configuration.optionH = true;  // suffix -4XX with variant B
  const std::vector<std::string> lines = Lines(Sheet());
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "TAVIR 7370 - OPTION 437HX EPROM PROGRAMMER     Selective call option");
  EXPECT_EQ(lines[2], std::string(13, ' ') + "43700123-4XX Iss 3.22             Self ident:");
  EXPECT_EQ(lines[3], "Tcvr Serial No : SN42                          Called Address:");
  EXPECT_EQ(lines[4], "Order Number   : ORDER 1                       SN: Enabled");
  // Column 48 is index 47. Starting at 40 skips the S and C letters on the left, so the first one
  // found belongs to Self, Called or SN.
  for (int i : {2, 3, 4}) EXPECT_EQ(lines[i].find_first_of("SC", 40), 47u) << lines[i];
  EXPECT_EQ(lines[7], std::string(kReportHeading) + kReportHeading);
}

TEST_F(ReportTest, ModelLinesAndIdentificationWithoutSuffixOnThe7340s) {
  struct Case {
    RadioType type;
    const char* model;
    bool suffix;
  };
  const Case cases[] = {
      {Radio7340, "TAVIR 7340 - OPTION 437HX EPROM PROGRAMMER", false},
      {Radio7340S, "TAVIR 7340S- OPTION 437HX EPROM PROGRAMMER", false},
      {Radio7340B, "TAVIR 7340B- OPTION 437HX EPROM PROGRAMMER", true},
      {Radio7370, "TAVIR 7370 - OPTION 437HX EPROM PROGRAMMER", true},
      {Radio7370S, "TAVIR 7370S- OPTION 437HX EPROM PROGRAMMER", true},
  };
  for (const auto& c : cases) {
    Prepare(c.type, 0);
    const std::vector<std::string> lines = Lines(Sheet());
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[1], std::string(c.model) + "     Selective call option");
    // The suffix takes four characters out of the padding, 11 blanks instead of 15, so the label
    // starts at index 47 either way.
    const std::string id = std::string(13, ' ') + "43700123" + (c.suffix ? "-1XX" : "") +
                           " Iss 3.22  " + (c.suffix ? "           " : "               ") +
                           "Self ident:";
    EXPECT_EQ(lines[2], id);
    EXPECT_EQ(lines[2].find("Self ident:"), 47u);
    EXPECT_EQ(lines[4], "Order Number   : --------------------");  // no SN
  }
}

TEST_F(ReportTest, NoChannels) {
  Prepare(Radio7340, 0);
  const std::vector<std::string> lines = Lines(Sheet());
  // An empty first line, four header lines, two tone lines, the heading, the message, the form
  // feed and the empty rest after it make 11.
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[5], std::string(24, ' '));  // no tone in use: no " Hz"
  EXPECT_EQ(lines[6], std::string(61, ' '));
  EXPECT_EQ(lines[8], "****     NO CHANNELS ENTERED      ****  ");
  EXPECT_EQ(lines[9], "\f");
  EXPECT_EQ(lines[10], "");  // the form feed's own line end closes the file
}

TEST_F(ReportTest, SmallSheetsInTwoBlocks) {
  struct Case {
    RadioType type;
    int n;
  };
  // The counts lie around the points where the layout changes: 20 and 21 start the right column,
  // 40 and 41 the second block, and 70 and 71 its right column.
  const Case cases[] = {{Radio7340, 1},  {Radio7340, 20},  {Radio7340, 21}, {Radio7340S, 25},
                        {Radio7340, 40}, {Radio7340B, 41}, {Radio7340, 45}, {Radio7370, 70},
                        {Radio7370, 71}, {Radio7340, 99}};
  for (const auto& c : cases) {
    Prepare(c.type, c.n);
    const std::vector<std::string> lines = Lines(Sheet());
    ASSERT_GE(lines.size(), 8u) << c.n << " channels";
    // The channel rows start at index 8, behind the header, the tone lines and the heading.
    std::vector<std::string> rows(lines.begin() + 8, lines.end());
    std::vector<std::string> expected = SmallSheetRows(c.n);
    expected.push_back("\f");
    expected.push_back("");
    EXPECT_EQ(rows, expected) << c.n << " channels";
  }
}

TEST_F(ReportTest, TwentyFiveChannelsAsTheOperatorSeesThem) {
  Prepare(Radio7340S, 25);
  const std::vector<std::string> lines = Lines(Sheet());
  // Eight lines stand before the rows; 20 rows, two blank lines, the form feed and the empty rest
  // follow.
  ASSERT_EQ(lines.size(), 32u);
  // Rows 1 to 5 hold 1-5 beside 21-25, rows 6 to 20 the left column only.
  EXPECT_EQ(lines[8], Cell(1) + " " + Cell(21));
  EXPECT_EQ(lines[12], Cell(5) + " " + Cell(25));
  EXPECT_EQ(lines[13], Cell(6) + " ");
  EXPECT_EQ(lines[17], Cell(10) + " ");
  EXPECT_EQ(lines[18], " ");
  EXPECT_EQ(lines[28], Cell(20) + " ");
  EXPECT_EQ(lines[29], " ");
  EXPECT_EQ(lines[30], "\f");
}

TEST_F(ReportTest, FortyFiveChannelsStartTheSecondBlockAtChannel41) {
  Prepare(Radio7340, 45);
  const std::string report = Sheet();
  const std::vector<std::string> lines = Lines(report);
  ASSERT_EQ(lines.size(), 38u);
  EXPECT_EQ(lines[28], Cell(20) + " " + Cell(40));
  EXPECT_EQ(lines[29], "\n");
  EXPECT_EQ(lines[30], " ");
  EXPECT_EQ(lines[31], Cell(41) + " ");
  EXPECT_EQ(lines[35], Cell(45) + " ");
  EXPECT_EQ(lines[36], "\f");
  // Looks at the raw report, so the bytes at the change of block are checked without relying on
  // how Lines splits them.
  EXPECT_NE(report.find(Cell(40) + "\r\n\n\r\n \r\n" + Cell(41)), std::string::npos);
}

TEST_F(ReportTest, PagesOfEightyFromOneHundredChannelsOn) {
  // The counts vary what the last page holds: 120 leaves 40 channels for a single column, 121
  // leaves 41 and so needs a second one, 160 fills two pages exactly, and 501 leaves 21 after six
  // full pages.
  for (int n : {100, 119, 120, 121, 150, 160, 161, 501}) {
    Prepare(Radio7370, n);
    const std::string report = Sheet();
    // Independently of the line view: the heading once per page, and the sheet closes
    // with two form feeds.
    size_t headings = 0;
    for (size_t at = report.find(kReportHeading); at != std::string::npos;
         at = report.find(kReportHeading, at + 1))
      ++headings;
    const std::vector<std::string> lines = Lines(report);
    ASSERT_GE(lines.size(), 8u) << n;
    // The first seven lines are copied from the sheet itself, so this test compares only what
    // follows; the header has its own tests.
    std::vector<std::string> expected(lines.begin(), lines.begin() + 7);
    expected.push_back(std::string(kReportHeading) + kReportHeading);
    int p = 0, pages = 0;
    // A page ends with CR FF and no CR LF, so Lines shows those two characters at the front of
    // whatever is printed next.
    std::string pending;  // the page end that joins the next line
    while (p < n) {
      ++pages;
      const int r = n - p;
      // Two columns are used only when more than 40 channels remain. With 121, page one takes 80,
      // and the 41 left become 40 rows with a single channel on the right.
      if (r > 40) {
        const int right = std::min(r - 40, 40);
        for (int i = 0; i < 40; ++i) {
          std::string row = pending + Cell(p + 1 + i);
          pending.clear();
          // Without a right neighbour the row ends at its cell; the sheets below 100 channels
          // still add the blank there.
          if (i < right) row += " " + Cell(p + 41 + i);
          expected.push_back(row);
          if ((i + 1) % 10 == 0) expected.push_back("");
        }
        p += 40 + right;
        pending = "\r\f";
      } else {
        for (int i = 0; i < r; ++i) {
          // In a single column the page end follows the last row directly, and no empty line comes
          // after each tenth row.
          expected.push_back(pending + Cell(p + 1 + i) + (i == r - 1 ? "\r\f" : ""));
          pending.clear();
        }
        p = n;
      }
      if (p < n) {
        expected.push_back(pending + kReportHeading + kReportHeading);
        expected.push_back("");
        pending.clear();
      }
    }
    // Close: the last page's CR FF, then the sheet's own form feed and line end.
    if (!pending.empty()) {
      // After a two-column page the CR FF is still waiting and joins the closing form feed on a
      // line of its own. After a single column it already stands on the last row, so the form feed
      // is added to that row.
      expected.push_back(pending + "\f");
    } else {
      expected.back() += "\f";
    }
    expected.push_back("");
    EXPECT_EQ(lines, expected) << n << " channels";
    // The heading is printed once over each of the two columns, also on a page that uses only the
    // left one, hence two for each page.
    EXPECT_EQ(headings, 2u * static_cast<size_t>(pages)) << n;
    EXPECT_EQ(report.substr(report.size() - 5), "\r\f\f\r\n") << n;
  }
}

TEST_F(ReportTest, OneHundredChannels) {
  Prepare(Radio7370, 100);
  const std::vector<std::string> lines = Lines(Sheet());
  // Eight lines, 40 rows with four empty lines between and after them, the new heading with its
  // empty line, 20 rows and the empty rest add up to 75.
  ASSERT_EQ(lines.size(), 75u);
  EXPECT_EQ(lines[8], Cell(1) + " " + Cell(41));
  EXPECT_EQ(lines[17], Cell(10) + " " + Cell(50));
  EXPECT_EQ(lines[18], "");
  EXPECT_EQ(lines[50], Cell(40) + " " + Cell(80));
  EXPECT_EQ(lines[51], "");
  EXPECT_EQ(lines[52], "\r\f" + std::string(kReportHeading) + kReportHeading);
  EXPECT_EQ(lines[53], "");
  EXPECT_EQ(lines[54], Cell(81));
  EXPECT_EQ(lines[73], Cell(100) + "\r\f\f");
}

TEST_F(ReportTest, InhibitedAndReceiveOnlyChannels) {
  Prepare(Radio7340, 2);
  list.first()->record.txEnabled = 0;
  list.first()->next->record.txKHz = 0xFFFF;
  const std::vector<std::string> lines = Lines(Sheet());
  ASSERT_EQ(lines.size(), 12u);
  // Cell and the blank before the (empty) right column.
  EXPECT_EQ(lines[8], "   1  INHIBIT  2001.01" + std::string(17 + 1, ' '));
  // The blanks are the gap and the empty receive column (9), the gap before the options (1), the
  // options (16) and the gap to the right column (1).
  EXPECT_EQ(lines[9], "   2  2002.02" + std::string(9 + 1 + 16 + 1, ' '));
}

TEST_F(ReportTest, ToneLines) {
  struct Case {
    std::vector<uint8_t> pairsUsed;  // as the records carry them: 3 T1, 2 T2, 1 T3, 0 T4
    // T1 and T3 share the first line, T2 and T4 the second. What stands before a pair depends on
    // which pairs are in use, so the table has each line with both pairs, with either one and with
    // none.
    std::string first, second;
  };
  const std::string b24(24, ' '), b45(45, ' '), b47(47, ' '), b61(61, ' ');
  // T1 880/1240, T2 880/1320 (the defaults), T3 300/2800 (which reads back as 2801), T4 a
  // single 600 Hz tone.
  const Case cases[] = {
      {{3, 2}, b47 + "T1: 880/1240 Hz", b45 + "  T2: 880/1320 Hz"},
      {{3, 2, 1, 0},
       b47 + "T1: 880/1240  T3: 300/2801 Hz",
       b45 + "  T2: 880/1320  T4: 600/   0 Hz"},
      {{1}, b24 + "T3: 300/2801 Hz", b61},
      {{0}, b24, b61 + "T4: 600/   0 Hz"},
      {{2, 0}, b24, b45 + "  T2: 880/1320  T4: 600/   0 Hz"},
      {{3}, b47 + "T1: 880/1240 Hz", b61},
      {{2}, b24, b45 + "  T2: 880/1320 Hz"},
      {{}, b24, b61},
  };
  for (const auto& c : cases) {
    Prepare(Radio7370, 0);
    // The stored values fall as the frequency rises: 5554 prints as 300 and 595 as 2801. The
    // second value of a pair is printed first.
    configuration.twoTonePairs[2] = {595, 5554};
    // The missing tone is the first value, so it prints second, as 0. The other is half of 5554
    // and prints as 600, twice the frequency.
    configuration.twoTonePairs[3] = {0xFFFF, 2777};
    uint16_t number = 1;
    for (uint8_t code : c.pairsUsed) {
      // Add sets two-tone aside, so the pair has to be switched on here as well as chosen; a code
      // alone would not count as use.
      ChannelNode* n = Add(number++);
      n->record.twoToneOff = 0;
      n->record.twoTonePair = code;
    }
    const std::vector<std::string> lines = Lines(Sheet());
    // Header, heading, one row per channel (or the no-channels line), form feed, end.
    ASSERT_EQ(lines.size(), 10 + std::max<size_t>(c.pairsUsed.size(), 1));
    EXPECT_EQ(lines[5], c.first) << c.pairsUsed.size() << " pairs used";
    EXPECT_EQ(lines[6], c.second) << c.pairsUsed.size() << " pairs used";
  }
}

TEST_F(ReportTest, UsedPairWithoutTonesIsLeftOut) {
  Prepare(Radio7370, 0);
  configuration.twoTonePairs[0] = {0xFFFF, 0xFFFF};
  ChannelNode* n = Add(1);
  n->record.twoToneOff = 0;
  n->record.twoTonePair = 3;  // T1
  const std::vector<std::string> lines = Lines(Sheet());
  ASSERT_EQ(lines.size(), 11u);
  // With both tones missing the line looks just as it does when no channel uses a pair.
  EXPECT_EQ(lines[5], std::string(24, ' '));
}

TEST_F(ReportTest, EpromTextsReachThePrinterWithoutControlBytes) {
  Prepare(Radio7370, 1);
  // The counted part is exactly the eight characters that are printed, control bytes included, so
  // the last escape must appear as a blank and "tail" not at all.
  epromId = std::string("AB\f\x1b[2J\x1b", 8) + "tail";
  epromVersion = std::string(
      "V\x1b"
      "E\r\n",
      5);
  const std::string report = Sheet();
  const std::vector<std::string> lines = Lines(report);
  ASSERT_EQ(lines.size(), 11u);
  // The escape in the version shows as a blank before the E, although IssueText removes blanks.
  // The control bytes must therefore be replaced after the issue text is formed, or that column
  // would be lost.
  EXPECT_EQ(lines[2], std::string(13, ' ') + "AB  [2J -1XX Iss  E               Self ident:");
  EXPECT_EQ(report.find('\x1b'), std::string::npos);
  // The only form feed is the one that closes the sheet.
  EXPECT_EQ(report.find('\f'), report.size() - 3);
}

}  // namespace
}  // namespace tavir
