// The habits of the field's command lines: --trace FILE (the conversation as text), -q (no
// bar, no notes), - as standard output where one file is written (and refused for a pair),
// and one coordinate for positions in the part across info, diff and compare.
#include <gtest/gtest.h>

#include <cctype>

#include "json_reader.h"
#include "tool_fixture.h"

namespace tavir::tool::testing {
namespace {

namespace fs = std::filesystem;

// One line of a trace: its time, direction and bytes, or the text of a '#' line.
struct TraceLine {
  uint64_t ms = 0;
  char direction = '#';
  std::string bytes;  // or the note
};

// A line of bytes: the time right-aligned in 10 columns, the direction, 16 columns of
// " XX" (blank past the last byte), two blanks and the bytes as characters.
std::vector<TraceLine> ParseTrace(const std::string& text) {
  constexpr size_t kHexEnd = 12 + 3 * 16;
  std::vector<TraceLine> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("# ", 0) == 0) {
      lines.push_back({0, '#', line.substr(2)});
      continue;
    }
    TraceLine t;
    bool ok = line.size() > kHexEnd + 2 && line[10] == ' ' &&
              (line[11] == '<' || line[11] == '>') && line.compare(kHexEnd, 2, "  ") == 0;
    const size_t digits = ok ? line.find_first_not_of(' ') : 0;
    ok = ok && digits < 10 && line.find_first_not_of("0123456789", digits) == 10;
    // Byte fields " XX" up to the first blank one, then only blanks.
    size_t at = 12;
    for (; ok && at < kHexEnd && line[at + 1] != ' '; at += 3) {
      const std::string field = line.substr(at, 3);
      ok = field[0] == ' ' && std::isxdigit(static_cast<unsigned char>(field[1])) &&
           std::isxdigit(static_cast<unsigned char>(field[2])) && !std::islower(field[1]) &&
           !std::islower(field[2]);
      if (ok) t.bytes += static_cast<char>(std::stoi(field.substr(1), nullptr, 16));
    }
    ok = ok && !t.bytes.empty() && line.find_first_not_of(' ', at) >= kHexEnd;
    EXPECT_TRUE(ok) << "not a trace line: " << line;
    if (!ok) continue;
    t.ms = std::stoull(line.substr(digits, 10 - digits));
    t.direction = line[11];
    // The text column shows the same bytes.
    std::string shown;
    for (unsigned char c : t.bytes) shown += c >= 32 && c < 127 ? static_cast<char>(c) : '.';
    EXPECT_EQ(line.substr(kHexEnd + 2), shown) << line;
    lines.push_back(t);
  }
  return lines;
}

TEST_F(ToolTest, TheTraceOfAReadShowsTheCommandsAndTheTransferFromStartToEnd) {
  peer.InsertPart(ReadBytes(Image(Radio7340, "factory.bin", 4, 1)));
  vclock.SetDate(DateTime{2027, 1, 3, 10, 31, 5});
  const ToolRun r = Run({"read", "--trace", Path("read.trace"), "-o", Path("part.bin")});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<uint8_t> trace = ReadBytes(Path("read.trace"));
  const std::vector<TraceLine> lines = ParseTrace(std::string(trace.begin(), trace.end()));
  ASSERT_GT(lines.size(), 10u);
  EXPECT_EQ(lines.front().bytes, "COM1 opened 2027-01-03 10:31:05");
  EXPECT_EQ(lines.back().bytes, "closed");
  // Every byte either way, in order: what was sent is what the programmer took, what was
  // received is what it sent.
  std::string sent, received;
  uint64_t last = 0;
  for (const TraceLine& t : lines) {
    if (t.direction == '#') continue;
    EXPECT_GE(t.ms, last);
    last = t.ms;
    (t.direction == '>' ? sent : received) += t.bytes;
  }
  EXPECT_EQ(sent.size(), peer.written.size());
  EXPECT_TRUE(sent == peer.written)
      << "the bytes sent differ from those the programmer took at "
      << std::mismatch(sent.begin(), sent.end(), peer.written.begin(), peer.written.end()).first -
             sent.begin();
  EXPECT_GT(last, 0u);
  // The commands, each character echoed: ESC, DS, LB, R.
  EXPECT_EQ(sent.rfind("\x1b", 0), 0u);
  const size_t ds = sent.find("DS\r\n"), lb = sent.find("LB\r\n"), rd = sent.find("R\r\n");
  ASSERT_NE(ds, std::string::npos);
  ASSERT_NE(lb, std::string::npos);
  ASSERT_NE(rd, std::string::npos);
  EXPECT_LT(ds, lb);
  EXPECT_LT(lb, rd);
  // The transfer: its first block opens a line of its own after the receiver's request,
  // and the EOT at its end is answered with ACK, the last byte sent.
  size_t request = lines.size(), firstBlock = lines.size(), eot = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    const TraceLine& t = lines[i];
    if (t.direction == '>' && (t.bytes == "C" || t.bytes == "\x15") && request == lines.size())
      request = i;
    if (t.direction == '<' && t.bytes.rfind("\x01\x01\xFE", 0) == 0 && firstBlock == lines.size())
      firstBlock = i;
    if (t.direction == '<' && t.bytes == "\x04") eot = i;
  }
  ASSERT_LT(request, lines.size());
  EXPECT_LT(request, firstBlock);
  ASSERT_LT(eot, lines.size());
  EXPECT_LT(firstBlock, eot);
  ASSERT_LT(eot + 1, lines.size());
  EXPECT_EQ(lines[eot + 1].direction, '>');
  EXPECT_EQ(lines[eot + 1].bytes, "\x06");
  EXPECT_EQ(sent.back(), '\x06');
  // 256 blocks of at least 132 bytes and the EOT.
  EXPECT_GE(received.size(), 256u * 132 + 1);

  // A trace that cannot be written is said before anything is sent.
  peer.written.clear();
  const ToolRun bad = Run({"probe", "--trace", Path("no/such/dir/t")});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("--trace " + Path("no/such/dir/t") + ": No such file or directory"),
            std::string::npos)
      << bad.err;
  EXPECT_EQ(peer.written, "");
}

