/*
 * Builds EPROM images in memory and searches them for their signature area. BuildFactoryImage
 * checks the plan, lets BuildOnce drive a ChainBuilder, and repeats with other seeds until
 * NaiveSignatureStart finds the intended area. ChainBuilder appends at one write position and each
 * new block patches the link of the block before, so its methods must be called in chain order,
 * with Compensate last in the factory's part and in each run. The older format takes a separate
 * path with fixed offsets and no sum word.
 */
#include "tools/mkimage/mkimage.h"

#include <algorithm>
#include <random>
#include <stdexcept>

#include "channels/radio.h"
#include "eprom/image_layout.h"

namespace tavir::mkimage {
namespace {

constexpr int kSizeTable = 48;  // the item-size bytes, right after the parameter bytes

int SizeTableIndex(int type) {
  return type == BlockFifty ? 8 : type;
}

uint16_t Sum16(const EpromImage& img, int from, int n) {
  uint32_t sum = 0;
  for (int i = from; i < from + n; ++i) sum += img[i];
  return static_cast<uint16_t>(sum);
}

// Words are high byte first, so a byte at an even offset weighs 256 times one at an odd offset.
// Compensate relies on this.
uint16_t WordSum(const EpromImage& img) {
  uint32_t sum = 0;
  for (int i = 0; i < kImageSize; i += 2) sum += static_cast<uint32_t>(img[i] << 8 | img[i + 1]);
  return static_cast<uint16_t>(sum);
}

class ChainBuilder {
 public:
  // Random bytes go in first and the fixed parameter bytes over them. With chainStart 4096 and
  // length 64 the signature area starts at 4030, the random bytes end at 4093, the sum word fills
  // 4094 and 4095, and the first block follows directly.
  ChainBuilder(const FactoryPlan& plan, int chainStart, uint32_t seed, FactoryLayout& layout)
      : spec_(plan), layout_(layout), img_(kImageBufferSize, 0xFF), writePos_(chainStart) {
    const int n = plan.signatureLength;
    const int sigStart = chainStart - n - 2;
    std::mt19937 rng(seed);
    for (int i = 0; i < sigStart + n; ++i) img_[i] = static_cast<uint8_t>(rng());
    img_[kSignatureLengthByte] = static_cast<uint8_t>(n);
    img_[kFormatByte] = static_cast<uint8_t>(0x09 | (plan.downward ? 0x40 : 0));
    img_[kParameterByte45] = plan.byte45;
    img_[46] = 0x34;
    img_[47] = 0x12;
    const bool shortNumbers = HasShortChannelNumbers(plan.type);
    // In the order of SizeTableIndex: the last entry is for type 50 and must equal the four bytes
    // Configuration writes.
    const int sizes[9] = {plan.identitySize,
                          kChannelRecordBytes,
                          shortNumbers ? 34 : 35,
                          plan.historyItemSize,
                          20,
                          shortNumbers ? 19 : 21,
                          2,
                          2,
                          4};
    for (int i = 0; i < 9; ++i) img_[kSizeTable + i] = static_cast<uint8_t>(sizes[i]);
    for (int t : {0, 1, 2, 3, 4, 5, 6, 7, 50}) layout_.sizeRef[t] = kSizeTable + SizeTableIndex(t);
    const uint16_t sum = Sum16(img_, sigStart, n);
    img_[sigStart + n] = static_cast<uint8_t>(sum >> 8);
    img_[sigStart + n + 1] = static_cast<uint8_t>(sum & 0xFF);
    layout_.signatureStart = sigStart;
    layout_.chainStart = chainStart;
  }

  // Consulted for the factory's part of the chain only; the runs write their channel and history
  // blocks whatever the plan omits.
  bool Omitted(BlockType t) const {
    return std::find(spec_.omit.begin(), spec_.omit.end(), t) != spec_.omit.end();
  }

