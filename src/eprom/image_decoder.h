// Decoding of an image back into channels, configuration, identity texts and programming
// dates, without the screen. Two layouts: the current block chain behind a signature area,
// and the older table of pointers found in EPROMs made before Issue 3.0 of the software.
// The marking mode clears the in-use bit of the deleted channels' records in the image and
// leaves the lists alone. Every read stays inside the 32 KiB image and every walk ends.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "channels/channel_list.h"
#include "channels/configuration.h"
#include "eprom/image_layout.h"

namespace tavir {

// The placeholders of an EPROM that carries no real order and serial number.
inline constexpr const char* kOrderPlaceholder = "           K.64318.B";
inline constexpr const char* kSerialPlaceholder = "     R4512";

// What the information screen shows of one decode.
struct EpromInfo {
  std::string headingText;
  std::string titleText;
  std::string versionText;
  std::string versionNote;
  std::string radioTypeText;
  std::string orderText;
  std::string serialText;
  std::vector<std::string> dates;
  int dateCount = 0;
};

// Things the screen layer reports, in the order the decode met them.
enum class DecodeNoticeKind {
  GenerationError,  // no signature area: nothing decoded
  IllegalRecord,    // a block of an unknown type; the walk went on
  ChainBroken,      // a link outside the image or back to a block already walked
};
struct DecodeNotice {
  DecodeNoticeKind kind;
  std::array<uint8_t, 6> header{};  // of an illegal record
};

struct DecodeOutcome {
  bool olderLayout = false;
  bool olderFailed = false;  // the older table is invalid or has 100 records or more
  bool olderDecoded = false;
  EpromInfo info;
  std::vector<DecodeNotice> notices;
};

// Where a decode puts what it finds.
struct DecodeTarget {
  ChannelList& workingList;
  ChannelList& epromList;
  ConfigurationRecords& configuration;
  std::string& epromId;
};

// Decodes the first 32 KiB of image. In marking mode only the in-use bits of the records
// of deletedChannels (taken from target.configuration) change, in the image. chainStart is
// where the verification of this image found the chain (ImageVerification::chainStart):
// the decode of the current layout starts there instead of searching the signature area a
// second time; without it the decode searches.
DecodeOutcome DecodeImage(ImageSpan image, RadioType type, bool markDeleted, DecodeTarget target,
                          std::optional<int> chainStart = std::nullopt);

// A group of three BCD bytes: tens of thousands of kHz down to tenths of kHz, each nibble
// times its weight whatever its value (the radio reads them so; a nibble above 9 gives a
// frequency that the validation then refuses, or a hundredths value above 99). A sum
// beyond the 16-bit field is held as kBcdBeyondRangeKHz, the largest value that is not
// the blank mark 0xFFFF, so that it stays above every range instead of wrapping into one.
inline constexpr uint16_t kBcdBeyondRangeKHz = 0xFFFE;
void DecodeBcdGroup(const uint8_t* x, uint16_t& kHz, uint8_t& tenHz);
// Three FFh bytes: an erased group, no frequency.
bool IsBlankGroup(const uint8_t* x);

// The 35-character cut of the texts.
inline constexpr size_t kTextLimit = 35;

}  // namespace tavir