TEST_F(ToolTest, QuietLeavesOutTheBarAndTheNotesOfEveryCommandThatTalksToThePart) {
  const std::string image = Image(Radio7340, "part.bin", 4, 1);
  peer.InsertPart(ReadBytes(image));
  ASSERT_EQ(Run({"export", image, "-o", Path("PAIR")}).status, 0);
  terminal = true;
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> notes;  // printed without -q, not with it
    std::string kept;                // printed either way
  };
  const Case cases[] = {
      {{"probe"}, {"open COM1 at 9600 baud", "DS: '+' after"}, "the MA1000 answers on COM1\n"},
      {{"read", "-o", Path("read.bin")}, {"\r["}, "Verification     : passed"},
      {{"compare", image}, {"\r["}, "identical to the part"},
      {{"program", Path("PAIR.40"), "--yes", "--no-verify"},
       {"\r[", "sending the image (32 KiB) to the MA1000\n", "programming the EPROM...\n"},
       "programmed: "},
  };
  int run = 0;
  for (const Case& c : cases) {
    for (const char* quiet : {"", "-q", "--quiet"}) {
      SCOPED_TRACE(c.args[0] + " " + quiet);
      std::vector<std::string> args = c.args;
      if (*quiet != 0) args.push_back(quiet);
      // Each program has something to burn: a part that holds the pair already burns nothing.
      if (c.args[0] == "program")
        args.insert(args.end(), {"--order", "RUN" + std::to_string(++run)});
      const ToolRun r = Run(args);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_NE(r.out.find(c.kept), std::string::npos) << r.out;
      for (const std::string& note : c.notes)
        EXPECT_EQ(r.out.find(note) == std::string::npos, *quiet != 0) << note << "\n" << r.out;
    }
  }
  const ToolRun probe = Run({"probe", "-q"});
  EXPECT_EQ(probe.out, "the MA1000 answers on COM1\n");
}

