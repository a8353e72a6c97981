// What the chain walk records of the last block of each type, and the image buffer.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tavir {

inline constexpr int kImageSize = 0x8000;       // the 32 KiB the layout uses
inline constexpr int kImageBufferSize = 65534;  // the buffer allocated at start

enum BlockType : uint8_t {
  BlockZero = 0,
  BlockChannels = 1,
  BlockGeneral = 2,
  BlockHistory = 3,
  BlockTwoTone = 4,
  BlockSelcall = 5,
  BlockNac = 6,
  BlockSelresp = 7,
  BlockFifty = 50,
};

struct BlockDescriptor {
  uint8_t blockType = 0;
  uint16_t blockPos = 0;
  uint16_t sizeRef = 0;
  uint8_t itemSize = 0;
  uint8_t count = 0;
  bool present = false;
};

// Index of a block type among the nine descriptors (types 0..7, then 50 at index 8);
// -1 for any other type.
inline int DescriptorIndex(int type) {
  if (type >= 0 && type <= 7) return type;
  return type == 50 ? 8 : -1;
}

using BlockDescriptors = std::array<BlockDescriptor, 9>;
using EpromImage = std::vector<uint8_t>;  // kImageBufferSize bytes

}  // namespace tavir
