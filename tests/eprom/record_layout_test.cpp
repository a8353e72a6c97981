// The table of the channel record's option fields, through the encoder into an image and
// back out of the decoder, for every model: each field set and cleared lands on its bits and
// comes back as the model's part keeps it, and the record that comes back is the same in the
// part as the one written.
#include "channels/record_layout.h"

#include <gtest/gtest.h>

#include <string>

#include "eprom/image_layout.h"
#include "support/eprom_fixtures.h"

namespace tavir {
namespace {

using test::Decoded;
using test::FactoryOf;

ChannelRecord Channel5(RadioType type) {
  ChannelRecord r = ChannelRecord::Default(type);
  r.channelNumber = 5;
  r.rxKHz = 12345;
  r.rxTenHz = 67;
  r.txKHz = 4125;
  r.txTenHz = 50;
  return r;
}

// The values a field is set and cleared to: every code of a sideband, else none and all of
// its bits.
std::vector<uint8_t> ValuesOf(const OptionField& f) {
  if (f.coding == OptionCoding::Sideband) return {0, 1, 2};
  return {0, static_cast<uint8_t>((1u << f.width) - 1)};
}

TEST(ChannelRecordTable, EveryFieldSetAndClearedComesBackAsTheModelsPartKeepsIt) {
  const uint8_t sidebandCode[] = {0, 2, 3};
  for (RadioType type : test::kAllModels) {
    const ChannelRecord fresh = ChannelRecord::Default(type);
    const RecordPlaces at = PlacesOf(type);
    for (const OptionField& f : OptionFields()) {
      for (uint8_t value : ValuesOf(f)) {
        const std::string where =
            std::string(ModelName(type)) + " " + f.name + "=" + std::to_string(value);
        ChannelRecord r = Channel5(type);
        r.*f.field = value;
        // The encoder puts the field on its bits; the model's own bits are the model's.
        const EncodedChannel e = EncodeChannel(r, type);
        const uint8_t mask = static_cast<uint8_t>((1u << f.width) - 1);
        const int bits = (e[at.options + f.optionByte] >> f.bit) & mask;
        const Kept kept = KeptBy(f, type);
        const int modelBits = (Model(type).option1Base >> f.bit) & mask;
        const int code = f.coding == OptionCoding::Sideband ? sidebandCode[value] : value;
        EXPECT_EQ(bits, kept == Kept::ModelBits ? modelBits : code) << where;
        EXPECT_EQ(e[at.tail], 0x02) << where;
        EXPECT_EQ(e[at.tail + 1], 0xE0) << where;

        // A decimal flag makes the decoder read the frequencies as digits: not this record.
        if (f.field == &ChannelRecord::optBit11 && value == 1) continue;
        EpromImage image = mkimage::BuildFactoryImage(FactoryOf(type, {r}));
        Decoded d(image, type);
        ASSERT_NE(d.working.first(), nullptr) << where;
        const ChannelRecord back = d.working.first()->record;
        const int expected = kept == Kept::Both        ? value
                             : kept == Kept::ModelBits ? modelBits
                                                       : fresh.*f.field;
        EXPECT_EQ(back.*f.field, expected) << where;
        EXPECT_EQ(back.channelNumber, 5) << where;
        EXPECT_EQ(back.rxKHz, 12345) << where;
        EXPECT_EQ(back.rxTenHz, 67) << where;
        EXPECT_EQ(back.txKHz, 4125) << where;
        EXPECT_EQ(back.txTenHz, 50) << where;
        // Every other field as a fresh record of a part holds it.
        for (const OptionField& g : OptionFields()) {
          if (&g == &f) continue;
          const int other = KeptBy(g, type) == Kept::ModelBits
                                ? (Model(type).option1Base >> g.bit) & ((1u << g.width) - 1)
                                : fresh.*g.field;
          EXPECT_EQ(back.*g.field, other) << where << ", " << g.name;
        }
        // What the part gives back is the channel written, as the part keeps it; a record
        // differing in a field the part keeps is another channel, one differing in a field
        // it cannot keep is not.
        EXPECT_TRUE(SameInPart(r, back, type)) << where;
        EXPECT_TRUE(SameInPart(back, r, type)) << where;
        ChannelRecord other = r;
        other.*f.field = f.coding == OptionCoding::Sideband ? (value + 1) % 3 : value ^ mask;
        EXPECT_EQ(SameInPart(other, back, type), kept != Kept::Both) << where;
      }
    }
  }
}

// The number and the frequencies are the channel: each one different is another channel.
TEST(ChannelRecordTable, TheNumberAndTheFrequenciesAreAlwaysCompared) {
  void (*const changes[])(ChannelRecord&) = {
      [](ChannelRecord& r) { ++r.channelNumber; }, [](ChannelRecord& r) { ++r.rxKHz; },
      [](ChannelRecord& r) { ++r.rxTenHz; },       [](ChannelRecord& r) { ++r.txKHz; },
      [](ChannelRecord& r) { ++r.txTenHz; },
  };
  for (RadioType type : test::kAllModels) {
    for (size_t i = 0; i < std::size(changes); ++i) {
      ChannelRecord r = Channel5(type);
      changes[i](r);
      EXPECT_FALSE(SameInPart(r, Channel5(type), type)) << ModelName(type) << " change " << i;
    }
    // The spares are no part of the EPROM's record.
    ChannelRecord spares = Channel5(type);
    spares.spare0 = 9;
    spares.spare1 = 7;
    spares.spare25 = 1;
    spares.spare26 = 0;
    EXPECT_TRUE(SameInPart(spares, Channel5(type), type)) << ModelName(type);
  }
}

}  // namespace
}  // namespace tavir
