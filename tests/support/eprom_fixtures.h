// Helpers shared by the image tests: images from mkimage, the pure decode into fresh lists,
// and the records of a list.
#pragma once

#include <string>
#include <vector>

#include "channels/channel_list.h"
#include "channels/configuration.h"
#include "eprom/image_check.h"
#include "eprom/image_decoder.h"
#include "tools/mkimage/mkimage.h"

namespace tavir::test {

inline constexpr RadioType kAllModels[] = {Radio7340, Radio7340S, Radio7340B, Radio7370,
                                           Radio7370S};

inline ImageView View(const EpromImage& image) {
  return ImageView(image.data(), kImageSize);
}

inline std::vector<ChannelRecord> Records(const ChannelList& list) {
  std::vector<ChannelRecord> out;
  for (const ChannelNode* n = list.first(); n != nullptr; n = n->next) out.push_back(n->record);
  return out;
}

inline std::vector<uint16_t> Numbers(const ChannelList& list) {
  std::vector<uint16_t> out;
  for (const ChannelNode* n = list.first(); n != nullptr; n = n->next)
    out.push_back(n->record.channelNumber);
  return out;
}

// The pure decode of an image into fresh lists and a default configuration.
struct Decoded {
  ChannelList working;
  ChannelList eprom;
  ConfigurationRecords configuration;
  std::string epromId = "unset";
  DecodeOutcome out;

  Decoded(EpromImage& image, RadioType type, bool markDeleted = false,
          std::vector<uint16_t> deleted = {}) {
    configuration.deletedChannels = std::move(deleted);
    out = DecodeImage(ImageSpan(image.data(), kImageSize), type, markDeleted,
                      DecodeTarget{working, eprom, configuration, epromId});
    working.SortList();
    eprom.SortList();
  }
  bool Has(DecodeNoticeKind kind) const {
    for (const DecodeNotice& n : out.notices)
      if (n.kind == kind) return true;
    return false;
  }
};

struct Verified {
  BlockDescriptors descriptors{};
  uint16_t writePos = 0;
  uint16_t lastHeaderPos = 0;
  ImageVerification result;
  Verified(const EpromImage& image, RadioType type) {
    result = VerifyImage(View(image), ModelIdOf(type), descriptors, writePos, lastHeaderPos);
  }
  const BlockDescriptor& operator[](int type) const {
    return descriptors.at(static_cast<size_t>(DescriptorIndex(type)));
  }
};

// Sample channels with every option bit at random (option A, E or S with a two-tone pair,
// options on inhibited channels): the image tests must see each bit of a record go through,
// also the ones CHANNEL ENTRY would not let go of.
inline std::vector<ChannelRecord> AnyBitChannels(RadioType type, int count, uint32_t seed,
                                                 int firstNumber = 1) {
  return mkimage::SampleChannels(type, count, seed, firstNumber,
                                 mkimage::SampleKind::AnyOptionBits);
}

inline mkimage::FactoryPlan FactoryOf(RadioType type, std::vector<ChannelRecord> channels = {}) {
  mkimage::FactoryPlan plan;
  plan.type = type;
  plan.channels = std::move(channels);
  return plan;
}

// Sets a byte and keeps the word sum: the program-area word at 0x20 takes the difference.
inline void SetKeepingSum(EpromImage& image, int offset, uint8_t value) {
  const uint16_t sum = ImageWordSum(View(image));
  image[offset] = value;
  const auto fix = CompensationBytes(View(image), 0x20, sum);
  image[0x20] = fix[0];
  image[0x21] = fix[1];
}

inline std::string Hex(const uint8_t* bytes, size_t n) {
  std::string s;
  static const char* digits = "0123456789ABCDEF";
  for (size_t i = 0; i < n; ++i) {
    if (i) s += ' ';
    s += digits[bytes[i] >> 4];
    s += digits[bytes[i] & 15];
  }
  return s;
}

// A channel record as an EPROM of the older layout (a 7340 before Issue 3.0) holds it.
inline ChannelRecord OlderCh(uint16_t number, uint16_t rx, uint8_t rxTen, uint16_t tx,
                             uint8_t txTen) {
  ChannelRecord r = ChannelRecord::Default(Radio7340);
  r.channelNumber = number;
  r.rxKHz = rx;
  r.rxTenHz = rxTen;
  r.txKHz = tx;
  r.txTenHz = txTen;
  return r;
}

}  // namespace tavir::test
