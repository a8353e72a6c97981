/*
 * Holds the constant table of transceiver models and answers lookups in it. The compiler checks
 * the table through RowsConsistent, and this lets Model and FindModel index it directly by type
 * instead of searching. LimitsFor builds on Model and hands out an adjusted copy of a row's
 * limits.
 */
#include "channels/radio.h"

#include <iterator>

namespace tavir {
namespace {

// Shared by the 7340 and 7340S, which carry the same identification word. The values are
// positional in the order of RadioLimits: channel count, highest channel number, transmit range,
// receive range, word.
constexpr RadioLimits k7340Limits{99, 99, 2000, 18000, 1600, 18000, 0x7340};

// One row per model, in RadioType order.
constexpr RadioModel kModels[] = {
    {
        .type = Radio7340,
        .name = "7340",
        .menuLabel = " RADIO 7340 ",
        .entryLabel = " RADIO 7340 ",
        .sheetLabel = "TAVIR 7340 -",
        .extension = "40",
        .companionExtension = "GL0",
        .modelId = 0x7340,
        .idOwners = "7340(S)",
        .limits = k7340Limits,
        .optionHTxMaxKHz = 18000,
        .hasOptionH = false,
        .epromKiB = 32,
        .part = EpromPart::Eprom27C256,
        .typeMenuRow = 2,
        .marine = false,
        .shortNumbers = true,
        .channelDigits = 2,
        .option1Base = 0x68,
        .mayBePreIssue3 = true,
    },
    {
        .type = Radio7340S,
        .name = "7340S",
        .menuLabel = " RADIO 7340S ",
        .entryLabel = " RADIO 7340S",
        .sheetLabel = "TAVIR 7340S-",
        .extension = "40S",
        .companionExtension = "GL1",
        .modelId = 0x7340,
        .idOwners = "7340(S)",
        .limits = k7340Limits,
        .optionHTxMaxKHz = 18000,
        .hasOptionH = false,
        .epromKiB = 32,
        .part = EpromPart::Eprom27C256,
        .typeMenuRow = 4,
        .marine = true,
        .shortNumbers = true,
        .channelDigits = 2,
        .option1Base = 0x6E,
        .mayBePreIssue3 = false,
    },
    {
        .type = Radio7340B,
        .name = "7340B",
        .menuLabel = " RADIO 7340B ",
        .entryLabel = " RADIO 7340B ",
        .sheetLabel = "TAVIR 7340B-",
        .extension = "40B",
        .companionExtension = "GL2",
        .modelId = 0xB340,
        .idOwners = "7340B",
        .limits = {99, 99, 2000, 24000, 250, 30000, 0xB340},
        .optionHTxMaxKHz = 23000,
        .hasOptionH = true,
        .epromKiB = 64,
        .part = EpromPart::Eprom27C512,
        .typeMenuRow = 1,
        .marine = false,
        .shortNumbers = false,
        .channelDigits = 2,
        .option1Base = 0x6E,
        .mayBePreIssue3 = false,
    },
    {
        .type = Radio7370,
        .name = "7370",
        .menuLabel = " RADIO 7370 ",
        .entryLabel = " RADIO 7370 ",
        .sheetLabel = "TAVIR 7370 -",
        .extension = "70",
        .companionExtension = "GL3",
        .modelId = 0x7370,
        .idOwners = "7370",
        .limits = {501, 9999, 2000, 24000, 250, 30000, 0x7370},
        .optionHTxMaxKHz = 23000,
        .hasOptionH = true,
        .epromKiB = 64,
        .part = EpromPart::Eprom27C512,
        .typeMenuRow = 3,
        .marine = false,
        .shortNumbers = false,
        .channelDigits = 4,
        .option1Base = 0x6E,
        .mayBePreIssue3 = false,
    },
    {
        .type = Radio7370S,
        .name = "7370S",
        .menuLabel = " RADIO 7370S ",
        .entryLabel = " RADIO 7370S ",
        .sheetLabel = "TAVIR 7370S-",
        .extension = "70S",
        .companionExtension = "GL4",
        .modelId = 0xC370,
        .idOwners = "7370S",
        .limits = {501, 9999, 2000, 24000, 250, 30000, 0xC370},
        .optionHTxMaxKHz = 23000,
        .hasOptionH = true,
        .epromKiB = 64,
        .part = EpromPart::Eprom27C512,
        .typeMenuRow = 5,
        .marine = true,
        .shortNumbers = false,
        .channelDigits = 4,
        .option1Base = 0x6E,
        .mayBePreIssue3 = false,
    },
};

// Taken from the table, so a new row widens the lookups and the checks below without another edit.
constexpr size_t kModelCount = std::size(kModels);

// Each row at its type's place, its limits under its own word, and the rows of SELECT TCVR
// TYPE numbered 1 to the number of models, each once.
constexpr bool RowsConsistent() {
  for (size_t i = 0; i < kModelCount; ++i) {
    // The lookups rely on type being equal to the index. The word is held twice, in the row and in
    // its limits, so the two copies are compared here.
    if (kModels[i].type != i || kModels[i].limits.modelId != kModels[i].modelId) return false;
    // Together with the duplicate test below, this leaves no gap in the menu: five different
    // numbers within 1 to 5 must use each one.
    if (kModels[i].typeMenuRow < 1 || kModels[i].typeMenuRow > static_cast<int>(kModelCount))
      return false;
    // Looks only at earlier rows, which is enough to meet each pair once.
    for (size_t k = 0; k < i; ++k)
      if (kModels[k].typeMenuRow == kModels[i].typeMenuRow) return false;
  }
  return true;
}
// A row out of order or a repeated menu row stops the build instead of giving wrong facts at run
// time.
static_assert(RowsConsistent());

}  // namespace

// The span views the static table, so it stays valid for the whole run and the caller frees
// nothing.
std::span<const RadioModel> AllModels() {
  return kModels;
}

// RadioType is stored in a byte and can hold a number that has no row, such as 9 cast from data.
// That falls back to the 7340, so the reference is always to a real row, but the caller can't
// tell. Use FindModel where an unknown type must be noticed.
const RadioModel& Model(RadioType t) {
  return t < kModelCount ? kModels[t] : kModels[0];
}

// Takes an int so that a number is tested before it is narrowed: 256 cast to RadioType first would
// become 0 and pass as the 7340.
const RadioModel* FindModel(int type) {
  return type >= 0 && type < static_cast<int>(kModelCount) ? &kModels[type] : nullptr;
}

RadioLimits LimitsFor(RadioType type, bool optionH) {
  const RadioModel& m = Model(type);
  // A copy, so lowering the limit below leaves the table alone.
  RadioLimits l = m.limits;
  // The 7370 drops from 24000 to 23000 kHz with option H. The 7340 has no such option, so the flag
  // is ignored and it stays at 18000. The receive range doesn't change on either.
  if (optionH && m.hasOptionH) l.txMaxKHz = m.optionHTxMaxKHz;
  return l;
}

}  // namespace tavir
