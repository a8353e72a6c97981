// The transfer bar of read and compare: its line on the virtual clock, and against the
// scripted MA1000 for each part and window, full at the transfer's last block and never
// before or beyond it.
#include "eprom_tool/progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tool_fixture.h"

namespace tavir::tool::testing {
namespace {

struct Draw {
  int cells = -1;
  int block = -1;
  int total = -1;
  long bytes = -1;
  long totalBytes = -1;
  std::string rest;  // what follows the bytes
};

// The bars on a terminal's output: each a run of "\r" redraws ended by "\n".
std::vector<std::vector<Draw>> Bars(const std::string& out) {
  std::vector<std::vector<Draw>> bars;
  std::vector<Draw> bar;
  for (size_t at = out.find('\r'); at != std::string::npos;) {
    const size_t end = out.find_first_of("\r\n", at + 1);
    const std::string text = out.substr(at + 1, end == std::string::npos ? end : end - at - 1);
    Draw d;
    const size_t close = text.find(']');
    if (text.empty() || text[0] != '[' || close == std::string::npos) {
      ADD_FAILURE() << "not a bar: " << text;
      return bars;
    }
    d.cells = static_cast<int>(std::count(text.begin(), text.begin() + close, '#'));
    EXPECT_EQ(close, static_cast<size_t>(kBarCells + 1)) << text;
    int used = 0;
    EXPECT_EQ(std::sscanf(text.c_str() + close, "] %d/%d blocks %ld/%ld bytes%n", &d.block,
                          &d.total, &d.bytes, &d.totalBytes, &used),
              4)
        << text;
    d.rest = text.substr(close + static_cast<size_t>(used));
    bar.push_back(d);
    if (end == std::string::npos) break;
    if (out[end] == '\n') {
      bars.push_back(bar);
      bar.clear();
      at = out.find('\r', end);
    } else {
      at = end;
    }
  }
  EXPECT_TRUE(bar.empty()) << "a bar without its line end";
  return bars;
}

// What every bar must keep to: the bytes are the blocks', the count only grows and never
// goes past the total, and the bar is full only in the last redraw, that of a transfer that
// ended with its last block, and there with the block count as its total.
void ExpectSound(const std::vector<Draw>& bar, int lastBlock, bool completed) {
  ASSERT_FALSE(bar.empty());
  for (size_t i = 0; i < bar.size(); ++i) {
    SCOPED_TRACE("redraw " + std::to_string(i) + " at block " + std::to_string(bar[i].block));
    const Draw& d = bar[i];
    EXPECT_EQ(d.bytes, 128L * d.block);
    EXPECT_EQ(d.totalBytes, 128L * d.total);
    EXPECT_LE(d.block, d.total);
    EXPECT_LE(d.cells, kBarCells);
    const bool end = completed && i + 1 == bar.size();
    if (i > 0) {
      EXPECT_GE(d.block, bar[i - 1].block);
      // A part larger than its model's stretches the total, and the bar then starts again
      // from what it is of the new total; the end of the transfer makes it the block count.
      if (!end) {
        EXPECT_GE(d.total, bar[i - 1].total);
      }
      if (d.total == bar[i - 1].total || end) {
        EXPECT_GE(d.cells, bar[i - 1].cells);
      }
    }
    if (!end) {
      EXPECT_LT(d.cells, kBarCells);
    }
  }
  const Draw& end = bar.back();
  EXPECT_EQ(end.block, lastBlock);
  if (completed) {
    EXPECT_EQ(end.cells, kBarCells);
    EXPECT_EQ(end.total, lastBlock);
  }
}

TEST(TransferBarTest, TellsTheBlocksTheBytesAndTheTimeLeftAtTheRateSoFar) {
  VirtualClock clock;
  std::ostringstream out;
  TransferBar bar(256, clock, out, true);
  for (int block = 1; block <= 128; ++block) {
    clock.Advance(100);  // 0.1 s a block
    bar.Block(block);
  }
  // 12.8 s for half the blocks: as long again for the other half.
  EXPECT_NE(out.str().rfind("\r[###############               ] 128/256 blocks 16384/32768 bytes "
                            "0:13 left"),
            std::string::npos)
      << out.str();
  // The line slows down: the estimate follows.
  for (int block = 129; block <= 256; ++block) {
    clock.Advance(block < 200 ? 100 : 1000);
    bar.Block(block);
    if (block == 200) {
      // 20.9 s for 200 blocks, 56 to go.
      EXPECT_NE(out.str().rfind("200/256 blocks 25600/32768 bytes 0:06 left"), std::string::npos)
          << out.str().substr(out.str().rfind('\r'));
    }
  }
  bar.Finish(true);
  EXPECT_EQ(out.str().back(), '\n');
  const auto bars = Bars(out.str());
  ASSERT_EQ(bars.size(), 1u);
  ExpectSound(bars[0], 256, true);
  // The time it took, the line blanked behind it.
  EXPECT_EQ(bars[0].back().rest.substr(0, bars[0].back().rest.find_last_not_of(' ') + 1),
            " in 1:17");

  // Off a terminal nothing at all.
  std::ostringstream quiet;
  TransferBar off(256, clock, quiet, false);
  off.Block(1);
  off.Finish(true);
  EXPECT_EQ(quiet.str(), "");
}

// Read and compare on a terminal, against the scripted MA1000: the part sent whole, as the
// programmer sends its buffer, or only the 8000-7FFF window of a 64 KiB model, as a
// programmer might; a part larger than the model's; a transfer that breaks off.
TEST_F(ToolTest, TheBarIsFullAtTheTransfersLastBlockNeverBeforeNorBeyond) {
  const std::vector<uint8_t> part32 = ReadBytes(Image(Radio7340, "7340.bin", 5, 1));
  const std::vector<uint8_t> part64 = ReadBytes(Image(Radio7370, "7370.bin", 5, 1));
  const std::vector<uint8_t> window(part64.end() - 0x8000, part64.end());
  WriteBytes(Path("window.bin"), window);
  struct Case {
    const char* what;
    const std::vector<uint8_t>& sent;
    std::vector<std::string> args;
    int cancelAfter;  // the programmer cancels instead of sending this block (-1: never)
    int status;       // of the command
    int blocks;       // the transfer's last block
    int firstTotal;   // the total the bar starts from
  };
  const std::vector<Case> cases = {
      {"a 27C256 of a 7340", part32, {"read", "--model", "7340"}, -1, 0, 256, 256},
      {"a 27C512 read whole", part64, {"read"}, -1, 0, 512, 512},
      {"a 7370 under its window, the part sent whole",
       part64,
       {"read", "--model", "7370"},
       -1,
       0,
       512,
       512},
      {"a 7370 under its window, only the window sent",
       window,
       {"read", "--model", "7370"},
       -1,
       0,
       256,
       512},
      {"a 27C256 without a model", part32, {"read"}, -1, 0, 256, 512},
      {"a 27C512 where a 7340's part should be",
       part64,
       {"read", "--model", "7340"},
       -1,
       1,
       512,
       256},
      {"compare of a 7370",
       part64,
       {"compare", Path("7370.bin"), "--model", "7370"},
       -1,
       0,
       512,
       512},
      {"compare of the window",
       window,
       {"compare", Path("window.bin"), "--model", "7370"},
       -1,
       0,
       256,
       512},
      {"a transfer that breaks off", part32, {"read", "--model", "7340"}, 201, 2, 200, 256},
  };
  terminal = true;
  // 19200 baud: about 70 ms a block, so that the time left has something to go by.
  const auto paced = [this](int, int, uint8_t*) {
    vclock.Advance(70);
    return false;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the window sent: the 64 KiB part in the socket, its upper half sent.
    const bool windowOnly = &c.sent == &window;
    peer.InsertPart(windowOnly ? part64 : c.sent);
    peer.sendBlocks = -1;
    peer.alterBlock = paced;
    if (windowOnly) test::SendOnlyTheUpperHalf(peer, paced);
    peer.cancelSendAfter = c.cancelAfter;
    std::vector<std::string> args = c.args;
    if (args[0] == "read") args.insert(args.end(), {"-o", Path("part.bin")});
    const ToolRun r = Run(args);
    EXPECT_EQ(r.status, c.status) << r.err;
    const auto bars = Bars(r.out);
    ASSERT_EQ(bars.size(), 1u) << r.out;
    ExpectSound(bars[0], c.blocks, c.cancelAfter < 0);
    EXPECT_EQ(bars[0].front().total, c.firstTotal);
    EXPECT_EQ(bars[0].front().block, 0);
    // The time left, once the blocks come.
    EXPECT_EQ(bars[0][1].rest.find(" left"), bars[0][1].rest.size() - 5) << bars[0][1].rest;
    if (c.cancelAfter < 0) {
      EXPECT_EQ(bars[0].back().rest.substr(0, 4), " in ");
    }
  }
}

}  // namespace
}  // namespace tavir::tool::testing
