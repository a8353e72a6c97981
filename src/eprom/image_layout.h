// The channel EPROM image: a 32 KiB part whose first bytes are the radio's own program
// (with the parameter bytes 43 to 47 and the item-size bytes the blocks refer to), then a
// signature area, then a chain of typed blocks that every programming run appends to.
// Values inside the image are big-endian. This header holds the pure encodings the
// verifier, the decoder, the encoder and the image maker share: channel records, dates,
// the configuration records, the word sum, and bounds-checked byte access.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "channels/channel_record.h"
#include "channels/configuration.h"
#include "eprom/block_descriptor.h"
#include "platform/clock.h"

namespace tavir {

// Image parameter bytes.
inline constexpr int kSignatureLengthByte = 43;
inline constexpr int kFormatByte = 44;
inline constexpr int kParameterByte45 = 45;
inline constexpr int kParameterWord46 = 46;  // low byte first; read, not used

inline constexpr int kHeaderSize = 6;
inline constexpr int kChannelRecordBytes = 16;
inline constexpr int kHistorySlots = 8;
inline constexpr int kDateBytes = 5;
inline constexpr int kCompensationOffset = 5;  // inside a history slot
inline constexpr uint16_t kLastBlock = 0xFFFF;

using ImageView = std::span<const uint8_t>;  // at least kImageSize bytes
using ImageSpan = std::span<uint8_t>;

using EncodedChannel = std::array<uint8_t, kChannelRecordBytes>;
using EncodedDate = std::array<uint8_t, kDateBytes>;

// True when the bytes [offset, offset + length) lie inside the 32 KiB image.
inline bool InImage(long offset, long length) {
  return offset >= 0 && length >= 0 && offset + length <= kImageSize;
}
// Big-endian word at offset; the caller makes sure offset and offset + 1 are in the image.
inline uint16_t WordAt(ImageView image, int offset) {
  return static_cast<uint16_t>(image[offset] << 8 | image[offset + 1]);
}

// The 16-byte channel record of a model, by the table of channels/record_layout.h.
EncodedChannel EncodeChannel(const ChannelRecord& r, RadioType type);
// The record that closes the records of one programming run: 00 20 and 14 bytes FF.
EncodedChannel TerminatorRecord();

// The 40-bit programming date; the year is kept modulo 256 from 1986.
EncodedDate EncodeDate(const DateTime& d);
DateTime DecodeDate(const uint8_t* bytes);
// "dd/mm/yyyy   hh:mm:ss".
std::string DateText(const DateTime& d);

// The sum of the 16384 big-endian words of the 32 KiB image, modulo 65536.
uint16_t ImageWordSum(ImageView image);
// The two bytes that make the word sum modelId when written at offset (even: high byte
// first; odd: low byte first, since the word then straddles two summed words), given the
// bytes that are there now.
std::array<uint8_t, 2> CompensationBytes(ImageView image, int offset, uint16_t modelId);

// The default configuration records as they go into the EPROM.
std::vector<uint8_t> GeneralRecord(const ConfigurationRecords& c, RadioType type);
std::vector<uint8_t> TwoToneRecord(const TwoTonePairs& pairs);
std::vector<uint8_t> SelcallRecord(RadioType type);
std::vector<uint8_t> SelrespRecord();

}  // namespace tavir
