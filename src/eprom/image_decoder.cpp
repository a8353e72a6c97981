#include "eprom/image_decoder.h"

#include <algorithm>

#include "channels/record_layout.h"
#include "eprom/image_check.h"

namespace tavir {

void DecodeBcdGroup(const uint8_t* x, uint16_t& kHz, uint8_t& tenHz) {
  // The bytes 12 34 56 (hex) give 12345 kHz and a tenHz of 60.
  const int sum = (x[0] >> 4) * 10000 + (x[0] & 0x0F) * 1000 + (x[1] >> 4) * 100 +
                  (x[1] & 0x0F) * 10 + (x[2] >> 4);
  // Nibbles above 9 can push the sum up to 166665, more than 16 bits hold, so it is capped before
  // the cast instead of wrapping to a plausible frequency.
  kHz = static_cast<uint16_t>(std::min(sum, int{kBcdBeyondRangeKHz}));
  tenHz = static_cast<uint8_t>((x[2] & 0x0F) * 10);
}

bool IsBlankGroup(const uint8_t* x) {
  return x[0] == 0xFF && x[1] == 0xFF && x[2] == 0xFF;
}

namespace {

constexpr int kOlderRecordLimit = 100;
constexpr int kOlderRecordBytes = 9;  // the bytes of an older record that are read

class Decoder {
 public:
  Decoder(ImageSpan image, RadioType type, bool markDeleted, DecodeTarget target,
          std::optional<int> chainStart)
      : image_(image.first(kImageSize)),
        type_(type),
        places_(PlacesOf(type)),
        fresh_(ChannelRecord::Default(type)),
        markDeleted_(markDeleted),
        chainStart_(chainStart),
        t_(target),
        working_(target.workingList.head()),
        eprom_(target.epromList.head()) {}

  DecodeOutcome Run() {
    const uint8_t f = image_[kFormatByte];
    // Every other format byte counts as the older layout, including 0x08, which CheckParameters
    // lets pass.
    if ((f & 0x38) == 0x08 && (f & 0x07) == 0x01)
      DecodeCurrent();
    else
      DecodeOlder();
    return std::move(out_);
  }

 private:
  // ---- current layout -------------------------------------------------------------------

  void DecodeCurrent() {
    int p = 0;
    // A start already found by VerifyImage is used as it is; otherwise the signature area is
    // searched here.
    if (chainStart_) {
      p = *chainStart_;
    } else {
      const int n = image_[kSignatureLengthByte];
      const bool downward = (image_[kFormatByte] & 0x40) != 0;
      const SignatureSearch sig = FindSignature(image_, n, downward);
      if (!sig.found) {
        // Without a chain start nothing is decoded, and this notice is the only result.
        out_.notices.push_back({DecodeNoticeKind::GenerationError, {}});
        return;
      }
      p = sig.chainStart;
    }
    std::vector<bool> walked(kImageSize, false);
    for (;;) {
      // The range test must come first, as it guards the index into walked. What earlier blocks
      // gave stays decoded when the chain breaks.
      if (!InImage(p, kHeaderSize) || walked[p]) return Broken();
      walked[p] = true;
      const uint8_t type = image_[p];
      const uint16_t next = WordAt(image_, p + 1);
      if (!DecodeBlock(p, type)) return Broken();
      if (next == kLastBlock) return;
      p = next;
    }
  }

  void Broken() { out_.notices.push_back({DecodeNoticeKind::ChainBroken, {}}); }

