/*
 * Verifies an image in four steps that build on each other and stop at the first failure.
 * CheckParameters supplies the length and direction with which FindSignature locates the chain,
 * and WalkChain follows the chain from there. The caller's descriptors, writePos and lastHeaderPos
 * are touched only by that walk, so they keep their old values when an earlier step fails.
 */
#include "eprom/image_check.h"

#include <vector>

namespace tavir {

ParameterCheck CheckParameters(ImageView image) {
  ParameterCheck p;
  const uint8_t f = image[kFormatByte];
  // Bits 5-3 must be 001 and bits 2-0 either 000 or 001. For example 0x49 passes as searchable and
  // downward, while 0x08 passes here but cannot be searched.
  if ((f & 0x38) != 0x08) p.failed = true;
  if ((f & 0x07) != 0x00 && (f & 0x07) != 0x01) p.failed = true;
  p.searchable = (f & 0x07) == 0x01;
  p.downward = (f & 0x40) != 0;
  p.n = image[kSignatureLengthByte];
  if (image[kParameterByte45] > 2) p.failed = true;
  // Bytes 46 and 47 (a word, low byte first) are not used.
  return p;
}

SignatureSearch FindSignature(ImageView image, int n, bool downward) {
  SignatureSearch r;
  if (n <= 0 || n > 32766) return r;
  // With n = 10 the last start is 32756, and its sum word fills bytes 32766 and 32767.
  const int last = 32766 - n;  // the word behind the area ends at 32767 at most
  auto matches = [&](int s, uint16_t sum) { return sum == WordAt(image, s + n); };
  uint16_t sum = 0;
  if (!downward) {
    for (int i = 0; i < n; ++i) sum = static_cast<uint16_t>(sum + image[i]);
    for (int s = 0;; ++s) {
      if (matches(s, sum)) {
        r.found = true;
        r.chainStart = s + n + 2;
        return r;
      }
      if (s == last) return r;
      // Slides the area up one byte without summing it again: with n = 4, going from 0 to 1 drops
      // byte 0 and adds byte 4. The sum wraps at 16 bits like the stored word.
      sum = static_cast<uint16_t>(sum - image[s] + image[s + n]);
    }
  }
  for (int i = last; i < last + n; ++i) sum = static_cast<uint16_t>(sum + image[i]);
  for (int s = last;; --s) {
    if (matches(s, sum)) {
      r.found = true;
      r.chainStart = s + n + 2;
      return r;
    }
    if (s == 0) return r;
    // Slides down by dropping the top byte and adding the one below; the return at 0 keeps s - 1
    // inside the image.
    sum = static_cast<uint16_t>(sum - image[s + n - 1] + image[s - 1]);
  }
}

ChainWalk WalkChain(ImageView image, int start, BlockDescriptors& descriptors, uint16_t& writePos,
                    uint16_t& lastHeaderPos) {
  ChainWalk w;
  // Only present is cleared, so the other fields of a type that this walk does not meet may be
  // from an earlier one.
  for (BlockDescriptor& d : descriptors) d.present = false;
  // One flag for each possible header position; since no position is walked twice, the walk must
  // end.
  std::vector<bool> walked(kImageSize, false);
  int p = start;
  lastHeaderPos = static_cast<uint16_t>(p);
  for (;;) {
    if (!InImage(p, kHeaderSize)) {
      w.fault = ChainFault::Outside;
      return w;
    }
    if (walked[p]) {
      w.fault = ChainFault::Loop;
      return w;
    }
    walked[p] = true;
    const uint8_t type = image[p];
    const int index = DescriptorIndex(type);
    if (index < 0) {
      w.fault = ChainFault::BadType;
      return w;
    }
    const uint16_t sizeRef = WordAt(image, p + 3);
    const uint8_t count = image[p + 5];
    if (!InImage(sizeRef, 1)) {
      w.fault = ChainFault::Outside;
      return w;
    }
    const uint8_t itemSize = image[sizeRef];
    // The count of a history block is a mask of free slots, not a number of items, so all its
    // slots are reckoned.
    const int items = type == BlockHistory ? kHistorySlots : count;
    const int end = p + kHeaderSize + items * itemSize;
    // An end of exactly 0x8000 is allowed: the block then fills the image to its last byte.
    if (end > kImageSize) {
      w.fault = ChainFault::Outside;
      return w;
    }
    BlockDescriptor& d = descriptors[index];
    d.blockType = type;
    d.blockPos = static_cast<uint16_t>(p);
    d.sizeRef = sizeRef;
    d.count = count;
    d.itemSize = itemSize;
    d.present = true;
    // Set only after the block has passed every test. If the first block is faulty, writePos keeps
    // the caller's value and lastHeaderPos is start.
    writePos = static_cast<uint16_t>(end);
    lastHeaderPos = static_cast<uint16_t>(p);
    const uint16_t next = WordAt(image, p + 1);
    if (next == kLastBlock) return w;
    p = next;
  }
}

ImageVerification VerifyImage(ImageView image, uint16_t modelId, BlockDescriptors& descriptors,
                              uint16_t& writePos, uint16_t& lastHeaderPos) {
  ImageVerification v;
  const ParameterCheck p = CheckParameters(image);
  if (p.failed) {
    v.failedStep = 1;
    return v;
  }
  v.checksum = ImageWordSum(image);
  if (v.checksum != modelId) {
    v.failedStep = 2;
    return v;
  }
  // An image that cannot be searched gets an empty result and so fails at step 3.
  const SignatureSearch sig =
      p.searchable ? FindSignature(image, p.n, p.downward) : SignatureSearch{};
  if (!sig.found) {
    v.failedStep = 3;
    return v;
  }
  // Set before the walk, so it is also there when step 4 fails.
  v.chainStart = sig.chainStart;
  const ChainWalk w = WalkChain(image, sig.chainStart, descriptors, writePos, lastHeaderPos);
  if (w.failed()) {
    v.failedStep = 4;
    v.chainFault = w.fault;
  }
  return v;
}

}  // namespace tavir
