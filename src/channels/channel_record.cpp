/*
 * Converts a channel between its struct and the flat 27-byte form, builds blank and list-head
 * records, compares records and renders the options as text. ToBytes and FromBytes mirror each
 * other offset by offset, so a change to one needs the same change in the other. Both pass their
 * words through PutWord and GetWord, which fix the byte order whatever the host's is.
 */
#include "channels/channel_record.h"

namespace tavir {
namespace {

// 0x1234 is stored as 34 12.
void PutWord(uint8_t* p, uint16_t w) {
  p[0] = static_cast<uint8_t>(w & 0xFF);
  p[1] = static_cast<uint8_t>(w >> 8);
}
uint16_t GetWord(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

ChannelBytes ChannelRecord::ToBytes() const {
  ChannelBytes b{};
  b[0] = spare0;
  PutWord(&b[1], spare1);
  PutWord(&b[3], channelNumber);
  PutWord(&b[5], rxKHz);
  b[7] = rxTenHz;
  PutWord(&b[8], txKHz);
  b[10] = txTenHz;
  b[11] = optBit11;
  b[12] = optE;
  b[13] = optW;
  b[14] = modelBits;
  b[15] = txEnabled;
  b[16] = optO;
  b[17] = twoToneOff;
  b[18] = optBit18;
  b[19] = twoTonePair;
  b[20] = sideband;
  b[21] = optBit21;
  b[22] = optBit22;
  b[23] = optS;
  b[24] = optA;
  b[25] = spare25;
  b[26] = spare26;
  return b;
}

// Reads 27 bytes from b without a length check, so the caller must have that many. Values are
// taken as they come, in range or not.
ChannelRecord ChannelRecord::FromBytes(const uint8_t* b) {
  ChannelRecord r;
  r.spare0 = b[0];
  r.spare1 = GetWord(&b[1]);
  r.channelNumber = GetWord(&b[3]);
  r.rxKHz = GetWord(&b[5]);
  r.rxTenHz = b[7];
  r.txKHz = GetWord(&b[8]);
  r.txTenHz = b[10];
  r.optBit11 = b[11];
  r.optE = b[12];
  r.optW = b[13];
  r.modelBits = b[14];
  r.txEnabled = b[15];
  r.optO = b[16];
  r.twoToneOff = b[17];
  r.optBit18 = b[18];
  r.twoTonePair = b[19];
  r.sideband = b[20];
  r.optBit21 = b[21];
  r.optBit22 = b[22];
  r.optS = b[23];
  r.optA = b[24];
  r.spare25 = b[25];
  r.spare26 = b[26];
  return r;
}

ChannelRecord ChannelRecord::Default(RadioType type) {
  ChannelRecord r;
  r.spare1 = BlankChannelNumber(type);
  r.channelNumber = BlankChannelNumber(type);
  return r;
}

// Bytes 11 to 26 keep the struct's defaults, so the options of a head read as off, not as zeros.
ChannelRecord ChannelRecord::Head() {
  ChannelRecord r;
  r.spare0 = 0;
  r.spare1 = 0;
  r.channelNumber = 0;
  r.rxKHz = 0;
  r.rxTenHz = 0;
  r.txKHz = 0;
  r.txTenHz = 0;
  return r;
}

bool RecordsEqual(const ChannelRecord& a, const ChannelRecord& b) {
  // Each field is bytes of its own in ToBytes: the fields but spare1 (bytes 1 and 2) and
  // optBit11 (byte 11) are the bytes compared, without building the bytes.
  ChannelRecord x = a;
  ChannelRecord y = b;
  // x and y are copies, so the callers' records stay as they were.
  x.spare1 = y.spare1 = 0;
  x.optBit11 = y.optBit11 = 0;
  return x == y;
}

std::string OptionsText(const ChannelRecord& r) {
  std::string t(16, ' ');
  if (r.optA == 0) t[0] = 'A';
  if (r.optE == 0) t[1] = 'E';
  // Sideband 2, or a value above it, leaves both places blank.
  if (r.sideband == 0) {
    t[3] = 'L';
    t[4] = 'U';
  } else if (r.sideband == 1) {
    t[3] = 'L';
  }
  if (r.optS == 0) t[6] = 'S';
  if (r.optO == 0) t[8] = 'O';
  if (r.optW == 0) t[10] = 'W';
  // Pair 3 gives T1 and pair 0 gives T4. The bound keeps the digit from dropping below '1': a 4
  // would print '0'.
  if (r.twoToneOff == 0 && r.twoTonePair <= 3) {
    t[12] = 'T';
    t[13] = static_cast<char>('1' + (3 - r.twoTonePair));
  }
  return t;
}

}  // namespace tavir