  // False when the block reaches outside the image.
  bool DecodeBlock(int p, uint8_t type) {
    const int count = image_[p + 5];
    switch (type) {
      case BlockZero:
      case BlockChannels:
      case BlockGeneral:
      case BlockHistory:
      case BlockTwoTone:
        break;
      case BlockSelcall:
      case BlockNac:
      case BlockSelresp:
      case BlockFifty:
        return true;
      default: {
        DecodeNotice notice{DecodeNoticeKind::IllegalRecord, {}};
        std::copy_n(image_.begin() + p, kHeaderSize, notice.header.begin());
        out_.notices.push_back(notice);
        return true;
      }
    }
    const uint16_t sizeRef = WordAt(image_, p + 3);
    if (!InImage(sizeRef, 1)) return false;
    const int size = image_[sizeRef];
    const int items = type == BlockHistory ? kHistorySlots : count;
    if (!InImage(p + kHeaderSize, static_cast<long>(items) * size)) return false;
    for (int k = 0; k < items; ++k) {
      const int item = p + kHeaderSize + k * size;
      switch (type) {
        case BlockZero:
          Identity(item, size);
          break;
        case BlockChannels:
          if (!InImage(item, places_.options + 3)) return false;
          Channel(item);
          break;
        case BlockGeneral:
          if (!InImage(item, 34)) return false;
          General(item);
          break;
        case BlockHistory:
          if (!InImage(item, kDateBytes)) return false;
          History(item);
          break;
        case BlockTwoTone:
          if (!InImage(item, 16)) return false;
          if (!markDeleted_) TwoTone(item);
          break;
        default:
          break;
      }
    }
    return true;
  }

  // Six texts, each ended by 04h, all inside the item.
  void Identity(int item, int size) {
    // A text that is too long is cut, but its remaining bytes are still skipped so that the next
    // text starts in the right place. Texts missing before the item's end stay empty. This also
    // runs when markDeleted is set.
    std::array<std::string, 6> texts;
    int q = item;
    const int end = item + size;
    for (std::string& text : texts) {
      while (q < end && image_[q] != 0x04) {
        if (text.size() < kTextLimit) text.push_back(static_cast<char>(image_[q]));
        ++q;
      }
      if (q < end) ++q;  // the 04h
    }
    out_.info.headingText = texts[0];
    t_.epromId = texts[1];
    out_.info.titleText = texts[2];
    out_.info.versionText = texts[3];
    // texts[4] is read only to get past it and is not kept.
    out_.info.versionNote = texts[5];
    // An item too short to have this byte gives -1 and ends up as unknown.
    const int radioByte = size > 138 ? image_[item + 138] : -1;
    out_.info.radioTypeText = radioByte == 3   ? "Land Mobile"
                              : radioByte == 2 ? "Marine Mobile"
                                               : "UNKNOWN radio type ";
  }

  void Channel(int item) {
    const uint8_t b0 = image_[item];
    if ((b0 & 0x80) == 0) return;  // deleted, or a terminator record
    const uint16_t number = places_.numberBytes == 1
                                ? static_cast<uint16_t>(b0 & 0x7F)
                                : static_cast<uint16_t>((b0 & 0x7F) * 256 + image_[item + 1]);
    if (markDeleted_) {
      const auto& deleted = t_.configuration.deletedChannels;
      if (std::find(deleted.begin(), deleted.end(), number) != deleted.end())
        image_[item] = static_cast<uint8_t>(b0 & 0x7F);
      return;
    }
    // Number 0 is the list head's: such a record is no channel and must not overwrite it.
    if (number == 0) return;
    // A new record of the model with what the part holds, in both lists.
    ChannelRecord r = fresh_;
    r.channelNumber = number;
    FillChannel(r, &image_[item + places_.rx], &image_[item + places_.tx],
                &image_[item + places_.options]);
    NodeOf(eprom_, number) = r;
    NodeOf(working_, number) = r;
  }

  // The record of number's node in a list, or of a new node placed in order after the
  // list's current position.
  ChannelRecord& NodeOf(ChannelNode*& position, uint16_t number) {
    bool found = false;
    FindChannel(static_cast<int16_t>(number), position, found);
    if (!found) InsertAfter(position, type_);
    return position->record;
  }

  // The node of number in a list as NodeOf finds or places it, holding a new record.
  ChannelRecord& FreshNode(ChannelNode*& position, uint16_t number) {
    ChannelRecord& r = NodeOf(position, number);
    r = fresh_;
    r.channelNumber = number;
    return r;
  }

