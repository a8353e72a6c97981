#include "screens/print/print_channels.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "channels/record_sheet.h"
#include "screens/print/three_channels.h"
#include "support/harness.h"

namespace tavir {
namespace {

constexpr int kUp = 72, kRight = 77, kF1 = 59, kDel = 83, kBs = 8;
const std::pair<int, int> kErrorBeep{1736, 200};

// A printer that takes a number of writes and then stops until it is mended; or one whose
// printouts do not arrive whole (a spooler command that failed) until it is mended.
class StoppingPrinter : public Printer {
 public:
  explicit StoppingPrinter(int writes, bool jobFails = false)
      : left_(writes), jobFails_(jobFails) {}
  int Status() override { return 0x90; }
  bool Write(std::string_view bytes) override {
    if (left_ == 0) return false;
    if (left_ > 0) --left_;
    printed.append(bytes);
    return true;
  }
  bool EndOfJob() override {
    ++jobs;
    return !jobFails_;
  }
  void Mend() {
    left_ = -1;
    jobFails_ = false;
  }
  std::string printed;
  int jobs = 0;

 private:
  int left_;  // -1: no end
  bool jobFails_;
};

class PrintChannelsTest : public ::testing::Test {
 protected:
  PrintChannelsTest() { print_test::PrepareThreeChannels(h); }
  bool ReportFileExists() const {
    for (const auto& e : std::filesystem::directory_iterator(h.DriveRoot('C')))
      if (e.path().filename() == "isoprint.prn") return true;
    return false;
  }
  int Beeps() const {
    int n = 0;
    for (const auto& t : h.sound.tones) n += t == kErrorBeep;
    return n;
  }
  void ExpectAt(int col, int row, std::string_view expected) const {
    EXPECT_EQ(h.Text(col, row, static_cast<int>(expected.size())), expected)
        << "at " << col << "," << row << "\n"
        << h.Dump();
  }