  // Returns the header's offset and leaves the write position at the first item. The link bytes
  // stay FF FF until the next call fills them in, so an FF FF link marks the last block. With a
  // header at 0x1000, its six bytes and 160 item bytes, the next block starts at 0x10A6 and the
  // link becomes 10 A6.
  int Block(int type, int count) {
    Need(kHeaderSize);
    const int p = writePos_;
    if (lastHeader_ >= 0) {
      img_[lastHeader_ + 1] = static_cast<uint8_t>(p >> 8);
      img_[lastHeader_ + 2] = static_cast<uint8_t>(p & 0xFF);
    }
    const int ref = layout_.sizeRef[type];
    const uint8_t header[6] = {static_cast<uint8_t>(type),
                               0xFF,
                               0xFF,
                               static_cast<uint8_t>(ref >> 8),
                               static_cast<uint8_t>(ref & 0xFF),
                               static_cast<uint8_t>(count)};
    std::copy(header, header + 6, img_.begin() + p);
    lastHeader_ = p;
    layout_.lastBlock[type] = p;
    writePos_ += kHeaderSize;
    return p;
  }

  void Put(const uint8_t* bytes, int n) {
    Need(n);
    std::copy(bytes, bytes + n, img_.begin() + writePos_);
    writePos_ += n;
  }
  void Put(const std::vector<uint8_t>& bytes) { Put(bytes.data(), static_cast<int>(bytes.size())); }

  // The texts are packed one after another, each ended by 04, and cut off when the item is full.
  // The default ones have 62 characters and take 68 bytes.
  void Identity() {
    std::vector<uint8_t> item(static_cast<size_t>(spec_.identitySize), 0xFF);
    size_t q = 0;
    for (const std::string* t : {&spec_.heading, &spec_.epromId, &spec_.title, &spec_.version,
                                 &spec_.text5, &spec_.versionNote}) {
      for (char c : *t)
        if (q < item.size()) item[q++] = static_cast<uint8_t>(c);
      if (q < item.size()) item[q++] = 0x04;
    }
    const int radioByte =
        spec_.radioTypeByte >= 0 ? spec_.radioTypeByte : (IsMarine(spec_.type) ? 2 : 3);
    if (item.size() > 138) item[138] = static_cast<uint8_t>(radioByte);
    Block(BlockZero, 1);
    Put(item);
  }

  void Channels(const std::vector<ChannelRecord>& list) {
    // The header has one byte for the count, so 300 channels become blocks of 255 and 45. An empty
    // list writes no block.
    for (size_t from = 0; from < list.size(); from += 255) {
      const size_t chunk = std::min<size_t>(255, list.size() - from);
      Block(BlockChannels, static_cast<int>(chunk));
      for (size_t i = from; i < from + chunk; ++i) {
        recordOffsets_.push_back(writePos_);
        const EncodedChannel e = EncodeChannel(list[i], spec_.type);
        Put(e.data(), kChannelRecordBytes);
      }
    }
  }

  // A record is live while bit 7 of its first byte is set; deletion clears that bit in every live
  // record with a listed number, not just the newest. It must run before a run's own records are
  // appended, or they would be hit too, and before Compensate, since it changes the word sum.
  void MarkDeleted(const std::vector<uint16_t>& numbers) {
    for (int q : recordOffsets_) {
      if ((img_[q] & 0x80) == 0) continue;
      // Long numbers take 15 bits: 81 2C gives 1 * 256 + 44 = 300.
      const int number = HasShortChannelNumbers(spec_.type) ? (img_[q] & 0x7F)
                                                            : (img_[q] & 0x7F) * 256 + img_[q + 1];
      if (std::find(numbers.begin(), numbers.end(), number) != numbers.end()) img_[q] &= 0x7F;
    }
  }

  void Configuration() {
    if (!Omitted(BlockGeneral)) {
      Block(BlockGeneral, 1);
      Put(GeneralRecord(spec_.configuration, spec_.type));
    }
    if (!Omitted(BlockTwoTone)) {
      Block(BlockTwoTone, 1);
      Put(TwoToneRecord(spec_.configuration.twoTonePairs));
    }
    if (!Omitted(BlockSelcall)) {
      Block(BlockSelcall, 1);
      Put(SelcallRecord(spec_.type));
    }
    if (spec_.nacBlock && !Omitted(BlockNac)) Block(BlockNac, 0);
    if (spec_.fiftyBlock && !Omitted(BlockFifty)) {
      Block(BlockFifty, 1);
      Put(std::vector<uint8_t>{0x50, 0x50, 0x50, 0x50});
    }
  }

