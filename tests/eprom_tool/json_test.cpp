// --json: each command's one object, read back by nlohmann-json's strict parser.
#include <gtest/gtest.h>

#include "channels/tones.h"
#include "eprom_tool/json_writer.h"
#include "json_reader.h"
#include "tool_fixture.h"

namespace tavir::tool::testing {
namespace {

// The characters a byte string stands for in the JSON: valid UTF-8 as it is, every other
// byte as the character of its number.
std::string Latin1(const std::string& bytes) {
  // A byte of 0x80 and more becomes two UTF-8 bytes, so the result can be longer than the input;
  // ASCII passes through unchanged.
  std::string out;
  // Taken as unsigned: where char is signed, 0xE9 would be negative and pass the test for ASCII.
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      // The top two bits go into the lead byte, the low six into the next; >> binds tighter than
      // |. 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
      out.push_back(static_cast<char>(0xC0 | c >> 6));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Failures are recorded with EXPECT and ADD_FAILURE because gtest's ASSERT macros need a function
// returning void. After a parse failure the caller gets a Null value, so its first lookup by name
// throws and ends the test there.
JsonValue ParseOne(const ToolRun& r) {
  // One object on one line.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
  try {
    return JsonReader::Parse(r.out);
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what() << "\n" << r.out;
    return {};
  }
}

TEST(JsonString, EveryByteGivesValidJsonThatReadsBackToItsCharacter) {
  // Each byte alone between two letters: a byte of 0x80 and more is then never valid UTF-8.
  for (int b = 0; b < 256; ++b) {
    // The byte is appended as a char, so the 0 of the first round stays in the string instead of
    // ending it.
    const std::string bytes = std::string("a") + static_cast<char>(b) + "z";
    const std::string json = JsonString(bytes);
    JsonValue v;
    ASSERT_NO_THROW(v = JsonReader::Parse(json)) << "byte " << b << ": " << json;
    EXPECT_EQ(v.text, Latin1(bytes)) << "byte " << b;
    // Nothing of the text stands in the JSON unescaped that a reader would take otherwise.
    for (unsigned char c : json) EXPECT_TRUE(c >= 0x20 && c != 0x7F) << "byte " << b;
  }
  // Valid UTF-8 is kept; an overlong form, a surrogate, a cut sequence and a code above
  // U+10FFFF are bytes.
  const std::string valid = "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80";
  // One character each of two, three and four bytes, with blanks between: all must come back byte
  // for byte.
  EXPECT_EQ(JsonReader::Parse(JsonString(valid)).text, valid);
  for (const std::string bad :
       {"\xC0\x80", "\xED\xA0\x80", "\xE2\x82", "\xF4\x90\x80\x80", "\x80\xBF", "\xF8"}) {
    // Every byte of a refused sequence comes back as its own character: the cut E2 82 reads as C3
    // A2 C2 82.
    EXPECT_EQ(JsonReader::Parse(JsonString(bad)).text, Latin1(bad));
  }
}

TEST(JsonReader, RefusesWhatAStrictParserRefuses) {
  // The parsed value is a temporary and [] returns references into it; they hold only because the
  // comparison ends within the same expression. The newline after the object counts as a blank.
  EXPECT_EQ(JsonReader::Parse(" {\"a\":[1,2.5,\"\\u00e9\"],\"b\":null}\n")["a"][2].text,
            "\xC3\xA9");
  for (const std::string bad : {"{\"a\":1,\"a\":2}", "[1,]", "{\"a\":1,}", "\"\x80\"", "\"a\x01\"",
                                "\"\\ud800\"", "\"\\x41\"", "{} {}", "01", "'a'", "{\"a\":1"}) {
    // The name given twice is refused by the reader's own callback, the others by nlohmann's
    // parser, whose exceptions Parse turns into the same std::runtime_error.
    EXPECT_THROW(JsonReader::Parse(bad), std::runtime_error) << bad;
  }
}

TEST_F(ToolTest, AFileNameOfEveryByteGivesValidJson) {
  // Every byte a Linux file name can hold, in one name.
  std::string name;
  // A zero byte would end the path and a slash would split it. The other 254 bytes still fit the
  // usual limit of 255 for a name.
  for (int b = 1; b < 256; ++b)
    if (b != '/') name.push_back(static_cast<char>(b));
  std::filesystem::copy_file(Image(Radio7340, "p.bin"), Path(name));
  for (const char* command : {"info", "channels"}) {
    const ToolRun r = Run({command, Path(name), "--json"});
    ASSERT_EQ(r.status, 0) << command << ": " << r.err;
    EXPECT_EQ(ParseOne(r)["file"].text, Latin1(Path(name))) << command;
  }
}

TEST_F(ToolTest, InfoAndChannelsAsJsonCarryTheTextsTheConfigurationAndTheChannels) {
  mkimage::FactoryPlan plan;
  plan.type = Radio7370;
  plan.channels = mkimage::SampleChannels(Radio7370, 4, 3);
  // Texts of the part with every kind of awkward byte.
  plan.heading = std::string("A\"B\\C\x01\x1F\x7F\x80\xE9\xFF", 11) + " /";
  // The higher tone stands first here, so the checks below can tell the sorted lower_hz and
  // higher_hz from tone_a, which keeps the stored order.
  plan.configuration.twoTonePairs[3] = TonePair{HzToDivisor(2800), HzToDivisor(300)};
  plan.configuration.optionSN = true;
  mkimage::ProgrammingRun run;
  run.channels = mkimage::SampleChannels(Radio7370, 1, 7, 9);
  run.date = DateTime{1999, 2, 3, 4, 5, 6};
  plan.runs.push_back(run);
  WriteBytes(Path("p.bin"), mkimage::DataFile(mkimage::BuildFactoryImage(plan), 64));

  const ToolRun r = Run({"info", Path("p.bin"), "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const JsonValue v = ParseOne(r);
  EXPECT_EQ(v["file"].text, Path("p.bin"));
  EXPECT_EQ(v["model"].text, "7370");
  EXPECT_TRUE(v["model_from_image"].boolean);
  // The heading's last three awkward bytes are not valid UTF-8, so 80, E9 and FF are expected as
  // C2 80, C3 A9 and C3 BF.
  EXPECT_EQ(v["heading"].text, Latin1(plan.heading));
  // The plan's 4 channels and the 1 of the later programming run.
  EXPECT_EQ(v["channels"].number, 5);
  ASSERT_EQ(v["dates"].items.size(), 2u);
  // The second date is that of the run, written day first: 3 February 1999.
  EXPECT_EQ(v["dates"][1].text, "03/02/1999   04:05:06");
  EXPECT_TRUE(v["verification"]["passed"].boolean);
  EXPECT_EQ(v["verification"]["text"].text, "passed");
  // Used and free space add up to the 32 KiB image, not to the 64 KiB of a whole 7370 part.
  EXPECT_EQ(v["space"]["used"].number + v["space"]["free"].number, 32768);
  const JsonValue& config = v["configuration"];
  EXPECT_TRUE(config["option_sn"].boolean);
  ASSERT_EQ(config["two_tone"].items.size(), 4u);
  EXPECT_EQ(config["two_tone"][0]["lower_hz"].number, 880);
  EXPECT_EQ(config["two_tone"][0]["higher_hz"].number, 1240);
  EXPECT_EQ(config["two_tone"][3]["pair"].text, "T4");
  EXPECT_EQ(config["two_tone"][3]["lower_hz"].number, 300);
  EXPECT_EQ(config["two_tone"][3]["higher_hz"].number, 2800);
  EXPECT_EQ(config["two_tone"][3]["tone_a"].number, HzToDivisor(2800));
  // A pair without tones is still listed, with 0 Hz, so the index of a pair stays its number less
  // one.
  EXPECT_EQ(config["two_tone"][2]["lower_hz"].number, 0);
  EXPECT_FALSE(v["blocks"].items.empty());

  // The channel table: the CSV's fields, channel by channel.
  const ToolRun c = Run({"channels", Path("p.bin"), "--json"});
  ASSERT_EQ(c.status, 0) << c.err;
  const JsonValue t = ParseOne(c);
  const ToolRun csv = Run({"channels", Path("p.bin"), "--csv"});
  // The sample's fields hold no comma or quote: its CSV splits at the commas.
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(csv.out);
  for (std::string line; std::getline(lines, line);) {
    // std::getline takes off only the line feed; a carriage return left before it would become
    // part of the last field.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Starting with one empty field keeps empty ones, at the end of a line too: "1,,x," gives four
    // fields.
    std::vector<std::string> fields(1);
    for (char ch : line) {
      if (ch == ',') {
        fields.emplace_back();
      } else {
        fields.back().push_back(ch);
      }
    }
    rows.push_back(fields);
  }
  ASSERT_GT(rows.size(), 1u);
  const std::vector<std::string>& header = rows[0];
  ASSERT_EQ(t["channels"].items.size(), rows.size() - 1);
  for (size_t i = 1; i < rows.size(); ++i) {
    // Row 0 is the header, so row i belongs to item i - 1.
    const JsonValue& ch = t["channels"][i - 1];
    ASSERT_EQ(rows[i].size(), header.size());
    // The channel is the one column compared as a JSON number. It is held as a double, and without
    // the cast std::to_string would give "1.000000" for 1.
    EXPECT_EQ(std::to_string(static_cast<int>(ch["channel"].number)), rows[i][0]);
    for (size_t k = 1; k < header.size(); ++k)
      EXPECT_EQ(ch[header[k]].text, rows[i][k]) << header[k];
  }
}

TEST_F(ToolTest, DiffAsJsonNamesTheChangesAndWhatProgrammingWrites) {
  const std::string image = Image(Radio7370, "part.bin", 4, 1);
  ASSERT_EQ(Run({"export", image, "-o", Path("PAIR")}).status, 0);
  ConfigurationRecords c;
  ASSERT_TRUE(ApplyCompanion(ReadBytes(Path("PAIR.GL3")), c));
  // Two edits to the exported companion, this pair and the option, are the 2 differences expected
  // below; the channels stay as they were.
  c.twoTonePairs[2] = TonePair{HzToDivisor(1240), HzToDivisor(880)};
  c.optionSN = true;
  const auto companion = EncodeCompanion(c);
  WriteBytes(Path("PAIR.GL3"), std::vector<uint8_t>(companion.begin(), companion.end()));

  const ToolRun r = Run({"diff", image, Path("PAIR.70"), "--json"});
  // Status 1 says that differences were found; 2 is kept for trouble.
  EXPECT_EQ(r.status, 1);
  const JsonValue v = ParseOne(r);
  EXPECT_EQ(v["differences"].number, 2);
  EXPECT_TRUE(v["removed"].items.empty());
  EXPECT_TRUE(v["added"].items.empty());
  ASSERT_EQ(v["configuration_changes"].items.size(), 2u);
  EXPECT_EQ(v["configuration_changes"][0]["what"].text, "two-tone pair T3");
  EXPECT_EQ(v["configuration_changes"][0]["from"].text, "no tones");
  EXPECT_EQ(v["configuration_changes"][0]["to"].text, "880/1240 Hz");
  EXPECT_EQ(v["configuration_b"]["two_tone"][2]["higher_hz"].number, 1240);
  const JsonValue& p = v["programming"];
  EXPECT_TRUE(p["burns"].boolean);
  EXPECT_TRUE(p["channels_written"].items.empty());
  ASSERT_EQ(p["records"].items.size(), 2u);
  EXPECT_EQ(p["records"][0]["record"].text, "general");
  EXPECT_EQ(p["records"][1]["record"].text, "two-tone");
  EXPECT_EQ(p["records"][1]["changes"][0]["to"].text, "880/1240 Hz");
  EXPECT_TRUE(p["configuration_after"]["option_sn"].boolean);

  // A pair against itself: no differences, no programming.
  const JsonValue same = ParseOne(Run({"diff", Path("PAIR.70"), Path("PAIR.70"), "--json"}));
  EXPECT_EQ(same["differences"].number, 0);
  // The member must be there with the value null: were it left out, the lookup would throw.
  EXPECT_EQ(same["programming"].kind, JsonValue::Null);
}

TEST_F(ToolTest, ArchiveCompareAndProbeAsJson) {
  std::filesystem::create_directories(Path("arc"));
  std::filesystem::copy_file(Image(Radio7370, "a.bin", 4, 0),
                             Path("arc/20261224-193005-7370-read.bin"));
  // No EPROM data, and a quote, a backslash and a newline that must not upset the JSON if the
  // error repeats them.
  WriteText(Path("arc/20261224-193006-7370-burn.bin"), "\"broken\\\n");
  const JsonValue a = ParseOne(Run({"archive", Path("arc"), "--json"}));
  EXPECT_FALSE(a["off"].boolean);
  ASSERT_EQ(a["images"].items.size(), 2u);
  // The newest image comes first: the broken file of 19:30:06 stands before the good one of
  // 19:30:05.
  EXPECT_FALSE(a["images"][0]["readable"].boolean);
  EXPECT_NE(a["images"][0]["error"].text.find("not an EPROM data file"), std::string::npos);
  EXPECT_EQ(a["images"][1]["time"].text, "2026-12-24 19:30:05");
  EXPECT_EQ(a["images"][1]["kind"].text, "read");
  EXPECT_EQ(a["images"][1]["eprom_id"].text, "52-83417-1XX");
  EXPECT_EQ(a["images"][1]["channels"].number, 4);
  EXPECT_TRUE(a["images"][1]["verifies"].boolean);
  EXPECT_TRUE(ParseOne(Run({"archive", "off", "--json"}))["off"].boolean);

  peer.InsertPart(ReadBytes(Image(Radio7370, "part.bin", 5, 1)));
  std::vector<uint8_t> file = peer.Part();
  // The changes go into a copy of the part, at bytes beyond its channel data. They only turn ones
  // into zeros, which is why the file counts as burnable. Two neighbours and one byte apart give 3
  // differing bytes in 2 ranges, the end of a range included.
  file[0xF000] = 0x7F;
  file[0xF001] = 0x00;
  file[0xF100] = 0x00;
  WriteBytes(Path("file.bin"), file);
  const ToolRun cr = Run({"compare", Path("file.bin"), "--json"});
  EXPECT_EQ(cr.status, 1);
  const JsonValue c = ParseOne(cr);
  EXPECT_FALSE(c["identical"].boolean);
  EXPECT_EQ(c["differing"].number, 3);
  ASSERT_EQ(c["ranges"].items.size(), 2u);
  EXPECT_EQ(c["ranges"][0]["from"].number, 0xF000);
  EXPECT_EQ(c["ranges"][0]["to"].number, 0xF001);
  EXPECT_EQ(c["ranges"][1]["from"].number, 0xF100);
  EXPECT_TRUE(c["burnable"].boolean);
  // On a terminal too: no progress bar in the object's way.
  terminal = true;
  // A bar in the output would make ParseOne fail, as the text would no longer be one JSON value.
  EXPECT_TRUE(ParseOne(Run({"compare", Path("part.bin"), "--json"}))["identical"].boolean);
  terminal = false;

  const ToolRun ok = Run({"probe", "--json"});
  EXPECT_EQ(ok.status, 0);
  const JsonValue p = ParseOne(ok);
  EXPECT_EQ(p["port"].text, "COM1");
  EXPECT_EQ(p["baud"].number, 9600);
  EXPECT_TRUE(p["answers"].boolean);
  EXPECT_EQ(p["seconds"].kind, JsonValue::Number);
  peer.silent = true;
  const ToolRun silent = Run({"probe", "--json"});
  EXPECT_EQ(silent.status, 2);  // the link failing is trouble
  // Even when the link fails, standard output carries one whole object; the reason in words goes
  // to standard error.
  EXPECT_FALSE(ParseOne(silent)["answers"].boolean);
  EXPECT_NE(silent.err.find("does not answer"), std::string::npos) << silent.err;
}

}  // namespace
}  // namespace tavir::tool::testing
