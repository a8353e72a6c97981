/*
 * Turns channel records, dates and configuration records into the bytes the EPROM holds, and works
 * out the two bytes that bring the image's word sum to the model id. The encoders return bytes and
 * leave placing them to the caller; no image is changed here. DecodeDate undoes EncodeDate for
 * values that fit its bit fields. CompensationBytes starts from ImageWordSum, so its result holds
 * only while every other byte stays as summed: it has to come after the other writes.
 */
#include "eprom/image_layout.h"

#include <algorithm>
#include <cstdio>

#include "channels/record_layout.h"
#include "platform/text.h"

namespace tavir {

EncodedChannel EncodeChannel(const ChannelRecord& r, RadioType type) {
  EncodedChannel b;
  b.fill(0xFF);
  const RecordPlaces at = PlacesOf(type);
  // The number is stored with 0x80 added to its first byte: channel 5 becomes 85 in the one-byte
  // form, channel 300 (0x012C) becomes 81 2C in the two-byte form.
  if (at.numberBytes == 1) {
    b[0] = static_cast<uint8_t>((r.channelNumber + 0x80) & 0xFF);
  } else {
    b[0] = static_cast<uint8_t>(((r.channelNumber >> 8) + 0x80) & 0xFF);
    b[1] = static_cast<uint8_t>(r.channelNumber & 0xFF);
  }
  b[at.rx] = static_cast<uint8_t>(r.rxKHz >> 8);
  b[at.rx + 1] = static_cast<uint8_t>(r.rxKHz & 0xFF);
  b[at.rx + 2] = r.rxTenHz;
  b[at.tx] = static_cast<uint8_t>(r.txKHz >> 8);
  b[at.tx + 1] = static_cast<uint8_t>(r.txKHz & 0xFF);
  b[at.tx + 2] = r.txTenHz;
  const std::array<uint8_t, 3> options = EncodeOptions(r, type);
  std::copy(options.begin(), options.end(), b.begin() + at.options);
  b[at.tail] = 0x02;
  b[at.tail + 1] = 0xE0;
  return b;
}

EncodedChannel TerminatorRecord() {
  EncodedChannel b;
  b.fill(0xFF);
  b[0] = 0x00;
  b[1] = 0x20;
  return b;
}

EncodedDate EncodeDate(const DateTime& d) {
  // The 40 bits are six ones, then year 8, month 4, day 5, hour 5, minute 6 and second 6 bits. 15
  // March 1994 10:30:45 gives y = 8 and the bytes FC 20 DE A7 AD.
  const unsigned y = static_cast<unsigned>(d.year - 1986) & 0xFF;
  const unsigned month = static_cast<unsigned>(d.month) & 0x0F;
  const unsigned day = static_cast<unsigned>(d.day) & 0x1F;
  const unsigned hour = static_cast<unsigned>(d.hour) & 0x1F;
  const unsigned minute = static_cast<unsigned>(d.minute) & 0x3F;
  const unsigned second = static_cast<unsigned>(d.second) & 0x3F;
  return EncodedDate{
      static_cast<uint8_t>(0xFC | (y >> 6)),
      static_cast<uint8_t>(((y << 2) & 0xFF) | (month >> 2)),
      static_cast<uint8_t>(((month << 6) & 0xFF) | (day << 1) | (hour >> 4)),
      static_cast<uint8_t>(((hour << 4) & 0xFF) | (minute >> 2)),
      static_cast<uint8_t>(((minute << 6) & 0xFF) | second),
  };
}

// No range check is made: five FF bytes decode to year 2241, month 15, day 31, 31:63:63.
DateTime DecodeDate(const uint8_t* b) {
  DateTime d;
  d.year = ((b[0] & 0x03) * 64 + b[1] / 4) + 1986;
  d.month = (b[1] & 0x03) * 4 + b[2] / 64;
  d.day = (b[2] / 2) & 0x1F;
  d.hour = (b[2] & 0x01) * 16 + b[3] / 16;
  d.minute = (b[3] & 0x0F) * 4 + b[4] / 64;
  d.second = b[4] & 0x3F;
  return d;
}

std::string DateText(const DateTime& d) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d   %02d:%02d:%02d", d.day, d.month, d.year, d.hour,
                d.minute, d.second);
  return buf;
}

uint16_t ImageWordSum(ImageView image) {
  // 16384 words of at most 0xFFFF stay below 2^32, so the sum cannot overflow before it is cut to
  // 16 bits.
  uint32_t sum = 0;
  for (int i = 0; i < kImageSize; i += 2)
    sum += static_cast<uint32_t>(image[i] << 8 | image[i + 1]);
  return static_cast<uint16_t>(sum);
}

std::array<uint8_t, 2> CompensationBytes(ImageView image, int offset, uint16_t modelId) {
  const bool even = offset % 2 == 0;
  // What the two bytes add to the sum now: as one word, or as the low byte of one word and
  // the high byte of the next.
  const uint16_t now =
      even ? WordAt(image, offset) : static_cast<uint16_t>(image[offset] | image[offset + 1] << 8);
  // Takes the present bytes out of the sum, modulo 65536. With model id 0x7340, sum 0x7000 and FF
  // FF in place, v is 0x033F: written 03 3F at an even offset, 3F 03 at an odd one.
  const uint16_t v = static_cast<uint16_t>(modelId - ImageWordSum(image) + now);
  const auto high = static_cast<uint8_t>(v >> 8);
  const auto low = static_cast<uint8_t>(v & 0xFF);
  return even ? std::array<uint8_t, 2>{high, low} : std::array<uint8_t, 2>{low, high};
}

// The order number must fill bytes 0 to 19 and the serial number 20 to 29, since the planner
// replaces them by position.
std::vector<uint8_t> GeneralRecord(const ConfigurationRecords& c, RadioType type) {
  std::vector<uint8_t> r;
  for (char ch : Fit(c.orderNumber, 20)) r.push_back(static_cast<uint8_t>(ch));
  for (char ch : Fit(c.serialNumber, 10)) r.push_back(static_cast<uint8_t>(ch));
  r.push_back(0xFF);
  r.push_back(0xFF);
  r.push_back(0x00);
  r.push_back(EncodeGeneralOptions(c));
  if (!HasShortChannelNumbers(type)) r.push_back(0xFF);
  return r;
}

std::vector<uint8_t> TwoToneRecord(const TwoTonePairs& pairs) {
  std::vector<uint8_t> r;
  for (const TonePair& p : pairs) {
    for (uint16_t w : {p.toneA, p.toneB}) {
      r.push_back(static_cast<uint8_t>(w >> 8));
      r.push_back(static_cast<uint8_t>(w & 0xFF));
    }
  }
  for (uint8_t b : {0x02, 0x2E, 0xE0, 0x20}) r.push_back(b);
  return r;
}

std::vector<uint8_t> SelcallRecord(RadioType type) {
  std::vector<uint8_t> r = {0x83, 0xFF, 0xFF, 0x02, 0x21, 0xFF, 0x03, 0xE8, 0x2E, 0xE0,
                            0x03, 0x0C, 0x0A, 0xEF, 0xC2, 0xF4, 0x68, 0xFF, 0xFF};
  if (!HasShortChannelNumbers(type)) {
    r.push_back(0xFF);
    r.push_back(0xFF);
  }
  return r;
}

std::vector<uint8_t> SelrespRecord() {
  return {0x02, 0x2A, 0x0C, 0x21, 0xE0, 0x21};
}

}  // namespace tavir
