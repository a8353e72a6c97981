// The CSV round trip of a channel file pair, the rows import refuses, and diff.
#include <gtest/gtest.h>

#include "channels/channel_fields.h"
#include "channels/channel_list.h"
#include "eprom_tool/channel_csv.h"
#include "tool_fixture.h"

namespace tavir::tool::testing {
namespace {

const char kHeader[] = "channel,tx_khz,rx_khz,inhibited,sideband,options,two_tone\r\n";

// A pair as programmer writes it, with record bytes that no column shows set oddly.
std::string WritePair(ToolTest& t, const std::string& name, RadioType type,
                      const std::vector<ChannelRecord>& records, const ConfigurationRecords& c) {
  // The records go into the file in the order given, unsorted. The loop relies on InsertAfter
  // moving last on to the node it has just inserted; if last stayed where it was, each record
  // would overwrite the one before.
  ChannelList list;
  ChannelNode* last = list.head();
  for (const ChannelRecord& r : records) {
    InsertAfter(last, type);
    last->record = r;
  }
  WriteBytes(t.Path(name), EncodeChannelFile(list));
  const auto companion = EncodeCompanion(c);
  // The optional is dereferenced unchecked, so name must be one that has a companion: SHIP.70
  // gives SHIP.GL3 beside it.
  WriteBytes(t.Path(*CompanionName(name)),
             std::vector<uint8_t>(companion.begin(), companion.end()));
  return t.Path(name);
}

// Takes receive before transmit, the reverse of the CSV columns. A frequency is split into whole
// kHz and hundredths of a kHz: 4125 and 50 are 4125.50, 8291 and 1 are 8291.01. kBlankKHz with
// kBlankTenHz for transmit makes a simplex channel.
ChannelRecord Channel(RadioType type, uint16_t number, uint16_t rxKHz, uint8_t rxTen,
                      uint16_t txKHz, uint8_t txTen) {
  ChannelRecord r = ChannelRecord::Default(type);
  r.channelNumber = number;
  r.rxKHz = rxKHz;
  r.rxTenHz = rxTen;
  r.txKHz = txKHz;
  r.txTenHz = txTen;
  return r;
}

// Three unlike channels, numbered 12, 3 and 7 so that sorting them anywhere on the way would
// change the file, go out to CSV and back. The exported text is checked last, to show that the
// columns were really filled and the bytes did not all travel in the reserved one.
TEST_F(ToolTest, ExportThenImportWithTheConfigGivesThePairBackByteForByte) {
  ConfigurationRecords c;
  // Index 2 is T3, which channel 12 uses. The pair needs tones here because import refuses a
  // channel that calls with a pair without them. The numbers are divisors as stored, not Hz.
  c.twoTonePairs[2] = TonePair{1100, 1700};
  c.optionSN = true;
  std::vector<ChannelRecord> records;
  records.push_back(Channel(Radio7370, 12, 4125, 50, 4417, 25));  // duplex
  records.back().twoToneOff = 0;
  // The stored code runs against the names: T1 is 3, T2 is 2, T3 is 1, while the index into
  // twoTonePairs runs 0, 1, 2.
  records.back().twoTonePair = 1;  // T3
  // Option bits are on when zero: this one puts the W into the exported row.
  records.back().optW = 0;
  records.push_back(Channel(Radio7370, 3, 2182, 0, kBlankKHz, kBlankTenHz));  // simplex
  records.back().sideband = 0;                                                // LU
  records.back().optA = 0;
  // No column of their own shows these spare fields, so they survive the round trip through the
  // reserved column alone. Values unlike the defaults make sure that a record rebuilt from
  // defaults would not pass.
  records.back().spare0 = 0x5A;
  records.back().spare1 = 0x1234;
  records.back().spare25 = 9;
  records.push_back(Channel(Radio7370, 7, 8291, 1, kBlankKHz, kBlankTenHz));  // inhibited
  // An inhibited channel exports an empty tx_khz and "yes", and import has to turn that back into
  // the same blank transmit fields and cleared bit.
  records.back().txEnabled = 0;
  records.back().optBit21 = 0;
  const std::string pair = WritePair(*this, "SHIP.70", Radio7370, records, c);
  // The companion as programmer keeps it, whatever bytes its tail holds.
  std::vector<uint8_t> companion = ReadBytes(Path("SHIP.GL3"));
  // BACK.GL3 is compared with the companion as changed here, so import has to carry this byte over
  // from the pair named by --config; a companion encoded afresh from c would lack it.
  companion[20] = 0x42;
  WriteBytes(Path("SHIP.GL3"), companion);

  const ToolRun exported = Run({"export", pair});
  ASSERT_EQ(exported.status, 0) << exported.err;
  WriteText(Path("ship.csv"), exported.out);
  const ToolRun imported =
      Run({"import", Path("ship.csv"), "--model", "7370", "--config", pair, "-o", Path("BACK")});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(ReadBytes(Path("BACK.70")), ReadBytes(pair));
  EXPECT_EQ(ReadBytes(Path("BACK.GL3")), companion);
  EXPECT_NE(exported.out.find("\r\n12,4417.25,4125.50,no,U,W,T3,"), std::string::npos)
      << exported.out;
  EXPECT_NE(exported.out.find("\r\n7,,8291.01,yes,U,,,"), std::string::npos);
}

// The reserved column keeps the byte that holds the two-tone pair as the part had it; the
// two_tone column is what the user edits, and its pair is the one taken.
TEST_F(ToolTest, ImportTakesTheTwoTonePairOfItsColumnOverTheReservedBytes) {
  // Both pairs have tones, so import can accept T1 as well as T2 and the outcome depends on which
  // column it believes.
  ConfigurationRecords c;
  c.twoTonePairs[0] = TonePair{1100, 1700};
  c.twoTonePairs[1] = TonePair{1200, 1800};
  std::vector<ChannelRecord> records = {Channel(Radio7370, 4, 4125, 50, 4417, 25)};
  records[0].twoToneOff = 0;
  records[0].twoTonePair = 3;  // T1
  const std::string pair = WritePair(*this, "TONE.70", Radio7370, records, c);
  const ToolRun exported = Run({"export", pair});
  ASSERT_EQ(exported.status, 0) << exported.err;
  std::string csv = exported.out;
  const size_t t1 = csv.find("\r\n4,4417.25,4125.50,no,U,,T1,");
  ASSERT_NE(t1, std::string::npos) << csv;
  // The search starts at the row of channel 4, and just the two_tone field is replaced. The
  // reserved column still says T1, so the two columns now contradict each other.
  csv.replace(csv.find(",T1,", t1), 4, ",T2,");
  WriteText(Path("tone.csv"), csv);
  const ToolRun imported =
      Run({"import", Path("tone.csv"), "--model", "7370", "--config", pair, "-o", Path("EDIT")});
  ASSERT_EQ(imported.status, 0) << imported.err;
  const std::vector<uint8_t> file = ReadBytes(Path("EDIT.70"));
  // One channel makes exactly one record. The check must stop the test on a shorter file, since
  // FromBytes is handed a bare pointer and no length.
  ASSERT_EQ(file.size(), kChannelRecordSize);
  const ChannelRecord back = ChannelRecord::FromBytes(file.data());
  EXPECT_EQ(back.twoToneOff, 0);
  EXPECT_EQ(back.twoTonePair, 2);  // T2
  const ToolRun listed = Run({"channels", Path("EDIT.70"), "--csv"});
  EXPECT_NE(listed.out.find("\r\n4,4417.25,4125.50,no,U,,T2,"), std::string::npos) << listed.out;
}

// A CSV row without its line end, and a part of the message expected for it. The tests put the
// file name and line number in front of the reason, so a reason must begin where the message text
// begins.
struct BadRow {
  const char* row;
  const char* reason;
};

// One good row and thirteen bad ones go in together: import has to go on after each bad row, and
// the good row must not be written either. The 7370S is used because it refuses LU and O, which a
// 7370 takes, and the default configuration because its T3 has no tones.
TEST_F(ToolTest, ImportReportsEveryBadRowWithItsLineAndWritesNothing) {
  const std::vector<BadRow> bad = {
      {"0,2182.00,2182.00,no,U,,", "channel \"0\" is not a channel number from 1 to"},
      {"x,2182.00,2182.00,no,U,,", "channel \"x\""},
      {"5,30000.00,30000.00,no,U,,",
       "transmit frequency \"30000.00\" is not a frequency from 2000"},
      {"6,4000.00,99999,no,U,,", "receive frequency \"99999\""},
      {"7,4000.00,4000.00,no,LU,,", "options LU and O are not available on marine"},
      {"8,4000.00,4000.00,no,U,O,", "options LU and O are not available on marine"},
      {"9,4000.00,4000.00,no,U,,T3", "channel 9: two-tone pair T3 has no tone frequencies"},
      {"10,4000.00,4000.00,no,U,X,", "option letter X is not allowed"},
      // A letter outside ASCII is named as typed, not by its first byte.
      {"13,4000.00,4000.00,no,U,\xC3\xA9,",
       "option letter \xC3\xA9 is not allowed here (\"\xC3\xA9\")"},
      {"14,4000.00,4000.00,no,U,W\xE2\x82\xAC,", "option letter \xE2\x82\xAC is not allowed"},
      {"11,4000.00,4000.00,maybe,U,,", "inhibited \"maybe\" is not yes or no"},
      {"12,4000.00,4000.00,no,Q,,", "sideband \"Q\" is not U, L or LU"},
      {"1,4000.00,4000.00,no,U,,", "channel 1 is already on line 2"},
  };
  std::string csv = std::string(kHeader) + "1,2182.00,2182.00,no,U,,\r\n";
  for (const BadRow& b : bad) csv += std::string(b.row) + "\r\n";
  WriteText(Path("bad.csv"), csv);
  const ToolRun r =
      Run({"import", Path("bad.csv"), "--model", "7370S", "--default-config", "-o", Path("OUT")});
  EXPECT_EQ(r.status, 1);
  for (size_t i = 0; i < bad.size(); ++i) {
    const std::string expected =
        Path("bad.csv") + ":" + std::to_string(i + 3) + ": " + bad[i].reason;
    EXPECT_NE(r.err.find(expected), std::string::npos) << expected << "\n" << r.err;
  }
  EXPECT_NE(r.err.find(std::to_string(bad.size()) + " bad rows; nothing written"),
            std::string::npos);
  // Neither half of the pair may appear: a 7370S has the extension 70S and its companion GL4.
  EXPECT_FALSE(std::filesystem::exists(Path("OUT.70S")));
  EXPECT_FALSE(std::filesystem::exists(Path("OUT.GL4")));
}

TEST_F(ToolTest, ImportTakesWhatASpreadsheetSaves) {
  // "CSV UTF-8" starts with a byte order mark, blanks may stand around a header name, and a
  // formatted empty row is a row of empty fields: none of them is a channel or an error.
  const std::string header = kHeader;
  // The header becomes "channel ,tx_khz,..." behind the byte order mark, so finding the first
  // column takes both dropping the mark and trimming the blank. The empty rows have eight fields
  // against seven in the header, yet must be skipped before the field count is judged.
  const std::string csv = "\xEF\xBB\xBF" + header.substr(0, header.find(',')) + " ," +
                          header.substr(header.find(',') + 1) + "1,2182.00,2182.00,no,U,,\r\n" +
                          ",,,,,,,\r\n" + "2,4125.50,4417.25,no,L,W,T1\r\n,,,,,,,\r\n";
  WriteText(Path("sheet.csv"), csv);
  const ToolRun r = Run(
      {"import", Path("sheet.csv"), "--model", "7370S", "--default-config", "-o", Path("SHEET")});
  ASSERT_EQ(r.status, 0) << r.err;
  const ToolRun back = Run({"channels", Path("SHEET.70S")});
  EXPECT_NE(back.out.find("7370S: 2 channels"), std::string::npos) << back.out;
}

TEST_F(ToolTest, ImportKeepsToTheCapacityOfTheModel) {
  std::string csv = kHeader;
  // The limit is asked of the program instead of written here, so the test follows a change of it.
  // Channel n stands on line n + 1, so the first one too many, capacity + 1, is reported on line
  // capacity + 2.
  const int capacity = LimitsFor(Radio7370, false).maxChannels;
  for (int n = 1; n <= capacity + 1; ++n) csv += std::to_string(n) + ",4000.00,4000.00,no,U,,\r\n";
  WriteText(Path("many.csv"), csv);
  const ToolRun r =
      Run({"import", Path("many.csv"), "--model", "7370", "--default-config", "-o", Path("MANY")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(":" + std::to_string(capacity + 2) + ": more than the " +
                       std::to_string(capacity) + " channels a 7370 holds"),
            std::string::npos)
      << r.err;
}

TEST_F(ToolTest, DiffOfAnImageAndAPairListsTheChangesAndWhatProgrammingWrites) {
  std::vector<ChannelRecord> channels;
  // Receive frequencies are 4001, 4002 and 4003 kHz. The records are put into canonical form
  // before they go into both the image and the pair, so that channel 1 is the same on both sides
  // and stays out of the diff.
  for (uint16_t n = 1; n <= 3; ++n)
    channels.push_back(
        mkimage::Canonical(Channel(Radio7370, n, 4000 + n, 0, kBlankKHz, kBlankTenHz), Radio7370));
  mkimage::FactoryPlan plan;
  plan.type = Radio7370;
  plan.channels = channels;
  WriteBytes(Path("part.bin"), mkimage::DataFile(mkimage::BuildFactoryImage(plan), 64));
  // The pair: channel 2 changed, channel 3 dropped, channel 9 added.
  std::vector<ChannelRecord> edited = {channels[0], channels[1],
                                       Channel(Radio7370, 9, 6000, 0, kBlankKHz, kBlankTenHz)};
  edited[1].rxKHz = 5000;
  WritePair(*this, "EDIT.70", Radio7370, edited, ConfigurationRecords{});

  const ToolRun d = Run({"diff", Path("part.bin"), Path("EDIT.70")});
  // Exit status 1 means differences were found and 0 none, as the comparison of the pair with
  // itself shows below.
  EXPECT_EQ(d.status, 1);
  EXPECT_NE(d.out.find("kept channel 3\n"), std::string::npos) << d.out;
  EXPECT_EQ(d.out.find("removed"), std::string::npos) << d.out;
  EXPECT_NE(d.out.find("added channel 9: tx 6000.00 rx 6000.00\n"), std::string::npos) << d.out;
  EXPECT_NE(d.out.find("channel 2 rx_khz: \"4002.00\" -> \"5000.00\"\n"), std::string::npos);
  EXPECT_EQ(d.out.find("channel 1 "), std::string::npos) << d.out;
  // SELECT FILE adds the pair's channels to the EPROM's: channel 3 stays, nothing dies.
  EXPECT_NE(d.out.find("PROGRAM EPROM would write 2 channel records: 2 9, mark 0 deleted and the "
                       "programming date\n"),
            std::string::npos)
      << d.out;
  const ToolRun same = Run({"diff", Path("EDIT.70"), Path("EDIT.70")});
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(same.out, "no differences\n");
}

}  // namespace
}  // namespace tavir::tool::testing

namespace tavir::tool::testing {
namespace {

// Each text must give a single row: a line end inside quotes belongs to the field, one at the end
// of the text starts no empty row, and a last row without a line end still counts. Thus "a""b",c
// is read as the two fields a"b and c.
TEST(Csv, AQuotedFieldKeepsItsSeparatorsLineEndsAndDoubledQuotes) {
  struct Case {
    const char* text;
    char separator;
    std::vector<std::string> fields;
  };
  const std::vector<Case> cases = {
      {"\"a\"\"b\",c\r\n", ',', {"a\"b", "c"}},
      {"\"\"\"\",\"x,y\"\r\n", ',', {"\"", "x,y"}},
      {"\"a;b\";\"c\"\"\"\n", ';', {"a;b", "c\""}},
      {"\"two\r\nlines\",z", ',', {"two\r\nlines", "z"}},
  };
  for (const Case& c : cases) {
    std::vector<CsvRow> rows;
    int badLine = 0;
    ASSERT_TRUE(ParseCsv(c.text, rows, badLine, c.separator)) << c.text;
    ASSERT_EQ(rows.size(), 1u) << c.text;
    EXPECT_EQ(rows[0].fields, c.fields) << c.text;
  }
}

// Faults are collected at three levels: one per row, several in one row, and those of the file as
// a whole, which are reported with the line they were met on.
TEST_F(ToolTest, ImportReportsEveryFaultOfARowAndTheFaultsOfTheFile) {
  const std::vector<BadRow> bad = {
      // INHIBIT typed where the record sheet shows it, without the receive frequency.
      {"2,INHIBIT,,,U,,", "an inhibited channel needs its receive frequency"},
      {"3,inhibit,4000.00,no,U,,", "tx_khz INHIBIT with inhibited \"no\""},
      {"4,4125.505,4125.50,no,U,,",
       "transmit frequency \"4125.505\" has more than the two decimals the field takes"},
      {"5,4125.50,4417.255,no,U,,", "receive frequency \"4417.255\" has more than the two"},
      {"6,4000.00,4000.00,no,U,,,", "8 fields where the header has 7"},
      {"7,4000.00,4000.00,no,U", "5 fields where the header has 7"},
  };
  std::string csv = std::string(kHeader) + "1,2182.00,2182.00,no,U,,\r\n";
  for (const BadRow& b : bad) csv += std::string(b.row) + "\r\n";
  // Every fault of one row, not only its first.
  csv += "0,30000,99999,maybe,Q,X,\r\n";
  WriteText(Path("bad.csv"), csv);
  const ToolRun r =
      Run({"import", Path("bad.csv"), "--model", "7370", "--default-config", "-o", Path("OUT")});
  EXPECT_EQ(r.status, 1);
  for (size_t i = 0; i < bad.size(); ++i) {
    const std::string expected =
        Path("bad.csv") + ":" + std::to_string(i + 3) + ": " + bad[i].reason;
    EXPECT_NE(r.err.find(expected), std::string::npos) << expected << "\n" << r.err;
  }
  const std::string last = Path("bad.csv") + ":" + std::to_string(bad.size() + 3) + ": ";
  for (const char* reason :
       {"channel \"0\" is not a channel number", "inhibited \"maybe\" is not yes or no",
        "transmit frequency \"30000\" is not a frequency from", "receive frequency \"99999\"",
        "sideband \"Q\" is not U, L or LU", "option letter X is not allowed"})
    EXPECT_NE(r.err.find(last + reason), std::string::npos) << reason << "\n" << r.err;
  // Rows are counted, not faults: the last row has six faults and adds one, which makes seven.
  EXPECT_NE(r.err.find(std::to_string(bad.size() + 1) + " bad rows; nothing written"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(std::filesystem::exists(Path("OUT.70")));

  struct FileCase {
    std::string text;
    const char* says;
  };
  const std::vector<FileCase> files = {
      {"channel,tx_khz,rx_khz,TX_KHZ\r\n1,4000,4000,4000\r\n",
       ":1: the header names column tx_khz twice"},
      {"\r\nchannel,rx_khz\r\n1,4000\r\n", ":2: the header has no column tx_khz"},
      {std::string(kHeader) + "1,\"4000,4000,no,U,,\r\n", ":2: a quoted field is not closed"},
  };
  for (const FileCase& f : files) {
    WriteText(Path("file.csv"), f.text);
    const ToolRun fr =
        Run({"import", Path("file.csv"), "--model", "7370", "--default-config", "-o", Path("OUT")});
    EXPECT_EQ(fr.status, 1) << f.text;
    EXPECT_NE(fr.err.find(Path("file.csv") + f.says), std::string::npos) << fr.err;
  }
}

// LibreOffice in a language whose decimal mark is a comma saves with ';' between the fields;
// spreadsheets write a truth as TRUE or FALSE and may change the case of the header.
TEST_F(ToolTest, ImportTakesASemicolonTableWithDecimalCommasAsTheCommaTable) {
  // "O,W" has to be quoted here because its comma would otherwise split the field; with ';'
  // between the fields it stands bare. Channel 4 leaves inhibited empty, and INHIBIT in tx_khz is
  // enough to inhibit it.
  const std::string comma =
      "channel,tx_khz,rx_khz,inhibited,sideband,options,two_tone\r\n"
      "1,2182.00,2182.00,no,U,,\r\n"
      "2,4125.50,4417.25,FALSE,L,\"O,W\",T1\r\n"
      "3,,8291.01,TRUE,U,,\r\n"
      "4,INHIBIT,6215.5,,U,,\r\n"
      "5,2182.0,2182.00,no,U,,\r\n";
  const std::string semicolon =
      "Channel;TX_kHz;RX_KHZ;Inhibited;Sideband;Options;Two_Tone\r\n"
      "1;2182,00;2182,00;no;U;;\r\n"
      "2;4125,50;4417,25;false;L;O,W;T1\r\n"
      "3;;8291,01;true;U;;\r\n"
      "4;inhibit;6215,5;;U;;\r\n"
      "5;2182,00;2182,0;no;U;;\r\n";
  WriteText(Path("comma.csv"), comma);
  WriteText(Path("semicolon.csv"), semicolon);
  const ToolRun a =
      Run({"import", Path("comma.csv"), "--model", "7370", "--default-config", "-o", Path("A")});
  ASSERT_EQ(a.status, 0) << a.err;
  const ToolRun b = Run(
      {"import", Path("semicolon.csv"), "--model", "7370", "--default-config", "-o", Path("B")});
  ASSERT_EQ(b.status, 0) << b.err;
  // Comparing the files record byte for record byte covers the fields the listing below does not
  // look at.
  EXPECT_EQ(ReadBytes(Path("A.70")), ReadBytes(Path("B.70")));
  const ToolRun back = Run({"channels", Path("B.70"), "--csv"});
  // What comes back is the normal form, not what was typed: "O,W" as OW, TRUE as yes, INHIBIT as
  // an empty tx_khz, and 6215.5 as 6215.50.
  EXPECT_NE(back.out.find("\r\n2,4125.50,4417.25,no,L,OW,T1,"), std::string::npos) << back.out;
  EXPECT_NE(back.out.find("\r\n3,,8291.01,yes,U,,,"), std::string::npos) << back.out;
  EXPECT_NE(back.out.find("\r\n4,,6215.50,yes,U,,,"), std::string::npos) << back.out;
  // One frequency written two ways is a simplex channel, as it comes back from export.
  const std::vector<uint8_t> file = ReadBytes(Path("B.70"));
  ASSERT_EQ(file.size(), 5u * kChannelRecordSize);
  // Channel 5 is the fifth record, four record sizes in. Its 2182.0 and 2182.00 must be compared
  // as frequencies; compared as text they would differ and store a duplex channel.
  EXPECT_EQ(ChannelRecord::FromBytes(file.data() + 4 * kChannelRecordSize).txKHz, kBlankKHz);
}

// A decimal comma typed into a table whose fields are separated by ',' splits the frequency
// into two fields, or stays inside a quoted one: the message says what happened and how to
// mend it; a row with one field too many for another reason is not told about commas.
TEST_F(ToolTest, ImportTellsADecimalCommaInACommaTableAndSuggestsSemicolons) {
  const std::string csv = std::string(kHeader) +
                          "1,2182,00,2182,00,no,U,,\r\n"
                          "2,\"4125,50\",\"4417,25\",no,U,,\r\n"
                          "3,4000.00,4000.00,no,U,,,\r\n"
                          "4,4000.00,4000.00,no,U,,\r\n";
  WriteText(Path("comma.csv"), csv);
  const ToolRun r =
      Run({"import", Path("comma.csv"), "--model", "7370", "--default-config", "-o", Path("OUT")});
  EXPECT_EQ(r.status, 1);
  const std::string advice =
      " in a table separated by ',' a frequency takes a decimal point (4125.50), or save the "
      "table with ';' between the fields\n";
  const std::string at = Path("comma.csv") + ":";
  EXPECT_NE(r.err.find(at + "2: 9 fields where the header has 7: a decimal comma?" + advice),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find(at + "3: transmit frequency \"4125,50\" has a decimal comma:" + advice),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find(at + "3: receive frequency \"4417,25\" has a decimal comma:" + advice),
            std::string::npos)
      << r.err;
  // The line end straight after the 7 is part of the check: it shows that no advice about commas
  // follows.
  EXPECT_NE(r.err.find(at + "4: 8 fields where the header has 7\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(at + "5:"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(Path("OUT.70")));
}

// The two files differ in one byte that has no column of its own. The reserved text is twelve
// bytes in hex, and the eleventh goes from 17 to 42; a diff of the other columns alone would call
// the pairs equal.
TEST_F(ToolTest, DiffOfTwoPairsThatDifferOnlyInAReservedByteNamesIt) {
  std::vector<ChannelRecord> records = {Channel(Radio7370, 5, 4000, 0, kBlankKHz, kBlankTenHz)};
  WritePair(*this, "A.70", Radio7370, records, ConfigurationRecords{});
  records[0].spare25 = 0x42;
  WritePair(*this, "B.70", Radio7370, records, ConfigurationRecords{});
  const ToolRun d = Run({"diff", Path("A.70"), Path("B.70")});
  EXPECT_EQ(d.status, 1);
  EXPECT_NE(d.out.find("channel 5 reserved: \"00FFFF000300030101011701\" -> "
                       "\"00FFFF000300030101014201\"\n"),
            std::string::npos)
      << d.out;
}

}  // namespace
}  // namespace tavir::tool::testing
