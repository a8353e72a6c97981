// The byte work of one programming run, without the screen: a copy of the image read, the
// block descriptors and the write position, and the writes that append a run of blocks
// behind the last block of the chain. Nothing is ever written outside the 32 KiB image: a
// write that would reach past 0x7FFF sets overrun and writes nothing, and so does every
// write after it.
#pragma once

#include <cstdint>

#include "eprom/block_descriptor.h"
#include "eprom/image_layout.h"

namespace tavir {

struct ImageBuild {
  EpromImage image;  // the copy being built
  BlockDescriptors descriptors{};
  int writePos = 0;
  int lastHeaderPos = 0;
  bool epromFull = false;  // a full-tested byte was already programmed
  bool overrun = false;    // the run would not fit in the image
};

ImageBuild StartBuild(const EpromImage& image, const BlockDescriptors& descriptors,
                      uint16_t writePos, uint16_t lastHeaderPos);

// Copies bytes into the image; with fullTest, sets epromFull when a target byte was not
// 0xFF before.
void WriteImage(ImageBuild& b, int offset, const uint8_t* bytes, int length, bool fullTest);
// Links a new block header at writePos to the chain: the previous header's next field gets
// writePos, then the header of d's type with d's size reference and count.
void AppendBlock(ImageBuild& b, const BlockDescriptor& d);
// Takes the next slot of the history (a new history block when all eight are used), writes
// the date into it and gives the offset of the slot's compensation word.
int UseHistorySlot(ImageBuild& b, const DateTime& now);
// Writes the word that makes the image's word sum modelId at offset.
void WriteCompensation(ImageBuild& b, int offset, uint16_t modelId);

// True when after differs from before only by bits that went from 1 to 0: what an EPROM
// can be programmed to.
bool OnlyClearsBits(ImageView before, ImageView after);

}  // namespace tavir