  // The fields the model reads back, by the table of channels/record_layout.h; the others
  // keep a new record's values.
  void FillChannel(ChannelRecord& r, const uint8_t* rx, const uint8_t* tx, const uint8_t* options) {
    if ((options[0] & kDecimalFrequencyBit) == 0) {
      r.rxKHz = static_cast<uint16_t>(rx[0] << 8 | rx[1]);
      r.rxTenHz = rx[2];
      r.txKHz = static_cast<uint16_t>(tx[0] << 8 | tx[1]);
      r.txTenHz = tx[2];
    } else {
      // Nibbles above 9 are decoded as they stand; the validation then shows the channel.
      // Three FFh transmit bytes are no transmit frequency, with the transmitter enabled
      // or not.
      DecodeBcdGroup(rx, r.rxKHz, r.rxTenHz);
      if (!IsBlankGroup(tx)) DecodeBcdGroup(tx, r.txKHz, r.txTenHz);
    }
    DecodeOptions(options, type_, r);
  }

  void General(int item) {
    // Set before the return below, so the marking pass also records that a general block was met.
    t_.configuration.epromDecoded = true;
    if (markDeleted_) return;
    out_.info.orderText = Chars(item, 20);
    out_.info.serialText = Chars(item + 20, 10);
    DecodeGeneralOptions(image_[item + 33], t_.configuration);
  }

  std::string Chars(int from, int count) const {
    std::string text;
    // Takes a fixed number of bytes with no end mark. General may call this because DecodeBlock
    // has checked its 34 bytes.
    for (int i = 0; i < count; ++i) text.push_back(static_cast<char>(image_[from + i]));
    return text;
  }

  void History(int slot) {
    // A slot whose first byte is still 0xFF has no date yet.
    if (image_[slot] == 0xFF) return;
    out_.info.dates.push_back(DateText(DecodeDate(&image_[slot])));
    ++out_.info.dateCount;
  }

  void TwoTone(int item) {
    TwoTonePairs& pairs = t_.configuration.twoTonePairs;
    for (int i = 0; i < 4; ++i) {
      // Each pair takes four bytes, so the third has its tones at offsets 8 and 10. A later
      // two-tone block overwrites these values.
      pairs[i].toneA = WordAt(image_, item + 4 * i);
      pairs[i].toneB = WordAt(image_, item + 4 * i + 2);
    }
  }

  // ---- older layout ---------------------------------------------------------------------

  // The word at x, or nothing when x lies outside the image.
  bool Word(int x, uint16_t& w) const {
    if (!InImage(x, 2)) return false;
    w = WordAt(image_, x);
    return true;
  }

  // Addresses are 16-bit words plus the base, in 16-bit arithmetic.
  static int Address(int a, int b) { return (a + b) & 0xFFFF; }

  void DecodeOlder() {
    out_.olderLayout = true;
    // A blank byte 8 means the data starts at 0x4000, and every address read below is shifted by
    // that base.
    const int base = image_[8] == 0xFF ? 0x4000 : 0;
    uint16_t c1 = 0, c2 = 0, c3 = 0, c4 = 0, hw = 0;
    // Each word gives the place of the next one. The chain of && stops at the first word that is
    // blank or outside the image, so no later address is formed from it.
    bool ok = Word(base + 8, c1) && c1 != 0xFFFF && Word(Address(c1, base + 7), c2) &&
              c2 != 0xFFFF && Word(Address(c2, base + 2), c3) && c3 != 0xFFFF &&
              Word(Address(c3, base), c4) && c4 != 0xFFFF && Word(Address(c1, base + 1), hw);
    const int table = Address(c4, base);
    const int h = Address(hw, base);
    // The ten bytes from h + 2 are the five text addresses read below. The record length stands in
    // the byte before the table and must lie inside the image before it is read.
    ok =
        ok && h != 0xFFFF && InImage(h + 2, 10) && InImage(table - 1, 1) && image_[table - 1] <= 16;
    if (!ok) {
      out_.olderFailed = true;
      return;
    }
    const int length = image_[table - 1];

    std::string order = OlderText(Address(WordAt(image_, h + 2), base));
    // An order text of just "1" is treated as no order.
    if (order == "1") order.clear();
    out_.info.orderText = order;
    t_.epromId = OlderText(Address(WordAt(image_, h + 4), base));
    out_.info.titleText = OlderText(Address(WordAt(image_, h + 6), base));
    out_.info.versionText = OlderText(Address(WordAt(image_, h + 8), base));
    out_.info.headingText = OlderText(Address(WordAt(image_, h + 10), base));
    // Index 3 is the first digit after the point, so this one text changes from V2.10 to V2.20.
    if (out_.info.versionText == "V2.10 3/2/1987") out_.info.versionText[3] = '2';

    // A table that is empty from its start holds no channel.
    int taken = 0;
    for (int q = table;; q += length) {
      if (!InImage(q, kOlderRecordBytes)) {
        out_.olderFailed = true;
        return;
      }
      // A first byte of 0xFF ends the table, and only this way out counts as decoded.
      if (image_[q] == 0xFF) break;
      OlderChannel(q);
      // Records whose number is 0 count too. The limit also ends the loop when the record length
      // is 0 and q never moves.
      if (++taken == kOlderRecordLimit) {
        out_.olderFailed = true;  // the channels taken stay in the list
        return;
      }
    }
    out_.olderDecoded = true;
  }

