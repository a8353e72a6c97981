#include "eprom/image_check.h"

#include <bit>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

#if defined(__SSE2__)
// The search takes 16 starts at a time. The bytes of a block of starts, and of the block n
// bytes further on, are loaded as eight 16-bit lanes each: a lane's low byte is the byte of
// an even start and its high byte that of the odd start after it, so the lanes give the
// even and the odd starts' bytes with a mask and a shift, and the same loads read as byte
// pairs give the words behind the areas. The running sums of the 16 starts are then the sum
// at the block's edge plus a prefix (upward) or suffix (downward) sum of the eight lanes'
// changes, taken in three shift-and-add steps; the edge's sum moves on by the block's whole
// change. All sums wrap at 16 bits, as the scalar ones do.

// Bits 2k and 2k + 1 of the result: lane k of even and of odd, one bit each.
inline unsigned Matches(__m128i even, __m128i odd) {
  const unsigned e = static_cast<unsigned>(_mm_movemask_epi8(even)) & 0x5555u;
  const unsigned o = static_cast<unsigned>(_mm_movemask_epi8(odd)) & 0x5555u;
  return e | o << 1;
}

// The words behind the areas of the even starts (pairs loaded at b + n) and of the odd
// starts (pairs loaded at b + n + 1), high byte first.
inline __m128i WordsBehind(__m128i pairs) {
  return _mm_or_si128(_mm_slli_epi16(pairs, 8), _mm_srli_epi16(pairs, 8));
}

inline __m128i Load16(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Starts from s upward while a whole block fits up to last: the first start that matches,
// or -1 with s the start after the blocks taken and sum, the running sum at s on entry,
// the one at that start.
int UpwardBlocks(const uint8_t* x, int n, int last, int& s, uint16_t& sum) {
  const __m128i low = _mm_set1_epi16(0x00FF);
  __m128i edge = _mm_set1_epi16(static_cast<short>(sum));
  for (; s + 15 <= last; s += 16) {
    const __m128i area = Load16(x + s);
    const __m128i behind = Load16(x + s + n);
    // d_i = x[s + i + n] - x[s + i]: the change from start s + i to s + i + 1.
    const __m128i dEven = _mm_sub_epi16(_mm_and_si128(behind, low), _mm_and_si128(area, low));
    const __m128i dOdd = _mm_sub_epi16(_mm_srli_epi16(behind, 8), _mm_srli_epi16(area, 8));
    __m128i prefix = _mm_add_epi16(dEven, dOdd);  // lane k: d_2k + d_2k+1, then summed up
    prefix = _mm_add_epi16(prefix, _mm_slli_si128(prefix, 2));
    prefix = _mm_add_epi16(prefix, _mm_slli_si128(prefix, 4));
    prefix = _mm_add_epi16(prefix, _mm_slli_si128(prefix, 8));
    // The sum at start s + 2k is the edge's plus the changes of the pairs before lane k.
    const __m128i even = _mm_add_epi16(edge, _mm_sub_epi16(prefix, _mm_add_epi16(dEven, dOdd)));
    const __m128i odd = _mm_add_epi16(even, dEven);
    const unsigned m = Matches(_mm_cmpeq_epi16(even, WordsBehind(behind)),
                               _mm_cmpeq_epi16(odd, WordsBehind(Load16(x + s + n + 1))));
    if (m != 0) return s + std::countr_zero(m);
    edge = _mm_add_epi16(edge, _mm_shuffle_epi32(_mm_shufflehi_epi16(prefix, 0xFF), 0xFF));
  }
  sum = static_cast<uint16_t>(_mm_cvtsi128_si32(edge));
  return -1;
}

// Starts from s downward while a whole block fits down to 0: the first start that matches,
// or -1 with s the start below the blocks taken and above, the running sum at s + 1 on
// entry, the one at s + 1 for that start.
int DownwardBlocks(const uint8_t* x, int n, int& s, uint16_t& above) {
  const __m128i low = _mm_set1_epi16(0x00FF);
  __m128i edge = _mm_set1_epi16(static_cast<short>(above));
  for (; s >= 15; s -= 16) {
    const int b = s - 15;
    const __m128i area = Load16(x + b);
    const __m128i behind = Load16(x + b + n);
    // e_i = x[b + i] - x[b + i + n]: the change from start b + i + 1 to b + i.
    const __m128i eEven = _mm_sub_epi16(_mm_and_si128(area, low), _mm_and_si128(behind, low));
    const __m128i eOdd = _mm_sub_epi16(_mm_srli_epi16(area, 8), _mm_srli_epi16(behind, 8));
    __m128i suffix = _mm_add_epi16(eEven, eOdd);  // lane k: e_2k + e_2k+1, then summed down
    suffix = _mm_add_epi16(suffix, _mm_srli_si128(suffix, 2));
    suffix = _mm_add_epi16(suffix, _mm_srli_si128(suffix, 4));
    suffix = _mm_add_epi16(suffix, _mm_srli_si128(suffix, 8));
    // The sum at start b + 2k is the edge's plus the changes from lane k up.
    const __m128i even = _mm_add_epi16(edge, suffix);
    const __m128i odd = _mm_sub_epi16(even, eEven);
    const unsigned m = Matches(_mm_cmpeq_epi16(even, WordsBehind(behind)),
                               _mm_cmpeq_epi16(odd, WordsBehind(Load16(x + b + n + 1))));
    if (m != 0) return b + std::bit_width(m) - 1;
    edge = _mm_add_epi16(edge, _mm_shuffle_epi32(_mm_shufflelo_epi16(suffix, 0), 0));
  }
  above = static_cast<uint16_t>(_mm_cvtsi128_si32(edge));
  return -1;
}
#endif

SignatureSearch FoundAt(int s, int n) {
  return SignatureSearch{true, s + n + 2};
}

}  // namespace

SignatureSearch FindSignature(ImageView image, int n, bool downward) {
  if (n <= 0 || n > 32766) return {};
  const int last = 32766 - n;  // the word behind the area ends at 32767 at most
  const uint8_t* x = image.data();
  auto matches = [&](int s, uint16_t sum) { return sum == WordAt(image, s + n); };
  uint16_t sum = 0;
  if (!downward) {
    for (int i = 0; i < n; ++i) sum = static_cast<uint16_t>(sum + x[i]);
    int s = 0;
#if defined(__SSE2__)
    if (const int found = UpwardBlocks(x, n, last, s, sum); found >= 0) return FoundAt(found, n);
    if (s > last) return {};
#endif
    for (;; ++s) {
      if (matches(s, sum)) return FoundAt(s, n);
      if (s == last) return {};
      sum = static_cast<uint16_t>(sum - x[s] + x[s + n]);
    }
  }
  for (int i = last; i < last + n; ++i) sum = static_cast<uint16_t>(sum + x[i]);
  int s = last;
#if defined(__SSE2__)
  // The running sum at last + 1 reads up to byte 32766, inside the image.
  uint16_t above = static_cast<uint16_t>(sum - x[last] + x[last + n]);
  if (const int found = DownwardBlocks(x, n, s, above); found >= 0) return FoundAt(found, n);
  if (s < 0) return {};
  sum = static_cast<uint16_t>(above + x[s] - x[s + n]);
#endif
  for (;; --s) {
    if (matches(s, sum)) return FoundAt(s, n);
    if (s == 0) return {};
    sum = static_cast<uint16_t>(sum - x[s + n - 1] + x[s - 1]);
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
