// The channel record as an EPROM keeps it: one table of where each field of a ChannelRecord
// lies in the 16 bytes of a model's record, read by the encoder (eprom/image_layout) and the
// decoder (eprom/image_decoder) alike, and the comparison "does the part hold this channel
// already" that follows from it.
//
// A record: the channel number (one byte on the 7340 and 7340S, two on the others; bit 7 of the
// first byte marks a live record), receive and transmit frequency (three bytes each: kHz high, kHz
// low, hundredths), option bytes 1 to 3, then 02 E0 and FFh up to byte 15.
//
// Fields of the record the part does not keep:
// - spare0, spare1, spare25 and spare26 are never written;
// - modelBits is not written from the record: bits 2-1 of option byte 1 are the model's
//   own (00 on the 7340, 11 on the others), and the decoder gives them back into it;
// - optBit11 is written as bit 0 of option byte 1, the bit that tells the decoder the
//   frequencies are decimal digits; a decoded record has it 0;
// - optBit18 (bit 6 of option byte 2) and optBit22 (bit 2 of option byte 3) are written
//   and never read back: no entry sets them (CHANNEL ENTRY clears optBit18 with the
//   two-tone pair; optBit22 stays 1, as the unused top bits of option byte 3 are), so a
//   record entered here carries 0 and 1 there, and a decoded record has a new record's
//   0 and 1 whatever the part holds; other values come only from a channel file, and are
//   burnt as it says;
// - optA is bit 0 of option byte 3 on every model, read back as option A only on the
//   models with two-byte channel numbers (7340B, 7370, 7370S).
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "channels/channel_record.h"

namespace tavir {

// The bytes of a model's record: where its parts begin.
struct RecordPlaces {
  int numberBytes;  // 1 or 2
  int rx;           // three bytes
  int tx;           // three bytes
  int options;      // option bytes 1, 2, 3
  int tail;         // 02 E0
};
RecordPlaces PlacesOf(RadioType type);

// How a model's part keeps an option field.
enum class Kept : uint8_t {
  Both,         // written from the record and read back
  WrittenOnly,  // written from the record; a decoded record has the new record's value
  ModelBits,    // the model's own bits, not the record's; read back into the record
};

enum class OptionCoding : uint8_t {
  Plain,     // the field's low bits
  Sideband,  // 0 LU, 1 L, 2 upper as the codes 0, 2, 3 (3 and 1 read back as upper and LU)
};

struct OptionField {
  const char* name;
  uint8_t ChannelRecord::*field;
  int optionByte;  // 0, 1, 2 for option bytes 1, 2, 3
  int bit;         // its lowest bit
  int width;       // in bits
  OptionCoding coding;
  Kept kept;                    // on the models with two-byte channel numbers
  Kept keptWithOneByteNumbers;  // on the 7340 and 7340S
};

// Every option field, each bit of the three option bytes that is not a fixed bit once.
std::span<const OptionField> OptionFields();
// How the model keeps the field.
Kept KeptBy(const OptionField& f, RadioType type);

// The option bytes of a model's record before any field: option byte 1 with the model's own
// bits (option1Base), 00, F0.
std::array<uint8_t, 3> OptionBase(RadioType type);
// The three option bytes of a record.
std::array<uint8_t, 3> EncodeOptions(const ChannelRecord& r, RadioType type);
// The fields the model reads back, from the three option bytes, into r; the others keep
// what r holds.
void DecodeOptions(const uint8_t* options, RadioType type, ChannelRecord& r);

// Bit 0 of option byte 1 (the record's optBit11): the frequencies are decimal digits.
inline constexpr uint8_t kDecimalFrequencyBit = 0x01;

// The record as a decode of the model's part gives it back after it was written: the
// number, the frequencies and the option fields the model reads back, a new record's values
// in the rest, the model's own bits in modelBits.
ChannelRecord AsPartGivesBack(const ChannelRecord& r, RadioType type);

// True when the two records are the same channel as the model's part keeps it: the channel
// number, the frequencies and the option fields the model writes and reads back. What the
// part cannot keep (spares, the model's bits, bits written but never read back) is not
// compared: the part gives those back as it does for any record.
bool SameInPart(const ChannelRecord& a, const ChannelRecord& b, RadioType type);

}  // namespace tavir
