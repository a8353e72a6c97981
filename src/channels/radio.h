// Transceiver models: one row of facts per model, looked up by type. A new model is one new
// row of kModels (radio.cpp) and one new RadioType.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tavir {

enum RadioType : uint8_t {
  Radio7340 = 0,
  Radio7340S = 1,
  Radio7340B = 2,
  Radio7370 = 3,
  Radio7370S = 4,
};

struct RadioLimits {
  uint16_t maxChannels = 99;
  uint16_t maxChannelNumber = 99;
  uint16_t txMinKHz = 2000;
  uint16_t txMaxKHz = 18000;
  uint16_t rxMinKHz = 1600;
  uint16_t rxMaxKHz = 18000;
  uint16_t modelId = 0x7340;
};

// The channel EPROMs a model takes.
enum class EpromPart : uint8_t { Eprom27C256, Eprom27C512 };

struct RadioModel {
  RadioType type;
  const char* name;        // "7340", also the archive names' and eprom-tool's model word
  const char* menuLabel;   // top right of the menus
  const char* entryLabel;  // top right of CHANNEL ENTRY
  const char* sheetLabel;  // the record sheet's heading, before " OPTION 437HX ..."
  const char* extension;   // channel file extension without the dot
  const char* companionExtension;
  uint16_t modelId;      // the identification word: the image's word sum
  const char* idOwners;  // the models of that word, as a failed verification names them
  RadioLimits limits;
  uint16_t optionHTxMaxKHz;  // the transmit limit with option H
  bool hasOptionH;           // option H exists for the model
  int epromKiB;              // 64 KiB parts hold the image in their upper half
  EpromPart part;
  int typeMenuRow;      // row of SELECT TCVR TYPE, 1 at the top
  bool marine;          // no options LU and O
  bool shortNumbers;    // one-byte channel numbers
  int channelDigits;    // digits typed into the Chan field
  uint8_t option1Base;  // option byte 1 of a channel before its flags
  bool mayBePreIssue3;  // a failed verification may be a Pre-Issue 3.0 EPROM
};

// Every model, in RadioType order.
std::span<const RadioModel> AllModels();
// The row of a model.
const RadioModel& Model(RadioType t);
// The row of a type number, nullptr for a number that is no model.
const RadioModel* FindModel(int type);

inline bool IsMarine(RadioType t) {
  return Model(t).marine;
}
inline bool HasShortChannelNumbers(RadioType t) {
  return Model(t).shortNumbers;
}
inline int EpromSizeKiB(RadioType t) {
  return Model(t).epromKiB;
}
// "7340", "7340S", "7340B", "7370", "7370S".
inline const char* ModelName(RadioType t) {
  return Model(t).name;
}
// Channel file extension without the dot: "40", "40S", "40B", "70", "70S".
inline const char* ModelExtension(RadioType t) {
  return Model(t).extension;
}
inline uint16_t ModelIdOf(RadioType t) {
  return Model(t).modelId;
}

// The limits of a model; with option H the transmit limit of the models that have it drops.
RadioLimits LimitsFor(RadioType type, bool optionH);

}  // namespace tavir
