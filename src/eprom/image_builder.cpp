#include "eprom/image_builder.h"

#include <algorithm>

namespace tavir {

ImageBuild StartBuild(const EpromImage& image, const BlockDescriptors& descriptors,
                      uint16_t writePos, uint16_t lastHeaderPos) {
  ImageBuild b;
  b.image = image;
  // The added bytes are 0xFF, which the full test in WriteImage takes as unprogrammed.
  if (b.image.size() < static_cast<size_t>(kImageBufferSize))
    b.image.resize(kImageBufferSize, 0xFF);
  b.descriptors = descriptors;
  b.writePos = writePos;
  b.lastHeaderPos = lastHeaderPos;
  return b;
}

void WriteImage(ImageBuild& b, int offset, const uint8_t* bytes, int length, bool fullTest) {
  if (b.overrun) return;
  if (!InImage(offset, length)) {
    b.overrun = true;
    return;
  }
  for (int i = 0; i < length; ++i) {
    // The old byte must be tested before it is overwritten. A full byte only raises the flag; the
    // copy goes on.
    if (fullTest && b.image[offset + i] != 0xFF) b.epromFull = true;
    b.image[offset + i] = bytes[i];
  }
}

void AppendBlock(ImageBuild& b, const BlockDescriptor& d) {
  const uint8_t link[2] = {static_cast<uint8_t>(b.writePos >> 8),
                           static_cast<uint8_t>(b.writePos & 0xFF)};
  // The link goes into the previous header, high byte first (0x1234 is stored as 12 34), so it
  // must be written before lastHeaderPos moves to the new one.
  WriteImage(b, b.lastHeaderPos + 1, link, 2, false);
  b.lastHeaderPos = b.writePos;
  const uint8_t header[kHeaderSize] = {d.blockType,
                                       0xFF,
                                       0xFF,
                                       static_cast<uint8_t>(d.sizeRef >> 8),
                                       static_cast<uint8_t>(d.sizeRef & 0xFF),
                                       d.count};
  WriteImage(b, b.writePos, header, kHeaderSize, false);
  // Moves on even after an overrun, so the position means nothing once overrun is set.
  b.writePos += kHeaderSize;
}

int UseHistorySlot(ImageBuild& b, const DateTime& now) {
  BlockDescriptor& h = b.descriptors[DescriptorIndex(BlockHistory)];
  int k = 0;
  while (k < 8 && ((h.count >> k) & 1) == 0) ++k;
  // The count of a history block is a mask in which a set bit is a free slot: 0xFC has slots 0 and
  // 1 used, so k is 2 and the mask becomes 0xF8. With no bit left a new block starts, and blockPos
  // must be taken before AppendBlock advances writePos.
  if (k == 8) {
    h.blockPos = static_cast<uint16_t>(b.writePos);
    h.count = 0xFF;
    AppendBlock(b, h);
    k = 0;
  }
  // Slots are used from bit 0 upward, so clearing bit k is the mask shifted left by one.
  h.count = static_cast<uint8_t>(h.count & ~(1u << k));
  WriteImage(b, h.blockPos + 5, &h.count, 1, false);
  // The write position moves on by the eight slots even when the slot lies in an existing
  // block; the radio and later runs expect that blank space.
  b.writePos += kHistorySlots * h.itemSize;
  const int slot = h.blockPos + kHeaderSize + k * h.itemSize;
  const EncodedDate date = EncodeDate(now);
  WriteImage(b, slot, date.data(), kDateBytes, false);
  return slot + kCompensationOffset;
}

void WriteCompensation(ImageBuild& b, int offset, uint16_t modelId) {
  if (b.overrun) return;
  if (!InImage(offset, 2)) {
    b.overrun = true;
    return;
  }
  // The word is worked out from the bytes as they stand now, so a later write to the image would
  // spoil the sum.
  const auto bytes = CompensationBytes(ImageView(b.image.data(), kImageSize), offset, modelId);
  WriteImage(b, offset, bytes.data(), 2, false);
}

bool OnlyClearsBits(ImageView before, ImageView after) {
  // The bits set after that were clear before, over the whole image: one pass without a
  // branch, which the compiler takes many bytes at a time.
  uint8_t raised = 0;
  for (int i = 0; i < kImageSize; ++i) raised |= static_cast<uint8_t>(after[i] & ~before[i]);
  return raised == 0;
}

}  // namespace tavir