  // Uses the next history slot (a new history block when all eight are used) and gives the
  // offset of its compensation word.
  int History(const DateTime& date) {
    const int s = spec_.historyItemSize;
    if (historyPos_ < 0 || historyMask_ == 0) {
      historyPos_ = Block(BlockHistory, 0xFF);
      historyMask_ = 0xFF;
    }
    // Bit k is 1 while slot k is free, and the lowest free slot is taken. The check above
    // guarantees a set bit, so the loop ends. On the third use the mask is FC, k becomes 2 and the
    // mask F8.
    int k = 0;
    while ((historyMask_ >> k & 1) == 0) ++k;
    historyMask_ &= ~(1 << k);
    img_[historyPos_ + 5] = static_cast<uint8_t>(historyMask_);
    Need(kHistorySlots * s);
    writePos_ += kHistorySlots * s;
    const int slot = historyPos_ + kHeaderSize + k * s;
    const EncodedDate d = EncodeDate(date);
    std::copy(d.begin(), d.end(), img_.begin() + slot);
    return slot + kCompensationOffset;
  }

  void Response() {
    if (Omitted(BlockSelresp)) return;
    Block(BlockSelresp, 3);
    Put(SelrespRecord());
  }

  void Terminator() {
    // An ordinary channel block, but its record is not entered in recordOffsets_, so MarkDeleted
    // leaves it alone.
    Block(BlockChannels, 1);
    const EncodedChannel t = TerminatorRecord();
    Put(t.data(), kChannelRecordBytes);
  }

  // Makes the word sum of the whole image equal the model id. Any write after it would break the
  // sum again.
  void Compensate(int p) {
    if (p + 1 >= kImageSize) throw std::invalid_argument("compensation word outside the image");
    // In hex, an id of 0010 and a sum of 1234 with the FF bytes in place give v = 0010 - 1234 +
    // FFFF = EDDB.
    const uint16_t modelId = ModelIdOf(spec_.type);
    // The two bytes are still FF: together they add FFFF to the sum whichever way they lie.
    const uint16_t v = static_cast<uint16_t>(modelId - WordSum(img_) + 0xFFFF);
    const auto high = static_cast<uint8_t>(v >> 8);
    const auto low = static_cast<uint8_t>(v & 0xFF);
    // At an odd p the first byte is the low half of one word and the second the high half of the
    // next, so they swap.
    img_[p] = p % 2 == 0 ? high : low;
    img_[p + 1] = p % 2 == 0 ? low : high;
    layout_.compensationOffsets.push_back(p);
  }

  EpromImage Finish() {
    layout_.writePos = writePos_;
    layout_.lastHeader = lastHeader_;
    return std::move(img_);
  }

 private:
  void Need(int n) const {
    if (writePos_ + n > kImageSize) throw std::invalid_argument("the image is full");
  }

