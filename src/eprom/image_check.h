// Verification of an image, without the screen: the parameter bytes, the word sum, the
// signature area and the chain walk that fills the block descriptors and the write
// position. Every read stays inside the 32 KiB image and every walk ends.
#pragma once

#include <cstdint>
#include <optional>

#include "eprom/block_descriptor.h"
#include "eprom/image_layout.h"

namespace tavir {

struct ParameterCheck {
  bool failed = false;
  bool downward = false;    // format byte bit 6
  bool searchable = false;  // format bits 2-0 are 001 (000 passes, but has no signature area)
  int n = 0;                // length of the signature area
};
ParameterCheck CheckParameters(ImageView image);

struct SignatureSearch {
  bool found = false;
  int chainStart = 0;
};
// The first start s (upward from 0, or downward from 32766 - n) whose n bytes sum to the
// word behind them; the chain starts right after that word. A length of 0 is no signature
// area at all, so nothing matches. Linear in the image size whatever n is.
SignatureSearch FindSignature(ImageView image, int n, bool downward);

enum class ChainFault {
  None,
  BadType,  // a block type outside the table
  Outside,  // a header, a block or a size reference outside the 32 KiB image
  Loop,     // a next-block link back to a block already walked
};

struct ChainWalk {
  ChainFault fault = ChainFault::None;
  bool failed() const { return fault != ChainFault::None; }
};
// Walks the chain from start: each block type's descriptor describes the last block of
// that type, writePos is the end of the last block and lastHeaderPos its header. On a
// fault the descriptors keep what the blocks before it gave.
ChainWalk WalkChain(ImageView image, int start, BlockDescriptors& descriptors, uint16_t& writePos,
                    uint16_t& lastHeaderPos);

// The outcome of the four steps; failedStep 0 when all passed.
struct ImageVerification {
  int failedStep = 0;  // 1 parameter bytes, 2 checksum, 3 signature area, 4 chain
  uint16_t checksum = 0;
  ChainFault chainFault = ChainFault::None;
  // Where the signature search of step 3 found the chain; empty when step 3 was not passed.
  // DecodeImage takes it instead of searching the signature area again.
  std::optional<int> chainStart;
};
ImageVerification VerifyImage(ImageView image, uint16_t modelId, BlockDescriptors& descriptors,
                              uint16_t& writePos, uint16_t& lastHeaderPos);

}  // namespace tavir
