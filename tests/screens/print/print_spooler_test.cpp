// PRINT CHANNELS through a spooler command (PROGRAMMER_PRINTER=|COMMAND), with commands
// standing in for lp: one that copies its input, one that cannot be found, one that fails
// the first time and one that always fails.
#include <gtest/gtest.h>

#include <filesystem>

#include "channels/record_sheet.h"
#include "platform/printer_command.h"
#include "screens/print/print_channels.h"
#include "support/harness.h"

namespace tavir {
namespace {

std::string Slurp(const std::filesystem::path& p) {
  if (!std::filesystem::exists(p)) return "<none>";
  const std::vector<uint8_t> b = test::ReadFile(p);
  return std::string(b.begin(), b.end());
}

TEST(PrintThroughASpooler, TheSpoolerGetsTheSheetOrTheOperatorIsAsked) {
  test::TempDir spool;
  const std::string out = "'" + (spool.path() / "spooled").string() + "'";
  const std::string flag = "'" + (spool.path() / "failed-once").string() + "'";
  enum Ask { None, Before, After };
  struct Case {
    std::string command;
    std::string keys;  // after the notice, for SELECT ACTION
    Ask ask;
    bool printed;
    const char* what;
  };
  const std::string again = "\r\r";        // PRINT AGAIN, "The printer Ok now."
  const std::string abort("\0\x4d\r", 3);  // Right, ABORT PRINT
  const Case cases[] = {
      {"cat > " + out, "", None, true, "copies its input"},
      {"tavir-no-such-spooler -d workshop", abort, Before, false, "cannot be found"},
      {"if [ -e " + flag + " ]; then cat > " + out + "; else : > " + flag +
           "; cat > /dev/null; exit 1; fi",
       again, After, true, "exits 1, then prints"},
      {"cat > /dev/null; exit 1", abort, After, false, "exits 1"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(spool.path() / "spooled");
    std::filesystem::remove(spool.path() / "failed-once");
    test::Harness h;
    h.PrepareState(Radio7370);
    ChannelNode* ref = h.state.work.workingList.head();
    for (uint16_t n = 1; n <= 45; ++n) {
      InsertAfter(ref, Radio7370);
      ref->record.channelNumber = n;
      ref->record.rxKHz = static_cast<uint16_t>(2000 + n);
    }
    const std::string orderBefore = h.state.work.configuration.orderNumber;
    CommandPrinter printer(c.command);
    Services sv{*h.ui, h.clock, *h.drives, h.serial, printer};
    bool noticeSeen = false, menuSeen = false;
    const int noticeRead = c.ask == Before ? 0 : 7;  // after the order and serial numbers
    h.keys.OnRead([&](int reads) {
      if (reads == noticeRead)
        noticeSeen = h.Text(1, 4, 37) == "The printer is either disconnected or";
      if (reads == noticeRead + 1) menuSeen = h.Text(1, 1, 16) == "SELECT ACTION   ";
    });
    if (c.ask == Before) {
      h.keys.Enter().Type(c.keys);  // nothing is typed after ABORT PRINT
    } else {
      h.keys.Type("w7\r").Type("sn4\r");
      if (c.ask == After) h.keys.Enter().Type(c.keys);
    }
    PrintChannels(h.state, sv);
    EXPECT_EQ(h.keys.Remaining(), 0u) << c.what << "\n" << h.Dump();
    EXPECT_EQ(noticeSeen, c.ask != None) << c.what;
    EXPECT_EQ(menuSeen, c.ask != None) << c.what;
    if (c.ask == Before) {
      EXPECT_EQ(h.state.work.configuration.orderNumber, orderBefore) << c.what;
    } else {
      EXPECT_EQ(h.state.work.configuration.orderNumber.substr(0, 3), "W7 ") << c.what;
    }
    const std::string paper = PaperSheet(WriteReport(SheetSourceOf(h.state)));
    EXPECT_EQ(Slurp(spool.path() / "spooled"), c.printed ? paper : "<none>") << c.what;
    EXPECT_TRUE(std::filesystem::is_empty(h.DriveRoot('C'))) << c.what;
  }
}

}  // namespace
}  // namespace tavir
