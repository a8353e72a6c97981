#include "eprom_tool/progress.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "link/eprom_types.h"

namespace tavir::tool {
namespace {

constexpr int kBlocksPer32KiB = 32 * 1024 / kBlockBytes;

// m:ss, rounded up to the next whole second.
std::string MinutesSeconds(uint64_t cs) {
  const uint64_t seconds = (cs + 99) / 100;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                static_cast<unsigned long long>(seconds % 60));
  return buf;
}

}  // namespace

int ReadTransferBlocks(std::optional<RadioType> model) {
  return TransferBlocks(model ? EpromSizeKiB(*model) : 64);
}

TransferBar::TransferBar(int totalBlocks, Clock& clock, std::ostream& out, bool terminal)
    : total_(std::max(totalBlocks, 1)),
      clock_(clock),
      out_(out),
      terminal_(terminal),
      startCs_(clock.NowCs()) {
  Draw(false);
}

void TransferBar::Block(int block) {
  if (finished_ || block <= block_) return;
  block_ = block;
  // More than the part was thought to hold: the next size up, never an overfull bar.
  if (block_ > total_) total_ = (block_ + kBlocksPer32KiB - 1) / kBlocksPer32KiB * kBlocksPer32KiB;
  Draw(false);
}

void TransferBar::Finish(bool completed) {
  if (finished_) return;
  finished_ = true;
  if (completed && block_ > 0) {
    total_ = block_;
    Draw(true);
  }
  if (terminal_) out_ << "\n" << std::flush;
}

void TransferBar::Draw(bool done) {
  if (!terminal_) return;
  // Full only once the transfer has ended: until then another block may follow.
  const int cells =
      done ? kBarCells
           : std::min(kBarCells - 1, static_cast<int>(int64_t{block_} * kBarCells / total_));
  std::string line = "\r[" + std::string(cells, '#') + std::string(kBarCells - cells, ' ') + "] " +
                     std::to_string(block_) + "/" + std::to_string(total_) + " blocks " +
                     std::to_string(int64_t{block_} * kBlockBytes) + "/" +
                     std::to_string(int64_t{total_} * kBlockBytes) + " bytes";
  // Unsigned difference of a monotonic count: never negative, also across a wrap.
  const uint32_t elapsed = clock_.NowCs() - startCs_;
  if (done) {
    line += " in " + MinutesSeconds(elapsed);
  } else if (block_ > 0 && elapsed > 0) {
    line += " " + MinutesSeconds(uint64_t{elapsed} * (total_ - block_) / block_) + " left";
  }
  // Blank what a longer line before left behind.
  const size_t width = line.size();
  if (width < drawnWidth_) line += std::string(drawnWidth_ - width, ' ');
  drawnWidth_ = std::max(drawnWidth_, width);
  out_ << line << std::flush;
}

}  // namespace tavir::tool
