#include "channels/record_layout.h"

namespace tavir {
namespace {

using R = ChannelRecord;
constexpr Kept kBoth = Kept::Both;
constexpr Kept kWritten = Kept::WrittenOnly;
constexpr OptionCoding kPlain = OptionCoding::Plain;

// Option byte 1: 7 E, 6 and 5 = 1, 4 W, 3 = 1, 2-1 the model's bits, 0 the decimal flag.
// Option byte 2: 7 transmit enabled, 6 optBit18, 5 O, 4-3 two-tone pair, 2 two-tone off,
// 1-0 sideband. Option byte 3: 7-4 = 1, 3 optBit21, 2 optBit22, 1 S, 0 A.
constexpr OptionField kOptionFields[] = {
    {"optBit11", &R::optBit11, 0, 0, 1, kPlain, kWritten, kWritten},
    {"modelBits", &R::modelBits, 0, 1, 2, kPlain, Kept::ModelBits, Kept::ModelBits},
    {"optW", &R::optW, 0, 4, 1, kPlain, kBoth, kBoth},
    {"optE", &R::optE, 0, 7, 1, kPlain, kBoth, kBoth},
    {"sideband", &R::sideband, 1, 0, 2, OptionCoding::Sideband, kBoth, kBoth},
    {"twoToneOff", &R::twoToneOff, 1, 2, 1, kPlain, kBoth, kBoth},
    {"twoTonePair", &R::twoTonePair, 1, 3, 2, kPlain, kBoth, kBoth},
    {"optO", &R::optO, 1, 5, 1, kPlain, kBoth, kBoth},
    {"optBit18", &R::optBit18, 1, 6, 1, kPlain, kWritten, kWritten},
    {"txEnabled", &R::txEnabled, 1, 7, 1, kPlain, kBoth, kBoth},
    {"optA", &R::optA, 2, 0, 1, kPlain, kBoth, kWritten},
    {"optS", &R::optS, 2, 1, 1, kPlain, kBoth, kBoth},
    {"optBit22", &R::optBit22, 2, 2, 1, kPlain, kWritten, kWritten},
    {"optBit21", &R::optBit21, 2, 3, 1, kPlain, kBoth, kBoth},
};

// No two fields share a bit, and none lies on a fixed bit of its byte.
constexpr bool FieldsApart() {
  const uint8_t fixed[3] = {0x68, 0x00, 0xF0};
  uint8_t used[3] = {fixed[0], fixed[1], fixed[2]};
  for (const OptionField& f : kOptionFields) {
    const auto mask = static_cast<uint8_t>(((1u << f.width) - 1) << f.bit);
    if ((used[f.optionByte] & mask) != 0) return false;
    used[f.optionByte] = static_cast<uint8_t>(used[f.optionByte] | mask);
  }
  return used[0] == 0xFF && used[1] == 0xFF && used[2] == 0xFF;
}
static_assert(FieldsApart());

uint8_t Mask(const OptionField& f) {
  return static_cast<uint8_t>((1u << f.width) - 1);
}

uint8_t Code(const OptionField& f, uint8_t value) {
  if (f.coding == OptionCoding::Sideband) return value == 0 ? 0 : value == 1 ? 2 : 3;
  return static_cast<uint8_t>(value & Mask(f));
}

uint8_t Value(const OptionField& f, uint8_t code) {
  if (f.coding == OptionCoding::Sideband) return code == 2 ? 1 : code == 3 ? 2 : 0;
  return code;
}

// How the field is kept on models with one-byte (7340, 7340S) or two-byte channel numbers;
// the model's question asked once per record, not once per field.
Kept KeptOn(const OptionField& f, bool oneByteNumbers) {
  return oneByteNumbers ? f.keptWithOneByteNumbers : f.kept;
}

}  // namespace

RecordPlaces PlacesOf(RadioType type) {
  const int n = HasShortChannelNumbers(type) ? 1 : 2;
  return RecordPlaces{n, n, n + 3, n + 6, n + 9};
}

std::span<const OptionField> OptionFields() {
  return kOptionFields;
}

Kept KeptBy(const OptionField& f, RadioType type) {
  return KeptOn(f, HasShortChannelNumbers(type));
}

std::array<uint8_t, 3> OptionBase(RadioType type) {
  return {Model(type).option1Base, 0x00, 0xF0};
}

std::array<uint8_t, 3> EncodeOptions(const ChannelRecord& r, RadioType type) {
  std::array<uint8_t, 3> o = OptionBase(type);
  const bool oneByte = HasShortChannelNumbers(type);
  for (const OptionField& f : kOptionFields) {
    if (KeptOn(f, oneByte) == Kept::ModelBits) continue;
    o[f.optionByte] = static_cast<uint8_t>(o[f.optionByte] | Code(f, r.*f.field) << f.bit);
  }
  return o;
}

void DecodeOptions(const uint8_t* options, RadioType type, ChannelRecord& r) {
  const bool oneByte = HasShortChannelNumbers(type);
  for (const OptionField& f : kOptionFields) {
    if (KeptOn(f, oneByte) == Kept::WrittenOnly) continue;
    r.*f.field = Value(f, static_cast<uint8_t>((options[f.optionByte] >> f.bit) & Mask(f)));
  }
}

ChannelRecord AsPartGivesBack(const ChannelRecord& r, RadioType type) {
  ChannelRecord back = ChannelRecord::Default(type);
  back.channelNumber = r.channelNumber;
  back.rxKHz = r.rxKHz;
  back.rxTenHz = r.rxTenHz;
  back.txKHz = r.txKHz;
  back.txTenHz = r.txTenHz;
  const std::array<uint8_t, 3> options = EncodeOptions(r, type);
  DecodeOptions(options.data(), type, back);
  return back;
}

bool SameInPart(const ChannelRecord& a, const ChannelRecord& b, RadioType type) {
  if (a.channelNumber != b.channelNumber || a.rxKHz != b.rxKHz || a.rxTenHz != b.rxTenHz ||
      a.txKHz != b.txKHz || a.txTenHz != b.txTenHz)
    return false;
  const bool oneByte = HasShortChannelNumbers(type);
  for (const OptionField& f : kOptionFields) {
    if (KeptOn(f, oneByte) != Kept::Both) continue;
    if (Code(f, a.*f.field) != Code(f, b.*f.field)) return false;
  }
  return true;
}

}  // namespace tavir
