// Synthetic channel EPROM images, as a radio would come with them: a program area with the
// parameter bytes and the item-size bytes, a signature area found by an upward or downward
// search, a chain of identity, channel, general, two-tone, selective-call, NAC, response,
// history and terminator blocks closed by a compensation word; optionally followed by
// further programming runs (changed channels, deleted records, one history date each).
// Also images in the older pre-Issue 3.0 layout, with and without the 4000h base.
//
// The chain is written here on its own, from the layout, not with the program's encoder,
// so that tests of the verifier, the decoder and the encoder check against an independent
// writer.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "channels/channel_record.h"
#include "channels/configuration.h"
#include "eprom/block_descriptor.h"
#include "platform/clock.h"

namespace tavir::mkimage {

// One programming run after the factory's.
struct ProgrammingRun {
  std::vector<ChannelRecord> channels;  // records appended, in this order
  std::vector<uint16_t> deleted;        // channels whose earlier records are marked dead
  DateTime date{1995, 6, 1, 9, 0, 0};
};

struct FactoryPlan {
  RadioType type = Radio7370;
  int signatureLength = 64;  // 1 to 255
  bool downward = false;     // the signature search runs from the top down
  uint8_t byte45 = 1;
  int chainStart = 0x1000;              // the signature area and its word end right before it
  uint32_t seed = 1;                    // the program area's bytes
  std::vector<ChannelRecord> channels;  // the factory's channels, in this order
  ConfigurationRecords configuration;   // order and serial number, options, two-tone pairs
  std::string heading = "TAVIR HF SSB TRANSCEIVER";
  std::string epromId = "52-83417";
  std::string title = "CHANNEL EPROM";
  std::string version = "V3.22";
  std::string text5 = "437HX";
  std::string versionNote = "Issue 3";
  int radioTypeByte = -1;  // byte 138 of the identity record; -1: 2 for marine, else 3
  int identitySize = 160;  // item size of the identity record
  int historyItemSize = 7;
  DateTime factoryDate{1992, 5, 4, 8, 30, 0};
  std::vector<ProgrammingRun> runs;
  bool nacBlock = true;         // a NAC block (no items) for later runs to copy
  bool fiftyBlock = false;      // a type 50 block
  std::vector<BlockType> omit;  // block types left out of the chain
};

// Where things went, for tests.
struct FactoryLayout {
  int signatureStart = 0;
  int chainStart = 0;
  std::map<int, int> sizeRef;            // block type -> offset of its item-size byte
  std::map<int, int> lastBlock;          // block type -> header of the last block of that type
  std::vector<int> compensationOffsets;  // one per run, the factory's first
  int writePos = 0;                      // end of the last block, as the chain walk finds it
  int lastHeader = 0;
};

// A 32 KiB image (kImageBufferSize bytes, the rest 0xFF) whose word sum is the model's id.
// Throws std::invalid_argument when the plan cannot be laid out in the image.
EpromImage BuildFactoryImage(const FactoryPlan& plan, FactoryLayout* layout = nullptr);

struct OlderSpec {
  bool base4000 = false;
  std::vector<ChannelRecord> channels;  // numbers up to 127; frequencies to 100 Hz
  int recordLength = 12;                // 9 to 16
  std::string order = "1";
  std::string epromId = "52-83001";
  std::string title = "CHANNEL EPROM";
  std::string version = "V2.10 3/2/1987";
  std::string heading = "TAVIR 7340 HF SSB TRANSCEIVER";
  uint32_t seed = 7;
};
EpromImage BuildOlderImage(const OlderSpec& plan);

// The record an older image holds for a channel, and the channel as it decodes back.
std::vector<uint8_t> OlderRecord(const ChannelRecord& r, int length);

// What sample channels may hold.
//  - Editable: channels that CHANNEL ENTRY shows, reads back unchanged and lets the
//    operator leave, with the two-tone pairs of a default configuration (T1 and T2 have
//    tones), with or without option H: frequencies inside the model's ranges below their
//    tops (a simplex channel's frequency also inside the transmit range, since its
//    TxRxFreq cell shows it), no option A, no option letters on an inhibited channel, an
//    inhibited channel without a transmit frequency, a two-tone pair (T1 or T2) only
//    without E and S, no LU or O on the marine models.
//  - AnyOptionBits: every option bit at random, for the image tests that must see each
//    bit of the record go through; CHANNEL ENTRY refuses to leave many of these channels.
enum class SampleKind { Editable, AnyOptionBits };

// Channels firstNumber.. (count of them) with varied frequencies and options, each exactly
// as the decoder gives it back from its record (so lists round-trip). Marine models get no
// LU and no O.
std::vector<ChannelRecord> SampleChannels(RadioType type, int count, uint32_t seed,
                                          int firstNumber = 1,
                                          SampleKind kind = SampleKind::Editable);
// A record with the fields the EPROM does not carry set as the decoder sets them.
ChannelRecord Canonical(ChannelRecord r, RadioType type);

// A data file as the programmer sends it: 32 KiB, or 64 KiB with the image in the upper half
// and the given lower half.
std::vector<uint8_t> DataFile(const EpromImage& image, int sizeKiB, uint8_t lowerFill = 0xFF);

// The first signature start found by trying every start (the slow way), or -1.
int NaiveSignatureStart(const EpromImage& image, int n, bool downward);

}  // namespace tavir::mkimage
