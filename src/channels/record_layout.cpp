#include "channels/record_layout.h"

#include <cstddef>
#include <iterator>
#include <utility>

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
constexpr size_t kFieldCount = std::size(kOptionFields);
using FieldIndices = std::make_index_sequence<kFieldCount>;

constexpr uint8_t WidthMask(const OptionField& f) {
  return static_cast<uint8_t>((1u << f.width) - 1);
}

// No two fields share a bit, and none lies on a fixed bit of its byte.
constexpr bool FieldsApart() {
  const uint8_t fixed[3] = {0x68, 0x00, 0xF0};
  uint8_t used[3] = {fixed[0], fixed[1], fixed[2]};
  for (const OptionField& f : kOptionFields) {
    const auto mask = static_cast<uint8_t>(WidthMask(f) << f.bit);
    if ((used[f.optionByte] & mask) != 0) return false;
    used[f.optionByte] = static_cast<uint8_t>(used[f.optionByte] | mask);
  }
  return used[0] == 0xFF && used[1] == 0xFF && used[2] == 0xFF;
}
static_assert(FieldsApart());

// How the field is kept on models with one-byte (7340, 7340S) or two-byte channel numbers.
constexpr Kept KeptOn(const OptionField& f, bool oneByteNumbers) {
  return oneByteNumbers ? f.keptWithOneByteNumbers : f.kept;
}

// The three option bytes travel as one word: option byte 1 in bits 7-0, 2 in 15-8, 3 in
// 23-16. A field's place in that word:
constexpr int ShiftOf(const OptionField& f) {
  return 8 * f.optionByte + f.bit;
}

uint32_t OptionWord(const uint8_t* options) {
  return uint32_t{options[0]} | uint32_t{options[1]} << 8 | uint32_t{options[2]} << 16;
}

std::array<uint8_t, 3> BytesOf(uint32_t word) {
  return {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
          static_cast<uint8_t>(word >> 16)};
}

// The option bytes of a model's record before any field: option byte 1 with the model's own
// bits, 00, F0.
constexpr uint32_t BaseWord(uint8_t option1Base) {
  return uint32_t{option1Base} | uint32_t{0xF0} << 16;
}

// The fields taken: those the encoder writes, or those written and read back.
enum class Taken : uint8_t { Written, Compared };

constexpr bool Takes(Taken t, Kept k) {
  return t == Taken::Written ? k != Kept::ModelBits : k == Kept::Both;
}

template <Taken T, bool OneByteNumbers, size_t I>
constexpr bool kTaken = Takes(T, KeptOn(kOptionFields[I], OneByteNumbers));

// The code a value of field I is written as. The table is walked here by the compiler: each
// field is a load, a mask and a shift of its own, the model's rule decided when it compiles.
template <size_t I>
constexpr uint8_t CodeOf(uint8_t value) {
  constexpr OptionField f = kOptionFields[I];
  if constexpr (f.coding == OptionCoding::Sideband)
    return value == 0 ? 0 : value == 1 ? 2 : 3;
  else
    return static_cast<uint8_t>(value & WidthMask(f));
}

// Field I's code in its place in the word, nothing when the field is not taken.
template <Taken T, bool OneByteNumbers, size_t I>
constexpr uint32_t PlacedCode(const ChannelRecord& r) {
  constexpr OptionField f = kOptionFields[I];
  if constexpr (kTaken<T, OneByteNumbers, I>)
    return uint32_t{CodeOf<I>(r.*f.field)} << ShiftOf(f);
  else
    return 0;
}

// The word of the fields written from a record.
template <bool OneByteNumbers, size_t... I>
uint32_t WrittenCodes(const ChannelRecord& r, std::index_sequence<I...>) {
  return (uint32_t{0} | ... | PlacedCode<Taken::Written, OneByteNumbers, I>(r));
}

// The bits in which field I's codes in a and b differ, nothing when it is not compared.
template <bool OneByteNumbers, size_t I>
constexpr uint8_t CodeDifference(const ChannelRecord& a, const ChannelRecord& b) {
  constexpr OptionField f = kOptionFields[I];
  if constexpr (kTaken<Taken::Compared, OneByteNumbers, I>)
    return static_cast<uint8_t>(CodeOf<I>(a.*f.field) ^ CodeOf<I>(b.*f.field));
  else
    return 0;
}

template <bool OneByteNumbers, size_t... I>
bool SameCodes(const ChannelRecord& a, const ChannelRecord& b, std::index_sequence<I...>) {
  return (0 | ... | CodeDifference<OneByteNumbers, I>(a, b)) == 0;
}

// Field I read back from the word into r, when the model reads it back.
template <bool OneByteNumbers, size_t I>
void ReadField(uint32_t word, ChannelRecord& r) {
  constexpr OptionField f = kOptionFields[I];
  if constexpr (KeptOn(f, OneByteNumbers) != Kept::WrittenOnly) {
    const auto code = static_cast<uint8_t>((word >> ShiftOf(f)) & WidthMask(f));
    if constexpr (f.coding == OptionCoding::Sideband) {
      constexpr uint8_t kSideband[4] = {0, 0, 1, 2};  // codes 0 and 1 are LU, 2 L, 3 upper
      r.*f.field = kSideband[code];
    } else {
      r.*f.field = code;
    }
  }
}

template <bool OneByteNumbers, size_t... I>
void ReadFields(uint32_t word, ChannelRecord& r, std::index_sequence<I...>) {
  (ReadField<OneByteNumbers, I>(word, r), ...);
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
  return BytesOf(BaseWord(Model(type).option1Base));
}

std::array<uint8_t, 3> EncodeOptions(const ChannelRecord& r, RadioType type) {
  const RadioModel& model = Model(type);
  const uint32_t codes = model.shortNumbers ? WrittenCodes<true>(r, FieldIndices{})
                                            : WrittenCodes<false>(r, FieldIndices{});
  return BytesOf(BaseWord(model.option1Base) | codes);
}

void DecodeOptions(const uint8_t* options, RadioType type, ChannelRecord& r) {
  const uint32_t word = OptionWord(options);
  if (HasShortChannelNumbers(type))
    ReadFields<true>(word, r, FieldIndices{});
  else
    ReadFields<false>(word, r, FieldIndices{});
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
  // The fields written and read back, compared as the part holds them: by their codes.
  if (HasShortChannelNumbers(type)) return SameCodes<true>(a, b, FieldIndices{});
  return SameCodes<false>(a, b, FieldIndices{});
}

}  // namespace tavir
