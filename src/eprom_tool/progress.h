// eprom-tool's progress bar for an XMODEM transfer with the MA1000: one line on a terminal,
// redrawn with each block, with the blocks, the bytes and the time left at the rate so far:
//
//   [###########                   ] 187/512 blocks 23936/65536 bytes 0:21 left
//
// XMODEM tells the receiver nothing of the length to come, so the total is what the
// transfer can hold at most: the bar is never full before the transfer has ended, and it
// is full when it ended with its last block, however many that was. A transfer longer than
// the total stretches the total by 32 KiB steps rather than overflowing the bar. Nothing is
// drawn off a terminal.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>

#include "channels/radio.h"
#include "platform/clock.h"

namespace tavir::tool {

inline constexpr int kBarCells = 30;
inline constexpr int kBlockBytes = 128;

// The blocks "R" can send: the MA1000 sends its whole buffer, which is as large as the part
// (256 blocks of a 27C256, 512 of a 27C512), whatever the 8000-7FFF window of the 64 KiB
// models; a programmer that sent only the window would end the transfer at 256, which the
// bar takes as well. Without a model the socket may hold either part.
int ReadTransferBlocks(std::optional<RadioType> model);

class TransferBar {
 public:
  // totalBlocks: the most blocks of 128 bytes the transfer can hold; the time left is
  // measured on clock from now on.
  TransferBar(int totalBlocks, Clock& clock, std::ostream& out, bool terminal);

  // The transfer's block number, from 1 (counting on past 255).
  void Block(int block);
  // The transfer is over: completed, it ended with the last block, the bar is full and
  // tells the time taken; otherwise the bar stays as the last block left it. Ends the line.
  void Finish(bool completed);

 private:
  void Draw(bool done);

  int total_;
  Clock& clock_;
  std::ostream& out_;
  bool terminal_;
  uint32_t startCs_;
  int block_ = 0;
  size_t drawnWidth_ = 0;
  bool finished_ = false;
};

}  // namespace tavir::tool