  test::Harness h;
};

TEST_F(PrintChannelsTest, ReadyPrinterNeedsNoCheck) {
  bool abandoned = true;
  CheckPrinter(h.state.work, h.sv(), abandoned);
  EXPECT_FALSE(abandoned);
  EXPECT_EQ(h.keys.ReadCount(), 0);
}

TEST_F(PrintChannelsTest, PrinterNotReadyAskedUntilItIs) {
  h.printer.status = 0x10;  // busy
  h.keys.OnRead([&](int reads) {
    if (reads == 0) {
      ExpectAt(1, 2, " Hit < RETURN > to continue.");
      ExpectAt(1, 4, "The printer is either disconnected or");
      ExpectAt(1, 5, "offline or out of paper.");
      ExpectAt(1, 6, "Rectify the situation if possible.");
    }
    if (reads == 2) {
      ExpectAt(1, 1, "SELECT ACTION   ");
      ExpectAt(1, 4, " [ PRINT AGAIN   ]");
      ExpectAt(21, 4, " [ ABORT PRINT   ]");
      ExpectAt(2, 15, "The printer connection and printer will");
      ExpectAt(2, 19, "the printer or printer connection.");
    }
    if (reads == 3) h.printer.status = 0x90;  // fixed before the second PRINT AGAIN
    if (reads == 4) {
      ExpectAt(1, 4, "The printer Ok now.");
      ExpectAt(1, 5, "Printing will occur next.");
    }
  });
  h.keys.Key('x').Enter();  // only RETURN leaves the notice
  h.keys.Enter();           // PRINT AGAIN: still busy, the menu comes back
  h.keys.Enter();           // PRINT AGAIN: ready now
  h.keys.Enter();           // the "Ok now" notice
  bool abandoned = true;
  CheckPrinter(h.state.work, h.sv(), abandoned);
  EXPECT_FALSE(abandoned);
  EXPECT_EQ(h.keys.Remaining(), 0u);
}

TEST_F(PrintChannelsTest, AbortOrEscWithThePrinterStillDownPrintsNothing) {
  for (std::initializer_list<int> keys :
       {std::initializer_list<int>{13, 0, kRight, 13}, {13, 27}}) {
    test::Harness fresh;
    fresh.PrepareState(Radio7340);
    fresh.printer.status = 0x18;
    fresh.keys.Codes(keys);
    const std::string order = fresh.state.work.configuration.orderNumber;
    PrintChannels(fresh.state, fresh.sv());
    EXPECT_EQ(fresh.keys.Remaining(), 0u);
    EXPECT_TRUE(fresh.printer.printed.empty());
    EXPECT_EQ(fresh.state.work.configuration.orderNumber, order);
    EXPECT_FALSE(fresh.state.work.configuration.generalChanged);
  }
}

TEST_F(PrintChannelsTest, PrinterReadyByTheTimeAbortIsChosenStillPrints) {
  h.printer.status = 0x80;
  h.keys.OnRead([&](int reads) {
    if (reads == 3) h.printer.status = 0x90;  // while ABORT PRINT is highlighted
  });
  h.keys.Enter().Extended(kRight).Enter();  // notice, ABORT PRINT
  h.keys.Enter();                           // "The printer Ok now."
  h.keys.Enter().Enter();                   // empty order and serial numbers
  PrintChannels(h.state, h.sv());
  EXPECT_EQ(h.printer.printed, WriteReport(SheetSourceOf(h.state)));
}

TEST_F(PrintChannelsTest, ReadTextFieldKeys) {
  struct Case {
    std::initializer_list<int> keys;
    int largest;
    const char* text;
    bool escaped;
    const char* screen;  // row 4 from column 19
    int cursor;
  };
  const Case cases[] = {
      {{'a', 'b', '1', 13}, 20, "AB1", false, "ab1 ", 22},
      {{0, kUp, 0, kF1, 0, kDel, 13}, 20, "H;S", false, "H;S ", 22},  // scan-code letters
      {{'a', 'b', kBs, 13}, 20, "A", false, "a   ", 20},
      {{kBs, kBs, 'z', 13}, 20, "Z", false, "z   ", 20},
      {{' ', '-', '!', '{', 9, '/', 'q', 13}, 20, "Q", false, "q   ", 20},  // outside "0".."z"
      {{'1', '2', '3', '4', 13}, 3, "124", false, "124 ", 21},              // the last one replaced
      {{'1', '2', '3', kBs, 13}, 3, "12", false, "12  ", 21},
      {{'x', 'y', 27}, 20, "XY", true, "xy  ", 21},
      {{27}, 20, "", true, "    ", 19},
      {{13}, 20, "", false, "    ", 19},
  };
  for (const auto& c : cases) {
    test::Harness fresh;
    fresh.keys.Codes(c.keys);
    int cursor = 0;
    fresh.keys.OnRead([&](int) {
      if (fresh.keys.Remaining() == 1) cursor = fresh.console.WhereX();
    });
    std::string text = "old";
    bool escaped = !c.escaped;
    ReadTextField(*fresh.ui, text, c.largest, escaped);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(escaped, c.escaped) << c.text;
    EXPECT_EQ(fresh.Text(19, 4, 4), c.screen) << c.text;
    EXPECT_EQ(cursor, c.cursor) << c.text;
    EXPECT_EQ(fresh.keys.Remaining(), 0u);
  }
}

TEST_F(PrintChannelsTest, WholeRunStoresTheNumbersPrintsTheSheetAndErasesTheFile) {
  h.keys.OnRead([&](int reads) {
    if (reads == 0) {
      ExpectAt(1, 1, " PRINT CHANNELS");
      ExpectAt(1, 2, " Enter Numbers or Letters, ESCape to EXIT. ");
      EXPECT_TRUE(h.IsReverse(2, 2));
      ExpectAt(1, 4, "Enter Order No.:  ");
      EXPECT_EQ(h.console.WhereX(), 19);
    }
    if (reads == 5) {
      ExpectAt(1, 4, "Enter Serial No.:     ");
      ExpectAt(1, 1, " PRINT CHANNELS");
    }
  });
  h.keys.Type("or-1").Enter();  // '-' is not taken
  h.keys.Type("sn42").Enter();
  PrintChannels(h.state, h.sv());
  EXPECT_EQ(h.state.work.configuration.orderNumber, "OR1                 ");
  EXPECT_EQ(h.state.work.configuration.serialNumber, "SN42      ");
  EXPECT_TRUE(h.state.work.configuration.generalChanged);
  const std::string report = WriteReport(SheetSourceOf(h.state));
  EXPECT_NE(report.find("Order Number   : OR1                 "), std::string::npos);
  EXPECT_NE(report.find("Tcvr Serial No : SN42      "), std::string::npos);
  EXPECT_EQ(h.printer.printed, report);
  EXPECT_FALSE(ReportFileExists());
  ExpectAt(8, 5, " Printing in progress. ");
  EXPECT_EQ(h.Row(1), std::string(77, ' '));
  EXPECT_EQ(Beeps(), 1);
}

TEST_F(PrintChannelsTest, LongLinesOfABigSheetAreCutTo80OnPaper) {
  h.PrepareState(Radio7370);
  ChannelNode* ref = h.state.work.workingList.head();
  for (uint16_t n = 1; n <= 120; ++n) {
    InsertAfter(ref, h.state.work.radioType);
    ref->record.channelNumber = n;
  }
  h.keys.Enter().Enter();
  PrintChannels(h.state, h.sv());
  const std::string report = WriteReport(SheetSourceOf(h.state));
  // The page end CR FF runs into the heading line, which loses its last two blanks.
  std::string expected = report;
  const std::string joined = std::string("\r\f") + kReportHeading + kReportHeading;
  const size_t at = expected.find(joined);
  ASSERT_NE(at, std::string::npos);
  expected.erase(at + 80, 2);
  EXPECT_EQ(h.printer.printed, expected);
}

TEST_F(PrintChannelsTest, EscapesAndEmptyEntries) {
  struct Case {
    std::string keys;
    const char* order;
    const char* serial;
    bool changed;
    bool printed;
  };
  const std::string dashes20(20, '-'), dashes10(10, '-');
  const Case cases[] = {
      {"\x1b", "--------------------", "----------", false, false},
      {"abc\x1b", "--------------------", "----------", true, false},  // typed, then ESC
      {"\r\x1b", "                    ", "----------", false, false},  // empty RETURN: blanks
      {"ab\rx\x1b", "AB                  ", "----------", true, false},
      {"\r\r", "                    ", "          ", false, true},
  };
  for (const auto& c : cases) {
    test::Harness fresh;
    fresh.PrepareState(Radio7340);
    fresh.keys.Type(c.keys);
    PrintChannels(fresh.state, fresh.sv());
    EXPECT_EQ(fresh.state.work.configuration.orderNumber, c.order) << c.keys;
    EXPECT_EQ(fresh.state.work.configuration.serialNumber, c.serial) << c.keys;
    EXPECT_EQ(fresh.state.work.configuration.generalChanged, c.changed) << c.keys;
    EXPECT_EQ(!fresh.printer.printed.empty(), c.printed) << c.keys;
  }
}

TEST_F(PrintChannelsTest, ReportFileThatCannotBeWrittenGivesAMessageAndIsErased) {
  // The report file's name leads to a device that is always full.
  const auto link = h.DriveRoot('C') / "isoprint.prn";
  std::filesystem::create_symlink("/dev/full", link);
  h.keys.OnRead([&](int reads) {
    if (reads == 2) {
      ExpectAt(2, 12, " Write error - disk maybe full, hit a key to continue.. ISOPRINT.PRN");
      EXPECT_TRUE(h.IsReverse(2, 12));
    }
  });
  h.keys.Enter().Enter().Key(' ');
  PrintChannels(h.state, h.sv());
  EXPECT_EQ(h.keys.Remaining(), 0u);
  EXPECT_TRUE(h.printer.printed.empty());
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

// A directory in the place of the report file (of either case, empty or not) is the
// operator's: the failed write is reported and the directory is left as it was.
TEST(PrintChannelsReportName, ADirectoryOfTheReportNameIsNeverRemoved) {
  for (const char* name : {"isoprint.prn", "ISOPRINT.PRN", "IsoPrint.Prn"}) {
    for (bool withFile : {false, true}) {
      test::Harness fresh;
      fresh.PrepareState(Radio7340);
      const auto dir = fresh.DriveRoot('C') / name;
      std::filesystem::create_directory(dir);
      if (withFile) test::WriteFile(dir / "keep.txt", {1, 2, 3});
      bool noticeShown = false;
      fresh.keys.OnRead([&](int reads) {
        if (reads == 2) noticeShown = fresh.Row(12).find("ISOPRINT.PRN") != std::string::npos;
      });
      fresh.keys.Enter().Enter().Key(' ');
      PrintChannels(fresh.state, fresh.sv());
      EXPECT_EQ(fresh.keys.Remaining(), 0u) << name;
      EXPECT_TRUE(noticeShown) << name << "\n" << fresh.Dump();
      EXPECT_TRUE(fresh.printer.printed.empty()) << name;
      EXPECT_TRUE(std::filesystem::is_directory(dir)) << name << " " << withFile;
      if (withFile) {
        EXPECT_EQ(test::ReadFile(dir / "keep.txt"), (std::vector<uint8_t>{1, 2, 3}));
      }
    }
  }
}

// A sheet that did not reach the printer whole (a line refused, or a printout the printer
// says did not arrive) is a printer that is not ready: the notice and SELECT ACTION; PRINT
// AGAIN sends the whole sheet once more, ABORT PRINT ends. The numbers typed stay, and the
// report file is erased either way.
TEST_F(PrintChannelsTest, SheetThatDidNotArriveAsksAgainAndPrintAgainSendsItWhole) {
  struct Case {
    int writes;     // lines taken before the printer stops
    bool jobFails;  // the printout as a whole did not arrive
    bool again;     // PRINT AGAIN (else ABORT PRINT)
  };
  const Case cases[] = {{0, false, true}, {3, false, true},  {3, false, false},
                        {-1, true, true}, {-1, true, false}, {0, false, false}};
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.writes) + (c.jobFails ? " failed job" : "") +
                             (c.again ? " again" : " abort");
    test::Harness fresh;
    fresh.PrepareState(Radio7340);
    StoppingPrinter printer(c.writes, c.jobFails);
    Services sv{*fresh.ui, fresh.clock, *fresh.drives, fresh.serial, printer};
    bool noticeSeen = false, menuSeen = false, okSeen = false;
    fresh.keys.OnRead([&](int reads) {
      if (reads == 7) {  // behind the seven keys of the two numbers
        noticeSeen = fresh.Text(1, 4, 37) == "The printer is either disconnected or" &&
                     fresh.Text(1, 5, 30) == "offline or out of paper.      " &&
                     fresh.Text(1, 6, 34) == "Rectify the situation if possible.";
        EXPECT_EQ(printer.jobs, 1) << what;
      }
      if (reads == 8) {
        menuSeen = fresh.Text(1, 1, 16) == "SELECT ACTION   " &&
                   fresh.Text(1, 4, 18) == " [ PRINT AGAIN   ]";
        if (c.again) printer.Mend();
      }
      if (reads == 9 && c.again)
        okSeen = fresh.Text(1, 4, 19) == "The printer Ok now." &&
                 fresh.Text(1, 5, 25) == "Printing will occur next.";
    });
    fresh.keys.Type("or9\r").Type("s1\r");  // order and serial numbers
    fresh.keys.Enter();                     // the notice
    if (c.again)
      fresh.keys.Enter().Enter();  // PRINT AGAIN, "The printer Ok now."
    else
      fresh.keys.Extended(kRight).Enter();  // ABORT PRINT
    PrintChannels(fresh.state, sv);
    EXPECT_EQ(fresh.keys.Remaining(), 0u) << what << "\n" << fresh.Dump();
    EXPECT_TRUE(noticeSeen) << what;
    EXPECT_TRUE(menuSeen) << what;
    EXPECT_EQ(okSeen, c.again) << what;

    const std::string paper = PaperSheet(WriteReport(SheetSourceOf(fresh.state)));
    const std::vector<std::string> lines = ReportLines(paper);
    std::string firstTry;
    if (c.writes < 0)
      firstTry = paper;
    else
      for (int i = 0; i < c.writes; ++i) firstTry += lines[static_cast<size_t>(i)] + "\r\n";
    EXPECT_EQ(printer.printed, c.again ? firstTry + paper : firstTry) << what;
    EXPECT_EQ(printer.jobs, c.again ? 2 : 1) << what;  // each printout is closed
    EXPECT_EQ(fresh.state.work.configuration.orderNumber.substr(0, 4), "OR9 ") << what;
    EXPECT_TRUE(std::filesystem::is_empty(fresh.DriveRoot('C'))) << what;
  }
}

}  // namespace
}  // namespace tavir