  // The first byte is always taken, then bytes up to a 04h; at most 35, never past the
  // image end.
  std::string OlderText(int from) const {
    std::string text;
    for (int q = from; q < kImageSize && text.size() < kTextLimit; ++q) {
      if (q != from && image_[q] == 0x04) break;
      text.push_back(static_cast<char>(image_[q]));
    }
    return text;
  }

  void OlderChannel(int q) {
    // The top bit is dropped without being tested, unlike in the current layout. Channels found
    // here go into the working list only.
    const uint16_t number = image_[q] & 0x7F;
    if (number == 0) return;  // the list head's number: no channel
    ChannelRecord& r = FreshNode(working_, number);
    // A blank group leaves the default frequency in place, for receive as well as transmit.
    if (!IsBlankGroup(&image_[q + 1])) DecodeBcdGroup(&image_[q + 1], r.rxKHz, r.rxTenHz);
    if (!IsBlankGroup(&image_[q + 4])) DecodeBcdGroup(&image_[q + 4], r.txKHz, r.txTenHz);
    const uint8_t b7 = image_[q + 7];
    const uint8_t b8 = image_[q + 8];
    r.optE = (b7 >> 7) & 1;
    r.txEnabled = (b8 >> 7) & 1;
    r.optS = (b8 >> 2) & 1;
    // The codes differ from the current layout: 0 gives sideband 1, 1 gives 2 and 3 gives 0, while
    // 2 keeps the default.
    switch (b8 & 0x03) {
      case 0:
        r.sideband = 1;
        break;
      case 1:
        r.sideband = 2;
        break;
      case 3:
        r.sideband = 0;
        break;
      default:
        break;
    }
    const bool bit4 = (b7 & 0x10) != 0;
    const bool bit1 = (b7 & 0x02) != 0;
    // With both bits set (0x12) two-tone is off, and with both clear pair 1 is chosen. With just
    // one set, two-tone stays on with the default pair.
    r.twoToneOff = bit4 && bit1 ? 1 : 0;
    if (!bit4 && !bit1) r.twoTonePair = 1;
  }

  ImageSpan image_;
  RadioType type_;
  // The model's record, looked up once: where its parts lie, and a new record of it.
  const RecordPlaces places_;
  const ChannelRecord fresh_;
  bool markDeleted_;
  std::optional<int> chainStart_;
  DecodeTarget t_;
  ChannelNode* working_;
  ChannelNode* eprom_;
  DecodeOutcome out_;
};

}  // namespace

// The image is written to only when markDeleted is set and the layout is the current one. Pass
// chainStart only if it was found in this same image, since it replaces the search.
DecodeOutcome DecodeImage(ImageSpan image, RadioType type, bool markDeleted, DecodeTarget target,
                          std::optional<int> chainStart) {
  return Decoder(image, type, markDeleted, target, chainStart).Run();
}

}  // namespace tavir