  const FactoryPlan& spec_;
  FactoryLayout& layout_;
  EpromImage img_;
  int writePos_;
  int lastHeader_ = -1;
  int historyPos_ = -1;
  int historyMask_ = 0;
  // First byte of each channel record, the factory's and the runs', without terminators.
  std::vector<int> recordOffsets_;
};

EpromImage BuildOnce(const FactoryPlan& plan, int chainStart, uint32_t seed,
                     FactoryLayout& layout) {
  // Attempts share one layout; without the reset, compensationOffsets would keep entries of
  // rejected attempts.
  layout = FactoryLayout{};
  ChainBuilder b(plan, chainStart, seed, layout);
  if (!b.Omitted(BlockZero)) b.Identity();
  const bool channelBlocks = !b.Omitted(BlockChannels);
  if (channelBlocks) b.Channels(plan.channels);
  b.Configuration();
  // The slot is taken here, but its word is filled in only after the response and terminator
  // blocks, which the sum must cover.
  const int factoryComp = b.Omitted(BlockHistory) ? -1 : b.History(plan.factoryDate);
  b.Response();
  if (channelBlocks) b.Terminator();
  // Without a history block the word goes into the image's last two bytes.
  b.Compensate(factoryComp >= 0 ? factoryComp : kImageSize - 2);
  // Each run gets its own word; earlier compensation words count as ordinary bytes in the new sum.
  for (const ProgrammingRun& run : plan.runs) {
    b.MarkDeleted(run.deleted);
    b.Channels(run.channels);
    const int comp = b.History(run.date);
    b.Terminator();
    b.Compensate(comp);
  }
  return b.Finish();
}

}  // namespace

int NaiveSignatureStart(const EpromImage& image, int n, bool downward) {
  if (n <= 0) return -1;
  const int last = 32766 - n;
  for (int i = 0; i <= last; ++i) {
    const int s = downward ? last - i : i;
    // A stretch of FF bytes cannot match for lengths up to 255: 255 of them add up to FE01, not
    // FFFF.
    if (Sum16(image, s, n) == static_cast<uint16_t>(image[s + n] << 8 | image[s + n + 1])) return s;
  }
  return -1;
}

EpromImage BuildFactoryImage(const FactoryPlan& plan, FactoryLayout* layout) {
  if (plan.signatureLength < 1 || plan.signatureLength > 255)
    throw std::invalid_argument("signature length must be 1 to 255");
  // The signature area must not cover the size bytes at 48 to 56; with length 64 the chain can
  // start at 123 at the earliest.
  if (plan.chainStart - plan.signatureLength - 2 < kSizeTable + 9)
    throw std::invalid_argument("the chain must start behind the program area's fixed bytes");
  if (plan.identitySize < 1 || plan.identitySize > 255 || plan.historyItemSize < 7 ||
      plan.historyItemSize > 255)
    throw std::invalid_argument("item sizes out of range");
  FactoryLayout local;
  FactoryLayout& out = layout != nullptr ? *layout : local;
  // Program bytes may by chance hold an earlier (or, searching down, a later) place whose
  // bytes sum to the word behind them; another program area or a shifted chain avoids it.
  for (int attempt = 0; attempt < 64; ++attempt) {
    // A downward search meets the chain before the signature area, and the seed does not change
    // the blocks' items. So every second attempt also moves the chain up a byte, which alters the
    // addresses in its headers; the last attempt is 31 bytes up.
    const int chainStart = plan.chainStart + (plan.downward ? attempt / 2 : 0);
    EpromImage img =
        BuildOnce(plan, chainStart, plan.seed + static_cast<uint32_t>(attempt) * 7919u, out);
    if (NaiveSignatureStart(img, plan.signatureLength, plan.downward) == out.signatureStart)
      return img;
  }
  throw std::invalid_argument("no layout found whose signature area is the one searched for");
}

std::vector<uint8_t> OlderRecord(const ChannelRecord& r, int length) {
  std::vector<uint8_t> b(static_cast<size_t>(length), 0xFF);
  b[0] = static_cast<uint8_t>(0x80 | (r.channelNumber & 0x7F));
  // Six decimal digits in three bytes, down to 100 Hz: 12345 kHz with tenHz 67 gives 12 34 56, and
  // the 7 is dropped.
  auto bcd = [&](uint16_t kHz, uint8_t tenHz, int at) {
    if (kHz == 0xFFFF) return;  // three FF bytes: no frequency
    const int tenths = tenHz == 0xFF ? 0 : tenHz / 10;
    const int d[6] = {kHz / 10000 % 10, kHz / 1000 % 10, kHz / 100 % 10,
                      kHz / 10 % 10,    kHz % 10,        tenths};
    for (int i = 0; i < 3; ++i) b[at + i] = static_cast<uint8_t>(d[2 * i] << 4 | d[2 * i + 1]);
  };
  bcd(r.rxKHz, r.rxTenHz, 1);
  bcd(r.txKHz, r.txTenHz, 4);
  uint8_t b7 = 0x6D;  // bits 4 and 1 carry the two-tone setting
  if (r.optE) b7 |= 0x80;
  // Off sets both bits (6D becomes 7F), pair 1 neither, any other pair bit 4 alone (7D).
  if (r.twoToneOff) {
    b7 |= 0x12;
  } else if (r.twoTonePair != 1) {
    b7 |= 0x10;
  }
  b[7] = b7;
  // An enabled channel with optS set and sideband 2 gives 78 + 80 + 04 + 01 = FD in hex.
  const uint8_t sidebandCode = r.sideband == 1 ? 0x00 : r.sideband == 2 ? 0x01 : 0x03;
  b[8] = static_cast<uint8_t>(0x78 | (r.txEnabled ? 0x80 : 0) | (r.optS ? 0x04 : 0) | sidebandCode);
  return b;
}

// The parts are linked by pointers: base + 8 leads to p1, p1 to the text list h and to p2, p2 to
// p3, and p3 to the channel table. Stored addresses are relative to base, so the table's pointer
// reads 0x0300 even when the table lies at 0x4300.
EpromImage BuildOlderImage(const OlderSpec& plan) {
  if (plan.recordLength < 9 || plan.recordLength > 16)
    throw std::invalid_argument("older records are 9 to 16 bytes");
  EpromImage img(kImageBufferSize, 0xFF);
  const int base = plan.base4000 ? 0x4000 : 0;
  std::mt19937 rng(plan.seed);
  for (int i = 0; i < base + 0x100; ++i) img[i] = static_cast<uint8_t>(rng());
  img[kFormatByte] = 0x00;  // not the block-chain format
  if (plan.base4000) img[8] = 0xFF;
  auto word = [&](int at, int value) {
    img[at] = static_cast<uint8_t>((value >> 8) & 0xFF);
    img[at + 1] = static_cast<uint8_t>(value & 0xFF);
  };
  const int p1 = base + 0x100, p2 = base + 0x120, p3 = base + 0x130, h = base + 0x140;
  const int table = base + 0x300;
  word(base + 8, p1 - base);
  word(p1 + 1, h - base);
  word(p1 + 7, p2 - base);
  word(p2 + 2, p3 - base);
  word(p3, table - base);
  int textAt = base + 0x160;
  const std::string* texts[5] = {&plan.order, &plan.epromId, &plan.title, &plan.version,
                                 &plan.heading};
  for (int i = 0; i < 5; ++i) {
    word(h + 2 + 2 * i, textAt - base);
    for (char c : *texts[i]) img[textAt++] = static_cast<uint8_t>(c);
    img[textAt++] = 0x04;
  }
  img[table - 1] = static_cast<uint8_t>(plan.recordLength);
  int q = table;
  for (const ChannelRecord& r : plan.channels) {
    const std::vector<uint8_t> rec = OlderRecord(r, plan.recordLength);
    // Equality is refused too, which keeps a byte free behind the last record for the end mark.
    if (q + plan.recordLength >= kImageSize) throw std::invalid_argument("the table is too long");
    std::copy(rec.begin(), rec.end(), img.begin() + q);
    q += plan.recordLength;
  }
  img[q] = 0xFF;  // the end mark
  return img;
}

ChannelRecord Canonical(ChannelRecord r, RadioType type) {
  r.spare0 = 0;
  r.spare1 = BlankChannelNumber(type);
  r.optBit11 = 0;
  r.modelBits = type == Radio7340 ? 0 : 3;
  r.optBit18 = 0;
  r.optBit22 = 1;
  r.spare25 = 23;
  r.spare26 = 1;
  if (HasShortChannelNumbers(type)) r.optA = 1;
  return r;
}

std::vector<ChannelRecord> SampleChannels(RadioType type, int count, uint32_t seed, int firstNumber,
                                          SampleKind kind) {
  // The values depend on the order of the pick calls: adding or moving one changes what follows
  // for the same seed. The generator's sequence itself is fixed by the C++ standard.
  std::mt19937 rng(seed);
  auto pick = [&](int lo, int hi) {
    return lo + static_cast<int>(rng() % static_cast<uint32_t>(hi - lo + 1));
  };
  std::vector<ChannelRecord> out;
  if (kind == SampleKind::AnyOptionBits) {
    const RadioLimits l = LimitsFor(type, false);
    for (int i = 0; i < count; ++i) {
      ChannelRecord r = ChannelRecord::Default(type);
      r.channelNumber = static_cast<uint16_t>(firstNumber + i);
      r.rxKHz = static_cast<uint16_t>(pick(l.rxMinKHz, l.rxMaxKHz));
      r.rxTenHz = static_cast<uint8_t>(pick(0, 99));
      if (pick(0, 2) == 0) {
        r.txKHz = static_cast<uint16_t>(pick(l.txMinKHz, l.txMaxKHz));
        r.txTenHz = static_cast<uint8_t>(pick(0, 99));
      }
      r.txEnabled = static_cast<uint8_t>(pick(0, 3) != 0);
      r.optE = static_cast<uint8_t>(pick(0, 1));
      r.optW = static_cast<uint8_t>(pick(0, 1));
      r.optS = static_cast<uint8_t>(pick(0, 1));
      r.optBit21 = static_cast<uint8_t>(pick(0, 1));
      r.optA = static_cast<uint8_t>(pick(0, 1));
      r.twoToneOff = static_cast<uint8_t>(pick(0, 1));
      r.twoTonePair = static_cast<uint8_t>(pick(0, 3));
      if (IsMarine(type)) {
        r.sideband = static_cast<uint8_t>(pick(1, 2));
        r.optO = 1;
      } else {
        r.sideband = static_cast<uint8_t>(pick(0, 2));
        r.optO = static_cast<uint8_t>(pick(0, 1));
      }
      out.push_back(Canonical(r, type));
    }
    return out;
  }

  // The transmit top with option H is the lower one: these channels pass with and without.
  const RadioLimits l = LimitsFor(type, true);
  const int simplexLo = std::max(l.rxMinKHz, l.txMinKHz);
  // The 1 kHz taken off leaves room for tenHz: with a top of 30000, 29999 kHz and tenHz 99 still
  // lie below it.
  const int simplexHi = std::min(l.rxMaxKHz, l.txMaxKHz) - 1;
  for (int i = 0; i < count; ++i) {
    ChannelRecord r = ChannelRecord::Default(type);
    r.channelNumber = static_cast<uint16_t>(firstNumber + i);
    const int shape = pick(0, 5);  // 0 to 2 simplex, 3 and 4 duplex, 5 receive only
    r.rxKHz = static_cast<uint16_t>(shape <= 2 ? pick(simplexLo, simplexHi)
                                               : pick(l.rxMinKHz, l.rxMaxKHz - 1));
    r.rxTenHz = static_cast<uint8_t>(pick(0, 99));
    if (shape == 3 || shape == 4) {
      r.txKHz = static_cast<uint16_t>(pick(l.txMinKHz, l.txMaxKHz - 1));
      r.txTenHz = static_cast<uint8_t>(pick(0, 99));
    }
    r.txEnabled = shape == 5 ? 0 : 1;
    r.optW = static_cast<uint8_t>(pick(0, 1));
    r.optBit21 = static_cast<uint8_t>(pick(0, 1));
    r.sideband = static_cast<uint8_t>(IsMarine(type) ? pick(1, 2) : pick(0, 2));
    if (r.txEnabled != 0) {
      r.optE = static_cast<uint8_t>(pick(0, 1));
      r.optS = static_cast<uint8_t>(pick(0, 1));
      if (!IsMarine(type)) r.optO = static_cast<uint8_t>(pick(0, 1));
      // A value of 1 means the letter is absent here, so on average one enabled channel in eight
      // gets a pair.
      if (r.optE != 0 && r.optS != 0 && pick(0, 1) == 0) {
        r.twoToneOff = 0;
        r.twoTonePair = static_cast<uint8_t>(pick(2, 3));  // T2 or T1
      }
    }
    out.push_back(Canonical(r, type));
  }
  return out;
}

std::vector<uint8_t> DataFile(const EpromImage& image, int sizeKiB, uint8_t lowerFill) {
  std::vector<uint8_t> file;
  // Any size other than 64 gives the plain 32 KiB. Bytes of the image beyond kImageSize are not
  // copied.
  if (sizeKiB == 64) file.assign(kImageSize, lowerFill);
  file.insert(file.end(), image.begin(), image.begin() + kImageSize);
  return file;
}

}  // namespace tavir::mkimage