// "-" is standard output where a command writes one file: the file's bytes alone go there,
// and what the command says goes to standard error. A pair is two files: refused, nothing
// written anywhere.
TEST_F(ToolTest, DashIsStandardOutputForOneFileAndRefusedForAPair) {
  const std::string image = Image(Radio7340, "part.bin", 4, 1);
  peer.InsertPart(ReadBytes(image));
  terminal = true;  // no bar into the bytes all the same
  const ToolRun read = Run({"read", "-o", "-"});
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(std::vector<uint8_t>(read.out.begin(), read.out.end()), peer.Part());
  EXPECT_NE(
      read.err.find("standard output: 32768 bytes, the whole 32 KiB part as the MA1000 sent it\n"),
      std::string::npos)
      << read.err;
  EXPECT_NE(read.err.find("Verification     : passed"), std::string::npos);
  terminal = false;

  ASSERT_EQ(Run({"export", image, "-o", Path("PAIR")}).status, 0);
  const ToolRun toFile = Run({"diff", image, Path("PAIR.40"), "-o", Path("burn.bin")});
  const ToolRun diff = Run({"diff", image, Path("PAIR.40"), "-o", "-"});
  EXPECT_EQ(diff.status, toFile.status);
  EXPECT_EQ(std::vector<uint8_t>(diff.out.begin(), diff.out.end()), ReadBytes(Path("burn.bin")));
  EXPECT_EQ(diff.err, toFile.out);
  EXPECT_EQ(Run({"diff", image, Path("PAIR.40"), "-o", "-", "--json"}).status, 2);
  EXPECT_EQ(Run({"read", "-o", "-", "--trace", "-"}).status, 2);

  WriteText(Path("chans.csv"), "channel,tx_khz,rx_khz\n1,2182,2182\n");
  const std::string refused = "-o - cannot stand for a channel file pair";
  const std::vector<std::vector<std::string>> pairs = {
      {"export", image, "-o", "-"},
      {"import", Path("chans.csv"), "--model", "7340", "--default-config", "-o", "-"},
  };
  for (const auto& args : pairs) {
    SCOPED_TRACE(args[0]);
    const ToolRun r = Run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(refused), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  for (const char* name : {"-", "-.40", "-.GL0"}) EXPECT_FALSE(fs::exists(name)) << name;
}

// info, diff and compare give a position as an address in the part: the image of a 64 KiB
// part from 8000, that of a 32 KiB part from 0000, the same in the text and in --json.
TEST_F(ToolTest, InfoDiffAndCompareGiveAddressesInThePart) {
  for (const RadioType type : {Radio7340, Radio7370}) {
    SCOPED_TRACE(ModelName(type));
    const std::string image = Image(type, "part.bin", 4, 1);
    ASSERT_EQ(Run({"export", image, "-o", Path("PAIR")}).status, 0);
    const std::string pair = Path(std::string("PAIR.") + ModelExtension(type));
    const ToolRun info = Run({"info", image, "--json"});
    const ToolRun blocks = Run({"info", image, "--blocks"});
    const ToolRun diff = Run({"diff", image, pair, "--json"});
    const ToolRun diffText = Run({"diff", image, pair});
    const auto infoJson = JsonReader::Parse(info.out);
    const auto diffJson = JsonReader::Parse(diff.out);
    const long base = type == Radio7370 ? 0x8000 : 0;
    const long infoAt = static_cast<long>(infoJson["write_position"].number);
    const long diffFrom = static_cast<long>(diffJson["programming"]["write_position_from"].number);
    EXPECT_EQ(infoAt, diffFrom);
    EXPECT_GE(infoAt, base);
    EXPECT_LT(infoAt, base + 0x8000);
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04lX", infoAt);
    EXPECT_NE(blocks.out.find(std::string("  write position ") + hex), std::string::npos)
        << blocks.out;
    EXPECT_NE(diffText.out.find(std::string("(write position ") + hex + " -> "), std::string::npos)
        << diffText.out;
    ASSERT_FALSE(infoJson["blocks"].items.empty());
    for (const JsonValue& b : infoJson["blocks"].items) {
      EXPECT_GE(b["at"].number, base);
      EXPECT_LT(b["at"].number, base + 0x8000);
    }
  }
  // compare: a file of the image half against the whole 64 KiB part the programmer sends.
  const std::string image = Image(Radio7370, "part.bin", 4, 1);
  const std::vector<uint8_t> whole = ReadBytes(image);
  peer.InsertPart(whole);
  std::vector<uint8_t> changed(whole.end() - 0x8000, whole.end());
  changed[0x7000] = 0x00;
  WriteBytes(Path("changed.bin"), changed);
  const ToolRun compare = Run({"compare", Path("changed.bin")});
  EXPECT_EQ(compare.status, 1);
  EXPECT_NE(compare.out.find("  F000-F000\n"), std::string::npos) << compare.out;
  const ToolRun compareJson = Run({"compare", Path("changed.bin"), "--json"});
  const JsonValue ranges = JsonReader::Parse(compareJson.out)["ranges"];
  ASSERT_EQ(ranges.items.size(), 1u) << compareJson.out;
  EXPECT_EQ(ranges[0]["from"].number, 0xF000);
  EXPECT_EQ(ranges[0]["to"].number, 0xF000);
}

}  // namespace
}  // namespace tavir::tool::testing
